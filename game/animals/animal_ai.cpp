/*
 * Turns the distance to the player into movement, clips and bites, one decision per physics step.
 * Chasing goes through the navigation agent, while running off moves the transform directly. The
 * components and the player are looked up once at start, and each use checks for null, so an
 * animal lacking one skips that part.
 */
#include "game/animals/animal_ai.h"

#include "game/animals/animal_moves.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "kit/player/player_body.h"

#include <glm/gtc/quaternion.hpp>

namespace game {

void AnimalAi::on_start() {
    anim = get_component<engine::Animation>();
    agent = get_component<engine::NavAgent>();
    player = engine::active_scene().find("FPS Player");
}

void AnimalAi::play_clip(const engine::AnimationClip* clip) {
    if (anim && clip) anim->play(clip->name);
}

void AnimalAi::on_physics_step() {
    // Measured here because nothing else writes it: left at 0, every predator would stand
    // and bite the player from anywhere, and every prey animal would run for ever.
    if (player) distanceToPlayer = glm::distance(transform().position(), player->transform().position());
    const float d = distanceToPlayer;

    if (animalDie) {
        if (agent) agent->stop();
    }
    // A hit animal chases from any distance. This runs before the reach test, so a predator close
    // enough to bite is resumed here and then stopped again below.
    if (hitted && !animalDie) chase();
    if (AttackAbleAnimal && !animalDie) {
        engine::log::info("hi");
        if (d < 20 && d > minDistanceToPlayer) chase();
        if (d <= minDistanceToPlayer) {
            if (agent) agent->stop();
            AnimalAttack();
        }
        return;
    }
    if (d < 20) {
        if (animalDie) return;
        run_off();
    } else if (!animalDie) {
        play_clip(idleAnim);
    }
}

void AnimalAi::chase() {
    chase_player(agent, player);
    play_clip(runAnim);
}

void AnimalAi::run_off() {
    play_clip(runAnim);
    // The 2 is a speed: a frame time of 0.02 s moves the animal 0.04 units. turnWay persists
    // between steps, which keeps the turn on one side.
    run_off_step(transform(), hit, 2, turnWay);
}

void AnimalAi::AnimalAttack() {
    if (anim && attack2Anim && !anim->is_playing(attack2Anim->name)) {
        engine::log::info("hi");
        anim->play(attack2Anim->name);
    }
    // bite_falls also records the step, so it has to run on each attack step for contact to count
    // as unbroken.
    if (!animalDie && bite_falls(nextAttack, attackRate, contactStep)) {
        if (player) {
            transform().look_at(player->transform().position());
            if (auto* body = player->get_component<kit::PlayerBody>()) body->apply_damage(3, &object());
        }
    }
}

}  // namespace game
