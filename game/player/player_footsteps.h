// The player's footsteps: a step sound each stride while the walker moves on the ground,
// quicker and heavier while running. The clips take turns, so no two steps in a row sound
// the same.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <vector>

namespace kit {
class Walker;
}

namespace game {

class PlayerFootsteps : public engine::Component {
public:
    std::vector<engine::AudioClip*> walkSounds;  // a walking step each
    std::vector<engine::AudioClip*> runSounds;   // a running step each; walking steps when empty
    float walkStride = 1.6f;                     // m between walking steps
    float runStride = 2.4f;                      // m between running steps
    float volume = 0.6f;                         // of each step

    void on_start() override;
    void on_frame() override;

private:
    engine::AudioSource* source_ = nullptr;
    kit::Walker* walker_ = nullptr;
    float travelled_ = 0;  // m since the last step
    std::size_t turn_ = 0;
};

HUNT_COMPONENT(PlayerFootsteps, HUNT_FIELD(walkSounds), HUNT_FIELD(runSounds), HUNT_FIELD(walkStride),
               HUNT_FIELD(runStride), HUNT_FIELD(volume));

}  // namespace game
