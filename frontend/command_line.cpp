#include "frontend/command_line.h"

#include "frontend/command_line_checks.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include <iostream>

namespace frontend {

int read_command_line(int argc, const char* const* argv, Options& options) {
    options.data_dir = default_data_dir(argc > 0 ? argv[0] : nullptr);
    CLI::App cli{"hunt: a first-person animal-hunting game"};
    cli.add_flag("--headless", options.headless, "run without a window or audio device, at a fixed frame time");
    cli.add_option("--data", options.data_dir, "folder with scenes/, templates/ and settings.json");
    cli.add_option("--prefs", options.prefs_file, "preference store file (default: the user's data folder)");
    cli.add_option("--scene", options.scene, "scene to start in");
    cli.add_option("--fps", options.fps, "frames per second of the headless frame time")->check(CLI::Range(1, 1000));
    std::string seed;  // read by check_command_line, which refuses what is not a seed
    cli.add_option("--seed", seed, "seed of the random source (0 to 18446744073709551615)");
    cli.add_option("--log", options.log_file, "also write the debug log to this file");
    cli.add_option("--script", options.script, "run the commands of this file ('-' for standard input), then exit");
    cli.add_flag("--autoplay", options.autoplay, "let a bot play from the main menu");
    cli.add_option("--autoplay-levels", options.autoplay_levels, "level outcomes the bot plays before it stops")
        ->check(CLI::Range(1, 1000));
    WindowOptions& window = options.window;
    bool phone = false;
    cli.add_option("--screenshot", window.screenshot, "draw --frames frames (after the script, if any) and write them as a PNG");
    cli.add_option("--frames", window.frames, "frames drawn before the screenshot")->check(CLI::Range(1, 100000));
    cli.add_option("--bench-frames", window.bench_frames, "time this many frames of level 10 in the window and print the figures")
        ->check(CLI::Range(1, 1000000));
    cli.add_flag("--phone", phone, "a 19.5:9 phone-sized window (1560 x 720) instead of 1280 x 720");
    std::string size;
    cli.add_option("--window-size", size, "the window's size WxH in pixels (headless: the screen's, for the canvas)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : kBadCommandLine;
    }
    if (const std::string bad = check_command_line(cli, seed, options); !bad.empty()) {
        std::cout << "hunt: " << bad << "\n";
        return kBadCommandLine;
    }
    if (phone) window.size = kPhoneSize;
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 320 ||
            h < 240 || w > 8192 || h > 8192) {
            std::cout << "hunt: --window-size wants WxH, 320x240 to 8192x8192, found '" << size << "'\n";
            return kBadCommandLine;
        }
        window.size = {w, h};
    }
    if (window.draws() && options.headless) {
        std::cout << "hunt: --screenshot and --bench-frames draw, and need a window, not --headless\n";
        return kBadCommandLine;
    }
    return -1;
}

}  // namespace frontend
