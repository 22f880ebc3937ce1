/*
 * Turns a bottom-up RGBA picture over in a copy and has stb write it as a PNG, reporting failure
 * through an optional message.
 */
#include "desktop/png_file.h"

#include <stb_image_write.h>  // the implementation is in Debian's libstb

#include <cstring>

namespace desktop {

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
    // The signs are tested first because a negative size cast to size_t would turn huge.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        if (error) *error = "no pixels to write";
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<uint8_t> top_down(rgba.size());
    // Of three rows, row 0 comes from row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&top_down[static_cast<std::size_t>(y) * row], &rgba[static_cast<std::size_t>(height - 1 - y) * row],
                    row);
    if (!stbi_write_png(path.c_str(), width, height, 4, top_down.data(), static_cast<int>(row))) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace desktop
