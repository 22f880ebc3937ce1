/*
 * Keeps the game's settings as one JSON tree and answers lookups by dotted path. Loading reads a
 * base file and then an optional override, each checked for size, nesting and syntax before it is
 * merged into the tree. The typed getters share one path walk and hand back the caller's fallback
 * when a key is absent or holds the wrong type. Changes made in code go into the same tree in
 * memory and are not written to a file.
 */
#include "engine/app/settings.h"

#include "engine/app/json_limits.h"
#include "engine/log/log.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace engine {
namespace {

using nlohmann::json;

// Reads one settings file as a JSON object; logs and returns nothing when it cannot.
std::optional<json> read_object(const std::filesystem::path& file) {
    // With an error code the check does not throw; a path that cannot be examined is reported as
    // missing too.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        log::error("settings: '{}' does not exist", file.string());
        return std::nullopt;
    }
    // A settings file is a few keys; anything past the limit is not one, and is not read whole.
    std::string text;
    ReadFailure failure = ReadFailure::None;
    if (!read_limited(file, kMaxSettingsBytes, text, failure)) {
        if (failure == ReadFailure::TooLarge)
            log::error("settings: '{}' is larger than {} bytes; not read", file.string(), kMaxSettingsBytes);
        else log::error("settings: '{}' {}", file.string(), read_failure_text(failure, kMaxSettingsBytes));
        return std::nullopt;
    }
    // Checked before parsing, which also bounds how deep deep_merge can recurse.
    if (json_too_deep(text)) {
        log::error("settings: '{}' nests arrays or objects deeper than {} levels; not read", file.string(),
                   kMaxJsonDepth);
        return std::nullopt;
    }
    json parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::parse_error& e) {
        // The library's own message quotes the text it last read, which can be part of a
        // key; only the position goes to the log.
        const std::size_t upto = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(upto), '\n');
        log::error("settings: '{}' does not parse at line {} (byte {})", file.string(), line, e.byte);
        return std::nullopt;
    } catch (const json::out_of_range&) {
        // A number too large for a double (1e999); the message would quote it, so it is left out.
        log::error("settings: '{}' holds a number out of range", file.string());
        return std::nullopt;
    }
    if (!parsed.is_object()) {
        log::error("settings: '{}' is not a JSON object", file.string());
        return std::nullopt;
    }
    return parsed;
}

// Overrides keys of into with those of from, merging objects present in both.
void deep_merge(json& into, const json& from) {
    for (auto it = from.begin(); it != from.end(); ++it) {
        auto existing = into.find(it.key());
        // Two objects merge key by key; any other pair, arrays included, is replaced whole. {"a":
        // {"x": 1, "y": 2}} overridden by {"a": {"y": 3}} keeps x at 1, while {"a": 5} drops both.
        // A null in the override is stored as null and does not remove the key.
        if (existing != into.end() && existing->is_object() && it->is_object()) deep_merge(*existing, *it);
        else into[it.key()] = *it;
    }
}

}  // namespace

bool Settings::load(const std::filesystem::path& base, const std::filesystem::path& user_override) {
    // Earlier values are dropped first, so nothing from a previous load or set survives, even when
    // both files fail.
    values_ = json::object();
    bool ok = true;
    if (auto parsed = read_object(base)) values_ = std::move(*parsed);
    else ok = false;
    // An empty path means no override was asked for and is no failure; a named file that is
    // missing makes the result false. The values that did load stay usable either way.
    if (!user_override.empty()) {
        if (auto parsed = read_object(user_override)) deep_merge(values_, *parsed);
        else ok = false;
    }
    return ok;
}

void Settings::clear() { values_ = json::object(); }

// The pointer leads into values_, so it must not be kept across load, clear or set. For
// "audio.volume" the first pass looks up "audio", the second "volume" and returns its value.
const nlohmann::json* Settings::find(std::string_view path) const {
    if (path.empty()) return nullptr;
    const json* node = &values_;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        const std::string_view key = path.substr(start, dot == std::string_view::npos ? path.npos : dot - start);
        // Empty parts ("a..b", "a.") match nothing, and arrays cannot be stepped into.
        if (key.empty() || !node->is_object()) return nullptr;
        auto it = node->find(key);
        if (it == node->end()) return nullptr;
        node = &*it;
        if (dot == std::string_view::npos) return node;
        start = dot + 1;
    }
}

std::string Settings::get_string(std::string_view path, std::string_view fallback) const {
    const json* node = find(path);
    if (!node) return std::string(fallback);
    if (!node->is_string()) {
        log::warn("settings: '{}' is not a string", path);
        return std::string(fallback);
    }
    return node->get<std::string>();
}

int Settings::get_int(std::string_view path, int fallback) const {
    const json* node = find(path);
    if (!node) return fallback;
    // The parser stores non-negative integers as unsigned, so they are compared as such;
    // 3000000000 exceeds INT_MAX and ends at the range warning below. A value such as 3.0 is a
    // float and counts as not an integer.
    if (node->is_number_unsigned()) {
        if (node->get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)) return static_cast<int>(node->get<uint64_t>());
    } else if (node->is_number_integer()) {
        const int64_t v = node->get<int64_t>();
        if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
    } else {
        log::warn("settings: '{}' is not an integer", path);
        return fallback;
    }
    log::warn("settings: '{}' is out of the int range", path);
    return fallback;
}

bool Settings::get_bool(std::string_view path, bool fallback) const {
    const json* node = find(path);
    if (!node) return fallback;
    if (!node->is_boolean()) {
        log::warn("settings: '{}' is not a boolean", path);
        return fallback;
    }
    return node->get<bool>();
}

double Settings::get_double(std::string_view path, double fallback) const {
    const json* node = find(path);
    if (!node) return fallback;
    // Integers pass as well: 2 reads as 2.0.
    if (!node->is_number()) {
        log::warn("settings: '{}' is not a number", path);
        return fallback;
    }
    return node->get<double>();
}

// A key holding null counts as present, though the typed getters give their fallback for it.
bool Settings::has(std::string_view path) const { return find(path) != nullptr; }

void Settings::set(std::string_view path, nlohmann::json value) {
    json* node = &values_;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        const std::string key(path.substr(start, dot == std::string_view::npos ? path.npos : dot - start));
        if (key.empty()) {
            log::warn("settings: '{}' is not a settings path", path);
            return;
        }
        // A key just created is null and becomes an object here; a number, string or array in the
        // way of the path is replaced, losing its old value.
        if (!node->is_object()) *node = json::object();
        if (dot == std::string_view::npos) {
            (*node)[key] = std::move(value);
            return;
        }
        node = &(*node)[key];
        start = dot + 1;
    }
}

Settings& settings() {
    static Settings instance;
    return instance;
}

}  // namespace engine
