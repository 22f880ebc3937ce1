// Sound files beside the synthesised clips: a WAV (PCM of 8, 16, 24 or 32 bits, or 32-bit
// float) or an Ogg Vorbis file, any rate and channel count, read into a mono clip.
#pragma once

#include "engine/audio/audio_clip.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class SoundFormat { Wav, Ogg };

// A sound file's bytes as a clip named `name`; nullptr with `error` saying what is wrong.
std::unique_ptr<AudioClip> decode_sound(const std::vector<unsigned char>& bytes, SoundFormat format,
                                        const std::string& name, std::string& error);

// The file (an Ogg file by its extension .ogg, else a WAV) as a clip named `name`; nullptr with `error` saying what is
// wrong with it.
std::unique_ptr<AudioClip> read_sound_file(const std::filesystem::path& file, const std::string& name,
                                           std::string& error);

// The file in `folder` that stands for clip `name` (name.ogg, else name.wav); empty when
// there is none.
std::filesystem::path sound_file_for(const std::filesystem::path& folder, const std::string& name);

}  // namespace engine
