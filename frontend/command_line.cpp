/*
 * Reads the arguments into Options with CLI11. Options are declared first, mostly bound straight
 * to the fields they fill, with the values already there shown as defaults; then the line is
 * parsed, and last come the checks that need the parsed result, some here and some in
 * check_command_line. A mistake is told on standard error and returns kBadCommandLine. Because the
 * fields are bound directly, `options` may be partly filled when an exit code comes back.
 */
#include "frontend/command_line.h"

#include "engine/prefs/pref_store.h"
#include "frontend/command_line_checks.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <iostream>

#ifndef HUNT_VERSION
// Has to be a string literal, since the version flag below joins it to "hunt " by placing the two
// side by side.
#define HUNT_VERSION "unknown"
#endif

namespace frontend {
namespace {

// What --help ends with: the environment the game reads and its exit codes.
constexpr const char* kFooter = R"(
Environment:
  HUNT_DATA        the data folder when none is installed beside the program
                   (<prefix>/share/hunt); a build tree falls back on its source's assets/
  XDG_DATA_HOME    the preference store is $XDG_DATA_HOME/hunt/prefs.sqlite
                   (default ~/.local/share/hunt/prefs.sqlite)
  XDG_CONFIG_HOME  the player's settings file, laid over the data folder's:
                   $XDG_CONFIG_HOME/hunt/settings.json (default ~/.config/hunt/settings.json)
  XDG_CACHE_HOME   the navigation meshes are cached in $XDG_CACHE_HOME/hunt/navmesh
                   (default ~/.cache/hunt/navmesh)
  SPDLOG_LEVEL     the terminal's log level when --log-level is not given

Exit status:
  0  the game was closed, every expect of the script held, or the bot played its levels
  1  an expect of the script failed, the bot got stuck, a scene could not be loaded,
     a screenshot could not be written, or there is no display to draw in
  2  the command line or the script cannot be used (a script line that cannot be read,
     an unknown command or target, a button a finger cannot reach, a scene it loads
     that cannot be loaded), or --prefs names a file that is not a store of the game
  3  another game is running with the same preference store)";

// The level names --log-level takes, spdlog's own among them.
const std::vector<std::string> kLogLevels{"trace", "debug", "info",     "warn", "warning",
                                          "err",   "error", "critical", "off"};

// SPDLOG_LEVEL may hold spdlog's list form ("hunt=info,warn"): the game's own entry,
// else the entry without a logger name, is the level; names are taken in any case.
std::string log_level_of(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    // Empty, it names no level and is refused (a variable set to nothing is never read).
    if (text.find_first_of("=,") == std::string::npos) return text;
    std::string plain;
    // "info,hunt=debug" keeps info as the plain entry, then returns debug; "warn,net=trace" gives
    // warn. A list with neither kind of entry gives an empty string. The step past the comma takes
    // `begin` beyond the size after the last entry, which ends the loop.
    for (std::size_t begin = 0; begin <= text.size();) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(begin, end - begin);
        if (entry.rfind("hunt=", 0) == 0) return entry.substr(5);
        // The first plain entry is kept and later ones are ignored.
        if (entry.find('=') == std::string::npos && plain.empty()) plain = entry;
        begin = end + 1;
    }
    return plain;
}

// A count in decimal digits, as the help promises: the parser alone would take 0x10 for
// 16, 010 for 8 and 0b11 for 3. Leading zeros are dropped, so 010 is ten.
std::string decimal_digits(std::string& text) {
    // Nine digits at most, so the number fits an int whatever it is (999999999) and the caller's
    // range check can judge it. A sign is refused too, not being a digit.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return "a whole number in decimal digits is wanted, found '" + text + "'";
    // The last digit is always kept: for "000" the search finds nothing, the minimum gives 2, and
    // "0" remains. "010" loses one character and becomes "10". The empty string returned next
    // tells CLI11 the text is good.
    text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
    return {};
}

}  // namespace

int read_command_line(int argc, const char* const* argv, Options& options) {
    // Set before --data is declared, so that capture_default_str puts this folder in the help and
    // the option can still replace it.
    options.data_dir = default_data_dir(argc > 0 ? argv[0] : nullptr);
    CLI::App cli{"hunt: a first-person animal-hunting game", "hunt"};
    cli.set_version_flag("--version", "hunt " HUNT_VERSION, "print the game's version and exit");
    cli.footer(kFooter);
    cli.add_flag("--headless", options.headless, "run without a window or audio device, at a fixed frame time");
    cli.add_option("--data", options.data_dir, "folder with scenes/, templates/ and settings.json")
        ->type_name("DIR")
        ->capture_default_str();
    // default_str changes only what the help shows. Without the option prefs_file keeps its value,
    // and an empty one stands for the default store in check_command_line.
    cli.add_option("--prefs", options.prefs_file, "preference store file")
        ->type_name("FILE")
        ->default_str(options.prefs_file.empty() ? engine::PrefStore::default_file("hunt").string()
                                                 : options.prefs_file);
    cli.add_option("--scene", options.scene, "scene to start in")->type_name("NAME")->capture_default_str();
    // The transform rewrites the text before Range reads it, so 010 is taken as 10 and 0x10 is
    // refused. The empty descriptions keep the validators' own wording out of the help, where the
    // option's text already gives the range. The other counts below follow the same pattern.
    cli.add_option("--fps", options.fps, "frames per second of the headless frame time (1 to 1000)")
        ->type_name("N")
        ->capture_default_str()
        ->transform(CLI::Validator(decimal_digits, ""))
        ->check(CLI::Range(1, 1000).description(""));
    std::string seed;  // read by check_command_line, which refuses what is not a seed
    cli.add_option("--seed", seed,
                   "seed of the random source (0 to 18446744073709551615): the same seed plays the same game")
        ->type_name("N")
        ->default_str(std::to_string(options.seed));
    cli.add_option("--log", options.log_file, "also append every log line to this file (its folder must exist)")
        ->type_name("FILE");
    // The transform serves the option as well as the variable, so --log-level also takes the list
    // form, and IsMember sees only the single lower-case name picked from it.
    cli.add_option(
           "--log-level", options.log_level,
           "lowest level of the log lines shown on the terminal: trace, debug or info (every line), warn, error or off")
        ->type_name("LEVEL")
        ->capture_default_str()
        ->envname("SPDLOG_LEVEL")
        ->transform([](std::string text) { return log_level_of(std::move(text)); }, "")
        ->check(CLI::IsMember(kLogLevels).description(""));
    cli.add_option("--script", options.script, "run the commands of this file ('-' for standard input), then exit")
        ->type_name("FILE");
    cli.add_flag("--autoplay", options.autoplay, "let a bot play from the main menu");
    cli.add_option("--autoplay-levels", options.autoplay_levels,
                   "level outcomes the bot plays before it stops (1 to 1000)")
        ->type_name("N")
        ->capture_default_str()
        ->transform(CLI::Validator(decimal_digits, ""))
        ->check(CLI::Range(1, 1000).description(""));
    WindowOptions& window = options.window;
    // Kept apart from window.size until parsing is over, so that the order of --phone and
    // --window-size on the line does not matter.
    bool phone = false;
    cli.add_option("--screenshot", window.screenshot,
                   "draw --frames frames (after the script, if any) and write them as a PNG")
        ->type_name("FILE");
    cli.add_option("--frames", window.frames, "frames drawn before the screenshot (1 to 100000)")
        ->type_name("N")
        ->capture_default_str()
        ->transform(CLI::Validator(decimal_digits, ""))
        ->check(CLI::Range(1, 100000).description(""));
    cli.add_option("--bench-frames", window.bench_frames,
                   "time N frames of level 10 in the window (headless: the game's frames without drawing) "
                   "and print the figures")
        ->type_name("N")
        ->transform(CLI::Validator(decimal_digits, ""))
        ->check(CLI::Range(1, 1000000).description(""));
    cli.add_flag("--phone", phone, "a 19.5:9 phone-sized window (1560 x 720) instead of 1280 x 720");
    std::string size;
    cli.add_option("--window-size", size, "the window's size WxH in pixels (headless: the screen's, for the canvas)")
        ->type_name("WxH");
    // CLI11 throws for --help and --version as well. Its exit() prints the text and returns 0 for
    // those two, and a code of its own for each kind of mistake; these are folded into one so that
    // the status agrees with the footer.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and the version go to standard output, a mistake to standard error.
        return cli.exit(e, std::cout, std::cerr) == 0 ? 0 : kBadCommandLine;
    }
    // Needs the parsed line, as it asks which options were given; it also turns the seed's text
    // into options.seed.
    if (const std::string bad = check_command_line(cli, seed, options); !bad.empty()) {
        std::cerr << "hunt: " << bad << "\n";
        return kBadCommandLine;
    }
    // The phone size goes in first, so an explicit --window-size wins when both are given.
    if (phone) window.size = kPhoneSize;
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        // Exactly three conversions are wanted. The fourth catches anything left over: "1280x720p"
        // makes four and "1280x" only two, and both are refused, while "1280X720" passes.
        if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 320 ||
            h < 240 || w > 8192 || h > 8192) {
            std::cerr << "hunt: --window-size wants WxH, 320x240 to 8192x8192, found '" << size << "'\n";
            return kBadCommandLine;
        }
        window.size = {w, h};
    }
    // Refused before the game starts, so a script does not run to its end only to leave no
    // picture.
    if (!window.screenshot.empty() && options.headless) {
        std::cerr << "hunt: --screenshot draws, and screenshots need a window, not --headless\n";
        return kBadCommandLine;
    }
    // Zero is taken by --help and --version, so going on needs a value that is no exit status.
    return -1;
}

}  // namespace frontend
