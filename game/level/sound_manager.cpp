#include "game/level/sound_manager.h"

#include "engine/scene/scene_object.h"

#include <cassert>

void SoundManager::on_start() { audioSource = get_component<engine::AudioSource>(); }

void SoundManager::PlayAnimalSound(std::string animalName) {
    assert(audioSource && "SoundManager needs an audio source on its object");
    if (!audioSource) return;
    const std::pair<const char*, engine::AudioClip*> sounds[] = {
        {"Fox", foxSound},        {"Deer", deerSound},       {"Wolf", wolfSound},      {"HIPPOPOTAMUS", hippotmousSound},
        {"BEAR", bearSound},      {"Gorilla", gorrilaSound}, {"cheetah", cheetahSound},
    };
    for (const auto& [name, clip] : sounds)
        if (animalName == name && clip) audioSource->play_one_shot(clip);
}
