#include "game/diagnostics/raycasttest.h"

#include "engine/log/log.h"
#include "engine/scene/scene_object.h"

#include <glm/geometric.hpp>

namespace game {

void raycasttest::on_frame() {
    const engine::Transform& t = transform();
    const glm::vec3 origin = t.position();
    const glm::vec3 direction = t.forward() * 20.0f;
    hit = {};
    if (engine::physics::raycast(origin, glm::normalize(direction), 20, engine::physics::kAllLayers, hit) && hit.object)
        engine::log::info("{}", hit.object->name());
    // Drawn whether or not the ray hit anything: the probe shows where it looks.
    line_ = {origin, origin + direction, {0, 1, 0, 1}};
}

}  // namespace game
