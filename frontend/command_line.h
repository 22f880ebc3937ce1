// The game's command line (the README lists it): one reader for both front ends.
#pragma once

#include "frontend/options.h"

namespace frontend {

// Exit code for a command line that cannot be used.
inline constexpr int kBadCommandLine = 2;

// Reads argv into `options` (the data folder defaulting as `default_data_dir` says).
// Returns -1 when the game should go on, else the exit code: 0 after --help, 2 for a line
// that cannot be used (having said why on standard output).
int read_command_line(int argc, const char* const* argv, Options& options);

}  // namespace frontend
