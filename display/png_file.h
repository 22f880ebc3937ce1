// PNG files of what the window drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display {

// Writes RGBA pixels given bottom row first (as OpenGL reads them) as a PNG with the top
// row first; false, with the reason in `error`, when the file cannot be written whole.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba_bottom_up,
               std::string* error);

// Writes `bytes` as the file at `path`, whole or not at all: a failed write (a full disk,
// a file-size limit, a place that takes no files) leaves no part of it behind, and an
// older file there as it was. False, with the reason in `error`, when it fails.
bool write_file_whole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace display
