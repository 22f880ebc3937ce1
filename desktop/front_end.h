// The window front end: the game in an SDL2 window with an OpenGL 3.3 core context (Mesa's
// software renderer serves), vertical sync on and a real measured frame time. It draws the
// world, the scene's UI, the immediate-mode labels and the player's feedback, takes touch,
// mouse, keyboard and game controllers, plays the engine's sound, and can write
// screenshots and measure frame times.
#pragma once

#include "frontend/options.h"

namespace desktop {

// Whether a display is there to open a window on.
bool display_available();

// Runs the game in a window (or, for a screenshot, off screen; `options.window` says how);
// returns the exit code. With a script, the script runs first at the fixed frame time, as
// headless.
int run(const frontend::Options& options);

}  // namespace desktop
