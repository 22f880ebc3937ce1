// The window front end: the game in an SDL2 window with an OpenGL 3.3 core context (Mesa's
// software renderer serves), vertical sync on and a real measured frame time. It draws the
// world, the scene's UI, the immediate-mode labels and the player's feedback, takes touch,
// mouse and keyboard, plays the engine's sound, and can write screenshots and measure
// frame times.
#pragma once

#include "headless/front_end.h"

#include <glm/glm.hpp>

#include <string>

namespace desktop {

struct WindowOptions {
    glm::ivec2 size{1280, 720};  // pixels; landscape
    std::string screenshot;      // a PNG to write after `frames` frames, then exit
    int frames = 1;              // [1, ...] frames drawn before the screenshot
    int bench_frames = 0;        // > 0: time this many frames of level 10 and print the figures
};

// The 19.5:9 phone landscape size.
inline constexpr glm::ivec2 kPhoneSize{1560, 720};

// Whether a display is there to open a window on.
bool display_available();

// Runs the game in a window (or, for a screenshot, off screen); returns the exit code.
// With a script, the script runs first at the fixed frame time, as headless.
int run(const headless::Options& options, const WindowOptions& window);

}  // namespace desktop
