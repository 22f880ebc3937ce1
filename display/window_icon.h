// The window's icon: a 64 × 64 picture drawn in code (a crosshair over a green disc), so a
// window has its icon with no file at hand.
#pragma once

struct SDL_Surface;

namespace display {

// A new RGBA surface holding the icon (the caller frees it), or null when SDL cannot make
// one.
SDL_Surface* make_window_icon();

}  // namespace display
