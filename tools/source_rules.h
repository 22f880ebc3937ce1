// The rules the sources keep that no compiler checks: includes run down the layers only
// (engine ← kit ← game ← frontend ← display ← the front ends ← app; the front ends never include each
// other; nothing in a layer includes tests, benchmarks, fuzzers or tools), and no source
// file or function grows past a size a reader can take in.
//
// Functions are found by matching braces over the code as clang-format lays it out, with
// comments, strings, character literals and preprocessor lines taken out first: a brace
// at namespace or class scope after a parameter list opens a function; a brace after
// `namespace`, `class`, `struct`, `union` or `enum` opens a scope that may hold functions;
// any other brace there (an initializer, a member's braced value) opens neither.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace source_rules {

// Folders whose files live by these rules, lowest layer first.
inline constexpr std::string_view kLayerFolders[] = {"engine",  "kit",      "game", "frontend", "display",
                                                     "desktop", "headless", "web",  "app"};

// What a check found: the file (relative to the source root), its line (1-based; 0 for
// the whole file) and what is wrong.
struct Finding {
    std::string file;
    int line = 0;
    std::string message;
    bool operator==(const Finding&) const = default;
};

struct Include {
    int line = 0;
    std::string path;     // as written between the quotes or angle brackets
    bool quoted = false;  // "…" rather than <…>
    bool operator==(const Include&) const = default;
};

struct Function {
    std::string name;                   // its qualified name as written before the parameter list
    int first_line = 0, last_line = 0;  // from the first line of its head to its closing brace
    int lines() const { return last_line - first_line + 1; }
    bool operator==(const Function&) const = default;
};

// The #include lines of a source text, comments left out.
std::vector<Include> includes(std::string_view text);
// The functions of a source text, outermost only (a lambda or a local class's member is
// part of the function around it), in the order they start.
std::vector<Function> functions(std::string_view text);

// Every include in the layer folders under `root` that runs up or sideways.
std::vector<Finding> check_layers(const std::filesystem::path& root);
// Every file in the layer folders under `root` over `max_file_lines` lines and every
// function there over `max_function_lines`.
std::vector<Finding> check_sizes(const std::filesystem::path& root, int max_file_lines, int max_function_lines);

}  // namespace source_rules
