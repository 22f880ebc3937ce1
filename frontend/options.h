// What a run of the game is asked to do: the options of the command line, shared by both
// front ends (the window reads the drawing ones, the headless runner ignores them).
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace frontend {

// The 19.5:9 phone landscape size, in pixels.
inline constexpr glm::ivec2 kPhoneSize{1560, 720};

// What the window front end draws besides play.
struct WindowOptions {
    glm::ivec2 size{1280, 720};  // pixels; landscape
    std::string screenshot;      // a PNG to write after `frames` frames, then exit
    int frames = 1;              // [1, ...] frames drawn before the screenshot
    int bench_frames = 0;        // > 0: time this many frames of level 10 and print the figures

    // A screenshot or the frame-time benchmark: both need a window to draw in.
    bool draws() const { return !screenshot.empty() || bench_frames > 0; }
};

struct Options {
    bool headless = false;
    std::string data_dir;         // holds scenes/, templates/ and settings.json
    std::string prefs_file;       // the preference store; the user's data folder when empty
    bool files_all_ours = false;  // every file the game can name is its own (the page's file system)
    std::string scene = "MainMenu";
    int fps = 60;  // [1, 1000] frames per second of the fixed frame time
    uint64_t seed = 1;
    std::string log_file;            // also every log line to this file
    std::string log_level = "warn";  // lowest level shown on the terminal (spdlog's names, or "off")
    std::string script;              // a script file, "-" for standard input, empty for none
    bool autoplay = false;
    int autoplay_levels = 3;  // level outcomes the bot plays before it stops
    WindowOptions window;
};

// The data folder used when none is given: the one installed beside the program
// (<prefix>/share/hunt for <prefix>/bin/hunt), else $HUNT_DATA, else the source tree's
// assets for a program in its build tree; `argv0` is the fallback when the program's own
// path cannot be read.
std::string default_data_dir(const char* argv0);

}  // namespace frontend
