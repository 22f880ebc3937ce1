// Audio clips: mono sound held in memory as float samples. The clips whose recipes the
// game registers (clip_synth.h) are stored when an engine starts, their lengths known but
// their samples synthesised only when first heard: a game without a listener or a device
// (headless) never pays for them. A file in the data folder's sounds/ with a clip's name
// replaces the synthesised one.
#pragma once

#include "engine/assets/assets.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip : public Asset {
public:
    static constexpr int kFrequency = 44100;  // Hz, the rate of every synthesised clip
    // Synthesises a clip's samples from its seed, the same every time.
    using Make = std::vector<float> (*)(uint64_t seed);

    AudioClip() = default;
    AudioClip(std::string clip_name, std::vector<float> clip_samples, int sample_rate = kFrequency);
    // A clip of `count` samples at kFrequency that make(seed) synthesises when its samples
    // are first asked for.
    AudioClip(std::string clip_name, std::size_t count, Make make, uint64_t seed);

    int frequency = kFrequency;  // Hz
    std::string file;            // the sound file it was read from; empty when made in code

    // Mono, in [-1, 1]; a clip still to be synthesised is synthesised now.
    const std::vector<float>& samples() const;
    // False while the samples are still to be synthesised.
    bool made() const { return make_ == nullptr; }
    int sample_count() const { return static_cast<int>(count_); }
    // s, at the clip's own rate.
    float length() const;

private:
    mutable std::vector<float> samples_;
    std::size_t count_ = 0;
    mutable Make make_ = nullptr;
    uint64_t seed_ = 0;
};

// The names of the clips the game registers recipes for, in the order they were registered.
const std::vector<std::string>& synthesised_clip_names();
// Synthesises the named clip afresh, the same samples every time; nullptr for an unknown name.
std::unique_ptr<AudioClip> synthesise_clip(std::string_view name);
// The named clip, its length worked out but its samples made only when first asked for;
// nullptr for an unknown name.
std::unique_ptr<AudioClip> clip_to_make(std::string_view name);

}  // namespace engine
