#include "headless/front_end.h"

#include "engine/app/application.h"
#include "engine/app/settings.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "headless/autoplay.h"
#include "headless/command_line_checks.h"
#include "headless/harness.h"
#include "headless/store_in_use.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace headless {
namespace {
constexpr long kFramesWithoutScript = 60L * 60 * 60;  // an hour of game at 60 fps, then stop
}

std::string default_data_dir(const char* argv0) {
    if (const char* env = std::getenv("HUNT_DATA"); env && *env) return env;
#ifdef HUNT_SOURCE_ASSETS
    if (std::filesystem::is_directory(HUNT_SOURCE_ASSETS)) return HUNT_SOURCE_ASSETS;
#endif
    std::error_code ec;
    auto exe = std::filesystem::weakly_canonical(argv0 ? argv0 : "", ec);
    return (exe.parent_path() / "assets").string();
}

void load_settings(const std::string& data_dir) {
    std::filesystem::path user;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        user = std::filesystem::path(xdg) / "hunt" / "settings.json";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        user = std::filesystem::path(home) / ".config" / "hunt" / "settings.json";
    }
    std::error_code ec;
    if (!user.empty() && !std::filesystem::exists(user, ec)) user.clear();
    engine::settings().load(std::filesystem::path(data_dir) / "settings.json", user);
}

int run(const Options& options) {
    if (!options.log_file.empty()) engine::log::set_file(options.log_file);
    engine::random().seed(options.seed);
    engine::app().headless = true;  // no opener windows from a headless run
    load_settings(options.data_dir);

    // The script is read before anything runs, so a bad one changes nothing.
    std::vector<Command> commands;
    if (!options.script.empty()) {
        std::string text, error;
        if (!read_script_file(options.script, text, error)) {
            std::cout << "script " << options.script << ": " << error << "\n";
            return kScriptCannotRun;
        }
        if (!parse_script(text, commands, error)) {
            std::cout << "script " << options.script << ": " << error << "\n";
            return kScriptCannotRun;
        }
    }
    engine::Engine engine(options.data_dir);
    engine.set_prefs(std::make_unique<engine::PrefStore>(
        options.prefs_file.empty() ? engine::PrefStore::default_file("hunt") : std::filesystem::path(options.prefs_file)));
    if (const std::string busy = store_in_use_message(engine.prefs()); !busy.empty()) {
        std::cout << busy << "\n";
        return kGameAlreadyRunning;
    }
    engine.load_scene(options.scene);
    const float frame_time = 1.0f / static_cast<float>(options.fps);

    if (options.autoplay) {
        AutoplayOptions bot;
        bot.levels = options.autoplay_levels;
        return autoplay(engine, frame_time, bot, std::cout);
    }
    if (!options.script.empty()) {
        Harness harness(engine, frame_time, std::cout);
        return harness.run(commands);
    }

    // No script: run the game until it asks to quit.
    for (long i = 0; i < kFramesWithoutScript && !engine::app().quit_requested(); ++i) {
        engine.frame(frame_time);
        if (!engine.last_load_error().empty()) {
            std::cout << "hunt: " << engine.last_load_error() << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace headless
