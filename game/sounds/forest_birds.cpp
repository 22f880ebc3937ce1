#include "game/sounds/forest_birds.h"

#include "engine/scene/scene_object.h"
#include "engine/time/time.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace game {

void ForestBirds::on_start() {
    source_ = get_component<engine::AudioSource>();
    random_.seed(engine::random().seed_value() ^ 0x6269726473ull);  // "birds"
    pause_after();
}

void ForestBirds::pause_after() {
    next_ = engine::time().time + random_.range(minInterval, std::max(minInterval, maxInterval));
}

void ForestBirds::on_frame() {
    // Game time: the birds hold still while the game is paused.
    if (engine::time().time < next_ || birdSounds.empty()) return;
    pause_after();
    engine::AudioClip* clip = birdSounds[static_cast<size_t>(random_.range(0, static_cast<int>(birdSounds.size())))];
    if (!clip || !source_ || source_->is_destroyed()) return;
    // The source's object stands in for the bird, up in a tree somewhere round the player.
    constexpr float kTwoPi = 6.2831853f;
    const float bearing = random_.range(0.0f, kTwoPi);
    const float distance = random_.range(minDistance, std::max(minDistance, maxDistance));
    object().transform().set_local_position(
        glm::vec3(std::sin(bearing) * distance, random_.range(4.0f, 10.0f), std::cos(bearing) * distance));
    source_->play_one_shot(clip, volume * random_.range(0.5f, 1.0f));
}

}  // namespace game
