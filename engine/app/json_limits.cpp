#include "engine/app/json_limits.h"

#include <algorithm>
#include <fstream>

namespace engine {

int json_depth(std::string_view text, int stop_after) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > stop_after) return deepest;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

std::optional<nlohmann::json> parse_json(std::string_view text, std::string& error) {
    if (json_too_deep(text)) {
        error = "arrays or objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = "not valid JSON at byte " + std::to_string(e.byte);
    } catch (const nlohmann::json::out_of_range&) {
        // The parser's other complaint: a number too large for a double, such as 1e999.
        error = "a number is out of range";
    }
    return std::nullopt;
}

bool read_limited(const std::filesystem::path& file, std::size_t max_bytes, std::string& out, bool& too_large) {
    too_large = false;
    out.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // In pieces, up to one byte past the limit: a buffer of the limit's size would be
    // cleared (64 MB for a scene) at every read of a file of a few KB.
    constexpr std::size_t kPiece = 64u << 10;
    while (out.size() <= max_bytes) {
        const std::size_t had = out.size();
        out.resize(had + std::min(kPiece, max_bytes + 1 - had));
        in.read(out.data() + had, static_cast<std::streamsize>(out.size() - had));
        out.resize(had + static_cast<std::size_t>(in.gcount()));
        if (in.bad()) return false;  // a folder, or a read error part way
        if (!in) break;              // the end of the file
    }
    if (out.size() > max_bytes) {
        too_large = true;
        out.clear();
        return false;
    }
    return true;
}

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& file, std::string& error) {
    std::string text;
    bool too_large = false;
    if (!read_limited(file, kMaxSceneFileBytes, text, too_large)) {
        error = too_large ? "is larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MB" : "cannot be read";
        return std::nullopt;
    }
    return parse_json(text, error);
}

}  // namespace engine
