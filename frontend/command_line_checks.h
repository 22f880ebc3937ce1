// Checks of the command line that its parser cannot make: values that read well but
// would do harm or mean something else than they say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace frontend {

struct Options;

// Reads a seed: digits only, 0 to 18446744073709551615; false for anything else ("-1",
// "1e3", a number past the range), which the parser would quietly turn into another seed.
bool parse_seed(const std::string& text, uint64_t& seed);

// Completes `options` from the parsed command line (the seed's text) and says why they
// cannot be used, or nothing: an empty --prefs (it would mean the player's own store), a
// seed that is not one, a --log that is a folder or in a folder that does not exist, or on the store's own
// files or on another database.
std::string check_command_line(const CLI::App& cli, const std::string& seed_text, Options& options);

// The largest script read (bytes); the longest one shipped is under 2 KB, and each line
// costs the harness a few hundred bytes more as a command.
inline constexpr std::size_t kMaxScriptBytes = 1u << 20;

// Reads a harness script ("-" is standard input) into `text`; false, with why in `error`,
// for a folder, a file that is not a regular one (a FIFO, a device), one larger than
// kMaxScriptBytes, or one that cannot be read.
bool read_script_file(const std::string& path, std::string& text, std::string& error);

}  // namespace frontend
