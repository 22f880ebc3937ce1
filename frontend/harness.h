// The script harness: runs a script's commands against the running game, one per line
// ('#' starts a comment), and ends with an exit code: 0 when every expectation held, 1 at
// the first one that failed, 2 for a script that cannot run (a bad line, an unknown
// command or target, a tap on a button that is not on screen).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class Button;
class Engine;
}  // namespace engine

namespace frontend {

inline constexpr int kScriptPassed = 0;
inline constexpr int kScriptFailed = 1;
inline constexpr int kScriptCannotRun = 2;

struct Command {
    int line = 0;                   // 1-based line in the script
    std::string text;               // the line as written, for messages
    std::vector<std::string> words; // the command and its arguments, quotes removed
    std::vector<bool> quoted;       // per word: it was written in quotes
};

// Splits a script into commands; false (and `error`) for a line that cannot be read, an
// unknown command or a wrong number of arguments.
bool parse_script(const std::string& text, std::vector<Command>& out, std::string& error);

class Harness {
public:
    // Drives `engine` at a fixed frame time; output (dump, failures) goes to `out`.
    Harness(engine::Engine& engine, float frame_time, std::ostream& out);

    // Runs the commands; the ones before the first `frames` or `wait` run before the first
    // scene is built. Returns the exit code.
    int run(const std::vector<Command>& commands);

    // The JSON object `dump` prints.
    std::string dump() const;

    // Called after every frame the script runs (a window front end draws it); may be empty.
    std::function<void()> after_frame;
    // When set, `tap` goes through it (a window front end taps the button where it shows on
    // screen); it returns why the button cannot be tapped, or an empty string.
    std::function<std::string(engine::Button&)> tap_button;

private:
    struct Failure;
    int execute(const Command& c);
    void frames(long n);

    engine::Engine& engine_;
    float frame_time_;
    std::ostream& out_;
    bool started_ = false;
};

}  // namespace frontend
