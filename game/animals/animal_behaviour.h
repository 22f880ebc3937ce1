// The behaviour an animal carries, whichever of the two kinds it is: the trigger-driven
// AnimalAiCollider or the distance-driven AnimalAi. Damage, the weapon's hit rule and
// anything else that must tell a living animal from a dying one asks here.
#pragma once

#include "engine/scene/component.h"

namespace engine {
class SceneObject;
}

namespace game {

// The flags both behaviours share, pointing into the behaviour found.
struct AnimalBehaviour {
    engine::WakeFlag* hitted = nullptr;     // the animal heads for the player
    engine::WakeFlag* animalDie = nullptr;  // the animal is dying

    // True when the object carries a behaviour.
    explicit operator bool() const { return animalDie != nullptr; }
};

// The behaviour on `object` or on its nearest ancestor that carries one (the trigger-driven
// kind when an object carries both). Empty for an object that belongs to no animal.
AnimalBehaviour animal_behaviour(const engine::SceneObject& object);

// True when the object is no animal to shoot at: it carries no behaviour, or its animal is dying.
bool dying_or_no_animal(const engine::SceneObject& object);

}  // namespace game
