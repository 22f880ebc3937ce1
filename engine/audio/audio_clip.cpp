#include "engine/audio/audio_clip.h"

#include "engine/audio/sound_file.h"
#include "engine/log/log.h"

#include <cassert>
#include <set>

namespace engine {

AudioClip::AudioClip(std::string clip_name, std::vector<float> clip_samples, int sample_rate)
    : frequency(sample_rate), samples_(std::move(clip_samples)), count_(samples_.size()) {
    assert(sample_rate > 0 && "an audio clip needs a positive sample rate");
    name = std::move(clip_name);
}

AudioClip::AudioClip(std::string clip_name, std::size_t count, Make make, uint64_t seed)
    : count_(count), make_(make), seed_(seed) {
    name = std::move(clip_name);
}

const std::vector<float>& AudioClip::samples() const {
    if (make_) {
        samples_ = make_(seed_);
        make_ = nullptr;
        assert(samples_.size() == count_ && "a clip's recipe made another length than it measured");
    }
    return samples_;
}

float AudioClip::length() const {
    return frequency > 0 ? static_cast<float>(count_) / static_cast<float>(frequency) : 0.0f;
}

namespace {

// Puts `clip` in the store under its name. A clip already there takes the new samples in
// place, so that scenes holding a pointer to it play the new sound.
void store(Assets& assets, std::unique_ptr<AudioClip> clip) {
    if (AudioClip* old = assets.find<AudioClip>(clip->name)) *old = std::move(*clip);
    else assets.add(std::move(clip));
}

}  // namespace

// A file in the data folder's sounds/ (name.ogg or name.wav) takes precedence over the clip
// of that name made in code; a file that cannot be read is refused with a message and the
// clip made in code stays. Clips made in code are stored unsynthesised (clip_to_make); ones
// already in the store are kept, so a second engine in the same process does not pay for
// synthesis again and pointers to them stay valid.
HUNT_ASSET_LOADER(SynthesisedAudioClips, [](Assets& assets, const std::filesystem::path& data_dir) {
    const std::filesystem::path folder = data_dir.empty() ? std::filesystem::path() : data_dir / "sounds";
    std::set<std::string> names(synthesised_clip_names().begin(), synthesised_clip_names().end());
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec))
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file(ec) && (ext == ".ogg" || ext == ".wav"))
                names.insert(entry.path().stem().string());
        }
    for (const std::string& clip_name : names) {
        AudioClip* held = assets.find<AudioClip>(clip_name);
        if (const std::filesystem::path file = folder.empty() ? folder : sound_file_for(folder, clip_name);
            !file.empty()) {
            std::string error;
            if (auto clip = read_sound_file(file, clip_name, error)) {
                clip->file = file.string();
                store(assets, std::move(clip));
                continue;
            }
            log::warn("sound file {}: {}; the clip made in code plays instead", file.string(), error);
        }
        // No usable file: the clip made in code, stored again if a file's sound had replaced it.
        if (!held || !held->file.empty())
            if (auto clip = clip_to_make(clip_name)) store(assets, std::move(clip));
    }
});

}  // namespace engine
