// A trigger volume of an animal: turns the player's presence inside it into the
// follow/attack flags of the animal's AnimalAiCollider, and raises the level's alert the
// first time the player is found inside. A volume tagged "AttackingCollider" is an
// attack volume; any other is a detection volume.
#pragma once

#include "engine/physics/colliders.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

class PlayerDetection : public engine::Component {
public:
    void on_trigger_stay(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

private:
    bool once = false;  // this volume has already raised the alert
};

HUNT_COMPONENT(PlayerDetection);
