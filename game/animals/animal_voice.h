// An animal's voice in the world: it calls when it notices the player, a predator growls
// while it chases, its bite is heard when it lands, and a bullet striking it thuds. It only
// listens to the animal's state (its behaviour's flags, its life, the player's last damage),
// so the behaviour itself stays as it is; the sounds come from the animal's own source.
// With detection volumes, it sleeps while the animal has not noticed the player: what
// wakes the behaviour (its flags, a strike) wakes it too.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace kit {
class PlayerBody;
}

namespace game {

class AnimalAiCollider;
class AnimalAi;
class AnimalDamage;

class AnimalVoice : public engine::Component {
public:
    engine::AudioClip* callSound = nullptr;   // when it notices the player
    engine::AudioClip* growlSound = nullptr;  // over and over while a predator chases
    engine::AudioClip* biteSound = nullptr;   // when its bite hurts the player
    engine::AudioClip* hitSound = nullptr;    // when a bullet strikes it
    float growlInterval = 2.5f;               // s between growls
    float noticeDistance = 20;                // m, for a behaviour without detection volumes
    float biteDistance = 3;                   // m, for a behaviour without an attack volume

    void on_start() override;
    void on_frame() override;
    void on_wake() override;

private:
    engine::AudioSource* source_ = nullptr;
    AnimalAiCollider* senses_ = nullptr;  // the trigger-driven behaviour, or
    AnimalAi* distance_ai_ = nullptr;     // the distance-driven one
    AnimalDamage* life_ = nullptr;
    kit::PlayerBody* player_ = nullptr;
    bool noticed_ = false;
    float life_seen_ = 0;
    double damage_seen_ = -1;
    double next_growl_ = 0;

    void play(engine::AudioClip* clip);
};

HUNT_COMPONENT(AnimalVoice, HUNT_FIELD(callSound), HUNT_FIELD(growlSound), HUNT_FIELD(biteSound), HUNT_FIELD(hitSound),
               HUNT_FIELD(growlInterval), HUNT_FIELD(noticeDistance), HUNT_FIELD(biteDistance));

}  // namespace game
