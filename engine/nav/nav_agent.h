// A navigation agent: moves its object over the navigation mesh towards a destination,
// around obstacles and other agents, as a member of the Navigation service's crowd.
// The object's position is the agent's feet on the mesh surface.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

class Navigation;

class NavAgent : public Component {
public:
    float speed = 3.5f;           // m/s, the top speed
    float acceleration = 8;       // m/s²
    float angular_speed = 120;    // degrees/s of turning towards the direction of travel
    float radius = 0.5f;          // m, kept from other agents
    float height = 2;             // m
    float stopping_distance = 0;  // m, arrival this close to the destination
    bool auto_braking = true;     // slow down before the destination, else arrive at speed
    bool update_rotation = true;  // turn the object towards its velocity

    // Heads for the mesh point nearest `target`; false when the agent is off the mesh or the
    // target is not near the mesh. Before the scene's mesh exists the target is kept for it.
    bool set_destination(glm::vec3 target);
    // Holds the agent still, keeping its path and destination.
    void stop();
    // Carries on towards the destination after stop().
    void resume();
    bool is_stopped() const { return stopped_; }

    // In the crowd, standing on the mesh.
    bool is_on_nav_mesh() const;
    // True from a successful set_destination until the agent arrives or the path fails.
    bool has_path() const { return has_destination_; }
    // The destination on the mesh (the last one asked for).
    glm::vec3 destination() const { return destination_; }
    // Metres left along the path; 0 without a path, infinity when it cannot be measured.
    float remaining_distance() const;
    // m/s, the crowd's velocity of the agent; zero off the mesh or stopped.
    glm::vec3 velocity() const;
    // Moves the agent to the mesh point nearest `pos` at once, keeping its destination;
    // false (the agent left where it is) when no mesh is near.
    bool warp(glm::vec3 pos);

    void on_enable() override;
    void on_disable() override;

private:
    friend class Navigation;

    Navigation* nav_ = nullptr;   // set while enabled
    int crowd_index_ = -1;        // in the crowd (under way), or -1
    std::size_t mover_slot_ = 0;  // in the navigation's list of agents in the crowd
    bool placed_ = false;         // standing on the mesh (in the crowd or not)
    bool queued_ = false;         // in the navigation's queue of agents to join or leave
    bool stray_ = false;          // in the navigation's list of agents off the mesh
    bool has_destination_ = false;
    bool pending_destination_ = false;  // asked for before the mesh existed
    bool stopped_ = false;
    bool coasting_ = false;  // on the last stretch at full speed (auto_braking off)
    int lane_ = 1;           // moved every lane_ steps (far from the listener), velocities scaled by it
    int lane_phase_ = 0;     // steps since the last move, in a slow lane
    glm::vec3 destination_{0};
    glm::vec3 asked_{0};  // the point last passed to set_destination
    unsigned int destination_ref_ = 0;
    // The transform as this agent last wrote it, to notice moves made by scripts.
    uint64_t written_version_ = 0;
    glm::vec3 written_position_{0};
    // Crowd parameters as last applied.
    float applied_[4] = {-1, -1, -1, -1};
};

HUNT_COMPONENT(NavAgent, HUNT_FIELD(speed), HUNT_FIELD(acceleration), HUNT_FIELD(angular_speed), HUNT_FIELD(radius),
               HUNT_FIELD(height), HUNT_FIELD(stopping_distance), HUNT_FIELD(auto_braking),
               HUNT_FIELD(update_rotation));

}  // namespace engine
