// How a bullet hit on an object tagged "Animal" works in this game: every hit on a living
// animal costs it 2 life points whatever the gun; hits on a dying animal do nothing.
#pragma once

#include "engine/scene/scene_object.h"

namespace game {

// The weapon's animal hit: true when the hit counted (the weapon then shows flesh effects).
bool animal_hit(engine::SceneObject& animal);
// Whether an animal counts towards the kill target: a target animal that is not dying.
bool counts_for_target(engine::SceneObject& animal);

}  // namespace game
