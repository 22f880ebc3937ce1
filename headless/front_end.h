// The headless front end: the same game without a window or audio device, at a fixed
// frame time, for tests, benchmarks and bots.
#pragma once

#include <cstdint>
#include <string>

namespace headless {

struct Options {
    bool headless = false;
    std::string data_dir;     // holds scenes/, templates/ and settings.json
    std::string prefs_file;   // the preference store; the user's data folder when empty
    std::string scene = "MainMenu";
    int fps = 60;             // [1, 1000] frames per second of the fixed frame time
    uint64_t seed = 1;
    std::string log_file;
    std::string script;       // a script file, "-" for standard input, empty for none
    bool autoplay = false;
    int autoplay_levels = 3;  // level outcomes the bot plays before it stops
};

// The data folder used when none is given: $HUNT_DATA, the source tree's assets, or the
// assets folder beside the program.
std::string default_data_dir(const char* argv0);

// Loads the game's settings from the data folder, with the user's own file
// ($XDG_CONFIG_HOME/hunt/settings.json or ~/.config/hunt/settings.json) laid over them.
void load_settings(const std::string& data_dir);

// Runs the game headless with these options; returns the process exit code.
int run(const Options& options);

}  // namespace headless
