#include "game/animals/animal_voice.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "game/animals/animal_ai.h"
#include "game/animals/animal_ai_collider.h"
#include "game/level/animal_damage.h"
#include "kit/player/player_body.h"

#include <glm/glm.hpp>

namespace game {

void AnimalVoice::on_start() {
    source_ = get_component<engine::AudioSource>();
    if (!source_) {
        source_ = &object().add_component<engine::AudioSource>();
        source_->play_on_awake = false;
        source_->spatial_blend = 1;
    }
    senses_ = get_component<AnimalAiCollider>();
    distance_ai_ = get_component<AnimalAi>();
    life_ = get_component<AnimalDamage>();
    life_seen_ = life_ ? life_->animalLife : 0;
    if (engine::SceneObject* p = engine::active_scene().find("FPS Player"))
        player_ = p->get_component<kit::PlayerBody>();
    damage_seen_ = player_ ? player_->last_damage_time() : -1;
}

void AnimalVoice::play(engine::AudioClip* clip) {
    if (clip && source_) source_->play_one_shot(clip);
}

void AnimalVoice::on_frame() {
    if (player_ && player_->is_destroyed()) player_ = nullptr;
    const bool dying = (life_ && life_->animalLife <= 0) || (senses_ && senses_->animalDie) ||
                       (distance_ai_ && distance_ai_->animalDie);
    // A bullet's strike: the life went down since the last frame.
    if (life_ && life_->animalLife < life_seen_) play(hitSound);
    if (life_) life_seen_ = life_->animalLife;
    if (dying) return;

    float distance = 1e9f;
    if (player_) distance = glm::length(player_->transform().position() - transform().position());
    const bool noticed = senses_ ? senses_->follow : distance < noticeDistance;
    const bool predator = senses_ ? senses_->AttackAbleAnimal : distance_ai_ ? distance_ai_->AttackAbleAnimal : false;
    const bool biting = senses_ ? senses_->attack : distance < biteDistance;
    const double now = engine::time().time;
    if (noticed && !noticed_) {
        play(callSound);
        next_growl_ = now + growlInterval;  // the call first, then the growls
    }
    noticed_ = noticed;
    if (predator && noticed && !biting && now >= next_growl_) {
        play(growlSound);
        next_growl_ = now + growlInterval;
    }
    // The player was hurt while in this animal's jaws.
    if (player_ && player_->last_damage_time() != damage_seen_) {
        damage_seen_ = player_->last_damage_time();
        if (predator && biting) play(biteSound);
    }
    // Nothing to hear until the volumes or a strike change something, and each of those wakes it.
    if (senses_ && !noticed && !biting) sleep();
}

void AnimalVoice::on_wake() {
    // Hurts of the player while it slept came from elsewhere: it had not noticed the player.
    if (player_ && !player_->is_destroyed()) damage_seen_ = player_->last_damage_time();
}

}  // namespace game
