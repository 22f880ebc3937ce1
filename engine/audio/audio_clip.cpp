#include "engine/audio/audio_clip.h"

#include <cassert>

namespace engine {

AudioClip::AudioClip(std::string clip_name, std::vector<float> clip_samples, int sample_rate)
    : samples(std::move(clip_samples)), frequency(sample_rate) {
    assert(sample_rate > 0 && "an audio clip needs a positive sample rate");
    name = std::move(clip_name);
}

float AudioClip::length() const {
    return frequency > 0 ? static_cast<float>(samples.size()) / static_cast<float>(frequency) : 0.0f;
}

// Clips already in the store are kept, so a second engine in the same process does not
// pay for synthesis again and pointers to them stay valid.
HUNT_ASSET_LOADER(SynthesisedAudioClips, [](Assets& assets, const std::filesystem::path&) {
    for (const std::string& clip_name : synthesised_clip_names())
        if (!assets.find<AudioClip>(clip_name)) assets.add(synthesise_clip(clip_name));
});

}  // namespace engine
