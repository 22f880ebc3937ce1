/*
 * Turns collider shapes into world-space triangles, answers swept-sphere tests against spheres and
 * capsules, and keeps the terrain's height samples. Each append_triangles takes local points
 * through the object's transform and adds them after what the lists already hold; world_bounds is
 * built on the same triangles. Terrain creation runs rebuild, which fills samples_, and the height
 * lookups and the terrain's triangles then read that one array. Enabling and disabling are passed
 * on through the ColliderEvents hooks, so the code here calls no physics world directly.
 */
#include "engine/physics/colliders.h"

#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

RigidBody* Collider::attached_rigidbody() const { return object().get_component_in_parent<RigidBody>(); }

// The hook is null while no physics world exists, as PhysicsWorld sets it when built and clears it
// when destroyed.
void Collider::on_enable() {
    if (ColliderEvents::enabled) ColliderEvents::enabled(*this);
}

void Collider::on_disable() {
    if (ColliderEvents::disabled) ColliderEvents::disabled(*this);
}

// Builds the whole triangle list on each call, so the cost grows with the shape: a 129 × 129
// terrain puts 16,641 vertices through it. A sphere or capsule gets the bounds of its box hull.
void Collider::world_bounds(glm::vec3& min, glm::vec3& max) const {
    std::vector<glm::vec3> v;
    std::vector<int> i;
    append_triangles(v, i);
    // Starting inside out lets the first vertex set both ends; a shape with no vertices leaves min
    // at +infinity and max at -infinity.
    min = glm::vec3(INFINITY);
    max = glm::vec3(-INFINITY);
    for (const glm::vec3& p : v) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

namespace {

void add_box(const Transform& t, glm::vec3 center, glm::vec3 half, std::vector<glm::vec3>& vertices,
             std::vector<int>& indices) {
    const int base = static_cast<int>(vertices.size());
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the signs of x, y and z: k = 5 gives (+x, -y, +z). The face table
        // relies on this numbering.
        glm::vec3 corner((k & 1) ? half.x : -half.x, (k & 2) ? half.y : -half.y, (k & 4) ? half.z : -half.z);
        vertices.push_back(t.transform_point(center + corner));
    }
    // Two triangles a face, wound outwards.
    static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces)
        for (int k : f) indices.push_back(base + k);
}

// Value noise on a lattice, smoothly interpolated: rolling hills that depend on the seed only.
float lattice(int x, int z, int seed) {
    // Unsigned arithmetic makes negative coordinates and overflow wrap in a defined way, so one
    // lattice point and seed give the same value each time.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits fit a float exactly, and the result lies in 0..1 with both ends possible.
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

float smooth_noise(float x, float z, int seed) {
    int x0 = static_cast<int>(std::floor(x));
    int z0 = static_cast<int>(std::floor(z));
    float fx = x - static_cast<float>(x0);
    float fz = z - static_cast<float>(z0);
    // The weight has zero slope at 0 and 1, so neighbouring cells join without a crease; fx = 0.25
    // gives 0.15625.
    float sx = fx * fx * (3 - 2 * fx);
    float sz = fz * fz * (3 - 2 * fz);
    float a = lattice(x0, z0, seed), b = lattice(x0 + 1, z0, seed);
    float c = lattice(x0, z0 + 1, seed), d = lattice(x0 + 1, z0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sz;
}

}  // namespace

void BoxCollider::append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
    add_box(object().transform(), center, size * 0.5f, vertices, indices);
}

void SphereCollider::append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
    add_box(object().transform(), center, glm::vec3(radius), vertices, indices);
}

void CapsuleCollider::append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
    glm::vec3 half(radius);
    // Half the height along the axis, but never less than the radius: radius 0.5 and height 2 on y
    // give half extents (0.5, 1, 0.5).
    half[std::clamp(direction, 0, 2)] = std::max(radius, height * 0.5f);
    add_box(object().transform(), center, half, vertices, indices);
}

namespace {
float largest_scale(const Transform& t) {
    // The absolute value keeps a mirrored object, with a negative scale, from shrinking or
    // negating the radius.
    const glm::vec3 scale = glm::abs(t.lossy_scale());
    return std::max({scale.x, scale.y, scale.z});
}
}  // namespace

bool sphere_sweep_touches(glm::vec3 from, glm::vec3 to, float radius, const CapsuleCollider& capsule) {
    const Transform& t = capsule.transform();
    glm::vec3 axis(0);
    axis[std::clamp(capsule.direction, 0, 2)] = 1;
    // The segment between the centres of the two caps.
    const float half = std::max(0.0f, capsule.height * 0.5f - capsule.radius);
    // With height 2 and radius 0.5 the ends lie 0.5 either side of the centre. When the height is
    // at most twice the radius they coincide and the capsule is tested as a sphere.
    const glm::vec3 p = t.transform_point(capsule.center - axis * half);
    const glm::vec3 q = t.transform_point(capsule.center + axis * half);
    // The comparison is strict, so surfaces that just meet do not count as touching.
    return math::segment_distance(from, to, p, q) < capsule.radius * largest_scale(t) + radius;
}

bool sphere_sweep_touches(glm::vec3 from, glm::vec3 to, float radius, const SphereCollider& sphere) {
    const Transform& t = sphere.transform();
    const glm::vec3 centre = t.transform_point(sphere.center);
    return math::segment_distance(from, to, centre, centre) < sphere.radius * largest_scale(t) + radius;
}

void TerrainCollider::on_create() { rebuild(); }

// Writes the clamped resolution back, because the readers of samples_ use it as the row length. A
// physics shape already built holds its own copy of the samples.
void TerrainCollider::rebuild() {
    const int n = std::clamp(resolution, 2, 1025);
    if (n != resolution) log::warn("terrain on '{}': resolution {} kept within 2 to 1025", object().name(), resolution);
    resolution = n;
    samples_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0f);
    const bool given = !heights.empty();
    if (given && heights.size() != samples_.size())
        log::warn("terrain on '{}': {} heights given for {} samples; generated hills used", object().name(),
                  heights.size(), samples_.size());
    const bool use_given = given && heights.size() == samples_.size();
    // At least 1 m, so the divisions by it below stay finite.
    const float scale = std::max(1.0f, hill_scale);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            float h;
            const std::size_t k =
                static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i);
            if (use_given) {
                h = std::clamp(heights[k], 0.0f, 1.0f);
            } else {
                // Dividing by n - 1 puts the last sample on the far edge: 129 samples over 400 m
                // stand 3.125 m apart.
                float x = static_cast<float>(i) / static_cast<float>(n - 1) * size.x;
                float z = static_cast<float>(j) / static_cast<float>(n - 1) * size.z;
                // Three octaves of value noise: broad hills with some smaller rises.
                h = 0.6f * smooth_noise(x / scale, z / scale, seed) +
                    0.3f * smooth_noise(x / scale * 2.1f, z / scale * 2.1f, seed + 1) +
                    0.1f * smooth_noise(x / scale * 4.3f, z / scale * 4.3f, seed + 2);
            }
            // The octave weights add up to 1, so h stays within 0..1 and the sample within
            // 0..size.y.
            samples_[k] = h * size.y;
        }
    }
}

float TerrainCollider::sample(int i, int j) const {
    const int n = resolution;
    i = std::clamp(i, 0, n - 1);
    j = std::clamp(j, 0, n - 1);
    // Before rebuild has run there are no samples, and the ground reads as flat at 0.
    if (samples_.empty()) return 0;
    return samples_[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)];
}

float TerrainCollider::height_at(glm::vec3 world_point) const {
    const Transform& t = object().transform();
    glm::vec3 local = t.inverse_transform_point(world_point) - center;
    const int n = resolution;
    float gx = std::clamp(local.x / size.x, 0.0f, 1.0f) * static_cast<float>(n - 1);
    float gz = std::clamp(local.z / size.z, 0.0f, 1.0f) * static_cast<float>(n - 1);
    // Stopping at n - 2 keeps a whole cell at the far edge: with n = 129, gx = 128 gives i = 127
    // and fx = 1.
    int i = std::min(static_cast<int>(gx), n - 2);
    int j = std::min(static_cast<int>(gz), n - 2);
    float fx = gx - static_cast<float>(i), fz = gz - static_cast<float>(j);
    // The cell is split along its (i+1, j)-(i, j+1) diagonal, like the triangles, so the
    // height here is the ground a ray or a walker meets.
    const float a = sample(i, j), b = sample(i + 1, j), c = sample(i, j + 1), d = sample(i + 1, j + 1);
    // Each side is a plane through its triangle's three corners. On the diagonal, where fx + fz =
    // 1, both give b * fx + c * fz, so the ground has no step there.
    float h = fx + fz <= 1 ? a + (b - a) * fx + (c - a) * fz : d + (c - d) * (1 - fx) + (b - d) * (1 - fz);
    return t.transform_point(center + glm::vec3(local.x, h, local.z)).y;
}

void TerrainCollider::append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
    const Transform& t = object().transform();
    const int n = resolution;
    const int base = static_cast<int>(vertices.size());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float x = static_cast<float>(i) / static_cast<float>(n - 1) * size.x;
            float z = static_cast<float>(j) / static_cast<float>(n - 1) * size.z;
            vertices.push_back(t.transform_point(center + glm::vec3(x, sample(i, j), z)));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // With n = 3 and base 0 the first cell has a = 0, b = 1, c = 3, d = 4. The shared edge
            // b-c is the diagonal height_at splits on; change both together.
            int a = base + j * n + i, b = a + 1, c = a + n, d = c + 1;
            // Wound so that the face normal points up.
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
}

void MeshCollider::append_triangles(std::vector<glm::vec3>& out_vertices, std::vector<int>& out_indices) const {
    const Transform& t = object().transform();
    const int base = static_cast<int>(out_vertices.size());
    for (const glm::vec3& v : vertices) out_vertices.push_back(t.transform_point(center + v));
    const int count = static_cast<int>(vertices.size());
    // One or two indices left over at the end form no triangle and are ignored.
    for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
        int a = triangles[k], b = triangles[k + 1], c = triangles[k + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;  // bad data: skipped
        out_indices.insert(out_indices.end(), {base + a, base + b, base + c});
    }
}

}  // namespace engine
