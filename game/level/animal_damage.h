// An animal's life: each bullet hit takes its damage; at 0 or less the animal dies, pays
// its reward into the coin balance, counts towards the kill target when it is a target
// animal, has its death sound played and is removed three seconds later.
#pragma once

#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <cstdint>

namespace game {

class AnimalDamage : public engine::Component {
public:
    float animalLife = 0;                      // remaining life; dead at 0 or less
    engine::AnimationClip* dieAnim = nullptr;  // played at death
    int32_t animalKillReward = 0;              // coins paid at death
    bool targetKilling = false;                // counts towards the level's kill target

private:
    engine::Animation* anim = nullptr;  // the animal's own clip player, found at start

public:
    void on_start() override;

    // One hit of `damageAmount` life points; kills the animal when its life runs out.
    // It does not check for an animal already dead: the weapon skips dying animals.
    void AnimalDamaged(float damageAmount);
    // Kills the animal: clip, reward, kill count, death sound, removal in 3 s.
    void AnimalDie();

private:
    // Raises the level's completion (nothing calls it; kept for the scene's use).
    void GameCompleted();
};

HUNT_COMPONENT(AnimalDamage, HUNT_FIELD(animalLife), HUNT_FIELD(dieAnim), HUNT_FIELD(animalKillReward),
               HUNT_FIELD(targetKilling), HUNT_HANDLER(AnimalDie));

}  // namespace game
