/*
 * Tests the `Animation` component by running an engine frame by frame and reading clip times,
 * weights and poses. The first fixture uses quarter-second frames, so results can be worked out by
 * hand. The second checks sleeping: a player that may sleep and one kept awake get the same
 * changes and have to agree after each stage. `Cue` delivers some of those changes from inside a
 * frame, during a physics step or after the frame's moments, instead of between frames.
 */
#include "engine/anim/animation.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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
        // The pointer stays good after the scene is moved into the engine, since the move passes
        // on ownership of the scene and not the scene itself.
        anim = &s->create_object("Deer").add_component<engine::Animation>();
        anim->clips = {&AnimationClip::make("anim_t_walk", 1, WrapMode::Loop, PoseKind::Walk),
                       &AnimationClip::make("anim_t_run", 1, WrapMode::Loop, PoseKind::Run),
                       &AnimationClip::make("anim_t_bite", 1, WrapMode::Once, PoseKind::Bite),
                       &AnimationClip::make("anim_t_death", 1, WrapMode::ClampForever, PoseKind::Death),
                       &AnimationClip::make("anim_t_ears", 1, WrapMode::Loop, PoseKind::Other, 1)};
        e.load_scene(std::move(s));
        // A frame of no length starts the component while clip times stay at 0. The capture is
        // cleared after it, so a test finds only messages it caused.
        e.frame(0);
        engine::log::clear_capture();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(0.25f);
    }

    // Owns the loaded scene, and with it the component `anim` points to.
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
    // Only the ears clip on layer 1 is left by now, so `is_playing()` without a name answers for
    // all layers, and `stop()` without a name ends them all.
    EXPECT_TRUE(anim->is_playing());
    anim->stop();
    EXPECT_FALSE(anim->is_playing());
}

// Calling `play` again for a clip that is already playing must not rewind it, or a script that
// does so each frame would hold it at its first frame. After a stop the same call begins at 0.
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
        // Stopping first makes `play` start from 0 in each case. The speed belongs to the clip's
        // state and outlasts a stop, so each case sets its own: at speed 2 two frames move the
        // one-second bite by 2 * 0.25 * 2 = 1 s, its full length, and it ends.
        anim->stop();
        anim->state(c.clip).speed = c.speed;
        anim->play(c.clip);
        frames(c.frames);
        EXPECT_EQ(anim->is_playing(c.clip), c.playing);
        // A clip that has ended reads 0, not its length. The loop reads 5 * 0.25 = 1.25 s less one
        // length, 0.25.
        EXPECT_FLOAT_EQ(anim->state(c.clip).time, c.time);
    }
    // The death clip of the last case is still playing: a clamped clip goes on giving its end pose
    // until it is stopped.
    EXPECT_EQ(anim->pose().kind, PoseKind::Death);
    EXPECT_FLOAT_EQ(anim->pose().phase, 1.0f);
}

TEST_F(AnimationPlayer, CrossFadeMovesWeightsOverItsDurationThenStopsTheFadedClip) {
    anim->play("anim_t_walk");
    anim->play("anim_t_ears");
    // Puts the walk a quarter second ahead, so that the two phases can be told apart during the
    // fade.
    frames(1);
    EXPECT_TRUE(anim->cross_fade("anim_t_run", 1.0f));
    frames(2);
    // Two quarter-second frames are half of the one-second fade, so both weights stand at 0.5.
    EXPECT_FLOAT_EQ(anim->state("anim_t_run").weight, 0.5f);
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").weight, 0.5f);
    EXPECT_TRUE(anim->is_playing("anim_t_walk"));
    engine::Pose p = anim->pose();
    // The pose describes the fade on layer 0, though the ears clip plays on layer 1: `kind` is the
    // clip faded to, `from_kind` the one it leaves. With one-second clips a phase equals the time:
    // 0.5 for the run, 0.25 + 0.5 = 0.75 for the walk.
    EXPECT_EQ(p.kind, PoseKind::Run);
    EXPECT_EQ(p.from_kind, PoseKind::Walk);
    EXPECT_FLOAT_EQ(p.blend, 0.5f);
    EXPECT_FLOAT_EQ(p.phase, 0.5f);
    EXPECT_FLOAT_EQ(p.from_phase, 0.75f);

    frames(2);
    EXPECT_FLOAT_EQ(anim->state("anim_t_run").weight, 1.0f);
    // The end of the fade also stops the clip faded out; it does not play on at weight 0.
    EXPECT_FALSE(anim->is_playing("anim_t_walk"));
    EXPECT_FLOAT_EQ(anim->state("anim_t_ears").weight, 1.0f);  // another layer
    EXPECT_FLOAT_EQ(anim->pose().blend, 1.0f);
}

TEST_F(AnimationPlayer, TimeScaleZeroFreezesClipsAndFades) {
    anim->play("anim_t_walk");
    anim->cross_fade("anim_t_run", 1.0f);
    // The four frames would make up the whole one-second fade. At scale 0 they pass no time, so
    // the weights stay where the fade began: 1 for the walk, 0 for the run.
    e.time().time_scale = 0;
    frames(4);
    e.time().time_scale = 1;
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").time, 0.0f);
    EXPECT_FLOAT_EQ(anim->state("anim_t_walk").weight, 1.0f);
    EXPECT_FLOAT_EQ(anim->state("anim_t_run").weight, 0.0f);
}

// A wrong name has to leave the walk playing as it was, whichever call it is passed to.
TEST_F(AnimationPlayer, UnknownClipNamesAreLoggedAndChangeNothing) {
    anim->play("anim_t_walk");
    EXPECT_FALSE(anim->play("nope"));
    EXPECT_TRUE(engine::log::was_logged("Animation on 'Deer': no clip named 'nope' to play"));
    EXPECT_FALSE(anim->cross_fade("nope", 0.5f));
    anim->stop("nope");
    // `state` gives something writable even for an unknown name, so a script's assignment has no
    // effect but does no harm to the clips that exist.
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
    // The default clip starts and moves on within the same first frame, hence 0.25 rather than 0.
    EXPECT_FLOAT_EQ(anim->state("deer_idle").time, 0.25f);
    // Two clips are listed and the default one is not among them, so it is added as a third state.
    EXPECT_EQ(anim->states().size(), 3u);
    EXPECT_EQ(anim->pose().kind, PoseKind::Idle);
}

}  // namespace

// --- sleeping ------------------------------------------------------------------------------

// Runs a change on the next physics step or after the next frame's moments, where the
// game's behaviour code changes clips.
class Cue : public engine::Component {
public:
    // The moment at which `change` runs; the other callback leaves it waiting.
    enum class At { PhysicsStep, AfterFrame };
    At at = At::PhysicsStep;
    // Runs once and is then cleared; while it is empty, both callbacks do nothing.
    std::function<void()> change;
    void on_physics_step() override { fire(At::PhysicsStep); }
    void on_after_frame() override { fire(At::AfterFrame); }

private:
    void fire(At when) {
        if (when != at || !change) return;
        // Taken out before the call, so it runs once even if several physics steps follow, and the
        // change may itself set a new one. The explicit null is needed because a moved-from
        // `std::function` is not guaranteed to be empty.
        auto f = std::move(change);
        change = nullptr;
        f();
    }
};

// Two deer with the same clips: one may sleep, the other is kept awake by a clip on a layer
// of its own that lasts all test long, so that it steps every frame as a player that never
// sleeps. Frame times vary as a phone's do.
class SleepingAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_terminal(false);
        auto s = std::make_unique<engine::Scene>("T");
        cue = &s->create_object("Cue").add_component<Cue>();
        std::vector<AnimationClip*> clips = {&AnimationClip::make("anim_s_walk", 1.3f, WrapMode::Loop, PoseKind::Walk),
                                             &AnimationClip::make("anim_s_run", 0.7f, WrapMode::Loop, PoseKind::Run),
                                             &AnimationClip::make("anim_s_bite", 0.5f, WrapMode::Once, PoseKind::Bite),
                                             &AnimationClip::make("anim_s_death", 2, WrapMode::ClampForever,
                                                                  PoseKind::Death),
                                             &AnimationClip::make("anim_s_ears", 0.9f, WrapMode::Loop, PoseKind::Other, 1)};
        sleeper = &s->create_object("Sleeper").add_component<engine::Animation>();
        sleeper->clips = clips;
        stepped = &s->create_object("Stepped").add_component<engine::Animation>();
        // Added to the shared list after the sleeper has taken its copy, so only the stepped deer
        // has this clip. Layer 2 keeps it out of reach of plays and fades on layers 0 and 1.
        clips.push_back(&AnimationClip::make("anim_s_hold", 1e6f, WrapMode::Once, PoseKind::Other, 2));
        stepped->clips = clips;
        e.load_scene(std::move(s));
        e.frame(0);
        stepped->play("anim_s_hold");
    }
    // `count_` carries on between calls, so a stage begins wherever the last one left the cycle.
    // The six times add up to about 0.119 s, which makes 3600 frames about 72 s.
    void frames(int n) {
        static const float kTimes[] = {1 / 60.f, 1 / 60.f, 1 / 45.f, 1 / 60.f, 1 / 72.f, 1 / 30.f};
        for (int i = 0; i < n; ++i) e.frame(kTimes[(count_++) % std::size(kTimes)]);
    }
    // Every clip of the sleeper against the same clip of the stepped deer.
    void expect_same() {
        const engine::Animation& a = *sleeper;
        const engine::Animation& b = *stepped;
        // Goes through the sleeper's states, so the holding clip that only the stepped deer has is
        // not looked for.
        for (const engine::AnimationState& s : a.states()) {
            SCOPED_TRACE(s.name());
            const engine::AnimationState* r = b.find_state(s.name());
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(s.enabled, r->enabled);
            // Times and weights may differ by rounding, as the stepped deer adds up thousands of
            // small steps; `enabled` and `speed` have to match exactly.
            EXPECT_NEAR(s.time, r->time, 1e-4);
            EXPECT_NEAR(s.weight, r->weight, 1e-5);
            EXPECT_EQ(s.speed, r->speed);
        }
        const engine::Pose p = a.pose(), q = b.pose();
        EXPECT_EQ(p.kind, q.kind);
        EXPECT_EQ(p.from_kind, q.from_kind);
        EXPECT_NEAR(p.phase, q.phase, 1e-4);
        EXPECT_NEAR(p.from_phase, q.from_phase, 1e-4);
        EXPECT_NEAR(p.blend, q.blend, 1e-5);
    }

    engine::Engine e{HUNT_TEST_DATA};
    Cue* cue = nullptr;
    engine::Animation* sleeper = nullptr;
    engine::Animation* stepped = nullptr;
    int count_ = 0;
};

// Each case runs its stages in order on both deer and compares them after each one. A player can
// sleep while loops run, while a clamped clip is held, or while speed or time scale is 0. It has
// to be awake during a cross-fade and while a Once clip still has its end ahead.
TEST_F(SleepingAnimation, ASleepingPlayersClipsStandWhereStepsEveryFrameWouldHaveTakenThem) {
    using Change = std::function<void(engine::Animation&)>;
    struct Stage {
        Change change;  // to both deer, between frames unless `cued`
        int frames;
        bool asleep;    // the sleeper sleeps after the stage's frames
        // Read only when `use_cue` is set.
        Cue::At cued = Cue::At::PhysicsStep;
        bool use_cue = false;
    };
    struct Case {
        const char* what;
        std::vector<Stage> stages;
    };
    auto play = [](const char* n) { return [n](engine::Animation& a) { a.play(n); }; };
    auto speed = [](const char* n, float v) { return [n, v](engine::Animation& a) { a.state(n).speed = v; }; };
    auto fade = [](const char* n, float d) { return [n, d](engine::Animation& a) { a.cross_fade(n, d); }; };
    // The time scale belongs to the engine, not to a deer. Setting it once for each deer does no
    // harm, but it outlasts the case, so a case that changes it has to end by setting it back to
    // 1.
    auto scale = [this](float v) { return [this, v](engine::Animation&) { e.time().time_scale = v; }; };
    auto none = [](engine::Animation&) {};
    // Frame counts are chosen against clip and fade lengths. Nine frames take at most about 0.18
    // s, so a 0.4 s fade is still under way and the sleeper awake; the 40 that follow take about
    // 0.8 s and finish it. A stage of 0 frames checks that the call alone does not wake the
    // sleeper.
    const Case cases[] = {
        {"a loop for a minute", {{play("anim_s_walk"), 3600, true}}},
        {"a clamped clip held at its end", {{play("anim_s_death"), 300, true}}},
        {"two layers looping", {{play("anim_s_walk"), 10, true}, {play("anim_s_ears"), 2000, true}}},
        {"speed changed mid-sleep, backwards too",
         {{play("anim_s_run"), 700, true}, {speed("anim_s_run", 2.5f), 500, true},
          {speed("anim_s_run", -0.75f), 900, true}, {speed("anim_s_run", 0), 300, true}}},
        {"paused mid-sleep",
         {{play("anim_s_walk"), 200, true}, {scale(0), 500, true}, {scale(0.5f), 300, true}, {scale(1), 100, true}}},
        {"a cross-fade after a long sleep",
         {{play("anim_s_walk"), 2000, true}, {fade("anim_s_run", 0.4f), 7, false}, {none, 40, true}}},
        {"a cross-fade to the clip that plays alone, which changes nothing",
         {{play("anim_s_walk"), 600, true}, {fade("anim_s_walk", 0.3f), 0, true}, {none, 100, true}}},
        {"a cross-fade begun in a physics step",
         {{play("anim_s_walk"), 1500, true}, {fade("anim_s_run", 0.4f), 9, false, Cue::At::PhysicsStep, true},
          {none, 40, true}}},
        {"a cross-fade begun after a frame's moments",
         {{play("anim_s_walk"), 1500, true}, {fade("anim_s_run", 0.4f), 9, false, Cue::At::AfterFrame, true},
          {none, 40, true}}},
        {"another clip played, one that ends",
         {{play("anim_s_walk"), 1000, true}, {play("anim_s_bite"), 10, false}, {none, 30, true}}},
        {"another clip played from a physics step",
         {{play("anim_s_walk"), 1000, true}, {play("anim_s_run"), 30, true, Cue::At::PhysicsStep, true}}},
        {"stopped while another layer loops",
         {{play("anim_s_walk"), 5, true},
          {play("anim_s_ears"), 800, true},
          {[](engine::Animation& a) { a.stop("anim_s_walk"); }, 600, true}}},
        {"rewound", {{play("anim_s_ears"), 900, true}, {[](engine::Animation& a) { a.rewind("anim_s_ears"); }, 333, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (engine::Animation* a : {sleeper, stepped}) {
            for (const char* n : {"anim_s_walk", "anim_s_run", "anim_s_bite", "anim_s_death", "anim_s_ears"}) {
                // Stopped by name, because a bare `stop()` would also end the holding clip and let
                // the stepped deer sleep.
                a->stop(n);
                // An earlier case may have left another speed behind, such as the run's 0, and a
                // stop does not reset it.
                a->state(n).speed = 1;
            }
        }
        int stage = 0;
        for (const Stage& s : c.stages) {
            SCOPED_TRACE("stage " + std::to_string(stage++));
            if (s.use_cue) {
                cue->at = s.cued;
                // One callback changes both deer, so that they take the change at the same moment
                // of the same frame.
                cue->change = [this, f = s.change] {
                    f(*sleeper);
                    f(*stepped);
                };
            } else {
                s.change(*sleeper);
                s.change(*stepped);
            }
            frames(s.frames);
            // Checked before the states are compared, so it tells how the frames left the player.
            EXPECT_EQ(sleeper->is_sleeping(), s.asleep);
            EXPECT_FALSE(stepped->is_sleeping());
            expect_same();
        }
    }
}
