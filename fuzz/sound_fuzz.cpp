// Sound files: the input is read as a WAV and as an Ogg Vorbis file. Either may refuse it
// with a reason; a clip read is within the reader's limits, finite and in [-1, 1].
#include "fuzz/fuzz_support.h"

#include "engine/audio/sound_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    for (engine::SoundFormat format : {engine::SoundFormat::Wav, engine::SoundFormat::Ogg}) {
        std::string error;
        const auto clip = engine::decode_sound(bytes, format, "fuzz", error);
        if (!clip) {
            if (error.empty()) std::abort();  // a refusal always says why
            continue;
        }
        if (clip->frequency < 4000 || clip->frequency > 192000 || clip->sample_count() > (16 << 20) ||
            static_cast<std::size_t>(clip->sample_count()) >
                std::size_t{120} * static_cast<std::size_t>(clip->frequency))
            std::abort();
        for (float s : clip->samples())
            if (!(s >= -1.0f && s <= 1.0f)) std::abort();
    }
    return 0;
}
