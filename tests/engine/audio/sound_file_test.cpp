#include "engine/audio/sound_file.h"

#include "engine/audio/audio_clip.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Low byte first, as RIFF wants, whatever the host's byte order: 0x1234 is appended as 34 12.
void put16(std::string& s, uint16_t v) { s += static_cast<char>(v & 0xff), s += static_cast<char>(v >> 8); }
void put32(std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xffff)), put16(s, static_cast<uint16_t>(v >> 16));
}

// A PCM WAV's header for `data_size` bytes of interleaved samples.
std::string wav_header(int channels, int rate, int bits, std::size_t data_size) {
    const int width = bits / 8;
    std::string s = "RIFF";
    put32(s, static_cast<uint32_t>(36 + data_size));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, static_cast<uint16_t>(channels));
    put32(s, static_cast<uint32_t>(rate));
    put32(s, static_cast<uint32_t>(rate * channels * width));
    put16(s, static_cast<uint16_t>(channels * width));
    put16(s, static_cast<uint16_t>(bits));
    s += "data";
    put32(s, static_cast<uint32_t>(data_size));
    return s;
}

// A 16-bit PCM WAV of interleaved samples.
std::string wav16(int channels, int rate, const std::vector<int16_t>& samples) {
    std::string data;
    for (int16_t v : samples) put16(data, static_cast<uint16_t>(v));
    return wav_header(channels, rate, 16, data.size()) + data;
}

// Our own sounds as files: the sound fuzzer's seeds, made from the synthesised clips.
const fs::path kSeeds = fs::path(HUNT_ASSETS).parent_path() / "fuzz" / "corpus" / "sound";
// Files given to us to break the reader, and the fuzzer's finds.
const fs::path kHostile = fs::path(HUNT_TEST_DATA).parent_path() / "engine" / "audio" / "hostile_sounds";

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // reader opens the file. Binary mode keeps a 0x0a byte from being widened to a line end on
    // Windows.
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(SoundFiles, AWavIsReadAsMonoAtItsOwnRateAndDamagedFilesAreRefusedWithTheirReason) {
    const fs::path dir = fs::temp_directory_path() / "hunt_sound_files";
    fs::remove_all(dir);
    // Stereo: left and right are averaged.
    write(dir / "stereo.wav", wav16(2, 22050, {16384, 0, -32768, -32768, 0, 32767}));
    std::string error;
    auto clip = engine::read_sound_file(dir / "stereo.wav", "stereo", error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->frequency, 22050);
    ASSERT_EQ(clip->samples().size(), 3u);
    EXPECT_FLOAT_EQ(clip->samples()[0], 0.25f);
    EXPECT_FLOAT_EQ(clip->samples()[1], -1.0f);
    EXPECT_NEAR(clip->samples()[2], 0.5f, 1e-4);

    const std::string good = wav16(1, 44100, {1, 2, 3, 4});
    std::string lying_chunk = good;
    lying_chunk[40] = '\x7f';  // the data chunk claims more than the file holds
    std::string float64 = good;
    float64[20] = 3;  // float samples of 16 bits: no such format
    const std::pair<std::string, std::string> broken[] = {
        {"", "not a RIFF WAVE file"},
        {"RIFF....WAVEjunk", "no format chunk"},
        {lying_chunk, "a chunk runs past the end of the file"},
        {float64, "only PCM (8, 16, 24, 32 bits) and 32-bit float WAV files are read"},
        {good.substr(0, 36) + "data" + std::string(4, '\0'), "no sound data"},
    };
    for (const auto& [bytes, reason] : broken) {
        write(dir / "broken.wav", bytes);
        error.clear();
        EXPECT_EQ(engine::read_sound_file(dir / "broken.wav", "broken", error), nullptr);
        EXPECT_EQ(error, reason);
    }
    write(dir / "broken.ogg", "OggS but not really");
    EXPECT_EQ(engine::read_sound_file(dir / "broken.ogg", "broken", error), nullptr);
    EXPECT_NE(error.find("not an Ogg Vorbis file"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(SoundFiles, AnOggOfOurOwnIsReadAsMonoAsTheWavItWasEncodedFrom) {
    std::string error;
    const auto wav = engine::read_sound_file(kSeeds / "shot_rifle.wav", "wav", error);
    ASSERT_NE(wav, nullptr) << error;
    for (const char* ogg : {"shot_rifle.ogg", "shot_rifle_stereo.ogg"}) {
        SCOPED_TRACE(ogg);
        const auto clip = engine::read_sound_file(kSeeds / ogg, "ogg", error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->frequency, wav->frequency);
        ASSERT_EQ(clip->sample_count(), wav->sample_count());
        // Vorbis is lossy: the same sound, to within 3 % of its energy (1 % at this quality). The
        // stereo file's right channel is the left at half level, so its mono is 3/4 of it.
        const float scale = std::string(ogg).find("stereo") != std::string::npos ? 0.75f : 1.0f;
        double signal = 0, noise = 0;
        for (std::size_t i = 0; i < wav->samples().size(); ++i) {
            const double want = scale * wav->samples()[i], d = clip->samples()[i] - want;
            signal += want * want;
            noise += d * d;
        }
        EXPECT_LT(noise, 0.03 * signal);
    }
}

TEST(SoundFiles, FilesPastTheLimitsAreRefusedBeforeTheyCostTheirSizeAndHostileOnesNeverCrash) {
    const fs::path dir = fs::temp_directory_path() / ("hunt_sound_limits_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string two_minutes(120 * 8000, '\x80');
    const struct {
        std::string bytes;
        const char* reason;  // empty: read
    } cases[] = {
        {wav16(9, 44100, std::vector<int16_t>(9)), "the channel count or sample rate is out of range"},
        {wav16(1, 3999, {1}), "the channel count or sample rate is out of range"},
        {wav16(1, 192001, {1}), "the channel count or sample rate is out of range"},
        {wav_header(1, 8000, 8, two_minutes.size()) + two_minutes, ""},
        {wav_header(1, 8000, 8, two_minutes.size() + 1) + two_minutes + '\x80', "the sound runs longer than 120 s"},
    };
    for (const auto& c : cases) {
        write(dir / "limit.wav", c.bytes);
        std::string error;
        const auto clip = engine::read_sound_file(dir / "limit.wav", "limit", error);
        EXPECT_EQ(clip == nullptr, *c.reason != 0) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
    // A file past 64 MB is refused by its size alone (a sparse file: no disk is spent).
    write(dir / "huge.wav", wav_header(2, 48000, 16, 0x7fffff00));
    fs::resize_file(dir / "huge.wav", (std::uintmax_t{64} << 20) + 1);
    std::string error;
    EXPECT_EQ(engine::read_sound_file(dir / "huge.wav", "huge", error), nullptr);
    EXPECT_EQ(error, "is larger than 64 MB");
    fs::remove_all(dir);

    // No hostile file crashes or runs away with memory: each is refused with its reason or
    // read within the limits.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kHostile)) {
        SCOPED_TRACE(entry.path().filename().string());
        error.clear();
        const auto clip = engine::read_sound_file(entry.path(), "hostile", error);
        if (clip) EXPECT_LE(clip->sample_count(), 16 << 20);
        else EXPECT_FALSE(error.empty());
        ++files;
    }
    EXPECT_GE(files, 1);
    EXPECT_EQ(engine::read_sound_file(kHostile / "shot_sniper_crash.ogg", "shot_sniper", error), nullptr);
}

TEST(SoundFiles, AFileNamedAfterAClipReplacesItInPlaceABrokenOneLeavesTheSynthesisedClip) {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    engine::Engine e;
    engine::Assets& assets = engine::Assets::instance();
    engine::AudioClip* shot = assets.find<engine::AudioClip>("shot_rifle");
    ASSERT_NE(shot, nullptr);
    const std::vector<float> synthesised = shot->samples();

    const fs::path data = fs::temp_directory_path() / "hunt_sound_data";
    fs::remove_all(data);
    write(data / "sounds" / "shot_rifle.wav", wav16(1, 32000, {8192, -8192}));
    write(data / "sounds" / "reload.wav", "RIFF");
    write(data / "sounds" / "birdsong.wav", wav16(1, 44100, {100, 200}));
    assets.load(data);
    // The same clip object, so scenes that hold it play the file.
    EXPECT_EQ(assets.find<engine::AudioClip>("shot_rifle"), shot);
    EXPECT_EQ(shot->frequency, 32000);
    EXPECT_EQ(shot->samples(), (std::vector<float>{0.25f, -0.25f}));
    EXPECT_EQ(shot->file, (data / "sounds" / "shot_rifle.wav").string());
    EXPECT_EQ(assets.find<engine::AudioClip>("reload")->samples(), engine::synthesise_clip("reload")->samples());
    EXPECT_TRUE(engine::log::was_logged("sound file " + (data / "sounds" / "reload.wav").string() +
                                        ": not a RIFF WAVE file; the clip made in code plays instead"));
    // A sound of a new name is a clip too.
    ASSERT_NE(assets.find<engine::AudioClip>("birdsong"), nullptr);

    // Another data folder without the file: the synthesised sound is back.
    fs::remove_all(data / "sounds");
    fs::create_directories(data / "other");
    assets.load(data / "other");
    EXPECT_EQ(assets.find<engine::AudioClip>("shot_rifle"), shot);
    EXPECT_EQ(shot->samples(), synthesised);
    EXPECT_TRUE(shot->file.empty());
    fs::remove_all(data);
}

}  // namespace
