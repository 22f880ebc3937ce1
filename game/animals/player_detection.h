// A trigger volume of an animal: turns the player's presence inside it into the
// follow/attack flags of the animal's AnimalAiCollider, and raises the level's alert the
// first time the player is found inside. A volume tagged "AttackingCollider" is an
// attack volume; any other is a detection volume.
#pragma once

#include "engine/physics/colliders.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace game {

class AnimalAiCollider;

class PlayerDetection : public engine::Component {
public:
    void on_trigger_stay(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

private:
    // The AnimalAiCollider of the animal the volume belongs to, found once and again only
    // when the volume changes parent or that component is destroyed: the player standing
    // in a herd's volumes asks every physics step.
    AnimalAiCollider* animal();

    bool once = false;  // this volume has already raised the alert
    AnimalAiCollider* animal_ = nullptr;
    const engine::SceneObject* found_under_ = nullptr;  // the volume's parent when animal_ was found
};

HUNT_COMPONENT(PlayerDetection);

}  // namespace game
