/*
 * Turns a sound file on disk into a clip of mono float samples. read_sound_file loads the whole
 * file into memory, picks the Ogg or WAV reader by extension and builds the clip only once that
 * reader has succeeded. Both readers fill the same samples and rate outputs and hold values to
 * [-1, 1]. On failure they set error and return false, which read_sound_file passes on as nullptr.
 * sound_file_for only looks for a path.
 */
#include "engine/audio/sound_file.h"

#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t kMaxSeconds = 600;  // longer than any sound the game plays; a bigger header lies

// Little-endian whatever the host's byte order: 44 AC 00 00 gives 44100. The top byte is cast
// before the shift because as an int it could run into the sign bit.
uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool read_bytes(const std::filesystem::path& file, std::vector<unsigned char>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// One sample of a PCM or float frame as [-1, 1].
float sample_at(const unsigned char* p, int bits, bool is_float) {
    switch (bits) {
        // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255 gives 127/128; the
        // wider PCM sizes are signed.
        case 8: return (static_cast<float>(p[0]) - 128) / 128;
        case 16: return static_cast<float>(static_cast<int16_t>(u16(p))) / 32768;
        case 24: {
            // The bytes go into the top of the word so that their sign bit lands in bit 31; the
            // shift back by 8 then extends it. FF FF FF becomes 0xFFFFFF00, then -1.
            const uint32_t v = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                               static_cast<uint32_t>(p[2]) << 24;
            return static_cast<float>(static_cast<int32_t>(v) >> 8) / 8388608;
        }
        // Only 32 bits get here, as read_wav turns other depths away.
        default:
            if (is_float) {
                float f;
                std::memcpy(&f, p, 4);
                // The finite test comes first because clamp lets NaN through.
                return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
            }
            return static_cast<float>(static_cast<double>(static_cast<int32_t>(u32(p))) / 2147483648.0);
    }
}

bool read_wav(const std::vector<unsigned char>& b, std::vector<float>& samples, int& rate, std::string& error) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    const unsigned char* data = nullptr;
    std::size_t data_size = 0;
    // Chunks may come in any order; unknown ones are skipped. The loop condition keeps body within
    // the file, so the subtraction below cannot wrap.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = u32(b.data() + at + 4);
        const std::size_t body = at + 8;
        if (size > b.size() - body) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            format = u16(b.data() + body);
            channels = u16(b.data() + body + 2);
            rate = static_cast<int>(u32(b.data() + body + 4));
            bits = u16(b.data() + body + 14);
            if (format == 0xfffe && size >= 26) format = u16(b.data() + body + 24);  // extensible: its sub-format
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            data = b.data() + body;
            data_size = size;
        }
        // Chunks are padded to an even length that size leaves out: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    if (channels == 0 && format == 0) {
        error = "no format chunk";
        return false;
    }
    const bool is_float = format == 3 && bits == 32;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !is_float) {
        error = "only PCM (8, 16, 24, 32 bits) and 32-bit float WAV files are read";
        return false;
    }
    if (channels < 1 || channels > 8 || rate < 4000 || rate > 192000) {
        error = "the channel count or sample rate is out of range";
        return false;
    }
    if (!data || data_size == 0) {
        error = "no sound data";
        return false;
    }
    // Not zero after the checks above, so it can divide. For 16-bit stereo it is 4, and 10 bytes
    // of data give 2 frames, the partial third dropped.
    const std::size_t frame = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
    const std::size_t frames = std::min(data_size / frame, kMaxSeconds * static_cast<std::size_t>(rate));
    samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sample_at(data + f * frame + static_cast<std::size_t>(c) * static_cast<std::size_t>(bits / 8), bits,
                             is_float);
        samples[f] = sum / static_cast<float>(channels);
    }
    return true;
}

bool read_ogg(const std::vector<unsigned char>& b, std::vector<float>& samples, int& rate, std::string& error) {
    int vorbis_error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(b.data(), static_cast<int>(b.size()), &vorbis_error, nullptr);
    if (!v) {
        error = "not an Ogg Vorbis file (stb_vorbis error " + std::to_string(vorbis_error) + ")";
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    rate = static_cast<int>(info.sample_rate);
    if (info.channels < 1 || rate < 4000 || rate > 192000) {
        // The decoder is a raw handle, so this early return has to close it.
        stb_vorbis_close(v);
        error = "the channel count or sample rate is out of range";
        return false;
    }
    const std::size_t limit = kMaxSeconds * static_cast<std::size_t>(rate);
    std::vector<float> block(4096);
    for (;;) {
        const int got = stb_vorbis_get_samples_float_interleaved(v, 1, block.data(), static_cast<int>(block.size()));
        // The limit is tested before a block is added, so the clip can pass it by less than one
        // block.
        if (got <= 0 || samples.size() >= limit) break;
        samples.insert(samples.end(), block.begin(), block.begin() + got);
    }
    stb_vorbis_close(v);
    if (samples.empty()) {
        error = "no sound data";
        return false;
    }
    for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    return true;
}

}  // namespace

std::unique_ptr<AudioClip> read_sound_file(const std::filesystem::path& file, const std::string& name,
                                           std::string& error) {
    std::vector<unsigned char> bytes;
    if (!read_bytes(file, bytes)) {
        error = "cannot be read";
        return nullptr;
    }
    // Also keeps the size within int for the cast in read_ogg.
    if (bytes.size() > (std::size_t{1} << 30)) {
        error = "is larger than 1 GB";
        return nullptr;
    }
    std::vector<float> samples;
    int rate = 0;
    const bool ok =
        file.extension() == ".ogg" ? read_ogg(bytes, samples, rate, error) : read_wav(bytes, samples, rate, error);
    if (!ok) return nullptr;
    return std::make_unique<AudioClip>(name, std::move(samples), rate);
}

std::filesystem::path sound_file_for(const std::filesystem::path& folder, const std::string& name) {
    // With an error code, a failed lookup counts as no file instead of throwing.
    std::error_code ec;
    for (const char* ext : {".ogg", ".wav"}) {
        // Appended rather than replacing an extension, so a name with a dot stays whole: step.1
        // gives step.1.ogg.
        const std::filesystem::path p = folder / (name + ext);
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return {};
}

}  // namespace engine
