// The headless front end: the same game without a window or audio device, at a fixed
// frame time, for tests, benchmarks and bots.
#pragma once

#include "frontend/options.h"

namespace headless {

// Runs the game headless with these options (a script, the bot, or the game until it asks
// to quit); returns the process exit code.
int run(const frontend::Options& options);

}  // namespace headless
