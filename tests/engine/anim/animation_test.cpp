#include "engine/anim/animation.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using engine::AnimationClip;
using engine::PoseKind;
using engine::WrapMode;

// A deer with a clip of each wrap mode on layer 0 and one on layer 1, nothing playing.
// Frames are a quarter second so that clip times land on exact values.
class AnimationPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_terminal(false);
        auto s = std::make_unique<engine::Scene>("T");
        anim = &s->create_object("Deer").add_component<engine::Animation>();
        anim->clips = {&AnimationClip::make("anim_t_walk", 1, WrapMode::Loop, PoseKind::Walk),
                       &AnimationClip::make("anim_t_run", 1, WrapMode::Loop, PoseKind::Run),
                       &AnimationClip::make("anim_t_bite", 1, WrapMode::Once, PoseKind::Bite),
                       &AnimationClip::make("anim_t_death", 1, WrapMode::ClampForever, PoseKind::Death),
                       &AnimationClip::make("anim_t_ears", 1, WrapMode::Loop, PoseKind::Other, 1)};
        e.load_scene(std::move(s));
        e.frame(0);
        engine::log::clear_capture();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(0.25f);
    }

    engine::Engine e{HUNT_TEST_DATA};
    engine::Animation* anim = nullptr;
};

TEST_F(AnimationPlayer, PlayingAClipStopsTheOthersOfItsLayerOnly) {
    EXPECT_FALSE(anim->is_playing());
    EXPECT_TRUE(anim->play("anim_t_walk"));
    EXPECT_TRUE(anim->play("anim_t_ears"));
    EXPECT_TRUE(anim->play("anim_t_run"));
    EXPECT_FALSE(anim->is_playing("anim_t_walk"));
    EXPECT_TRUE(anim->is_playing("anim_t_run"));
    EXPECT_TRUE(anim->is_playing("anim_t_ears"));  // layer 1 is left alone

    anim->stop("anim_t_run");
    EXPECT_FALSE(anim->is_playing("anim_t_run"));
    EXPECT_TRUE(anim->is_playing());
    anim->stop();
    EXPECT_FALSE(anim->is_playing());
}

TEST_F(AnimationPlayer, PlayKeepsTheTimeOfAPlayingClipAndRestartsAStoppedOne) {
    anim->play("anim_t_walk");
    frames(1);
    anim->play("anim_t_walk");  // as a script calling it every frame does
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").time, 0.25f);
    anim->stop("anim_t_walk");
    anim->play("anim_t_walk");
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").time, 0.0f);
}

TEST_F(AnimationPlayer, ClipTimeFollowsSpeedAndWrapMode) {
    struct Case {
        const char* clip;
        float speed;
        int frames;
        bool playing;
        float time;
    };
    const Case cases[] = {
        {"anim_t_bite", 1, 3, true, 0.75f}, {"anim_t_bite", 1, 4, false, 0},  // Once ends at its length
        {"anim_t_bite", 2, 1, true, 0.5f},  {"anim_t_bite", 2, 2, false, 0},  // twice as soon at speed 2
        {"anim_t_walk", 1, 5, true, 0.25f},                                   // Loop wraps
        {"anim_t_death", 1, 8, true, 1.0f},                                   // ClampForever holds its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " x" + std::to_string(c.speed) + ", " + std::to_string(c.frames) +
                     " frames");
        anim->stop();
        anim->state(c.clip).speed = c.speed;
        anim->play(c.clip);
        frames(c.frames);
        EXPECT_EQ(anim->is_playing(c.clip), c.playing);
        EXPECT_FLOAT_EQ(anim->state(c.clip).time, c.time);
    }
    EXPECT_EQ(anim->pose().kind, PoseKind::Death);
    EXPECT_FLOAT_EQ(anim->pose().phase, 1.0f);
}

TEST_F(AnimationPlayer, CrossFadeMovesWeightsOverItsDurationThenStopsTheFadedClip) {
    anim->play("anim_t_walk");
    anim->play("anim_t_ears");
    frames(1);
    EXPECT_TRUE(anim->cross_fade("anim_t_run", 1.0f));
    frames(2);
    EXPECT_FLOAT_EQ(anim->state("anim_t_run").weight, 0.5f);
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").weight, 0.5f);
    EXPECT_TRUE(anim->is_playing("anim_t_walk"));
    engine::Pose p = anim->pose();
    EXPECT_EQ(p.kind, PoseKind::Run);
    EXPECT_EQ(p.from_kind, PoseKind::Walk);
    EXPECT_FLOAT_EQ(p.blend, 0.5f);
    EXPECT_FLOAT_EQ(p.phase, 0.5f);
    EXPECT_FLOAT_EQ(p.from_phase, 0.75f);

    frames(2);
    EXPECT_FLOAT_EQ(anim->state("anim_t_run").weight, 1.0f);
    EXPECT_FALSE(anim->is_playing("anim_t_walk"));
    EXPECT_FLOAT_EQ(anim->state("anim_t_ears").weight, 1.0f);  // another layer
    EXPECT_FLOAT_EQ(anim->pose().blend, 1.0f);
}

TEST_F(AnimationPlayer, TimeScaleZeroFreezesClipsAndFades) {
    anim->play("anim_t_walk");
    anim->cross_fade("anim_t_run", 1.0f);
    e.time().time_scale = 0;
    frames(4);
    e.time().time_scale = 1;
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").time, 0.0f);
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").weight, 1.0f);
    EXPECT_FLOAT_EQ(anim->state("anim_t_run").weight, 0.0f);
}

TEST_F(AnimationPlayer, UnknownClipNamesAreLoggedAndChangeNothing) {
    anim->play("anim_t_walk");
    EXPECT_FALSE(anim->play("nope"));
    EXPECT_TRUE(engine::log::was_logged("Animation on 'Deer': no clip named 'nope' to play"));
    EXPECT_FALSE(anim->cross_fade("nope", 0.5f));
    anim->stop("nope");
    anim->state("nope").speed = 5;
    EXPECT_FALSE(anim->is_playing("nope"));
    frames(1);
    EXPECT_TRUE(anim->is_playing("anim_t_walk"));
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").time, 0.25f);
}

TEST(Animation, SceneDataNamesItsClipsAndTheDefaultOnePlaysAtStart) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_TEST_DATA);
    auto r = e.loader().load_text(R"({"objects": [{"id": "deer", "components": [{"type": "Animation",
        "fields": {"clips": ["deer_walk", "deer_run"], "clip": "deer_idle"}}]}]})",
                                  "T", "deer.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    e.load_scene(std::move(r.scene));
    e.frame(0.25f);
    auto* anim = e.scene().find("deer")->get_component<engine::Animation>();
    EXPECT_TRUE(anim->is_playing("deer_idle"));
    EXPECT_FLOAT_EQ(anim->state("deer_idle").time, 0.25f);
    EXPECT_EQ(anim->states().size(), 3u);
    EXPECT_EQ(anim->pose().kind, PoseKind::Idle);
}

}  // namespace
