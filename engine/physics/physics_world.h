// The physics world: a Bullet dynamics world that mirrors the scene's enabled colliders.
// Colliders without a rigid body above them are static (they still follow their object
// when a script moves it); colliders under a RigidBody are parts of one Bullet body
// (dynamic or kinematic); triggers report overlaps instead of blocking. Each collider
// takes its object's layer, and a 32 × 32 matrix says which layers collide.
//
// Queries (rays, sphere casts, overlaps) see the world as of the last physics step, plus
// colliders enabled since; a script's move reaches the world at the start of the next step.
//
// A component reaches the world as it reaches every engine service:
// `Engine::current().service<PhysicsWorld>()`; the queries' short forms below go that way.
//
// A step costs what moved, not what exists: the sync visits the objects that moved, Bullet
// integrates and solves only while a dynamic body is awake (or touches something awake),
// and trigger reports test only the colliders that moved. A body asleep on a static
// collider wakes when the collider moves, goes, or comes into it.
#pragma once

#include "engine/scene/engine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class btCollisionObject;
class btDiscreteDynamicsWorld;

namespace engine {

class CharacterBody;
class Collider;
class RigidBody;
class SceneObject;

struct RaycastHit {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;  // the collider's object
    glm::vec3 point{0};             // where the ray (or the cast sphere) touches it, world space
    glm::vec3 normal{0};            // the surface's normal there, facing the caster
    float distance = 0;             // m along the ray from its origin
};

namespace physics {
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kAllLayers = 0xffffffffu;
// Every layer but "Ignore Raycast".
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
}  // namespace physics

class PhysicsWorld : public EngineService {
public:
    PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld() override;

    void scene_started(Scene&) override;
    void scene_ending(Scene&) override;
    void physics_step(Scene&, float dt) override;
    void trigger_reports(Scene&) override;

    glm::vec3 gravity() const;
    void set_gravity(glm::vec3 g);

    // Whether colliders on layers a and b (0..31) block and report each other; all do by
    // default. The matrix outlives scene loads.
    void set_layers_collide(int a, int b, bool collide);
    bool layers_collide(int a, int b) const;
    // Bits of the layers that `layer` collides with.
    uint32_t collision_mask(int layer) const;

    // The nearest collider on the ray within max_distance whose layer is in layer_mask;
    // triggers only when asked. direction need not be normalised (zero gives no hit).
    bool raycast(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask, RaycastHit& out,
                 bool hit_triggers = false);
    // Every such collider on the ray (its nearest hit each), nearest first, into `out` (cleared).
    void raycast_all(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                     std::vector<RaycastHit>& out, bool hit_triggers = false);
    // Every collider a sphere of `radius` touches when moved from origin along direction
    // for max_distance, nearest first, into `out` (cleared).
    void sphere_cast_all(glm::vec3 origin, float radius, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                         std::vector<RaycastHit>& out, bool hit_triggers = false);
    // The first collider between two points.
    bool linecast(glm::vec3 from, glm::vec3 to, uint32_t layer_mask, RaycastHit& out, bool hit_triggers = false);
    // Every collider that overlaps the sphere, into `out` (cleared, each once).
    void overlap_sphere(glm::vec3 center, float radius, uint32_t layer_mask, std::vector<Collider*>& out,
                        bool hit_triggers = false);

    // Colliders and rigid bodies now in the world.
    std::size_t collider_count() const;
    std::size_t body_count() const;

    // The Bullet side, for the character body and for measurements. Every Bullet object's
    // user pointer is the world's own record and its user index holds the bits of the
    // layers of the colliders it carries. Triggers are not in it: they live in trees of
    // their own per layer (for trigger reports) and a world of their own (for queries).
    btDiscreteDynamicsWorld& bullet_world();
    // The Bullet object that carries this collider (a body's for its parts); nullptr when
    // the collider is not in the world.
    btCollisionObject* bullet_object(const Collider& c) const;
    // Puts a character's capsule where its transform now is, at once; it rests no more.
    void place_character(CharacterBody& c);
    // A character rests: its last move left it where the same move would leave it again, and
    // that move looked at nothing outside the room between the two corners (world space).
    // Until a solid collider comes into, leaves or moves through that room, or the character
    // is placed again, keep_resting is true. A character not in the world does not rest.
    void rest_character(CharacterBody& c, glm::vec3 room_min, glm::vec3 room_max);
    // Whether the character still rests where its capsule was when it came to rest.
    bool keep_resting(CharacterBody& c);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

HUNT_SERVICE(PhysicsWorld, 100);

// The current engine's physics world's queries, for components.
namespace physics {
bool raycast(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask, RaycastHit& out,
             bool hit_triggers = false);
void raycast_all(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                 std::vector<RaycastHit>& out, bool hit_triggers = false);
std::vector<RaycastHit> raycast_all(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                    uint32_t layer_mask = kDefaultRaycastLayers, bool hit_triggers = false);
void sphere_cast_all(glm::vec3 origin, float radius, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                     std::vector<RaycastHit>& out, bool hit_triggers = false);
std::vector<RaycastHit> sphere_cast_all(glm::vec3 origin, float radius, glm::vec3 direction, float max_distance,
                                        uint32_t layer_mask = kDefaultRaycastLayers, bool hit_triggers = false);
bool linecast(glm::vec3 from, glm::vec3 to, uint32_t layer_mask, RaycastHit& out, bool hit_triggers = false);
void overlap_sphere(glm::vec3 center, float radius, uint32_t layer_mask, std::vector<Collider*>& out,
                    bool hit_triggers = false);
void set_layers_collide(int a, int b, bool collide);
bool layers_collide(int a, int b);
}  // namespace physics

}  // namespace engine
