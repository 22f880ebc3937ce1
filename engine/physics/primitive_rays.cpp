#include "engine/physics/primitive_rays.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace engine::physics {
namespace {

// The first t in [0, 1] where |from + t delta - centre| = radius, with `from` outside.
std::optional<float> sphere_entry(glm::vec3 from, glm::vec3 delta, glm::vec3 centre, float radius) {
    const glm::vec3 f = from - centre;
    const float a = glm::dot(delta, delta), b = glm::dot(f, delta), c = glm::dot(f, f) - radius * radius;
    const float disc = b * b - a * c;
    if (!(a > 0) || b >= 0 || disc < 0) return std::nullopt;  // still, heading away, or passing by
    const float t = (-b - std::sqrt(disc)) / a;
    if (t < 0 || t > 1) return std::nullopt;
    return t;
}

}  // namespace

std::optional<RayEntry> ray_enters_sphere(glm::vec3 from, glm::vec3 delta, float radius) {
    if (glm::dot(from, from) <= radius * radius) return std::nullopt;
    const auto t = sphere_entry(from, delta, glm::vec3(0), radius);
    if (!t) return std::nullopt;
    return RayEntry{*t, (from + *t * delta) / radius};
}

std::optional<RayEntry> ray_enters_capsule(glm::vec3 from, glm::vec3 delta, int axis, float radius, float half_height) {
    assert(axis >= 0 && axis < 3 && "a capsule lies along x, y or z");
    // Inside when nearer the segment than the radius.
    glm::vec3 nearest(0);
    nearest[axis] = std::clamp(from[axis], -half_height, half_height);
    if (glm::dot(from - nearest, from - nearest) <= radius * radius) return std::nullopt;
    // The capsule is a cylinder and two end spheres, and a ray enters a union where it first
    // enters one of its parts; the cylinder's side counts between the ends only, where its
    // caps lie inside the spheres.
    std::optional<RayEntry> best;
    glm::vec3 f = from, d = delta;
    f[axis] = 0;
    d[axis] = 0;
    if (const auto t = sphere_entry(f, d, glm::vec3(0), radius)) {
        const float along = from[axis] + *t * delta[axis];
        if (std::abs(along) <= half_height) best = RayEntry{*t, (f + *t * d) / radius};
    }
    for (const float end : {-half_height, half_height}) {
        glm::vec3 centre(0);
        centre[axis] = end;
        if (const auto t = sphere_entry(from, delta, centre, radius); t && (!best || *t < best->fraction))
            best = RayEntry{*t, (from + *t * delta - centre) / radius};
    }
    return best;
}

std::optional<RayEntry> ray_enters_box(glm::vec3 from, glm::vec3 delta, glm::vec3 half_extents) {
    float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        const float h = half_extents[i];
        if (delta[i] == 0) {
            if (std::abs(from[i]) > h) return std::nullopt;  // parallel to the slab, outside it
            continue;
        }
        float t0 = (-h - from[i]) / delta[i], t1 = (h - from[i]) / delta[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            face = i;
        }
        leave = std::min(leave, t1);
    }
    // Inside (entered before the start) or nowhere near the box.
    if (face < 0 || enter <= 0 || enter > leave || enter > 1) return std::nullopt;
    glm::vec3 normal(0);
    normal[face] = delta[face] > 0 ? -1.0f : 1.0f;
    return RayEntry{enter, normal};
}

}  // namespace engine::physics
