// Movement steps shared by both animal behaviours.
#pragma once

#include "engine/nav/nav_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"

namespace game {

// Sends the agent after the player at 2 units per second (resuming it if it was stopped).
void chase_player(engine::NavAgent* agent, const engine::SceneObject* player);

// One step of running off straight ahead at `speed` units per second: a boundary marker
// ("NoHitMark") met by the ray ahead turns the animal a little ("no hit mark" in the log).
void run_off_step(engine::Transform& t, engine::RaycastHit& hit, float speed);

}  // namespace game
