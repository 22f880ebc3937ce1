// An animal's distance-driven behaviour, the alternative to AnimalAiCollider without
// trigger volumes: every physics step the distance to the player picks chase (inside 20),
// bite (within minDistanceToPlayer), run-off (prey inside 20) or idle.
#pragma once

#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "game/animals/animal_moves.h"

#include <cstdint>

namespace game {

class AnimalAi : public engine::Component {
public:
    AnimalAi() = default;

    void on_start() override;
    void on_physics_step() override;

private:
    engine::Animation* anim = nullptr;  // the animal's clip player, found at start

public:
    engine::AnimationClip* idleAnim = nullptr;     // played while a prey animal waits
    engine::AnimationClip* runAnim = nullptr;      // played while chasing or running off
    engine::AnimationClip* attack1Anim = nullptr;  // held, never played
    engine::AnimationClip* attack2Anim = nullptr;  // looped while attacking

private:
    float distanceToPlayer = 0;  // world units between the animal and the player, measured each step

public:
    float minDistanceToPlayer = 2;  // reach of a predator's bite
    bool AttackAbleAnimal = false;  // a predator, else prey
    engine::WakeFlag hitted{this};  // the animal heads for the player

private:
    engine::SceneObject* player = nullptr;  // "FPS Player", found at start
    engine::NavAgent* agent = nullptr;      // the animal's agent, found at start
    float attackRate = 3;                   // seconds added to nextAttack per bite
    float nextAttack = 0;                   // game time after which the next bite may fall
    int64_t contactStep = kNoAttackStep;    // physics step of the last attack step

public:
    engine::WakeFlag animalDie{this};  // the animal is dying

private:
    float distanceToDestination = 5;  // held, never read
    engine::RaycastHit hit;           // the last forward ray of the run-off step
    float turnWay = 0;                // the run-off turn away from a marker: +1, -1, 0 for none

    void chase();
    void run_off();
    void AnimalAttack();
    void play_clip(const engine::AnimationClip* clip);
};

HUNT_COMPONENT(AnimalAi, HUNT_FIELD(idleAnim), HUNT_FIELD(runAnim), HUNT_FIELD(attack1Anim), HUNT_FIELD(attack2Anim),
               HUNT_FIELD(minDistanceToPlayer), HUNT_FIELD(AttackAbleAnimal), HUNT_FIELD(hitted),
               HUNT_FIELD(animalDie));

}  // namespace game
