// The hunt scene's death sounds: one clip per animal kind, picked by the animal's object
// name (exact, case-sensitive) and played as a one-shot on this object's audio source.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <string>

namespace game {

class SoundManager : public engine::Component {
public:
    engine::AudioClip* cheetahSound = nullptr;     // "cheetah"
    engine::AudioClip* foxSound = nullptr;         // "Fox"
    engine::AudioClip* wolfSound = nullptr;        // "Wolf"
    engine::AudioClip* bearSound = nullptr;        // "BEAR"
    engine::AudioClip* hippotmousSound = nullptr;  // "HIPPOPOTAMUS"
    engine::AudioClip* gorrilaSound = nullptr;     // "Gorilla"
    engine::AudioClip* deerSound = nullptr;        // "Deer"
    engine::AudioSource* audioSource = nullptr;    // replaced at start by this object's source

    void on_start() override;

    // Plays the death sound of `animalName`, if it has one; other names play nothing.
    void PlayAnimalSound(std::string animalName);
};

HUNT_COMPONENT(SoundManager, HUNT_FIELD(cheetahSound), HUNT_FIELD(foxSound), HUNT_FIELD(wolfSound),
               HUNT_FIELD(bearSound), HUNT_FIELD(hippotmousSound), HUNT_FIELD(gorrilaSound), HUNT_FIELD(deerSound),
               HUNT_FIELD(audioSource));

}  // namespace game
