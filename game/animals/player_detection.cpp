#include "game/animals/player_detection.h"

#include "engine/log/log.h"
#include "engine/scene/scene_object.h"
#include "game/animals/animal_ai_collider.h"
#include "game/core/_event_manager.h"

void PlayerDetection::on_trigger_stay(engine::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    // A volume that belongs to no animal neither flags nor alerts.
    AnimalAiCollider* animal = get_component_in_parent<AnimalAiCollider>();
    if (!animal) return;
    animal->follow = true;
    if (!once) {
        once = true;
        _EventManager::AlertMessageShow.raise();
    }
    if (object().compare_tag("AttackingCollider")) {
        engine::log::info("in attack  ");
        animal->attack = true;
    }
}

void PlayerDetection::on_trigger_exit(engine::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    AnimalAiCollider* animal = get_component_in_parent<AnimalAiCollider>();
    if (!animal) return;
    animal->follow = false;
    if (object().compare_tag("AttackingCollider")) animal->attack = false;
}
