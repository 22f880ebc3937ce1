// Birds round the player: now and then one of the bird clips from a place round the
// player's source, at a random bearing and distance and a random pause after it, so the
// forest's loops never sound the same twice. The birds draw from a sequence of their own
// (seeded from the session's seed), so they leave the game's random sequence as it was.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/random/random.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <vector>

namespace game {

class ForestBirds : public engine::Component {
public:
    std::vector<engine::AudioClip*> birdSounds;  // one bird's phrase each
    float minInterval = 2;                       // s of game time between two birds, at least
    float maxInterval = 8;                       // s, at most
    float minDistance = 12;                      // m from the player
    float maxDistance = 45;                      // m
    float volume = 0.5f;                         // [0, 1] of the loudest bird; others quieter

    void on_start() override;
    void on_frame() override;

private:
    void pause_after();

    engine::AudioSource* source_ = nullptr;
    engine::Random random_;
    double next_ = 0;  // game time of the next bird
};

HUNT_COMPONENT(ForestBirds, HUNT_FIELD(birdSounds), HUNT_FIELD(minInterval).at_least(0.1f),
               HUNT_FIELD(maxInterval).at_least(0.1f), HUNT_FIELD(minDistance).at_least(0),
               HUNT_FIELD(maxDistance).at_least(0), HUNT_FIELD(volume).range(0, 1));

}  // namespace game
