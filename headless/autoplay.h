// The autoplay bot: plays the game from the main menu through the on-screen controls, as
// a patient player would. It buys nothing, picks the highest unlocked level, turns towards
// the nearest target animal, walks closer when it is out of reach or behind cover, fires,
// and prints each level's outcome.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace engine {
class Engine;
}

namespace headless {

struct AutoplayOptions {
    int levels = 3;                   // level outcomes to play before stopping
    double max_seconds = 3600;        // unscaled seconds of play before giving up
    bool home_after_failure = false;  // after a failed level, go back through the menus instead of restarting
    // Called after every frame (a window draws it there); returning false stops the bot.
    std::function<bool()> after_frame;
    // Called after the first frame of each scene the bot comes to, with the levels played so far.
    std::function<void(const std::string& scene, int levels_played)> on_scene_entered;
};

// Plays on `engine` (its first scene already asked for) at a fixed frame time; prints one
// line per level outcome and a summary to `out`. Returns 0 when the levels were played, 1
// when a scene could not be loaded or the bot got stuck.
int autoplay(engine::Engine& engine, float frame_time, const AutoplayOptions& options, std::ostream& out);

}  // namespace headless
