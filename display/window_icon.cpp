/*
 * Works out each pixel of a fixed square from its distance to the centre, with no anti-aliasing.
 * Colours are laid in order and the later one wins: transparent, green disc, dark rim, then the
 * cream crosshair.
 */
#include "display/window_icon.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>

namespace display {

SDL_Surface* make_window_icon() {
    constexpr int kSize = 64;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    // The centre is 31.5, between pixels 31 and 32, so the picture is symmetrical.
    const float c = (kSize - 1) * 0.5f;
    for (int y = 0; y < kSize; ++y) {
        // Rows are stepped by the pitch, in bytes, which SDL may make longer than 64 × 4.
        auto* row = reinterpret_cast<std::uint8_t*>(icon->pixels) + y * icon->pitch;
        for (int x = 0; x < kSize; ++x) {
            const float dx = x - c, dy = y - c;
            const float r = std::sqrt(dx * dx + dy * dy);
            std::uint8_t rgba[4] = {0, 0, 0, 0};
            if (r <= 31) {
                // A forest-green disc, lighter towards the top, with a dark rim.
                const float shade = 1.0f - 0.35f * (y / float(kSize));
                rgba[0] = static_cast<std::uint8_t>(46 * shade);
                rgba[1] = static_cast<std::uint8_t>(120 * shade);
                rgba[2] = static_cast<std::uint8_t>(58 * shade);
                rgba[3] = 255;
                if (r > 28) rgba[0] = 20, rgba[1] = 40, rgba[2] = 24;
                // The crosshair: a ring and four ticks with a gap in the middle, in cream.
                const bool ring = std::abs(r - 17) < 2.0f;
                // With centres at half pixels, a tick is four pixels wide (offsets ±0.5 and ±1.5)
                // and stops short of the rim at 28.
                const bool tick = (std::abs(dx) < 1.6f && std::abs(dy) > 6 && std::abs(dy) < 26) ||
                                  (std::abs(dy) < 1.6f && std::abs(dx) > 6 && std::abs(dx) < 26);
                const bool dot = r < 2.2f;
                if (ring || tick || dot) rgba[0] = 245, rgba[1] = 235, rgba[2] = 205;
            }
            for (int i = 0; i < 4; ++i) row[x * 4 + i] = rgba[i];
        }
    }
    return icon;
}

}  // namespace display
