// A walker's body: an upright capsule moved by scripts that slides along the ground and
// obstacles, climbs small ledges and keeps off slopes steeper than its limit. It is a
// capsule collider itself (kinematic), so rays hit it and triggers see it on its object's
// layer; it collides with the layers that layer collides with.
#pragma once

#include "engine/physics/colliders.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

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

private:
    bool grounded_ = false;
    glm::vec3 ground_normal_{0, 1, 0};
    uint8_t flags_ = kNone;
};

HUNT_COMPONENT(CharacterBody, HUNT_BASE(CapsuleCollider), HUNT_FIELD(step_offset), HUNT_FIELD(slope_limit),
               HUNT_FIELD(skin));

}  // namespace engine
