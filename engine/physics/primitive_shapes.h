#pragma once
// Exact tests on the convex primitives colliders are built of. Rays, in the shape's own
// space: a sphere round the origin, a capsule along one axis and a box round the origin. A ray is a start point and a
// displacement; it hits where it enters the shape, at a fraction of the displacement in [0, 1], and a ray that starts
// inside (or on) the shape does not hit it, as Bullet's own ray test.
#include <glm/vec3.hpp>

#include <optional>

namespace engine::physics {

// Where a ray enters a shape: the fraction of its displacement and the outward normal there.
struct RayEntry {
    float fraction;
    glm::vec3 normal;
};

std::optional<RayEntry> ray_enters_sphere(glm::vec3 from, glm::vec3 delta, float radius);
// A capsule whose segment runs from -half_height to +half_height along `axis` (0 x, 1 y, 2 z).
std::optional<RayEntry> ray_enters_capsule(glm::vec3 from, glm::vec3 delta, int axis, float radius, float half_height);
std::optional<RayEntry> ray_enters_box(glm::vec3 from, glm::vec3 delta, glm::vec3 half_extents);

// A sphere (a = b) or a capsule, in world space: every point within `radius` of the
// segment from a to b.
struct RoundShape {
    glm::vec3 a, b;
    float radius;
};

// The squared distance between the nearest points of two segments (either may be a point).
float segment_distance_squared(glm::vec3 p0, glm::vec3 p1, glm::vec3 q0, glm::vec3 q1);
// Whether two round shapes overlap or touch.
bool round_shapes_touch(const RoundShape& s, const RoundShape& t);

}  // namespace engine::physics
