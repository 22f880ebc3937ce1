// The debug log: information, warning and error lines to the terminal (from a level on),
// an optional file, and an in-memory capture that tests and the harness read back; the
// file and the capture keep every line.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

// One captured line: its level and its message, without prefix.
struct Line {
    Level level;
    std::string text;
};

void write(Level level, std::string_view text);

namespace detail {
// A line without arguments is written as it stands: nothing to format, nothing allocated
// (behaviour code logs fixed lines every step).
template <typename... Args>
void write_formatted(Level level, fmt::format_string<Args...> f, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
        const fmt::string_view text = f;
        write(level, std::string_view(text.data(), text.size()));
    } else {
        write(level, fmt::format(f, std::forward<Args>(args)...));
    }
}
}  // namespace detail

template <typename... Args>
void info(fmt::format_string<Args...> f, Args&&... args) {
    detail::write_formatted<Args...>(Level::Info, f, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
    detail::write_formatted<Args...>(Level::Warning, f, std::forward<Args>(args)...);
}
template <typename... Args>
void error(fmt::format_string<Args...> f, Args&&... args) {
    detail::write_formatted<Args...>(Level::Error, f, std::forward<Args>(args)...);
}

// Also writes every line to this file (appended to it); an empty path stops it.
void set_file(const std::filesystem::path& file);
// Turns the terminal copy on or off (on by default; tests turn it off).
void set_terminal(bool on);
// The lowest level copied to the terminal (Info by default); the file and the capture
// keep every line whatever it is.
void set_terminal_level(Level lowest);

// Lines written since the last clear_capture(), oldest first.
const std::vector<Line>& captured();
// True when a line with exactly this text was captured.
bool was_logged(std::string_view text);
// Forgets the captured lines.
void clear_capture();
// Keeps at most this many captured lines (10,000 unless set), dropping the older half when full.
void set_capture_limit(std::size_t lines);

}  // namespace engine::log
