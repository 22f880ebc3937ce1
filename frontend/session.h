// A run of the game as both front ends start it: the log file, the random seed, the
// settings (the data folder's, with the user's file laid over them), the script read and
// parsed before anything runs (so a bad one changes nothing), and the engine with its
// preference store. The front end adds its own services, loads the first scene and runs.
#pragma once

#include "frontend/harness.h"
#include "frontend/options.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
class PrefStore;
}  // namespace engine

namespace frontend {

// The level --bench-frames plays, in every front end.
inline constexpr int kBenchLevel = 10;
// What a benchmark drew, for its report: "level N" of the hunt as the game holds it when the
// hunt is the scene, else "scene NAME" (a script may have taken the run elsewhere).
std::string bench_subject(const engine::Engine& engine);

class Session {
public:
    explicit Session(Options options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sets up the log, the seed and the settings, reads the script and opens the preference
    // store (the user's own, or --prefs); false (having said why on `out`) when the script
    // cannot be read or parsed, or --prefs names a file that is not a store of the game:
    // exit kScriptCannotRun.
    bool open(std::ostream& out);
    // Makes the engine on the data folder with the store that open opened, laying out every scene's controls by the
    // player's hand; no scene is built yet, so the front end can add its services first.
    engine::Engine& start_engine();
    // Destroys the engine (its scene, services and store) before the session ends, for a
    // front end whose own resources must outlive the scene's.
    void stop_engine();
    // Asks for the first scene (the one the command line names, or `scene` when given).
    void load_first_scene(const std::string& scene = {});

    const Options& options() const { return options_; }
    engine::Engine& engine();
    bool has_script() const { return !options_.script.empty(); }
    const std::vector<Command>& script() const { return script_; }
    // The fixed frame time of scripts, the bot and the headless runner: 1/fps seconds.
    float fixed_frame_time() const { return 1.0f / static_cast<float>(options_.fps); }

private:
    bool open_store(std::ostream& out);

    Options options_;
    std::vector<Command> script_;
    std::unique_ptr<engine::PrefStore> prefs_;  // from open until start_engine hands it over
    std::unique_ptr<engine::Engine> engine_;
};

// Loads the game's settings from the data folder, with the user's own file
// ($XDG_CONFIG_HOME/hunt/settings.json or ~/.config/hunt/settings.json) laid over them.
void load_settings(const std::string& data_dir);

}  // namespace frontend
