#include "game/animals/animal_moves.h"

#include "engine/log/log.h"
#include "engine/time/time.h"

#include <glm/gtc/quaternion.hpp>

namespace game {

void chase_player(engine::NavAgent* agent, const engine::SceneObject* player) {
    if (!agent || !player) return;
    agent->resume();
    agent->set_destination(player->transform().position());
    agent->speed = 2;
}

void run_off_step(engine::Transform& t, engine::RaycastHit& hit, float speed) {
    hit = engine::RaycastHit{};
    if (engine::physics::raycast(t.position() + glm::vec3(0, 1, 0), t.forward(), 1000,
                                 engine::physics::kDefaultRaycastLayers, hit) &&
        hit.object && hit.object->compare_tag("NoHitMark")) {
        engine::log::info("no hit mark");
        // The quaternion's raw components taken as degrees: about 2 degrees of yaw per step.
        const glm::quat q = t.rotation();
        t.rotate(glm::vec3(q.x, q.y + 2, q.z), engine::Space::Self);
    }
    t.translate(glm::vec3(0, 0, speed * engine::time().frame_time), engine::Space::Self);
}

}  // namespace game
