// An animal's trigger-driven behaviour: every physics step it reads the flags that its
// detection volumes (PlayerDetection) and its damage set, and drives the navigation agent,
// the clips, the animal's own run-off movement and the bites on the player. An animal
// that waits for the player, unhurt, sleeps until one of its flags changes.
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

class AnimalAiCollider : public engine::Component {
public:
    AnimalAiCollider() = default;

    void on_start() override;
    void on_physics_step() override;

private:
    engine::Animation* anim = nullptr;  // the animal's clip player, found at start
    bool once = false;                  // the attack step has run before

public:
    float damagePower = 0;                         // damage per bite
    engine::AnimationClip* idleAnim = nullptr;     // played while a prey animal waits
    engine::AnimationClip* runAnim = nullptr;      // played while chasing or running off
    engine::AnimationClip* attack1Anim = nullptr;  // held, never played
    engine::AnimationClip* attack2Anim = nullptr;  // played on each bite
    bool AttackAbleAnimal = false;                 // a predator, else prey
    engine::WakeFlag hitted{this};                 // the animal has been shot; never cleared

private:
    engine::SceneObject* player = nullptr;  // "FPS Player", found at start
    engine::NavAgent* agent = nullptr;      // the animal's agent, found at start
    float attackRate = 3;                   // seconds added to nextAttack per bite
    float nextAttack = 3;                   // game time after which the next bite may fall
    int64_t contactStep = kNoAttackStep;    // physics step of the last attack step

public:
    engine::WakeFlag animalDie{this};  // the animal is dying; never cleared

private:
    float distanceToDestination = 5;  // held, never read
    engine::RaycastHit hit;           // the last forward ray of the run-off step
    float turnWay = 0;                // the run-off turn away from a marker: +1, -1, 0 for none

public:
    engine::WakeFlag follow{this};  // the player is inside one of the animal's volumes
    engine::WakeFlag attack{this};  // the player is inside the animal's attack volume

private:
    friend struct AnimalAiColliderTestAccess;
    void chase();
    void run_off();
    void AnimalAttack();
    void play_clip(const engine::AnimationClip* clip);
};

HUNT_COMPONENT(AnimalAiCollider, HUNT_FIELD(damagePower), HUNT_FIELD(idleAnim), HUNT_FIELD(runAnim),
               HUNT_FIELD(attack1Anim), HUNT_FIELD(attack2Anim), HUNT_FIELD(AttackAbleAnimal), HUNT_FIELD(hitted),
               HUNT_FIELD(animalDie), HUNT_FIELD(follow), HUNT_FIELD(attack));

}  // namespace game
