// What is on the page's screen, for the page's tests to find what to tap: the scene, the
// buttons on screen with where they show and whether a finger can reach them, the stick
// and look areas, and where the player stands and faces. Only what a player sees.
#pragma once

#include <string>

namespace display {
class WindowApp;
}

namespace web {

// One JSON object: {"scene", "buttons": [{"object", "handlers" ("Type.Handler" and its
// argument, as the harness names them), "rect", "reachable"}], "stick", "look",
// "ad": {"network", "close", "skip"} or null (an advertisement over everything, with the
// buttons it shows now), "settings": {"open", "opener"} (the settings panel), "player": {"position", "yaw"} or null}; rectangles [x, y, w, h]
// in the canvas's CSS pixels from its top left, null for one not shown.
std::string page_state(display::WindowApp& app);

}  // namespace web
