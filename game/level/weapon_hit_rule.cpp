/*
 * Applies a bullet hit to an animal's life and tells whether an animal still counts as a target.
 */
#include "game/level/weapon_hit_rule.h"

#include "game/animals/animal_behaviour.h"
#include "game/level/animal_damage.h"

namespace game {

bool animal_hit(engine::SceneObject& animal) {
    // Without this, a hit on a dying animal would run AnimalDie again, paying the reward and
    // counting the kill twice.
    if (dying_or_no_animal(animal)) return false;
    auto* damage = animal.get_component_in_parent<AnimalDamage>();
    if (!damage) return false;
    damage->AnimalDamaged(2.0f);
    return true;
}

bool counts_for_target(engine::SceneObject& animal) {
    auto* damage = animal.get_component_in_parent<AnimalDamage>();
    return damage && damage->targetKilling && !dying_or_no_animal(animal);
}

}  // namespace game
