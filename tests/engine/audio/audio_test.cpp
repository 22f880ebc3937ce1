/*
 * Checks the audio mixer through sources and a listener in a running engine, without a sound
 * device. Time passes in two ways: engine frames advance the voices when nothing is mixed, and
 * render mixes a block and advances them by its length. The fixture provides a listener, two
 * sources and a constant tone, so a peak or level can be worked out exactly from the gains. Starts
 * are read from the frame's events, and the last test loads its source from scene JSON instead.
 */
#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/frame_events.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Audio;
using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;
using engine::Rolloff;

constexpr float kFrame = 1.0f / 60;

// A listener at the origin facing +z and two silent-on-start sources, "A" and "B", that
// play a steady half-scale half-second tone (so mixed samples are 0.5 times the gain).
class AudioTest : public ::testing::Test {
protected:
    AudioTest() : tone_("test_tone", std::vector<float>(AudioClip::kFrequency / 2, 0.5f)) {
        engine::log::set_terminal(false);
        engine::log::clear_capture();
        auto s = std::make_unique<engine::Scene>("T");
        // The pointer stays good after the scene is moved into the engine below, because only the
        // owning unique_ptr moves, not the scene.
        listener_ = &s->create_object("Camera").add_component<AudioListener>();
        for (const char* name : {"A", "B"}) {
            auto& src = s->create_object(name).add_component<AudioSource>();
            src.clip = &tone_;
            // Otherwise the first frame would start both sources, and the voice counts in the
            // tests would be off.
            src.play_on_awake = false;
        }
        e_.load_scene(std::move(s));
        e_.frame(kFrame);
        a_ = e_.scene().find("A")->get_component<AudioSource>();
        b_ = e_.scene().find("B")->get_component<AudioSource>();
    }

    Audio& audio() { return *Audio::current(); }
    void run(float seconds) {
        // The small slack absorbs rounding in the summed frame times. 0.1 s should be 6 frames; a
        // sum just short of 0.1 would otherwise add a seventh.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) e_.frame(kFrame);
    }
    // One block of mixed output, interleaved left and right.
    std::vector<float> render(int frames = 256) {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        // Rendering also moves the voices on, by 256 sample frames unless another number is given.
        audio().render(out.data(), frames);
        return out;
    }
    static float peak(const std::vector<float>& out) {
        float m = 0;
        for (float v : out) m = std::max(m, std::abs(v));
        return m;
    }

    // Declared before the engine because members are destroyed in reverse order.
    AudioClip tone_;  // outlives the engine and its voices
    engine::Engine e_;
    AudioListener* listener_ = nullptr;
    AudioSource* a_ = nullptr;
    AudioSource* b_ = nullptr;
};

// The clips started since the last frame, as the frame's events name them: "clip@source".
std::vector<std::string> started(engine::Engine& e) {
    std::vector<std::string> out;
    for (const engine::SoundStarted& s : e.events().sounds()) out.push_back(s.clip->name + "@" + s.source->name());
    return out;
}

TEST_F(AudioTest, OneShotsOverlapTheClipAndStopEndsOnlyThisSourcesVoices) {
    // Local to this test, so the voices that read it must end before it goes; a_->stop() below
    // sees to that.
    AudioClip shot("test_shot", std::vector<float>(AudioClip::kFrequency, 0.25f));
    a_->play();
    a_->play_one_shot(&shot);
    a_->play_one_shot(&shot, 0.5f);
    b_->play();
    // A's clip, its two one-shots and B's clip.
    EXPECT_EQ(audio().playing_voices(), 4);

    // Every start reaches the frame's events, in order, with the object that plays it.
    EXPECT_EQ(started(e_), (std::vector<std::string>{"test_tone@A", "test_shot@A", "test_shot@A", "test_tone@B"}));

    // Playing again restarts the clip in its voice; the one-shots go on.
    run(0.1f);
    EXPECT_GT(a_->time(), 0.09f);
    a_->play();
    EXPECT_FLOAT_EQ(a_->time(), 0);
    EXPECT_EQ(audio().playing_voices(), 4);

    a_->stop();
    EXPECT_FALSE(a_->is_playing());
    EXPECT_EQ(audio().playing_voices(), 1);
    EXPECT_TRUE(b_->is_playing());
}

TEST_F(AudioTest, AMutedSourceKeepsPlayingAndAdvancingButIsNotHeard) {
    a_->mute = true;
    a_->play();
    EXPECT_EQ(started(e_), std::vector<std::string>{"test_tone@A"}) << "a muted start is still a start";
    EXPECT_FLOAT_EQ(audio().level_of(*a_), 0);

    run(0.1f);
    EXPECT_TRUE(a_->is_playing());
    EXPECT_NEAR(a_->time(), 0.1f, 0.002f);
    EXPECT_FLOAT_EQ(peak(render()), 0);

    a_->mute = false;
    // The tone's 0.5 at full gain, scaled by the mixer's headroom. Unmuting needs no new play, as
    // the voice never stopped.
    EXPECT_NEAR(peak(render()), 0.5f * Audio::kHeadroom, 1e-4f);
}

TEST_F(AudioTest, ADisabledListenerHearsNothingUntilItIsEnabledAgain) {
    listener_->set_enabled(false);
    a_->play();
    EXPECT_FLOAT_EQ(audio().level_of(*a_), 0);
    EXPECT_FLOAT_EQ(peak(render()), 0);
    EXPECT_TRUE(a_->is_playing());

    listener_->set_enabled(true);
    a_->play_one_shot(&tone_);
    EXPECT_GT(audio().level_of(*a_), 0.99f);
    // Both voices play the same tone, so they add up to about 1 before headroom, and 0.9 leaves
    // some margin.
    EXPECT_GT(peak(render()), 0.9f * Audio::kHeadroom);  // the clip and the one-shot, 0.5 each
}

TEST_F(AudioTest, AClipPlayedOnceEndsAfterItsLengthWhileALoopingOneGoesOn) {
    b_->loop = true;
    a_->play();
    b_->play();
    // 27 frames bring both clips to 0.45 s of their 0.5 s. The 6 after that reach 0.55 s, so the
    // looping one stands at 0.05 s.
    run(0.45f);
    EXPECT_TRUE(a_->is_playing());
    run(0.1f);
    EXPECT_FALSE(a_->is_playing());
    EXPECT_TRUE(b_->is_playing());
    EXPECT_EQ(audio().playing_voices(), 1);
    EXPECT_NEAR(b_->time(), 0.05f, 0.01f);  // wrapped round to the start
}

// A clip of half a second that counts how often it is synthesised.
int g_made = 0;
// A plain function, since the clip takes a function pointer; the count therefore has to be a
// global. Only seed 7 gives a tone, so a seed that got lost on the way would show up as silence.
std::vector<float> counted_tone(uint64_t seed) {
    ++g_made;
    return std::vector<float>(AudioClip::kFrequency / 2, seed == 7 ? 0.5f : 0.0f);
}

TEST_F(AudioTest, AClipMadeInCodeIsSynthesisedWhenFirstHeardAndUnheardItStillPlaysItsLength) {
    g_made = 0;
    // The sample count is given up front, so length() can answer 0.5 s without making any samples.
    AudioClip clip("test_made", AudioClip::kFrequency / 2, &counted_tone, 7);
    EXPECT_FALSE(clip.made());
    EXPECT_FLOAT_EQ(clip.length(), 0.5f);
    a_->clip = &clip;
    a_->mute = true;
    a_->play();
    // Without a device nothing is mixed: the voice runs its length all the same.
    run(0.45f);
    EXPECT_TRUE(a_->is_playing());
    run(0.1f);
    EXPECT_FALSE(a_->is_playing());
    a_->play();
    EXPECT_FLOAT_EQ(peak(render()), 0) << "muted";
    // Neither running frames nor mixing a muted voice has made the samples.
    EXPECT_EQ(g_made, 0);

    a_->mute = false;
    EXPECT_NEAR(peak(render()), 0.5f * Audio::kHeadroom, 1e-4f);
    // The second block must reuse the samples of the first, which the count of 1 below confirms.
    EXPECT_NEAR(peak(render()), 0.5f * Audio::kHeadroom, 1e-4f);
    EXPECT_EQ(g_made, 1);
    EXPECT_TRUE(clip.made());
    EXPECT_EQ(clip.samples(), std::vector<float>(AudioClip::kFrequency / 2, 0.5f));
    // Ends the voice before the local clip it reads is destroyed.
    a_->stop();
}

TEST_F(AudioTest, DistanceFadesA3DSourceByItsRolloffAndSilencesItBeyondMaxDistance) {
    struct Case {
        Rolloff rolloff;
        float spatial_blend, distance, level;
    };
    // With distances 2 and 10, linear gives (10 - 6) / (10 - 2) = 0.5 at 6, and logarithmic 2 / 4
    // = 0.5 at 4 but nothing past the maximum. The blend mixes that with full level: half of 1
    // plus half of 0.5 is 0.75.
    const Case cases[] = {
        {Rolloff::Linear, 1, 1, 1},  {Rolloff::Linear, 1, 6, 0.5f},      {Rolloff::Linear, 1, 10, 0},
        {Rolloff::Linear, 1, 12, 0}, {Rolloff::Logarithmic, 1, 4, 0.5f}, {Rolloff::Logarithmic, 1, 12, 0},
        {Rolloff::Linear, 0, 12, 1}, {Rolloff::Linear, 0.5f, 6, 0.75f},
    };
    a_->min_distance = 2;
    a_->max_distance = 10;
    for (const Case& c : cases) {
        a_->rolloff = c.rolloff;
        a_->spatial_blend = c.spatial_blend;
        a_->transform().set_position({0, 0, c.distance});
        EXPECT_NEAR(audio().level_of(*a_), c.level, 1e-5f) << "distance " << c.distance << " blend " << c.spatial_blend;
    }

    a_->transform().set_position({0, 0, 6});
    AudioListener::volume = 0.5f;
    a_->volume = 0.5f;
    // The rolloff and the blend of 0.5 carry over from the last case, giving 0.75 at distance 6.
    // The two volumes multiply to 0.25, so the level is 0.1875.
    EXPECT_NEAR(audio().level_of(*a_), 0.75f * 0.25f, 1e-5f);
}

TEST_F(AudioTest, A3DSourceIsPannedAlongTheListenersRightAxis) {
    a_->spatial_blend = 1;
    a_->rolloff = Rolloff::Linear;
    a_->max_distance = 100;
    a_->transform().set_position({5, 0, 0});
    a_->loop = true;
    a_->play();
    std::vector<float> out = render();
    // Samples are interleaved, so the last is right and the one before it left.
    EXPECT_GT(out[out.size() - 1], 2 * out[out.size() - 2]);  // louder on the right

    listener_->transform().set_euler_angles({0, 180, 0});  // now the source is on its left
    // This block is thrown away so that the one measured lies wholly after the turn.
    render();
    out = render();
    EXPECT_GT(out[out.size() - 2], 2 * out[out.size() - 1]);
}

TEST_F(AudioTest, PitchSetsThePlaybackRateAndPauseHoldsEveryVoice) {
    a_->pitch = 2;
    a_->play();
    // At pitch 2 each output frame uses two samples, so this ends 200 samples before the clip
    // does. A null buffer advances the voices without giving any output.
    audio().render(nullptr, AudioClip::kFrequency / 4 - 100);  // just short of half the clip's length
    EXPECT_TRUE(a_->is_playing());
    EXPECT_NEAR(a_->time(), 0.5f - 200.0f / AudioClip::kFrequency, 1e-4f);

    AudioListener::pause = true;
    // Unpaused, these 200 frames would use 400 samples and finish the clip, of which 200 are left.
    // Still playing therefore proves that the pause holds the position.
    EXPECT_FLOAT_EQ(peak(render(200)), 0);
    EXPECT_TRUE(a_->is_playing());
    AudioListener::pause = false;

    // 100 frames at pitch 2 use exactly the 200 samples that were left.
    audio().render(nullptr, 100);
    EXPECT_FALSE(a_->is_playing());
}

TEST_F(AudioTest, PlayOnAwakePlaysEachTimeTheSourceIsEnabledAndDisablingOrDestroyingStopsIt) {
    a_->play_on_awake = true;
    a_->set_enabled(false);
    a_->set_enabled(true);
    EXPECT_TRUE(a_->is_playing());
    EXPECT_EQ(started(e_), std::vector<std::string>{"test_tone@A"});

    a_->object().set_active(false);
    EXPECT_FALSE(a_->is_playing());
    a_->play();  // a disabled source cannot play
    EXPECT_FALSE(a_->is_playing());
    EXPECT_TRUE(engine::log::was_logged("audio: 'A' cannot play while its source is disabled"));
    a_->object().set_active(true);
    EXPECT_TRUE(a_->is_playing());
    // No frame has run since the first start, so both are still listed. The refused play in
    // between added none.
    EXPECT_EQ(started(e_), (std::vector<std::string>{"test_tone@A", "test_tone@A"}));

    b_->loop = true;
    b_->play_one_shot(&tone_);
    e_.scene().destroy(b_->object());
    // The frame carries out the destruction, which ends B's one-shot and leaves A's clip as the
    // one voice.
    e_.frame(kFrame);
    EXPECT_EQ(audio().playing_voices(), 1);
}

TEST_F(AudioTest, ASceneChangeStopsEveryVoice) {
    a_->loop = true;
    a_->play();
    b_->play_one_shot(&tone_);
    e_.load_scene(std::make_unique<engine::Scene>("Next"));
    // The count is taken after a frame, by which time the new scene is in place.
    e_.frame(kFrame);
    EXPECT_EQ(audio().playing_voices(), 0);
}

TEST(AudioSceneFiles, ASourceInAFileNamesItsClipAndRolloffAndPlaysOnAwake) {
    engine::log::set_terminal(false);
    engine::Engine e;
    engine::SceneLoader::Result r = e.loader().load_text(R"({"objects": [
        {"id": "cam", "components": [{"type": "AudioListener"}]},
        {"id": "gun", "position": [0, 0, 4], "components": [{"type": "AudioSource", "fields": {
            "clip": "shot_rifle", "rolloff": "Linear", "spatial_blend": 1, "min_distance": 2, "max_distance": 6}}]}
    ]})",
                                                         "T", "audio.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    e.load_scene(std::move(r.scene));
    e.frame(kFrame);
    // The objects have no name in the file and go by their id. Nothing sets play_on_awake either,
    // so the start comes from its default.
    EXPECT_EQ(started(e), std::vector<std::string>{"shot_rifle@gun"});
    // The gun is 4 from the listener at the origin, so linear rolloff gives (6 - 4) / (6 - 2) =
    // 0.5.
    EXPECT_NEAR(Audio::current()->level_of(*e.scene().find("gun")->get_component<AudioSource>()), 0.5f, 1e-5f);
}

}  // namespace
