// The window front end: the game in an SDL2 window with an OpenGL 3.3 core context (Mesa's
// software renderer serves), vertical sync on and a real measured frame time, run by a loop
// of its own. It draws the world, the scene's UI, the immediate-mode labels and the
// player's feedback, takes touch, mouse, keyboard and game controllers, plays the engine's
// sound, and can write screenshots and measure frame times.
#pragma once

#include "frontend/options.h"

#include <functional>

namespace engine {
class Engine;
}

namespace desktop {

// Something that plays the game by itself in the window (the autoplay bot): given the
// engine, the fixed frame time and what to call after each of its frames (which draws the
// frame and returns false once the window is closed); returns the exit code.
using Autoplayer = std::function<int(engine::Engine&, float frame_time, const std::function<bool()>& after_frame)>;

// Whether a display is there to open a window on.
bool display_available();

// Runs the game in a window (or, for a screenshot, off screen; `options.window` says how);
// returns the exit code. With a script, the script runs first at the fixed frame time, as
// headless. With an autoplayer, it plays in the window instead of the player, who watches.
int run(const frontend::Options& options, Autoplayer autoplay = {});

}  // namespace desktop
