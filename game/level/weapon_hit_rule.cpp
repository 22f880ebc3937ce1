#include "game/level/weapon_hit_rule.h"

#include "game/animals/animal_ai.h"
#include "game/animals/animal_ai_collider.h"
#include "game/level/animal_damage.h"

namespace game {

namespace {
// The animal's behaviour says whether it is dying: the trigger-driven one, else the
// distance-driven one; an object with neither is no animal to shoot.
bool dying_or_no_animal(engine::SceneObject& animal) {
    if (auto* ai = animal.get_component_in_parent<AnimalAiCollider>()) return ai->animalDie;
    if (auto* ai = animal.get_component_in_parent<AnimalAi>()) return ai->animalDie;
    return true;
}
}  // namespace

bool animal_hit(engine::SceneObject& animal) {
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
