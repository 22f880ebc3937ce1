// make_icon: draws the game's icon (a stag's head in a sight's ring, against an evening
// sky over a dark wood) and writes it as a square PNG: `make_icon FILE [SIZE]`, SIZE pixels
// a side (16 to 4096, default 256; the web build's manifest takes 192 and 512). The icon in
// assets/icons/hunt.png is this program's output at 256; a test checks that they agree.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDefaultSize = 256;  // pixels a side
constexpr int kSamples = 4;        // per pixel and axis, for smooth edges

struct Colour {
    float r, g, b, a;
};

Colour mix(Colour x, Colour y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Distance from p to the segment a-b, in icon units (0 to 1 across the icon).
float to_segment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// One antler, mirrored for the other side: a beam and its tines, x measured from the middle.
constexpr float kAntler[][4] = {
    {0.06f, 0.47f, 0.16f, 0.30f}, {0.16f, 0.30f, 0.20f, 0.14f}, {0.13f, 0.36f, 0.25f, 0.30f},
    {0.17f, 0.26f, 0.28f, 0.20f}, {0.19f, 0.19f, 0.14f, 0.10f},
};

// Whether (x, y) lies in the stag's head (the antlers, the skull and the muzzle).
bool in_stag(float x, float y) {
    const float side = std::fabs(x - 0.5f);
    for (const auto& s : kAntler)
        if (to_segment(side, y, s[0], s[1], s[2], s[3]) < 0.022f) return true;
    // The head narrows from the brow to the muzzle; the ears stand out at the sides.
    if (y > 0.44f && y < 0.78f && side < 0.10f - (y - 0.44f) * 0.13f) return true;
    if (to_segment(side, y, 0.07f, 0.50f, 0.19f, 0.45f) < 0.03f) return true;
    return false;
}

// The colour at (x, y) in icon units.
Colour shade(float x, float y) {
    const Colour clear{0, 0, 0, 0};
    // A rounded square: outside its corners the icon is clear.
    const float r = 0.16f;
    const float cx = std::clamp(x, r + 0.02f, 0.98f - r), cy = std::clamp(y, r + 0.02f, 0.98f - r);
    if (std::hypot(x - cx, y - cy) > r) return clear;
    Colour c = mix(Colour{0.98f, 0.66f, 0.30f, 1}, Colour{0.55f, 0.25f, 0.28f, 1}, y);
    // The wood's edge: a line of tree tops across the lower third.
    const float trees = 0.72f + 0.03f * std::sin(x * 47.0f) + 0.02f * std::sin(x * 113.0f);
    if (y > trees) c = Colour{0.10f, 0.20f, 0.14f, 1};
    if (in_stag(x, y)) c = Colour{0.16f, 0.10f, 0.07f, 1};
    // The sight: a ring and a cross with a gap in the middle.
    const float d = std::hypot(x - 0.5f, y - 0.5f);
    const bool ring = std::fabs(d - 0.40f) < 0.016f;
    const bool cross = (std::fabs(x - 0.5f) < 0.008f || std::fabs(y - 0.5f) < 0.008f) && d > 0.08f && d < 0.44f;
    if (ring || cross) c = Colour{0.95f, 0.95f, 0.90f, 1};
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    int side = kDefaultSize;
    if (argc == 3) {
        char* end = nullptr;
        const long asked = std::strtol(argv[2], &end, 10);
        side = *end == 0 && asked >= 16 && asked <= 4096 ? static_cast<int>(asked) : 0;
    }
    if ((argc != 2 && argc != 3) || side == 0) {
        std::fprintf(stderr, "usage: make_icon FILE [SIZE]  (SIZE 16 to 4096 pixels, default 256)\n");
        return 2;
    }
    std::vector<unsigned char> pixels(side * side * 4);
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            Colour sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Colour c = shade((px + (sx + 0.5f) / kSamples) / side, (py + (sy + 0.5f) / kSamples) / side);
                    // Premultiplied, so the clear corners do not darken the edge.
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            }
            unsigned char* out = &pixels[(py * side + px) * 4];
            const float n = kSamples * kSamples;
            const float a = sum.a / n;
            const auto byte = [](float v) {
                return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            out[0] = byte(a > 0 ? sum.r / sum.a : 0);
            out[1] = byte(a > 0 ? sum.g / sum.a : 0);
            out[2] = byte(a > 0 ? sum.b / sum.a : 0);
            out[3] = byte(a);
        }
    }
    if (!stbi_write_png(argv[1], side, side, 4, pixels.data(), side * 4)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
