#include "tools/source_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

namespace source_rules {
namespace {

namespace fs = std::filesystem;

bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)); }

// A source text with its comments, string and character literals and preprocessor lines
// blanked (every newline kept, so offsets keep their lines), and the directives apart.
struct Scanned {
    std::string code;
    std::vector<std::pair<int, std::string>> directives;  // line, text after the '#'
};

Scanned scan(std::string_view text) {
    Scanned s;
    s.code.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    int line = 1;
    bool line_start = true;
    auto keep = [&](char c) {
        s.code.push_back(c);
        if (c == '\n') ++line;
    };
    auto blank = [&](char c) { keep(c == '\n' ? '\n' : ' '); };
    // Blanks a block comment that starts at i.
    auto block_comment = [&] {
        blank(text[i++]);
        blank(text[i++]);
        while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) blank(text[i++]);
        for (int k = 0; k < 2 && i < n; ++k) blank(text[i++]);
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            keep(text[i++]);
            line_start = true;
            continue;
        }
        if (line_start && is_space(c)) {
            keep(text[i++]);
            continue;
        }
        if (line_start && c == '#') {
            // A directive runs to the end of its line, and on past an escaped newline.
            std::string d;
            const int at = line;
            blank(text[i++]);
            while (i < n && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    blank(text[i++]);
                    blank(text[i++]);
                    d.push_back(' ');
                } else if (text[i] == '/' && i + 1 < n && text[i + 1] == '/') {
                    while (i < n && text[i] != '\n') blank(text[i++]);
                } else if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
                    block_comment();
                    d.push_back(' ');
                } else {
                    d.push_back(text[i]);
                    blank(text[i++]);
                }
            }
            s.directives.emplace_back(at, std::move(d));
            continue;
        }
        line_start = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') blank(text[i++]);
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            block_comment();
        } else if (c == '"' && i > 0 && text[i - 1] == 'R') {
            // R"delimiter( … )delimiter"
            const std::size_t open = text.find('(', i);
            const std::string end =
                ")" + std::string(text.substr(i + 1, open == std::string_view::npos ? 0 : open - i - 1)) + "\"";
            const std::size_t close = open == std::string_view::npos ? n : text.find(end, open);
            const std::size_t stop = close == std::string_view::npos ? n : close + end.size();
            while (i < stop) blank(text[i++]);
        } else if (c == '"' || c == '\'') {
            // A quote inside a number is a digit separator (1'000).
            if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])) && i + 1 < n &&
                std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                std::size_t k = i;
                while (k > 0 && (is_ident(text[k - 1]) || text[k - 1] == '\'')) --k;
                if (std::isdigit(static_cast<unsigned char>(text[k]))) {
                    keep(text[i++]);
                    continue;
                }
            }
            blank(text[i++]);
            while (i < n && text[i] != c && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n) blank(text[i++]);
                blank(text[i++]);
            }
            if (i < n && text[i] == c) blank(text[i++]);
        } else {
            keep(text[i++]);
        }
    }
    return s;
}

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && is_space(s[a])) ++a;
    while (b > a && is_space(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

// The words of a head, in order (identifiers only).
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        if (!is_ident(s[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && is_ident(s[j])) ++j;
        out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The head without a leading `template <…>` (unless `keep_template`) and access labels.
std::string_view strip_head(std::string_view p, bool keep_template = false) {
    for (bool again = true; again;) {
        again = false;
        while (!p.empty() && is_space(p.front())) p.remove_prefix(1);
        for (std::string_view label : {"public", "private", "protected"}) {
            if (p.starts_with(label)) {
                std::string_view rest = p.substr(label.size());
                while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
                if (rest.starts_with(':') && !rest.starts_with("::")) {
                    p = rest.substr(1);
                    again = true;
                }
            }
        }
        if (!keep_template && p.starts_with("template") && p.size() > 8 && !is_ident(p[8])) {
            std::size_t k = p.find('<');
            if (k == std::string_view::npos) break;
            int depth = 0;
            for (; k < p.size(); ++k) {
                if (p[k] == '<') ++depth;
                if (p[k] == '>' && --depth == 0) break;
            }
            p = k < p.size() ? p.substr(k + 1) : std::string_view{};
            again = true;
        }
    }
    return p;
}

enum class Block { Scope, Function, Opaque, MemberInit };

// What a brace opens after a head's last parameter list, from the text between the two.
Block after_parameters(std::string_view rest) {
    const std::string tail = trim(rest);
    if (tail.empty() || tail.starts_with("->")) return Block::Function;
    static constexpr std::array<std::string_view, 9> kQualifiers = {
        "const", "volatile", "noexcept", "override", "final", "mutable", "try", "requires", "throw"};
    for (const std::string& word : words(tail))
        if (std::find(kQualifiers.begin(), kQualifiers.end(), word) != kQualifiers.end()) return Block::Function;
    return Block::Opaque;  // `type name{…}` with a parenthesis in the type
}

// What a brace at namespace or class scope opens, from the text before it (since the last
// ';', '{' or '}' there).
Block classify(std::string_view head) {
    const std::string_view h = strip_head(head);
    const std::vector<std::string> w = words(h);
    if (!w.empty()) {
        auto it = std::find_if(w.begin(), w.end(),
                               [](const std::string& x) { return x != "inline" && x != "export" && x != "typedef"; });
        const std::string first = it == w.end() ? std::string() : *it;
        if (first == "namespace" || first == "extern" || first == "class" || first == "struct" || first == "union")
            return Block::Scope;
        if (first == "enum") return Block::Opaque;
    }
    // Top-level '=' (not an operator's name, not a default argument) makes an initializer.
    std::string text(h);
    for (std::size_t k = text.find("operator"); k != std::string::npos; k = text.find("operator", k + 1)) {
        std::size_t j = k + 8;
        while (j < text.size() &&
               (is_space(text[j]) || std::string_view("=!<>+-*/%&|^~[]").find(text[j]) != std::string_view::npos))
            text[j++] = ' ';
    }
    int depth = 0;
    std::size_t first_close = std::string::npos, last_close = std::string::npos, inner_close = std::string::npos;
    bool any_paren = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '(' || c == '[' || c == '{') {
            if (c == '(' && depth == 0) any_paren = true;
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
            if (c == ')') inner_close = k;
            if (depth == 0 && c == ')') {
                if (first_close == std::string::npos) first_close = k;
                last_close = k;
            }
        } else if (c == '=' && depth == 0) {
            return Block::Opaque;
        }
    }
    // Inside an open parenthesis, a brace after a parameter list is a lambda's body (a
    // registration macro's function); any other is a braced argument, part of the head.
    if (depth > 0) {
        if (inner_close != std::string::npos && after_parameters(text.substr(inner_close + 1)) == Block::Function)
            return Block::Function;
        return Block::MemberInit;
    }
    if (!any_paren || last_close == std::string::npos) return Block::Opaque;
    // A constructor's member list: a braced member value, or the body after the list.
    const std::string after_first = trim(std::string_view(text).substr(first_close + 1));
    if (after_first.starts_with(':') && !after_first.starts_with("::"))
        return is_ident(after_first.back()) || after_first.back() == '>' ? Block::MemberInit : Block::Function;
    return after_parameters(text.substr(last_close + 1));
}

// The qualified name before the head's first top-level parameter list.
std::string function_name(std::string_view head) {
    const std::string_view h = strip_head(head);
    std::size_t open = h.find('(');
    if (open == std::string_view::npos) return trim(h);
    // An operator's name runs on to its parameter list: `operator==(`, `operator()(`.
    if (h.substr(0, open).ends_with("operator") && h.substr(open).starts_with("()")) open = h.find('(', open + 2);
    std::size_t end = open;
    while (end > 0 && is_space(h[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && std::string_view("=!<>+-*/%&|^~[]()").find(h[start - 1]) != std::string_view::npos) --start;
    if (start == end || !h.substr(0, start).ends_with("operator")) start = end;
    while (start > 0 && (is_ident(h[start - 1]) || h[start - 1] == ':' || h[start - 1] == '~')) --start;
    std::string name(h.substr(start, end - start));
    if (name.empty()) return trim(h.substr(0, open));
    // A macro's name says little without its arguments (TEST(Suite, Name)); a lambda's
    // parameters are left out.
    if (std::all_of(name.begin(), name.end(), [](char c) { return !std::islower(static_cast<unsigned char>(c)); })) {
        const std::size_t close = std::min(h.find(')', open), h.find(", [", open));
        if (close != std::string_view::npos) name += std::string(h.substr(open, close - open)) + ")";
    }
    return name;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The source files of the layer folders, relative to root, sorted.
std::vector<fs::path> layer_sources(const fs::path& root) {
    std::vector<fs::path> out;
    for (std::string_view folder : kLayerFolders) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const fs::path ext = e.path().extension();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc"))
                out.push_back(fs::relative(e.path(), root));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Where an include lands relative to root: beside the including file first (for the
// quoted form), then from the root, which the build gives every target.
fs::path include_target(const fs::path& root, const fs::path& from, const Include& inc) {
    if (inc.quoted) {
        const fs::path beside = (from.parent_path() / inc.path).lexically_normal();
        if (fs::exists(root / beside)) return beside;
    }
    return fs::path(inc.path).lexically_normal();
}

// A folder's place in the layers: the front ends share one rank and never include each
// other, and sit on what the window and the browser share (display); -1 for a folder that
// is no layer. Tests, benchmarks, fuzzers and tools sit above
// every layer.
int rank_of(std::string_view folder) {
    static constexpr std::pair<std::string_view, int> kRanks[] = {
        {"engine", 0}, {"kit", 1}, {"game", 2},  {"frontend", 3}, {"display", 4}, {"desktop", 5}, {"headless", 5},
        {"web", 5},    {"app", 6}, {"tests", 7}, {"bench", 7},    {"fuzz", 7},    {"tools", 7}};
    for (const auto& [name, rank] : kRanks)
        if (folder == name) return rank;
    return -1;
}

}  // namespace

std::vector<Include> includes(std::string_view text) {
    std::vector<Include> out;
    for (const auto& [line, d] : scan(text).directives) {
        std::string_view rest = d;
        while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
        if (!rest.starts_with("include")) continue;
        rest.remove_prefix(7);
        while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
        if (rest.empty() || (rest.front() != '"' && rest.front() != '<')) continue;
        const char close = rest.front() == '"' ? '"' : '>';
        const std::size_t end = rest.find(close, 1);
        if (end == std::string_view::npos) continue;
        out.push_back({line, std::string(rest.substr(1, end - 1)), close == '"'});
    }
    return out;
}

std::vector<Function> functions(std::string_view text) {
    const std::string code = scan(text).code;
    std::vector<Function> out;
    struct Frame {
        Block kind;
        std::size_t head_start;  // where the head that opened it began
    };
    std::vector<Frame> stack;
    std::size_t head_start = 0;
    int function_depth = -1;  // the stack size inside the open function; -1 outside any
    int line = 1;
    std::vector<int> line_of(code.size() + 1);
    for (std::size_t i = 0; i < code.size(); ++i) {
        line_of[i] = line;
        if (code[i] == '\n') ++line;
    }
    line_of[code.size()] = line;
    auto first_line_of = [&](std::size_t from, std::size_t to) {
        const std::string_view stripped = strip_head(std::string_view(code).substr(from, to - from), true);
        return line_of[to - stripped.size()];
    };
    Function open;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (function_depth >= 0) {
            if (c == '{') {
                stack.push_back({Block::Opaque, i});
            } else if (c == '}' && !stack.empty()) {
                stack.pop_back();
                if (static_cast<int>(stack.size()) < function_depth) {
                    open.last_line = line_of[i];
                    out.push_back(open);
                    function_depth = -1;
                    head_start = i + 1;
                }
            }
            continue;
        }
        // Within an initializer or a braced value, braces only nest.
        const bool in_value = !stack.empty() && stack.back().kind != Block::Scope;
        if (in_value && c == '{') {
            stack.push_back({Block::Opaque, head_start});
        } else if (in_value && c == '}') {
            const Frame f = stack.back();
            stack.pop_back();
            if (f.kind == Block::MemberInit) head_start = f.head_start;
            else if (stack.empty() || stack.back().kind == Block::Scope) head_start = i + 1;
        } else if (in_value) {
            continue;
        } else if (c == ';') {
            head_start = i + 1;
        } else if (c == '{') {
            const std::string_view head = std::string_view(code).substr(head_start, i - head_start);
            const Block kind = classify(head);
            stack.push_back({kind, head_start});
            if (kind == Block::Function) {
                open = Function{function_name(head), first_line_of(head_start, i), 0};
                function_depth = static_cast<int>(stack.size());
            } else if (kind != Block::MemberInit) {
                head_start = i + 1;
            }
        } else if (c == '}' && !stack.empty()) {
            stack.pop_back();
            head_start = i + 1;
        }
    }
    return out;
}

std::vector<Finding> check_layers(const fs::path& root) {
    std::vector<Finding> out;
    for (const fs::path& file : layer_sources(root)) {
        const std::string from_folder = file.begin()->string();
        const int from = rank_of(from_folder);
        for (const Include& inc : includes(read(root / file))) {
            const fs::path target = include_target(root, file, inc);
            if (target.empty() || *target.begin() == "..") continue;  // outside the tree: a library's
            const std::string to_folder = target.begin()->string();
            const int to = rank_of(to_folder);
            if (to < 0 || to_folder == from_folder || to < from) continue;
            const char* how = to == from ? "sideways" : "up";
            out.push_back(
                {file.generic_string(), inc.line,
                 "include \"" + inc.path + "\" runs " + how + " from " + from_folder + "/ into " + to_folder + "/"});
        }
    }
    return out;
}

std::vector<Finding> check_sizes(const fs::path& root, int max_file_lines, int max_function_lines) {
    std::vector<Finding> out;
    for (const fs::path& file : layer_sources(root)) {
        const std::string text = read(root / file);
        const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        if (lines > max_file_lines)
            out.push_back(
                {file.generic_string(), 0, std::to_string(lines) + " lines, over " + std::to_string(max_file_lines)});
        for (const Function& f : functions(text))
            if (f.lines() > max_function_lines)
                out.push_back({file.generic_string(), f.first_line,
                               "function " + f.name + " is " + std::to_string(f.lines()) + " lines, over " +
                                   std::to_string(max_function_lines)});
    }
    return out;
}

}  // namespace source_rules
