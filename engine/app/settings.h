// Game settings that are not scene data: store links, the package identifier and the
// advertising identifiers and keys. Read from assets/settings.json, with an optional
// user file whose keys override it. Values may be secret keys, so only their names are
// ever logged.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    // Replaces the settings with the base file deep-merged with the user file (an empty
    // path means no user file). A file that is missing, does not parse or is not a JSON
    // object is logged and skipped: a bad user file leaves the base settings, a bad base
    // file an empty set. Returns true when every file given loaded.
    bool load(const std::filesystem::path& base, const std::filesystem::path& user_override = {});
    // Forgets every setting.
    void clear();

    // The value at a dotted path such as "ads.banner.app_id"; the fallback when it is
    // missing, or (with a logged warning) when it holds another type.
    std::string get_string(std::string_view path, std::string_view fallback = "") const;
    int get_int(std::string_view path, int fallback = 0) const;
    bool get_bool(std::string_view path, bool fallback = false) const;
    // Any JSON number at the path, integers included.
    double get_double(std::string_view path, double fallback = 0) const;
    // True when the dotted path names a value of any type.
    bool has(std::string_view path) const;
    // Puts a value at a dotted path, making the objects on the way (replacing any
    // non-object in between); for tests and tools that shape settings in code.
    void set(std::string_view path, nlohmann::json value);

private:
    const nlohmann::json* find(std::string_view path) const;

    nlohmann::json values_ = nlohmann::json::object();
};

// The process-wide settings.
Settings& settings();

}  // namespace engine
