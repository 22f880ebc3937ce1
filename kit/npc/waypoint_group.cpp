/*
 * Fills the patrol list from the group's children when the scene leaves it empty, and answers
 * lookups and path drawing from that list.
 */
#include "kit/npc/waypoint_group.h"

#include "engine/scene/scene_object.h"

namespace kit {

void WaypointGroup::on_create() {
    if (!waypoints.empty()) return;
    for (engine::SceneObject* child : object().children()) waypoints.push_back(&child->transform());
}

int WaypointGroup::index_of(const engine::Transform* waypoint) const {
    // Empty entries are null as well, so a null argument would otherwise match the first of them.
    if (!waypoint) return -1;
    for (std::size_t i = 0; i < waypoints.size(); ++i)
        if (waypoints[i] == waypoint) return static_cast<int>(i);
    return -1;
}

void WaypointGroup::debug_segments(std::vector<glm::vec3>& out) const {
    const engine::Transform* previous = nullptr;
    for (const engine::Transform* w : waypoints) {
        if (!w || w->object().is_destroyed()) continue;
        if (previous) {
            out.push_back(previous->position());
            out.push_back(w->position());
        }
        // Skipped entries leave `previous` alone, so A, empty, C gives the single leg A to C.
        previous = w;
    }
}

}  // namespace kit
