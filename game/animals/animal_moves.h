// Movement steps shared by both animal behaviours.
#pragma once

#include "engine/nav/nav_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"

#include <cstdint>

namespace game {

// Sends the agent after the player at 2 units per second (resuming it if it was stopped).
void chase_player(engine::NavAgent* agent, const engine::SceneObject* player);

// One step of running off straight ahead at `speed` units per second: a boundary marker
// ("NoHitMark") met by the ray ahead turns the animal a little ("no hit mark" in the log).
void run_off_step(engine::Transform& t, engine::RaycastHit& hit, float speed);

// Bites are timed from the contact, not from the start of the game: an attack step that
// does not follow one in the physics step before begins a new contact, and when the
// schedule has fallen behind (the first contact, or the player was away longer than the
// rhythm) the next bite is put `first_bite` seconds after it, so nothing is caught up. A
// bite still due keeps its time: stepping out and back in gains no bite. `last_step` keeps
// the physics step of the last attack step (start it at kNoAttackStep). Returns game time.
inline constexpr int64_t kNoAttackStep = -2;
double bite_clock(float& nextAttack, float first_bite, int64_t& last_step);

}  // namespace game
