// Movement steps shared by both animal behaviours.
#pragma once

#include "engine/nav/nav_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"

#include <cstdint>

namespace game {

// Sends the agent after the player at 2 units per second (resuming it if it was stopped).
void chase_player(engine::NavAgent* agent, const engine::SceneObject* player);

// One step of running off straight ahead at `speed` units per second. A boundary marker
// ("NoHitMark") met by the ray ahead turns the animal by about 2 degrees ("no hit mark" in
// the log) towards the side the marker's face looks to, the open side; a turn once begun
// keeps its way (`turn_way`, +1 or -1, 0 while the ray is clear) until the ray is clear, so
// the two walls of a corner cannot hold the animal between them. The animal never comes
// nearer than kMarkerGap to the face of the marker ahead, whatever its heading, and it
// follows the ground: a step with no ground under its end is not taken.
inline constexpr float kMarkerGap = 1;  // m
void run_off_step(engine::Transform& t, engine::RaycastHit& hit, float speed, float& turn_way);

// One attack step's bite: true when a bite falls now, with `nextAttack` moved on. In a
// contact that goes on from the physics step before, a bite falls on the first step past
// `nextAttack` and the next one `rate` seconds on. An attack step that follows none in the
// step before begins a new contact: a bite already due falls at once and the rhythm
// restarts from it (kBiteRhythm seconds to the next), so a schedule that fell behind while
// the player was away is not caught up, and stepping out of reach around a bite that is
// due dodges nothing. A bite not yet due keeps its time. `last_step` keeps the physics step
// of the last attack step (start it at kNoAttackStep).
inline constexpr int64_t kNoAttackStep = -2;
inline constexpr float kBiteRhythm = 3;  // s between bites
bool bite_falls(float& nextAttack, float rate, int64_t& last_step);

}  // namespace game
