#include "game/animals/animal_moves.h"

#include "engine/log/log.h"
#include "engine/time/time.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <optional>
#include <vector>

namespace game {

void chase_player(engine::NavAgent* agent, const engine::SceneObject* player) {
    if (!agent || !player) return;
    agent->resume();
    agent->set_destination(player->transform().position());
    agent->speed = 2;
}

namespace {

constexpr float kClimb = 1;  // m; how far above its feet an animal looks for the ground
constexpr float kDrop = 4;   // m; how far below its feet

// The nearest collider on the ray within `reach` whose object `keep` takes, whatever stands
// before it; valid until the next call.
template <typename Keep>
const engine::RaycastHit* first_hit(glm::vec3 from, glm::vec3 direction, float reach, Keep keep) {
    thread_local std::vector<engine::RaycastHit> hits;  // kept, so a step allocates nothing
    engine::physics::raycast_all(from, direction, reach, engine::physics::kDefaultRaycastLayers, hits);
    for (const engine::RaycastHit& h : hits)
        if (h.object && keep(*h.object)) return &h;
    return nullptr;
}

bool is_marker(const engine::SceneObject& o) { return o.compare_tag("NoHitMark"); }

// The ground: anything but an animal or the player, the bodies that move about.
bool is_ground(const engine::SceneObject& o) { return !o.compare_tag("Animal") && !o.compare_tag("Player"); }

}  // namespace

void run_off_step(engine::Transform& t, engine::RaycastHit& hit, float speed, float& turn_way) {
    hit = engine::RaycastHit{};
    const glm::vec3 eye = t.position() + glm::vec3(0, 1, 0);
    const float step = speed * engine::time().frame_time;
    std::optional<engine::RaycastHit> marker;
    if (engine::physics::raycast(eye, t.forward(), 1000, engine::physics::kDefaultRaycastLayers, hit) && hit.object &&
        is_marker(*hit.object))
        marker = hit;
    // The last guard: a marker within this step and kMarkerGap is met even where the ground,
    // a rock or a tree hides it from the ray.
    else if (const engine::RaycastHit* close = first_hit(eye, t.forward(), step + kMarkerGap, is_marker))
        marker = *close;

    glm::vec3 move = t.forward() * step;
    if (marker) {
        engine::log::info("no hit mark");
        if (turn_way == 0)
            turn_way = glm::dot(glm::cross(glm::vec3(0, 1, 0), t.forward()), marker->normal) < 0 ? -1 : 1;
        // The quaternion's raw components taken as degrees: about 2 degrees of yaw per step.
        const glm::quat q = t.rotation();
        t.rotate(glm::vec3(q.x, q.y + 2 * turn_way, q.z), engine::Space::Self);
        // However it heads, the animal keeps kMarkerGap from the marker's face: nearer
        // than that it slides along the face.
        move = t.forward() * step;
        const float room = std::max(0.0f, glm::dot(eye - marker->point, marker->normal) - kMarkerGap);
        const float closing = -glm::dot(move, marker->normal);
        if (closing > room) move += marker->normal * (closing - room);
    } else {
        turn_way = 0;
    }

    const glm::vec3 to = t.position() + move;
    if (const engine::RaycastHit* ground =
            first_hit(to + glm::vec3(0, kClimb, 0), glm::vec3(0, -1, 0), kClimb + kDrop, is_ground))
        t.set_position({to.x, ground->point.y, to.z});
    // With no ground there the step is not taken.
}

bool bite_falls(float& nextAttack, float rate, int64_t& last_step) {
    const engine::Time& t = engine::time();
    const double now = t.time;  // inside a physics step, the step's own time
    const auto step = static_cast<int64_t>(t.physics_step_count);
    const bool contact_goes_on = step == last_step + 1;
    last_step = step;
    if (!(now > nextAttack)) return false;
    nextAttack = contact_goes_on ? nextAttack + rate : static_cast<float>(now + kBiteRhythm);
    return true;
}

}  // namespace game
