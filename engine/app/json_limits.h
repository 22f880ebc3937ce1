// Limits for JSON read from outside the program (scene files, templates, settings, clip
// and animator tables). The JSON library parses without recursion but copies, merges and
// compares recursively, so a file nested 100,000 deep would overflow the stack long after
// it parsed; readers measure the nesting first and refuse such a file whole.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Arrays and objects inside each other; the game's own files nest fewer than 12 deep.
inline constexpr int kMaxJsonDepth = 64;
// The largest settings file read (bytes); the shipped one is under 1 KB.
inline constexpr std::size_t kMaxSettingsBytes = 1u << 20;
// The largest scene, template or table file read (bytes); the shipped scenes are under 100 KB.
inline constexpr std::size_t kMaxSceneFileBytes = 64u << 20;

// The deepest nesting of arrays and objects in `text`, brackets inside strings skipped;
// stops counting at `stop_after` + 1, so a hostile file costs one pass at most. Text
// that is not JSON gets a number too: the parser judges it afterwards.
int json_depth(std::string_view text, int stop_after = kMaxJsonDepth);

// True when `text` nests deeper than kMaxJsonDepth.
inline bool json_too_deep(std::string_view text) { return json_depth(text) > kMaxJsonDepth; }

// Parses a file's text, refusing one that nests too deep; on failure nothing, with why in
// `error` ("not valid JSON at byte 12"), which quotes none of the text.
std::optional<nlohmann::json> parse_json(std::string_view text, std::string& error);

// Why a read_limited failed.
enum class ReadFailure { None, CannotRead, NotAFile, TooLarge };

// What a failure is called in a message: "cannot be read", "is not a regular file" (a FIFO
// or a device, which could hang the game or never end), "is larger than 64 MB".
std::string read_failure_text(ReadFailure failure, std::size_t max_bytes);

// Reads the whole of `file` into `out` when it is a regular file holding at most
// `max_bytes`; false otherwise, with why in `failure`. Only regular files are opened for
// reading: the game never waits on a FIFO's writer or reads a device without end.
bool read_limited(const std::filesystem::path& file, std::size_t max_bytes, std::string& out, ReadFailure& failure);
// The same from a descriptor the game was handed (standard input), whatever it is.
bool read_limited(int fd, std::size_t max_bytes, std::string& out, ReadFailure& failure);

// Reads and parses a scene, template or table file of at most kMaxSceneFileBytes; on
// failure nothing, with why in `error` ("cannot be read", "is larger than 64 MB", ...).
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& file, std::string& error);

}  // namespace engine
