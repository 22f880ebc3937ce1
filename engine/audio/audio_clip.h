// Audio clips: mono sound held in memory as float samples. The clips whose recipes the
// game registers (clip_synth.h) are synthesised when an engine starts; a file in the data
// folder's sounds/ with a clip's name replaces the synthesised one.
#pragma once

#include "engine/assets/assets.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip : public Asset {
public:
    static constexpr int kFrequency = 44100;  // Hz, the rate of every synthesised clip

    AudioClip() = default;
    AudioClip(std::string clip_name, std::vector<float> clip_samples, int sample_rate = kFrequency);

    std::vector<float> samples;  // mono, in [-1, 1]
    int frequency = kFrequency;  // Hz
    std::string file;            // the sound file it was read from; empty when made in code

    int sample_count() const { return static_cast<int>(samples.size()); }
    // s, at the clip's own rate.
    float length() const;
};

// The names of the clips synthesised at start-up, in the order their recipes were registered.
const std::vector<std::string>& synthesised_clip_names();
// Synthesises the named clip afresh, the same samples every time; nullptr for an unknown name.
std::unique_ptr<AudioClip> synthesise_clip(std::string_view name);

}  // namespace engine
