// Writes one of the game's synthesised clips as a WAV file, cut short and laid out as asked:
//   write_clip NAME OUT.wav [SECONDS [RATE [CHANNELS [BITS]]]]
// BITS is 8, 16, 24 or 32 (PCM), or -32 for 32-bit float; RATE picks samples from the
// clip's own 44.1 kHz. Extra channels carry the sound at lower levels. The sound fuzzer's
// seeds are made with it (fuzz/sound_seeds.sh).
#include "engine/audio/audio_clip.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

void put_sample(std::string& s, float x, int bits) {
    if (bits == -32) return put(s, std::bit_cast<uint32_t>(x), 4);
    const double full = std::ldexp(1.0, bits - 1) - 1;
    const auto v = static_cast<int64_t>(std::lround(static_cast<double>(x) * full));
    if (bits == 8) return put(s, static_cast<uint32_t>(v + 128), 1);
    put(s, static_cast<uint32_t>(v), bits / 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: write_clip NAME OUT.wav [SECONDS [RATE [CHANNELS [BITS]]]]\n");
        return 2;
    }
    const auto clip = engine::synthesise_clip(argv[1]);
    if (!clip) {
        std::fprintf(stderr, "write_clip: no clip named %s\n", argv[1]);
        return 1;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : clip->length();
    const int rate = argc > 4 ? std::atoi(argv[4]) : clip->frequency;
    const int channels = argc > 5 ? std::atoi(argv[5]) : 1;
    const int bits = argc > 6 ? std::atoi(argv[6]) : 16;
    if (seconds <= 0 || rate <= 0 || channels < 1 || channels > 8 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != -32)) {
        std::fprintf(stderr, "write_clip: a length, rate, channel count or sample size out of range\n");
        return 2;
    }
    const std::vector<float>& samples = clip->samples();
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::string data;
    for (std::size_t f = 0; f < frames; ++f) {
        const auto at = static_cast<std::size_t>(static_cast<double>(f) * clip->frequency / rate);
        const float x = at < samples.size() ? samples[at] : 0.0f;
        for (int c = 0; c < channels; ++c) put_sample(data, x / static_cast<float>(c + 1), bits);
    }
    const int width = (bits < 0 ? -bits : bits) / 8;
    std::string wav = "RIFF";
    put(wav, static_cast<uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    put(wav, 16, 4);
    put(wav, bits < 0 ? 3 : 1, 2);
    put(wav, static_cast<uint32_t>(channels), 2);
    put(wav, static_cast<uint32_t>(rate), 4);
    put(wav, static_cast<uint32_t>(rate * channels * width), 4);
    put(wav, static_cast<uint32_t>(channels * width), 2);
    put(wav, static_cast<uint32_t>(width * 8), 2);
    wav += "data";
    put(wav, static_cast<uint32_t>(data.size()), 4);
    std::ofstream(argv[2], std::ios::binary) << wav << data;
    return 0;
}
