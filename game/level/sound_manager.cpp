/*
 * Finds its audio source once at start, then matches each animal name passed in against a small
 * table of clips.
 */
#include "game/level/sound_manager.h"

#include "engine/log/log.h"
#include "engine/scene/scene_object.h"

namespace game {

void SoundManager::on_start() {
    audioSource = get_component<engine::AudioSource>();
    if (!audioSource)
        engine::log::warn("SoundManager on '{}': no audio source on its object; deaths are silent", object().name());
}

void SoundManager::PlayAnimalSound(std::string animalName) {
    if (!audioSource) return;
    // Built on each call because the clips are members that the scene fills in.
    const std::pair<const char*, engine::AudioClip*> sounds[] = {
        {"Fox", foxSound},   {"Deer", deerSound},       {"Wolf", wolfSound},       {"HIPPOPOTAMUS", hippotmousSound},
        {"BEAR", bearSound}, {"Gorilla", gorrilaSound}, {"cheetah", cheetahSound},
    };
    // Compares text, not pointers; a matching kind without a clip stays silent.
    for (const auto& [name, clip] : sounds)
        if (animalName == name && clip) audioSource->play_one_shot(clip);
}

}  // namespace game
