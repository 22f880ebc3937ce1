#include "game/animals/player_detection.h"

#include "engine/log/log.h"
#include "engine/scene/scene_object.h"
#include "game/animals/animal_ai_collider.h"
#include "game/core/event_manager.h"

namespace game {

AnimalAiCollider* PlayerDetection::animal() {
    // Destroyed components stay in memory until their scene ends: the check is safe.
    if (!animal_ || animal_->is_destroyed() || object().parent() != found_under_) {
        animal_ = get_component_in_parent<AnimalAiCollider>();
        found_under_ = object().parent();
    }
    return animal_;
}

void PlayerDetection::on_trigger_stay(engine::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    // A volume that belongs to no animal neither flags nor alerts.
    AnimalAiCollider* animal = this->animal();
    if (!animal) return;
    animal->follow = true;
    if (!once) {
        once = true;
        EventManager::AlertMessageShow.raise();
    }
    if (object().compare_tag("AttackingCollider")) {
        engine::log::info("in attack  ");
        animal->attack = true;
    }
}

void PlayerDetection::on_trigger_exit(engine::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    AnimalAiCollider* animal = this->animal();
    if (!animal) return;
    animal->follow = false;
    if (object().compare_tag("AttackingCollider")) animal->attack = false;
}

}  // namespace game
