// What is on the page's screen, for the page's tests to find what to tap: the scene, the
// buttons on screen with where they show and whether a finger can reach them, the stick
// and look areas, and where the player stands and faces. Only what a player sees.
#pragma once

#include <string>

namespace display {
class WindowApp;
}

namespace web {

// One JSON object: {"scene", "buttons": [{"object", "handlers", "rect", "reachable"}],
// "stick", "look", "player": {"position", "yaw"} or null}; rectangles [x, y, w, h] in the
// canvas's CSS pixels from its top left.
std::string page_state(display::WindowApp& app);

}  // namespace web
