#include "engine/physics/primitive_shapes.h"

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

float segment_distance_squared(glm::vec3 p0, glm::vec3 p1, glm::vec3 q0, glm::vec3 q1) {
    // The nearest points are p0 + s d1 and q0 + t d2 for s and t in [0, 1]: the unclamped
    // solution for s, then t for that s, then s again wherever t had to be clamped.
    constexpr float kPoint = 1e-12f;
    const glm::vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= kPoint && e <= kPoint) return glm::dot(r, r);
    if (a <= kPoint) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kPoint) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;  // parallel: any s
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const glm::vec3 gap = p0 + d1 * s - (q0 + d2 * t);
    return glm::dot(gap, gap);
}

bool round_shapes_touch(const RoundShape& s, const RoundShape& t) {
    const float reach = s.radius + t.radius;
    return segment_distance_squared(s.a, s.b, t.a, t.b) <= reach * reach;
}

}  // namespace engine::physics
