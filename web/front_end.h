// The browser front end: the game on a screen (display/) in the page's canvas, WebGL 2
// through SDL2, its frame loop driven by the browser (requestAnimationFrame), its
// preference store a file the page keeps in IndexedDB and copies back after every commit,
// one tab per store. The page's side of it is web/page/boot.js, whose opening comment is
// the contract between the two.
#pragma once

#include "frontend/options.h"

namespace web {

// Whether the program runs in a page (not under Node.js, which runs the headless game).
bool page_available();

// Starts the game in the page and returns; the browser then runs its frames, and the page
// is told the exit code when the game ends. The code returned is that of a game that
// could not start (a script that cannot be read, a store another tab holds, no WebGL 2).
int run(const frontend::Options& options);

}  // namespace web
