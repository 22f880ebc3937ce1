#include "frontend/session.h"

#include "frontend/command_line_checks.h"
#include "frontend/control_layout.h"

#include "engine/app/settings.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "game/core/constants.h"

#include <cassert>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace frontend {

std::string bench_subject(const engine::Engine& engine) {
    if (engine.active_scene_name() == "GamePlay") return "level " + std::to_string(game::Constants::level);
    return "scene " + engine.active_scene_name();
}

namespace {

// The program's own file: /proc/self/exe holds it whatever folder the game was started
// from or found on PATH through; argv[0] is the fallback.
std::filesystem::path own_program(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Errors land in `ec` instead of being thrown, so a system without /proc simply moves on to
    // argv0; a null argv0 becomes an empty path.
    if (ec || exe.empty()) exe = std::filesystem::weakly_canonical(argv0 ? argv0 : "", ec);
    return exe;
}

// The terminal's lowest log level for a --log-level name (the command line has checked it).
void apply_log_level(const std::string& name) {
    using engine::log::Level;
    // "off" also reaches the last branch below, but the level set there shows nothing while the
    // terminal is off.
    engine::log::set_terminal(name != "off");
    if (name == "warn" || name == "warning") {
        engine::log::set_terminal_level(Level::Warning);
    } else if (name == "err" || name == "error" || name == "critical") {
        engine::log::set_terminal_level(Level::Error);
    } else {
        engine::log::set_terminal_level(Level::Info);  // trace, debug and info: the game has no finer level
    }
}

}  // namespace

// Tries the candidates in order and returns the first that qualifies; a folder that cannot be
// examined counts as absent.
std::string default_data_dir(const char* argv0) {
#ifdef HUNT_DATA_FROM_BIN
    // An installed game: <prefix>/bin/hunt reads <prefix>/share/hunt.
    const auto installed = own_program(argv0).parent_path() / HUNT_DATA_FROM_BIN;
    // Looks for scenes/ inside, so a share folder without scenes is passed over.
    if (std::error_code ec; std::filesystem::is_directory(installed / "scenes", ec))
        return installed.lexically_normal().string();
#endif
    // An empty HUNT_DATA counts as unset; any other value is returned without checking that the
    // folder exists.
    if (const char* env = std::getenv("HUNT_DATA"); env && *env) return env;
#ifdef HUNT_SOURCE_ASSETS
    if (std::error_code ec; std::filesystem::is_directory(HUNT_SOURCE_ASSETS, ec)) return HUNT_SOURCE_ASSETS;
#endif
    // The last resort is not checked either: a program at /opt/hunt/hunt gives /opt/hunt/assets.
    return (own_program(argv0).parent_path() / "assets").string();
}

void load_settings(const std::string& data_dir) {
    std::filesystem::path user;
    // A relative XDG_CONFIG_HOME is ignored, and HOME is tried instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        user = std::filesystem::path(xdg) / "hunt" / "settings.json";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        user = std::filesystem::path(home) / ".config" / "hunt" / "settings.json";
    }
    std::error_code ec;
    // A user file that does not exist is passed on as an empty path.
    if (!user.empty() && !std::filesystem::exists(user, ec)) user.clear();
    engine::settings().load(std::filesystem::path(data_dir) / "settings.json", user);
}

Session::Session(Options options) : options_(std::move(options)) {}

// Defined here, where Engine is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
Session::~Session() = default;

bool Session::open(std::ostream& out) {
#ifdef SIGXFSZ
    // A file grown past the size limit (ulimit -f) is a write that fails, which the game
    // reports as it does a full disk (a screenshot, the store, the log), not the end of the
    // process with a piece of the file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    apply_log_level(options_.log_level);
    if (!options_.log_file.empty()) engine::log::set_file(options_.log_file);
    engine::log::info("data folder: {}", options_.data_dir);
    engine::random().seed(options_.seed);
    load_settings(options_.data_dir);
    if (!options_.script.empty()) {
        std::string text, error;
        if (!read_script_file(options_.script, text, error) || !parse_script(text, script_, error)) {
            out << "script " << options_.script << ": " << error << "\n";
            return false;
        }
    }
    return open_store(out);
}

bool Session::open_store(std::ostream& out) {
    using engine::PrefStore;
    // A file named on the command line may be anyone's; the default one is in the game's
    // own folder, as is every file of the page's file system in the browser.
    const bool own = options_.prefs_file.empty() || options_.files_all_ours;
    const PrefStore::Place place = own ? PrefStore::Place::Own : PrefStore::Place::Named;
    prefs_ = std::make_unique<PrefStore>(options_.prefs_file.empty() ? PrefStore::default_file("hunt")
                                                                     : std::filesystem::path(options_.prefs_file),
                                         place);
    if (prefs_->refusal().empty()) return true;
    out << "hunt: --prefs '" << options_.prefs_file << "' is not a preference store of this game: " << prefs_->refusal()
        << ". It is left as it is; name a new file or a store the game saved.\n";
    return false;
}

engine::Engine& Session::start_engine() {
    assert(!engine_ && "Session::start_engine: the engine is already running");
    engine_ = std::make_unique<engine::Engine>(options_.data_dir);
    assert(prefs_ && "Session::start_engine: open was not called, or failed");
    engine_->set_prefs(std::move(prefs_));
    lay_out_controls_by_hand(*engine_);
    return *engine_;
}

void Session::stop_engine() { engine_.reset(); }

void Session::load_first_scene(const std::string& scene) {
    engine().load_scene(scene.empty() ? options_.scene : scene);
}

engine::Engine& Session::engine() {
    assert(engine_ && "Session::engine: start_engine was not called");
    return *engine_;
}

}  // namespace frontend
