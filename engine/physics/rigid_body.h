// A rigid body: makes its object's colliders move under physics (dynamic) or be moved by
// scripts while pushing others (kinematic).
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

namespace engine {

class RigidBody;

// Called by rigid bodies as they are enabled and disabled; set by the physics world.
struct RigidBodyEvents {
    static inline void (*enabled)(RigidBody&) = nullptr;
    static inline void (*disabled)(RigidBody&) = nullptr;
};

class RigidBody : public Component {
public:
    float mass = 1;             // kg, [> 0]
    bool is_kinematic = false;  // moved by its transform only
    bool use_gravity = true;
    bool freeze_rotation = false;  // physics never turns it
    float drag = 0;                // [>= 0] linear damping
    float angular_drag = 0.05f;    // [>= 0]

    glm::vec3 velocity{0};          // m/s, read back from the simulation each step
    glm::vec3 angular_velocity{0};  // rad/s

    // Adds an impulse-like change of velocity at the next step (m/s).
    void add_velocity(glm::vec3 delta) { pending_velocity += delta; }
    glm::vec3 pending_velocity{0};

    // The colliders below take part as this body only while it is enabled.
    void on_enable() override {
        if (RigidBodyEvents::enabled) RigidBodyEvents::enabled(*this);
    }
    void on_disable() override {
        if (RigidBodyEvents::disabled) RigidBodyEvents::disabled(*this);
    }

    void* physics_handle = nullptr;  // the physics world's own data
};

HUNT_COMPONENT(RigidBody, HUNT_FIELD(mass), HUNT_FIELD(is_kinematic), HUNT_FIELD(use_gravity),
               HUNT_FIELD(freeze_rotation), HUNT_FIELD(drag), HUNT_FIELD(angular_drag));

}  // namespace engine
