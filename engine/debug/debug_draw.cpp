/*
 * Holds one shared set of debug shapes, stamped with the frame it belongs to. Adding and reading
 * both pass through for_this_frame, which empties the lists when the frame count has changed, so
 * no reset call is needed each frame. Switching off empties them at once.
 */
#include "engine/debug/debug_draw.h"

#include "engine/scene/engine.h"
#include "engine/time/time.h"

#include <cstdint>

namespace engine::debug {
namespace {

struct Shapes {
    bool on = false;
    uint64_t frame = 0;  // the frame whose shapes are held
    std::vector<Line> lines;
    std::vector<Sphere> spheres;
};

Shapes& shapes() {
    static Shapes s;
    return s;
}

// Without an engine the frame is 0 on every call, so shapes pile up until clear().
uint64_t frame_now() { return Engine::exists() ? Engine::current().time().frame_count : 0; }

// Starts this frame's lists when the held ones belong to an earlier frame.
Shapes& for_this_frame() {
    Shapes& s = shapes();
    const uint64_t now = frame_now();
    // Unequal rather than later, so a count that starts over also empties the lists.
    if (s.frame != now) {
        s.lines.clear();
        s.spheres.clear();
        s.frame = now;
    }
    return s;
}

}  // namespace

bool enabled() { return shapes().on; }

void set_enabled(bool on) {
    shapes().on = on;
    if (!on) clear();
}

void line(glm::vec3 from, glm::vec3 to, glm::vec3 color) {
    if (!shapes().on) return;
    for_this_frame().lines.push_back({from, to, color});
}

void sphere(glm::vec3 center, float radius, glm::vec3 color) {
    if (!shapes().on) return;
    for_this_frame().spheres.push_back({center, radius, color});
}

const std::vector<Line>& lines() { return for_this_frame().lines; }
const std::vector<Sphere>& spheres() { return for_this_frame().spheres; }

void clear() {
    shapes().lines.clear();
    shapes().spheres.clear();
}

}  // namespace engine::debug
