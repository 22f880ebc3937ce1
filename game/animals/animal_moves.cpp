/*
 * Moves an animal one step at a time and times its bites; what must last between steps stays in
 * variables the caller owns and passes by reference.
 */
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
    // Runs on a turning step too, along the heading just changed, so the animal never stops to
    // turn.
    t.translate(glm::vec3(0, 0, speed * engine::time().frame_time), engine::Space::Self);
}

double bite_clock(float& nextAttack, float first_bite, int64_t& last_step) {
    const engine::Time& t = engine::time();
    const double now = t.time;  // inside a physics step, the step's own time
    const auto step = static_cast<int64_t>(t.physics_step_count);
    // With first_bite 3, a contact starting at time 50 moves a nextAttack of 40 to 53 but leaves
    // 51 alone. On consecutive steps nothing moves, so an overdue bite stays due.
    if (step != last_step + 1 && nextAttack <= now) nextAttack = static_cast<float>(now + first_bite);
    last_step = step;
    return now;
}

}  // namespace game
