// PNG files of what the window drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// Writes RGBA pixels given bottom row first (as OpenGL reads them) as a PNG with the top
// row first; false, with the reason in `error`, when the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba_bottom_up,
               std::string* error);

}  // namespace desktop
