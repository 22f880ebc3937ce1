// The clips the game synthesises, as the engine stores them when it starts.
#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "kit/weapons/weapon.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

using engine::AudioClip;

const AudioClip& stored(const std::string& name) {
    const AudioClip* clip = engine::Assets::instance().find<AudioClip>(name);
    EXPECT_NE(clip, nullptr) << name;
    static const AudioClip empty;
    return clip ? *clip : empty;
}

// FNV-1a over the bits of every sample, low byte first.
uint64_t samples_hash(const std::vector<float>& samples) {
    uint64_t h = 14695981039346656037ull;
    for (float s : samples) {
        const uint32_t bits = std::bit_cast<uint32_t>(s);
        for (int k = 0; k < 4; ++k) h = (h ^ ((bits >> (8 * k)) & 0xffu)) * 1099511628211ull;
    }
    return h;
}

// Every clip the game synthesises, in the order it registers them, with the length and the
// samples' hash that it has always had: a changed recipe, or a change in the synthesiser
// under it, shows as a changed hash.
struct GameClip {
    const char* name;
    size_t samples;
    uint64_t hash;
};
const GameClip kGameClips[] = {
    {"shot_sniper", 61740, 0x3dab40cc725a0343ull},
    {"shot_rifle", 35280, 0x5656f9f03d47742full},
    {"shot_shotgun", 44100, 0xdca10fb1dfca8505ull},
    {"shot_pistol", 22050, 0x2b264fc1f32f3758ull},
    {"shot_smg", 14112, 0x401b416c57bc8944ull},
    {"death_deer", 35280, 0x9b8f1eb221dd0055ull},
    {"death_fox", 28665, 0x16a7c88811f7fe14ull},
    {"death_hippo", 57330, 0xbcbafe8d52be9907ull},
    {"death_wolf", 44100, 0xa3afbf745cf11702ull},
    {"death_bear", 52920, 0xd187606c3ca509bfull},
    {"death_gorilla", 48510, 0x2f7b67ae73493287ull},
    {"death_cheetah", 26460, 0x3169751424b3c97full},
    {"call_deer", 15435, 0xf417b139336e9411ull},
    {"call_fox", 17640, 0x06cbf4055387b19dull},
    {"call_wolf", 70560, 0x1f7ae0759d32a421ull},
    {"call_bear", 30870, 0x1cb20aef9ddf31fdull},
    {"call_hippo", 52920, 0x1e7a0b95b616e952ull},
    {"call_gorilla", 39690, 0xa3e5b53f5a745a39ull},
    {"call_cheetah", 15435, 0x0ec77f270ed23b73ull},
    {"growl_wolf", 52920, 0x2467aafdaa46e1fcull},
    {"growl_bear", 66150, 0x6f8b5e5a709ee16bull},
    {"growl_gorilla", 48510, 0x58db9c63a6c9b5b9ull},
    {"growl_cheetah", 44100, 0x617768dd4319101eull},
    {"attack_wolf", 33075, 0xaf73c9a678f1ff34ull},
    {"attack_bear", 44100, 0x36cfddb77f14958bull},
    {"attack_gorilla", 35280, 0x11e2b9337ee0d7f0ull},
    {"attack_cheetah", 24255, 0xc415a0185f301cc9ull},
    {"footstep_grass_1", 10584, 0x574fd7d2d7f6c8b1ull},
    {"footstep_grass_2", 10584, 0x70549997aa47ffa9ull},
    {"footstep_grass_3", 10584, 0x1c68c11bd5e47b33ull},
    {"footstep_grass_4", 10584, 0x1c742cab1f263481ull},
    {"reload", 46305, 0x628ec9d2b71583d6ull},
    {"reload_rifle", 46305, 0xf927b397f3be42beull},
    {"reload_sniper", 61740, 0x2185a9196ab17bb2ull},
    {"reload_shotgun", 57330, 0x7ed9c621e6e5a5cbull},
    {"reload_pistol", 37485, 0xbfb1ce3abf2c04dbull},
    {"empty_click", 5292, 0x3f5ea666979267b3ull},
    {"empty_sniper", 5292, 0x4f2d9635e90e9cbfull},
    {"empty_rifle", 5292, 0x73b8f0d7a982047full},
    {"empty_shotgun", 5292, 0x8db3aec5a3a7db84ull},
    {"empty_pistol", 5292, 0x6f5dcc240794585eull},
    {"hit_flesh", 11025, 0x54c55ccb0af5f712ull},
    {"footstep_run_1", 7938, 0xd497d1b7e8199c18ull},
    {"footstep_run_2", 7938, 0xf5b7c7c38da72b11ull},
    {"footstep_run_3", 7938, 0x9edc5ee4d1c1d6b0ull},
    {"button_click", 3087, 0x9fd1b602e4aa1d48ull},
    {"alert", 24696, 0x196f876caa826ef5ull},
    {"level_complete", 74970, 0x5110d3724e8ab5ceull},
    {"level_failed", 83790, 0x3d8d6be390d9f8d9ull},
    {"ambience_forest", 176400, 0x0711af7165556928ull},
    {"ambience_leaves", 159201, 0x37344a6857f15650ull},
    {"bird_1", 59221, 0xe6d2a481a0f6e7dbull},
    {"bird_2", 18784, 0x633c45adf7286dd0ull},
    {"bird_3", 39338, 0x2c81d39208919fb4ull},
    {"bird_4", 19767, 0x923e07a850411489ull},
    {"menu_theme", 564480, 0x45f6dd7a9c253589ull},
};

TEST(GameClips, TheGameRegistersEveryClipWithTheSamplesItAlwaysHad) {
    std::vector<std::string> names;
    for (const GameClip& expected : kGameClips) names.emplace_back(expected.name);
    EXPECT_EQ(engine::synthesised_clip_names(), names);
    for (const GameClip& expected : kGameClips) {
        SCOPED_TRACE(expected.name);
        const auto clip = engine::synthesise_clip(expected.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->samples().size(), expected.samples);
        EXPECT_EQ(samples_hash(clip->samples()), expected.hash);
    }
}

TEST(SynthesisedClips, EveryGameClipIsStoredAtStartUpAudibleBoundedAndTheSameEachTime) {
    engine::Engine e;
    for (const GameClip& game_clip : kGameClips) {
        const std::string name = game_clip.name;
        SCOPED_TRACE(name);
        const AudioClip& clip = stored(name);
        // Stored with its length, synthesised only when its samples are asked for.
        EXPECT_FALSE(clip.made());
        EXPECT_EQ(clip.sample_count(), static_cast<int>(game_clip.samples));
        ASSERT_FALSE(clip.samples().empty());
        EXPECT_TRUE(clip.made());
        EXPECT_EQ(clip.sample_count(), static_cast<int>(game_clip.samples));
        EXPECT_EQ(clip.frequency, AudioClip::kFrequency);
        EXPECT_GT(clip.length(), 0.05f);
        EXPECT_LE(clip.length(), name == "menu_theme" ? 13.0f : 4.0f);
        float top = 0;
        for (float s : clip.samples()) {
            ASSERT_TRUE(std::isfinite(s));
            top = std::max(top, std::abs(s));
        }
        EXPECT_LE(top, 1.0f);
        EXPECT_GT(top, 0.2f);
        EXPECT_EQ(engine::synthesise_clip(name)->samples(), clip.samples());
    }
    EXPECT_NE(stored("footstep_grass_1").samples(), stored("footstep_grass_2").samples());
    EXPECT_EQ(engine::synthesise_clip("no_such_clip"), nullptr);
}

TEST(SynthesisedClips, TheShippedHuntHeadlessSynthesisesNoClipUntilOneIsHeard) {
    HuntLevel level(1);
    level.confirm_objective();
    level.seconds(3);
    // The forest plays round the player, and the gun in hand sounds its shot.
    kit::Weapon* gun = level.active<kit::Weapon>();
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->fire_sound, nullptr);
    level.object("SoundManager").get_component<engine::AudioSource>()->play_one_shot(gun->fire_sound);
    level.frames(1);
    engine::Audio& audio = *engine::Audio::current();
    ASSERT_GE(audio.playing_voices(), 2);
    for (const GameClip& game_clip : kGameClips) EXPECT_FALSE(stored(game_clip.name).made()) << game_clip.name;

    // Mixed for a listener, the clips playing now are made, with their own samples.
    std::vector<float> out(2 * 1024);
    audio.render(out.data(), 1024);
    int made = 0;
    for (const GameClip& game_clip : kGameClips) {
        const AudioClip& clip = stored(game_clip.name);
        if (!clip.made()) continue;
        ++made;
        EXPECT_EQ(samples_hash(clip.samples()), game_clip.hash) << game_clip.name;
    }
    EXPECT_GE(made, 1);
    EXPECT_LT(made, static_cast<int>(std::size(kGameClips)));
}

TEST(SynthesisedClips, EveryLoopingBedLoopsWithoutAClick) {
    for (const char* name : {"ambience_forest", "ambience_leaves", "menu_theme"}) {
        SCOPED_TRACE(name);
        const auto clip = engine::synthesise_clip(name);
        const std::vector<float>& s = clip->samples();
        // The jump from the last sample back to the first is no bigger than a usual step.
        double steps = 0;
        for (size_t i = 1; i < s.size(); ++i) steps += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        const double usual = std::sqrt(steps / static_cast<double>(s.size() - 1));
        EXPECT_LT(std::abs(s.back() - s.front()), 4 * usual);
    }
    // The forest's beds are as loud on both sides of the seam.
    for (const char* name : {"ambience_forest", "ambience_leaves"}) {
        SCOPED_TRACE(name);
        const auto clip = engine::synthesise_clip(name);
        const std::vector<float>& s = clip->samples();
        auto rms = [&](size_t from, size_t n) {
            double sum = 0;
            for (size_t i = from; i < from + n; ++i) sum += s[i] * s[i];
            return std::sqrt(sum / static_cast<double>(n));
        };
        const size_t window = AudioClip::kFrequency / 5;
        EXPECT_NEAR(rms(s.size() - window, window) / rms(0, window), 1.0, 0.3);
    }
}

TEST(SynthesisedClips, TheWolfsAttackIsASnarlAndTheSnapOfItsJawsNotAHiss) {
    const auto clip = engine::synthesise_clip("attack_wolf");
    const std::vector<float>& s = clip->samples();
    auto at = [](float seconds) { return static_cast<size_t>(seconds * AudioClip::kFrequency); };
    // The snarl before the snap is voiced: its waveform crosses zero a few hundred times a
    // cycle of noise would (a hiss crosses thousands of times a second).
    int crossings = 0;
    float snarl = 0, snap = 0;
    for (size_t i = at(0.05f) + 1; i < at(0.40f); ++i) {
        crossings += (s[i - 1] < 0) != (s[i] < 0);
        snarl = std::max(snarl, std::abs(s[i]));
    }
    EXPECT_LT(crossings / 0.35f, 2500);
    EXPECT_GT(snarl, 0.25f);  // and heard
    // Then the jaws: a snap well over the snarl.
    for (size_t i = at(0.40f); i < std::min(s.size(), at(0.55f)); ++i) snap = std::max(snap, std::abs(s[i]));
    EXPECT_GT(snap, 1.5f * snarl);
}

}  // namespace
