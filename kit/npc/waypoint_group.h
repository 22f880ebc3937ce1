// An ordered list of waypoints that NPCs patrol, with what a front end needs to draw it.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {
class Transform;
}

namespace kit {

class WaypointGroup : public engine::Component {
public:
    // In patrol order; an entry may be empty. Left empty in the scene, it is filled with the
    // group object's children (in their order) when the group is created.
    std::vector<engine::Transform*> waypoints;
    bool draw_gizmos = false;  // a front end draws the waypoints and the path between them
    glm::vec3 gizmo_color{0.2f, 0.8f, 1.0f};
    float gizmo_radius = 0.3f;  // m, the sphere drawn at each waypoint

    // The waypoints, empty entries included (numbered from 0).
    const std::vector<engine::Transform*>& list() const { return waypoints; }
    // Position of `waypoint` in the list, -1 when it is not in it.
    int index_of(const engine::Transform* waypoint) const;
    // The path for debug drawing: a pair of points per leg between consecutive non-empty
    // waypoints, appended to `out`.
    void debug_segments(std::vector<glm::vec3>& out) const;

    void on_create() override;
};

HUNT_COMPONENT(WaypointGroup, HUNT_FIELD(waypoints), HUNT_FIELD(draw_gizmos), HUNT_FIELD(gizmo_color),
               HUNT_FIELD(gizmo_radius));

}  // namespace kit
