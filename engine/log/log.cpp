#include "engine/log/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <memory>

namespace engine::log {
namespace {

struct State {
    std::shared_ptr<spdlog::logger> terminal;
    std::shared_ptr<spdlog::logger> file;
    bool terminal_on = true;
    Level terminal_lowest = Level::Info;
    std::vector<Line> lines;
    std::size_t limit = 10000;  // lines kept: enough for any script, little memory in a long game
};

State& state() {
    static State s = [] {
        State st;
        // stderr keeps the terminal copy apart from the harness's own output on stdout.
        st.terminal = spdlog::stderr_color_st("hunt");
        st.terminal->set_pattern("%^[%l]%$ %v");
        return st;
    }();
    return s;
}

spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
        case Level::Info: return spdlog::level::info;
        case Level::Warning: return spdlog::level::warn;
        case Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

void write(Level level, std::string_view text) {
    State& s = state();
    if (s.terminal_on && level >= s.terminal_lowest) s.terminal->log(to_spdlog(level), text);
    if (s.file) s.file->log(to_spdlog(level), text);
    if (s.lines.size() >= s.limit) {
        // Drop the older half at once so a long run does not shift on every line.
        s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(s.lines.size() / 2));
    }
    s.lines.push_back({level, std::string(text)});
}

void set_file(const std::filesystem::path& file) {
    State& s = state();
    s.file.reset();
    spdlog::drop("hunt-file");
    if (file.empty()) return;
    try {
        // Appended to: a log given twice keeps both runs, and a file given by mistake is
        // not wiped.
        s.file = spdlog::basic_logger_st("hunt-file", file.string(), false);
        s.file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        s.file->flush_on(spdlog::level::info);
    } catch (const spdlog::spdlog_ex& e) {
        s.file.reset();
        write(Level::Error, fmt::format("log: cannot open '{}': {}", file.string(), e.what()));
    }
}

void set_terminal(bool on) { state().terminal_on = on; }

void set_terminal_level(Level lowest) { state().terminal_lowest = lowest; }

const std::vector<Line>& captured() { return state().lines; }

bool was_logged(std::string_view text) {
    for (const Line& line : state().lines)
        if (line.text == text) return true;
    return false;
}

void clear_capture() { state().lines.clear(); }

void set_capture_limit(std::size_t lines) { state().limit = lines < 2 ? 2 : lines; }

}  // namespace engine::log
