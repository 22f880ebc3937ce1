// hunt: the game. With a display it will open a window; headless it runs at a fixed
// frame time for tests, bots and benchmarks (see the README for the harness).
#include "headless/front_end.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

// Returns 2 for a bad command line, 0 after a request such as --help, and otherwise whatever
// headless::run returns.
int main(int argc, char** argv) {
    headless::Options options;
    // Set before parsing because the options below are bound to these fields: one given on the
    // command line overwrites its field, and one left out keeps this value.
    options.data_dir = headless::default_data_dir(argv[0]);
    CLI::App cli{"hunt: a first-person animal-hunting game"};
    cli.add_flag("--headless", options.headless, "run without a window or audio device, at a fixed frame time");
    cli.add_option("--data", options.data_dir, "folder with scenes/, templates/ and settings.json");
    cli.add_option("--prefs", options.prefs_file, "preference store file (default: the user's data folder)");
    cli.add_option("--scene", options.scene, "scene to start in");
    cli.add_option("--fps", options.fps, "frames per second of the headless frame time")->check(CLI::Range(1, 1000));
    cli.add_option("--seed", options.seed, "seed of the random source");
    cli.add_option("--log", options.log_file, "also write the debug log to this file");
    cli.add_option("--script", options.script, "run the commands of this file ('-' for standard input), then exit");
    cli.add_flag("--autoplay", options.autoplay, "let a bot play from the main menu");
    cli.add_option("--autoplay-levels", options.autoplay_levels, "level outcomes the bot plays before it stops")
        ->check(CLI::Range(1, 1000));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // cli.exit prints the help or the error and returns 0 only when nothing was wrong. Its
        // various error codes are folded into 2.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    if (!options.headless) {
        // The display only decides which message is printed; both cases go on headless.
        const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        std::cout << (display ? "hunt: this build has no window front end yet; running headless\n"
                              : "hunt: no display found; running headless\n");
        options.headless = true;
    }
    return headless::run(options);
}
