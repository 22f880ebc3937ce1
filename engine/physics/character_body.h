// A walker's body: an upright capsule moved by scripts that slides along the ground and
// obstacles, climbs small ledges and keeps off slopes steeper than its limit. It is a
// capsule collider itself (kinematic), so rays hit it and triggers see it on its object's
// layer; it collides with the layers that layer collides with.
//
// A body at rest costs nothing: when a move asks it to stay where it stands (no motion
// across, none upwards, at most a push down onto its ground) and the last move was such a
// move that left it standing in place, it is left as that move left it, with no sweep and
// no contact test, for as long as nothing could make the same move come out otherwise: its
// placement, capsule, layer and settings, the layers it collides with and the solid
// colliders around it (the physics world tells when one comes, goes or moves near it).
#pragma once

#include "engine/physics/colliders.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

class PhysicsWorld;

class CharacterBody : public CapsuleCollider {
public:
    // What the last move touched.
    enum Flags : uint8_t { kNone = 0, kBelow = 1, kSides = 2, kAbove = 4 };

    float step_offset = 0.3f;  // m, the highest ledge it steps onto
    float slope_limit = 45;    // degrees, the steepest ground it stands and walks on
    float skin = 0.03f;        // m, the gap it keeps from what it touches

    // The capsule is upright at position + center, radius and height (end to end) as set;
    // the object's rotation and scale do not change it.
    // Moves the object by `displacement`, sliding along what it meets; returns the flags.
    uint8_t move(glm::vec3 displacement);
    // On walkable ground after the last move.
    bool grounded() const { return grounded_; }
    // The normal of that ground (up when not grounded).
    glm::vec3 ground_normal() const { return ground_normal_; }
    uint8_t collision_flags() const { return flags_; }
    // The last move found the body at rest with nothing changed around it, and skipped.
    bool resting() const { return resting_; }

private:
    // Whether a move by `displacement` asks a grounded body to stay where it is.
    bool asks_to_stay(glm::vec3 displacement) const;
    // Whether everything the last move depended on is as it was then.
    bool unchanged_since_rest(const PhysicsWorld& w) const;

    // What a move that settled the body depended on: where it left the capsule and what
    // the capsule and its settings were.
    struct Rest {
        uint64_t version = 0;  // the transform's, after the move
        glm::vec3 centre{0};   // the capsule's centre in the world
        glm::vec3 center{0};
        float radius = 0, height = 0, skin = 0, step_offset = 0, slope_limit = 0;
        int layer = 0;
        uint32_t mask = 0;  // the layers it collided with
    };

    bool grounded_ = false;
    glm::vec3 ground_normal_{0, 1, 0};
    uint8_t flags_ = kNone;
    bool settled_ = false;  // the last full move asked it to stay and left it in place, grounded
    bool resting_ = false;
    Rest rest_;
};

HUNT_COMPONENT(CharacterBody, HUNT_BASE(CapsuleCollider), HUNT_FIELD(step_offset), HUNT_FIELD(slope_limit),
               HUNT_FIELD(skin));

}  // namespace engine
