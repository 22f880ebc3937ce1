#include "game/animals/animal_ai_collider.h"

#include "game/animals/animal_moves.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "kit/player/player_body.h"

#include <glm/gtc/quaternion.hpp>

namespace game {

void AnimalAiCollider::on_start() {
    anim = get_component<engine::Animation>();
    agent = get_component<engine::NavAgent>();
    player = engine::active_scene().find("FPS Player");
}

void AnimalAiCollider::play_clip(const engine::AnimationClip* clip) {
    if (anim && clip) anim->play(clip->name);
}

void AnimalAiCollider::on_physics_step() {
    if (!hitted && !animalDie && !follow) {
        // Waiting: a predator does nothing and a prey animal keeps its idle clip playing,
        // step after step, until a flag changes and wakes it. A clip that ends by itself
        // is played again each step, so an animal with one stays awake.
        if (AttackAbleAnimal) {
            sleep();
        } else {
            play_clip(idleAnim);
            if (!anim || !idleAnim || idleAnim->wrap != engine::WrapMode::Once) sleep();
        }
        return;
    }
    if (animalDie) {
        if (agent) agent->stop();
    }
    if (hitted && !animalDie && !attack) {
        engine::log::info("run animation 1");
        chase();
    }
    if (AttackAbleAnimal && !animalDie) {
        if (follow && !attack) {
            engine::log::info("run animation 2");
            chase();
        } else if (follow && attack) {
            engine::log::info("attack animation");
            if (agent) agent->stop();
            AnimalAttack();
        }
        return;
    }
    if (animalDie) return;
    if (follow) run_off();
    else play_clip(idleAnim);
}

void AnimalAiCollider::chase() {
    chase_player(agent, player);
    play_clip(runAnim);
}

void AnimalAiCollider::run_off() {
    play_clip(runAnim);
    run_off_step(transform(), hit, 4, turnWay);
}

void AnimalAiCollider::AnimalAttack() {
    const double now = engine::time().time;  // inside a physics step, the step's own time
    if (!once) {
        once = true;
        attackRate = static_cast<float>(now);
    } else {
        attackRate = 3;
    }
    engine::log::info("{}", now);
    // The very first attack step always begins a contact, so the rhythm is 3 s from the
    // first bite whatever attackRate held then.
    if (!animalDie && bite_falls(nextAttack, attackRate, contactStep)) {
        play_clip(attack2Anim);
        if (player) {
            transform().look_at(player->transform().position());
            if (auto* body = player->get_component<kit::PlayerBody>()) body->apply_damage(damagePower, &object());
        }
    }
}

}  // namespace game
