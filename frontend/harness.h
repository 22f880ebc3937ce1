// The script harness: runs a script's commands against the running game, one per line
// ('#' starts a comment), and ends with an exit code: 0 when every expectation held, 1 at
// the first one that failed, 2 for a script that cannot run (a bad line or byte, an
// unknown command or target, a tap on a button that is not on screen or is covered).
//
// The commands are one table in harness.cpp (name, argument counts, usage, handler); a
// command of two words ("expect text", "finger down") is an entry of its own.
#pragma once

#include <glm/vec2.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}  // namespace engine

namespace frontend {

inline constexpr int kScriptPassed = 0;
inline constexpr int kScriptFailed = 1;
inline constexpr int kScriptCannotRun = 2;

struct Command {
    int line = 0;                    // 1-based line in the script
    std::string text;                // the line as written, for messages
    std::vector<std::string> words;  // the command and its arguments, quotes removed
    std::vector<bool> quoted;        // per word: it was written in quotes
};

class Harness;

// One command of the script language.
struct CommandSpec {
    std::string_view name;   // its words: "frames", "expect text", "finger down"
    int min_args, max_args;  // arguments after the name
    std::string_view usage;  // how it is written, for messages and the README
    void (*run)(Harness&, const Command&);
};

// Every command the harness knows, in the order the README lists them.
const std::vector<CommandSpec>& script_commands();

// The command a line's words name (the two-word entry before the one-word one), or null.
const CommandSpec* find_command(const std::vector<std::string>& words);

// The longest script line read (bytes); a command with its longest text is a few hundred.
inline constexpr std::size_t kMaxScriptLine = 4096;

// Splits a script into commands; false (and `error`, "line N: ...") for a line that cannot
// be read (an unclosed quote, a word that is not UTF-8 text, a line past kMaxScriptLine), an unknown command or a
// wrong number of arguments.
bool parse_script(const std::string& text, std::vector<Command>& out, std::string& error);

class Harness {
public:
    // Drives `engine` at a fixed frame time; output (dump, failures) goes to `out`.
    Harness(engine::Engine& engine, float frame_time, std::ostream& out);

    // Runs the commands; the ones before the first `frames` or `wait` run before the first
    // scene is built. Returns the exit code.
    int run(const std::vector<Command>& commands);

    // The same run a frame at a time, for a front end whose loop is driven from outside
    // (the browser's): begin, then step until it returns false; code() is the exit code.
    // Each step runs the commands up to the next frame, then that one frame.
    void begin(const std::vector<Command>& commands);
    bool step();
    int code() const { return code_; }

    // The JSON object `dump` prints.
    std::string dump() const;

    // Called after every frame the script runs (a window front end draws it); may be empty.
    std::function<void()> after_frame;

    // For the commands' handlers: the game, its frame time, the output, and frames run.
    engine::Engine& engine() const { return engine_; }
    float frame_time() const { return frame_time_; }
    std::ostream& out() const { return out_; }
    // Asks for n more frames before the next command; the run in progress runs them.
    void frames(long n);
    // The script's fingers, 0-9: down or not, and where (screen pixels).
    struct Finger {
        bool down = false;
        glm::vec2 screen{0};
        bool looks = false;       // it landed on the look area
        glm::vec2 look_point{0};  // canvas units: where its drag has taken the look area, scaled
    };
    std::array<Finger, 10>& fingers() { return fingers_; }

private:
    engine::Engine& engine_;
    float frame_time_;
    std::ostream& out_;
    std::array<Finger, 10> fingers_{};
    const std::vector<Command>* commands_ = nullptr;  // the script being run
    std::size_t next_ = 0;                            // its next command
    long pending_frames_ = 0;                         // frames to run before that command
    int code_ = kScriptPassed;
    bool running_ = false;

    // Runs one command; false (with code_ set) when it ended the script.
    bool run_command(const Command& c);
    // Runs one pending frame; false (with code_ set) when the scene could not start.
    bool run_frame();
};

}  // namespace frontend
