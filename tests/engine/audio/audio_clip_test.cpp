/*
 * Checks the sounds that are computed instead of read from files. Creating an Engine puts the
 * clips into the shared Assets, where the first test looks them up by name; synthesise_clip makes
 * the same clip directly, which serves to check that the result repeats. The last test measures
 * whether the forest ambience can loop without an audible seam.
 */
#include "engine/audio/audio_clip.h"
#include "engine/scene/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using engine::AudioClip;

// A missing clip fails the test but still returns a valid reference, to an empty clip that is
// static because it must outlive the call. The caller's check for empty samples then stops the
// test.
const AudioClip& stored(const std::string& name) {
    const AudioClip* clip = engine::Assets::instance().find<AudioClip>(name);
    EXPECT_NE(clip, nullptr) << name;
    static const AudioClip empty;
    return clip ? *clip : empty;
}

// The clips the game asks for by name.
const char* const kGameClips[] = {
    "shot_sniper",      "shot_rifle",       "shot_shotgun",    "shot_pistol",    "shot_smg",         "death_deer",
    "death_fox",        "death_hippo",      "death_wolf",      "death_bear",     "death_gorilla",    "death_cheetah",
    "attack_wolf",      "attack_bear",      "attack_gorilla",  "attack_cheetah", "footstep_grass_1", "footstep_grass_2",
    "footstep_grass_3", "footstep_grass_4", "reload",          "empty_click",    "button_click",     "alert",
    "level_complete",   "level_failed",     "ambience_forest", "reload_sniper",  "reload_rifle",     "reload_shotgun",
    "reload_pistol",    "empty_sniper",     "empty_rifle",     "empty_shotgun",  "empty_pistol",     "hit_flesh",
    "footstep_run_1",   "footstep_run_2",   "footstep_run_3",  "call_deer",      "call_fox",         "call_wolf",
    "call_bear",        "call_hippo",       "call_gorilla",    "call_cheetah",   "growl_wolf",       "growl_bear",
    "growl_gorilla",    "growl_cheetah",
};

TEST(SynthesisedClips, EveryGameClipIsStoredAtStartUpAudibleBoundedAndTheSameEachTime) {
    engine::Engine e;
    for (const char* name : kGameClips) {
        SCOPED_TRACE(name);
        const AudioClip& clip = stored(name);
        ASSERT_FALSE(clip.samples.empty());
        EXPECT_EQ(clip.frequency, AudioClip::kFrequency);
        EXPECT_GT(clip.length(), 0.05f);
        EXPECT_LE(clip.length(), 4.0f);
        float top = 0;
        for (float s : clip.samples) {
            // std::max would pass over a NaN here, as comparisons with it are false, so this has
            // to come before the peak.
            ASSERT_TRUE(std::isfinite(s));
            top = std::max(top, std::abs(s));
        }
        EXPECT_LE(top, 1.0f);
        EXPECT_GT(top, 0.2f);
        // Compares sample for sample, so any noise in a clip must come out the same on each call.
        EXPECT_EQ(engine::synthesise_clip(name)->samples, clip.samples);
    }
    EXPECT_NE(stored("footstep_grass_1").samples, stored("footstep_grass_2").samples);
    EXPECT_EQ(engine::synthesise_clip("no_such_clip"), nullptr);
}

TEST(SynthesisedClips, TheForestAmbienceLoopsWithoutAClick) {
    const auto clip = engine::synthesise_clip("ambience_forest");
    const std::vector<float>& s = clip->samples;
    // The jump from the last sample back to the first is no bigger than a usual step.
    double steps = 0;
    for (size_t i = 1; i < s.size(); ++i) steps += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
    const double usual = std::sqrt(steps / static_cast<double>(s.size() - 1));
    // With a usual step of 0.01, for instance, the seam must jump by less than 0.03.
    EXPECT_LT(std::abs(s.back() - s.front()), 3 * usual);
    // And the sound is as loud on both sides of the seam.
    auto rms = [&](size_t from, size_t n) {
        double sum = 0;
        for (size_t i = from; i < from + n; ++i) sum += s[i] * s[i];
        return std::sqrt(sum / static_cast<double>(n));
    };
    const size_t window = AudioClip::kFrequency / 5;
    // Compares a fifth of a second on each side of the seam, so the clip must be at least that
    // long; the ratio may lie between 0.7 and 1.3.
    EXPECT_NEAR(rms(s.size() - window, window) / rms(0, window), 1.0, 0.3);
}

}  // namespace
