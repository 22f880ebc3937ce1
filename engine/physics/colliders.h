// Colliders: the shapes of scene objects for collision, queries, triggers and the
// navigation mesh. A collider belongs to its object and takes its tag and layer; moving
// the object moves the collider. Shapes are in the object's local space (scaled by it).
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {

class RigidBody;

enum class ColliderShape { Box, Sphere, Capsule, Terrain, Mesh };

// A collider's trigger switch: reads and is set like a bool. Each change to a new value
// is counted, so that the physics world notices a switched collider without looking at
// every collider every step.
class TriggerSwitch {
public:
    using field_value = bool;  // read from scene data as a bool
    TriggerSwitch() = default;
    TriggerSwitch& operator=(bool on) {
        if (on != on_) {
            on_ = on;
            ++changes_;
        }
        return *this;
    }
    operator bool() const { return on_; }
    // Changes of any collider's switch so far.
    static uint64_t changes() { return changes_; }

private:
    bool on_ = false;
    static inline uint64_t changes_ = 0;
};

class Collider : public Component {
public:
    TriggerSwitch is_trigger;  // reports overlaps instead of blocking
    glm::vec3 center{0};      // local offset of the shape's centre

    virtual ColliderShape shape() const = 0;
    // The collider's triangles in world space appended to the lists (indices into vertices),
    // for the navigation mesh; spheres and capsules give a coarse hull.
    virtual void append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const = 0;
    // The axis-aligned bounds in world space.
    void world_bounds(glm::vec3& min, glm::vec3& max) const;

    // The rigid body on this object or an ancestor, if any.
    RigidBody* attached_rigidbody() const;

    void on_enable() override;
    void on_disable() override;

    // The physics world's own data for this collider, and its number for it (0 until the
    // collider first takes part; kept across disable and enable).
    void* physics_handle = nullptr;
    uint32_t physics_id = 0;
};

// Called by colliders as they are enabled and disabled; set by the physics world.
struct ColliderEvents {
    static inline void (*enabled)(Collider&) = nullptr;
    static inline void (*disabled)(Collider&) = nullptr;
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1};  // m, full extents before the object's scale
    ColliderShape shape() const override { return ColliderShape::Box; }
    void append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // m, before the object's largest scale
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    void append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  // m
    float height = 2;     // m, end to end including the caps
    int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z
    ColliderShape shape() const override { return ColliderShape::Capsule; }
    void append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
};

// Whether a sphere of `radius` (m) moved in a straight line from `from` to `to` touches
// the collider where its object now is, whether the collider is enabled, a trigger or
// neither; a test of the shape alone, without the physics world. The collider's radius
// grows with the largest axis of its object's scale; a capsule's ends follow the scale too.
bool sphere_sweep_touches(glm::vec3 from, glm::vec3 to, float radius, const CapsuleCollider& capsule);
bool sphere_sweep_touches(glm::vec3 from, glm::vec3 to, float radius, const SphereCollider& sphere);

// A height field over the object's local x-z plane, from (0, 0) to (size.x, size.z), with
// heights from 0 to size.y. Heights come from `heights` (resolution × resolution samples,
// row by row along x, each 0..1) or, when that is empty, from seeded rolling hills.
class TerrainCollider : public Collider {
public:
    glm::vec3 size{400, 30, 400};  // m: width, greatest height, depth
    int resolution = 129;          // [2, 1025] samples per side
    std::vector<float> heights;    // 0..1, resolution² values, or empty for generated hills
    int seed = 1;                  // of the generated hills
    float hill_scale = 80;         // m, typical width of a generated hill

    ColliderShape shape() const override { return ColliderShape::Terrain; }
    void append_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
    void on_create() override;

    // Sample (i along x, j along z) in metres above the object; valid after creation.
    float sample(int i, int j) const;
    // Height of the ground in world space under a world point, clamped to the edges: on the
    // same two triangles a cell as append_triangles and the physics height field.
    float height_at(glm::vec3 world_point) const;
    // The samples in metres, resolution² row by row along x.
    const std::vector<float>& samples() const { return samples_; }
    void rebuild();

private:
    std::vector<float> samples_;
};

// A static triangle mesh in the object's local space.
class MeshCollider : public Collider {
public:
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;  // three vertex indices a triangle
    ColliderShape shape() const override { return ColliderShape::Mesh; }
    void append_triangles(std::vector<glm::vec3>& out_vertices, std::vector<int>& out_indices) const override;
};

HUNT_COMPONENT(Collider, HUNT_FIELD(is_trigger), HUNT_FIELD(center));
HUNT_COMPONENT(BoxCollider, HUNT_BASE(Collider), HUNT_FIELD(size));
HUNT_COMPONENT(SphereCollider, HUNT_BASE(Collider), HUNT_FIELD(radius));
HUNT_COMPONENT(CapsuleCollider, HUNT_BASE(Collider), HUNT_FIELD(radius), HUNT_FIELD(height), HUNT_FIELD(direction));
HUNT_COMPONENT(TerrainCollider, HUNT_BASE(Collider), HUNT_FIELD(size), HUNT_FIELD(resolution), HUNT_FIELD(heights),
               HUNT_FIELD(seed), HUNT_FIELD(hill_scale));
HUNT_COMPONENT(MeshCollider, HUNT_BASE(Collider), HUNT_FIELD(vertices), HUNT_FIELD(triangles));

}  // namespace engine
