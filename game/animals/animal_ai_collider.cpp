#include "game/animals/animal_ai_collider.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "kit/player/player_body.h"

#include <glm/gtc/quaternion.hpp>

namespace {
// Game time as the physics step sees it: the step's own time, not the frame's.
double game_now() {
    const engine::Time& t = engine::time();
    return t.in_physics_step ? t.fixed_time : t.time;
}
}  // namespace

void AnimalAiCollider::on_start() {
    anim = get_component<engine::Animation>();
    agent = get_component<engine::NavAgent>();
    player = engine::active_scene().find("FPS Player");
}

void AnimalAiCollider::play_clip(const engine::AnimationClip* clip) {
    if (anim && clip) anim->play(clip->name);
}

void AnimalAiCollider::on_physics_step() {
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
    if (follow)
        run_off();
    else
        play_clip(idleAnim);
}

void AnimalAiCollider::chase() {
    if (agent && player) {
        agent->resume();
        agent->set_destination(player->transform().position());
        agent->speed = 2;
    }
    play_clip(runAnim);
}

void AnimalAiCollider::run_off() {
    play_clip(runAnim);
    engine::Transform& t = transform();
    hit = engine::RaycastHit{};
    if (engine::physics::raycast(t.position() + glm::vec3(0, 1, 0), t.forward(), 1000,
                                 engine::physics::kDefaultRaycastLayers, hit) &&
        hit.object && hit.object->compare_tag("NoHitMark")) {
        engine::log::info("no hit mark");
        // The quaternion's raw components taken as degrees: about 2 degrees of yaw per step.
        const glm::quat q = t.rotation();
        t.rotate(glm::vec3(q.x, q.y + 2, q.z), engine::Space::Self);
    }
    t.translate(glm::vec3(0, 0, 4 * engine::time().frame_time), engine::Space::Self);
}

void AnimalAiCollider::AnimalAttack() {
    const double now = game_now();
    if (!once) {
        once = true;
        attackRate = static_cast<float>(now);
    } else {
        attackRate = 3;
    }
    engine::log::info("{}", now);
    if (now > nextAttack && !animalDie) {
        play_clip(attack2Anim);
        nextAttack += attackRate;
        if (player) {
            transform().look_at(player->transform().position());
            if (auto* body = player->get_component<kit::PlayerBody>()) body->apply_damage(damagePower);
        }
    }
}
