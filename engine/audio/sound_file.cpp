#include "engine/audio/sound_file.h"

// Ogg Vorbis is decoded by libvorbisfile (Xiph's reference decoder, as Debian ships it):
// it is fuzzed continuously upstream and refuses damaged streams where a small decoder of
// one header crashed or asked for gigabytes on a few bytes of ours.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace engine {
namespace {

// What a sound file may hold. The game's own sounds are a few seconds long; anything past
// these is a damaged or hostile file, refused before it costs the memory it asks for.
constexpr int kMaxChannels = 8;
constexpr int kMinRate = 4000, kMaxRate = 192000;             // Hz
constexpr std::size_t kMaxSeconds = 120;                      // of sound, at the file's own rate
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;  // on disk
constexpr std::size_t kMaxSamples = std::size_t{16} << 20;    // decoded mono samples (64 MB)
const std::string kOutOfRange = "the channel count or sample rate is out of range";

// Little-endian whatever the host's byte order: 44 AC 00 00 gives 44100. The top byte is cast
// before the shift because as an int it could run into the sign bit.
uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool in_range(long channels, long rate) {
    return channels >= 1 && channels <= kMaxChannels && rate >= kMinRate && rate <= kMaxRate;
}

// The most mono samples a clip at `rate` may have.
std::size_t sample_cap(long rate) { return std::min(kMaxSamples, kMaxSeconds * static_cast<std::size_t>(rate)); }

std::string too_long(long rate) {
    return "the sound runs longer than " + std::to_string(sample_cap(rate) / static_cast<std::size_t>(rate)) + " s";
}

// The file's bytes, unless it is bigger than a sound file may be; the size is checked
// before anything is read.
bool read_bytes(const std::filesystem::path& file, std::vector<unsigned char>& out, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot be read";
        return false;
    }
    if (size > kMaxFileBytes) {
        error = "is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    out.resize(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()))) {
        error = "cannot be read";
        return false;
    }
    return true;
}

// Finite and in [-1, 1].
float clean(float s) { return std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f; }

// One sample of a PCM or float frame as [-1, 1].
float sample_at(const unsigned char* p, int bits, bool is_float) {
    switch (bits) {
        case 8: return (static_cast<float>(p[0]) - 128) / 128;
        case 16: return static_cast<float>(static_cast<int16_t>(u16(p))) / 32768;
        case 24: {
            const uint32_t v = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                               static_cast<uint32_t>(p[2]) << 24;
            return static_cast<float>(static_cast<int32_t>(v) >> 8) / 8388608;
        }
        default:
            if (is_float) {
                float f;
                std::memcpy(&f, p, 4);
                return clean(f);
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
            rate = static_cast<int>(std::min<uint32_t>(u32(b.data() + body + 4), INT32_MAX));
            bits = u16(b.data() + body + 14);
            if (format == 0xfffe && size >= 26) format = u16(b.data() + body + 24);  // extensible: its sub-format
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            data = b.data() + body;
            data_size = size;
        }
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
    if (!in_range(channels, rate)) {
        error = kOutOfRange;
        return false;
    }
    if (!data || data_size == 0) {
        error = "no sound data";
        return false;
    }
    const std::size_t width = static_cast<std::size_t>(bits / 8);
    const std::size_t frame = static_cast<std::size_t>(channels) * width;
    const std::size_t frames = data_size / frame;
    if (frames > sample_cap(rate)) {
        error = too_long(rate);
        return false;
    }
    samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c)
            sum += sample_at(data + f * frame + c * width, bits, is_float);
        samples[f] = sum / static_cast<float>(channels);
    }
    return true;
}

// libvorbisfile reads the file's bytes from memory, front to back, as a stream it cannot
// seek in: the decoding is the same, and it leaves out the search for the ends of chained
// streams (which, in libvorbisfile 1.3.7, leaks a little of a damaged file).
struct OggBytes {
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;

    static size_t read(void* to, size_t size, size_t count, void* self) {
        OggBytes& m = *static_cast<OggBytes*>(self);
        if (size == 0) return 0;
        const size_t n = std::min(count, (m.bytes.size() - m.at) / size);
        if (n == 0) return 0;  // an empty file has no bytes to copy from, not even none
        std::memcpy(to, m.bytes.data() + m.at, n * size);
        m.at += n * size;
        return n;
    }
};

bool read_ogg(const std::vector<unsigned char>& b, std::vector<float>& samples, int& rate, std::string& error) {
    OggBytes bytes{b};
    OggVorbis_File vf;
    const ov_callbacks io{&OggBytes::read, nullptr, nullptr, nullptr};
    if (const int code = ov_open_callbacks(&bytes, &vf, nullptr, 0, io); code != 0) {
        error = "not an Ogg Vorbis file (vorbisfile error " + std::to_string(code) + ")";
        return false;
    }
    struct Close {
        OggVorbis_File* vf;
        ~Close() { ov_clear(vf); }
    } close{&vf};
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || !in_range(info->channels, info->rate)) {
        error = kOutOfRange;
        return false;
    }
    const int channels = info->channels;
    rate = static_cast<int>(info->rate);
    const std::size_t cap = sample_cap(rate);
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        const long got = ov_read_float(&vf, &pcm, 4096, &link);
        if (got == 0) break;
        if (got == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
        if (got < 0) {
            error = "the sound data is damaged (vorbisfile error " + std::to_string(got) + ")";
            return false;
        }
        // Streams chained one after another must agree, or the clip would change speed.
        const vorbis_info* now = ov_info(&vf, link);
        if (!now || now->channels != channels || now->rate != rate) {
            error = "the channel count or sample rate changes partway";
            return false;
        }
        if (samples.size() + static_cast<std::size_t>(got) > cap) {
            error = too_long(rate);
            return false;
        }
        for (long i = 0; i < got; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += pcm[c][i];
            samples.push_back(clean(sum / static_cast<float>(channels)));
        }
    }
    if (samples.empty()) {
        error = "no sound data";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<AudioClip> decode_sound(const std::vector<unsigned char>& bytes, SoundFormat format,
                                        const std::string& name, std::string& error) {
    std::vector<float> samples;
    int rate = 0;
    const bool ok =
        format == SoundFormat::Ogg ? read_ogg(bytes, samples, rate, error) : read_wav(bytes, samples, rate, error);
    if (!ok) return nullptr;
    return std::make_unique<AudioClip>(name, std::move(samples), rate);
}

std::unique_ptr<AudioClip> read_sound_file(const std::filesystem::path& file, const std::string& name,
                                           std::string& error) {
    std::vector<unsigned char> bytes;
    if (!read_bytes(file, bytes, error)) return nullptr;
    return decode_sound(bytes, file.extension() == ".ogg" ? SoundFormat::Ogg : SoundFormat::Wav, name, error);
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
