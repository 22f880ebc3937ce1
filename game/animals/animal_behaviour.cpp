/*
 * Climbs from any part of an animal to the nearest behaviour and returns pointers to its own
 * flags, so a write through them reaches the behaviour itself.
 */
#include "game/animals/animal_behaviour.h"

#include "engine/scene/scene_object.h"
#include "game/animals/animal_ai.h"
#include "game/animals/animal_ai_collider.h"

namespace game {

AnimalBehaviour animal_behaviour(const engine::SceneObject& object) {
    for (const engine::SceneObject* o = &object; o; o = o->parent()) {
        if (auto* ai = o->get_component<AnimalAiCollider>()) return {&ai->hitted, &ai->animalDie};
        if (auto* ai = o->get_component<AnimalAi>()) return {&ai->hitted, &ai->animalDie};
    }
    return {};
}

bool dying_or_no_animal(const engine::SceneObject& object) {
    const AnimalBehaviour behaviour = animal_behaviour(object);
    // Emptiness is tested first because animalDie is null then.
    return !behaviour || *behaviour.animalDie;
}

}  // namespace game
