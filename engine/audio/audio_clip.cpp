#include "engine/audio/audio_clip.h"

#include "engine/audio/sound_file.h"
#include "engine/log/log.h"

#include <cassert>
#include <set>

namespace engine {

AudioClip::AudioClip(std::string clip_name, std::vector<float> clip_samples, int sample_rate)
    : samples(std::move(clip_samples)), frequency(sample_rate) {
    assert(sample_rate > 0 && "an audio clip needs a positive sample rate");
    name = std::move(clip_name);
}

float AudioClip::length() const {
    return frequency > 0 ? static_cast<float>(samples.size()) / static_cast<float>(frequency) : 0.0f;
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
// synthesised clip stays. Synthesised clips already in the store are kept, so a second
// engine in the same process does not pay for synthesis again and pointers to them stay
// valid.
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
        // No usable file: the synthesised clip, made again if a file's sound had replaced it.
        if (!held || !held->file.empty())
            if (auto clip = synthesise_clip(clip_name)) store(assets, std::move(clip));
    }
});

}  // namespace engine
