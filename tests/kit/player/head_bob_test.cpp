/*
 * Drives a whole player through simulated frames and measures how the camera and the weapons move.
 * Most head bob tests put a recording sink on the camera object before start(), set the input
 * fields directly, and read the extremes of what was written, frame by frame. One test leaves the
 * sink out and measures the camera's own position instead, and the Sights test compares the
 * weapons' offset and roll with their rest pose.
 */
#include "tests/kit/player/player_test_scene.h"

#include "engine/anim/animation_clip.h"
#include "kit/player/camera_hooks.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace {

using kit::Stance;
using player_test::kFrame;
using player_test::PlayerScene;

// Stands in for the game's camera component: records what the kit writes.
class SinkStandIn : public engine::Component, public kit::CameraMotionSink {
public:
    int bob_writes = 0;
    glm::vec3 angles{0};
    float x = 0, y = 0;
    // Starts at -1, a value no test expects, so that a written zero can be told from no write at
    // all.
    glm::vec3 kicks{-1};
    void set_head_bob(glm::vec3 a, float offset_x, float offset_y) override {
        ++bob_writes;
        angles = a;
        x = offset_x;
        y = offset_y;
    }
    void set_kick_rates(float yaw, float pitch, float roll) override { kicks = {yaw, pitch, roll}; }
    // A fixed value: the interface asks for one, and no test here checks it.
    float return_speed() const override { return 4; }
};

// The range starts at zero, so low values are never above 0 and high ones never below it; a bob to
// one side only leaves the other end at 0.
struct Sway {
    float low_y = 0, high_y = 0, low_x = 0, high_x = 0;
    int writes = 0;
};

// Walks for `seconds` and notes the range of the bob written into the sink.
Sway walk(PlayerScene& p, SinkStandIn& sink, float seconds) {
    Sway s;
    // Adding 0.5 rounds to the nearest frame: 2.0 seconds give 120, where plain truncation could
    // lose one to float error.
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    const int before = sink.bob_writes;
    for (int i = 0; i < frames; ++i) {
        // One frame at a time, because the sink keeps only the latest write and a longer run would
        // hide the peaks.
        p.run(kFrame);
        s.low_y = std::min(s.low_y, sink.y);
        s.high_y = std::max(s.high_y, sink.y);
        s.low_x = std::min(s.low_x, sink.x);
        s.high_x = std::max(s.high_x, sink.x);
    }
    s.writes = sink.bob_writes - before;
    return s;
}

TEST(HeadBob, WritesABobThatSwaysBothWaysIntoTheCameraSinkEveryFrameWhileWalking) {
    PlayerScene p;
    // The sink goes in while the scene is still being built, ahead of the first frame.
    auto& sink = p.camera_object().add_component<SinkStandIn>();
    p.start();
    p.run(0.3f);
    p.input().move = {0, 1};
    const Sway s = walk(p, sink, 2.0f);
    EXPECT_EQ(s.writes, 120) << "one write a frame";
    EXPECT_LT(s.low_y, -0.02f);
    EXPECT_GT(s.high_y, 0.02f);
    EXPECT_LT(s.low_x, -0.015f);
    EXPECT_GT(s.high_x, 0.015f);
    EXPECT_EQ(sink.kicks, glm::vec3(0)) << "no kick while the camera's animation is idle";

    // Standing still, the bob settles but is still written.
    p.input().move = {0, 0};
    // Sixty writes in one second show that standing still does not stop the writing; the checks
    // below read the last values, not the range.
    const Sway still = walk(p, sink, 1.0f);
    EXPECT_EQ(still.writes, 60);
    EXPECT_NEAR(sink.y, 0, 1e-3f);
    EXPECT_NEAR(sink.x, 0, 1e-3f);
    EXPECT_NEAR(glm::length(sink.angles), 0, 1e-2f);
}

TEST(HeadBob, IsStrongerSprintingAndWeakerCrouchedOrZoomed) {
    struct Case {
        const char* what;
        bool sprint;
        Stance stance;
        bool zoomed;
    };
    // Results are compared by index, so walking must stay first: it is the measure for the other
    // three.
    const Case cases[] = {
        {"walking", false, Stance::Standing, false},
        {"sprinting", true, Stance::Standing, false},
        {"crouched", false, Stance::Crouching, false},
        {"zoomed", false, Stance::Standing, true},
    };
    float height[4] = {};
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A new world for each case, so no stance, zoom or bob phase carries over from the one
        // before.
        PlayerScene p;
        auto& sink = p.camera_object().add_component<SinkStandIn>();
        p.start();
        p.run(0.3f);
        ASSERT_TRUE(p.walker().set_stance(c.stance));
        p.input().move = {0, 1};
        p.input().sprint_held = c.sprint;
        if (c.zoomed) {
            p.rig().set_enabled(false);  // the rig would clear it: there is no gun to zoom with
            p.body().zoomed = true;
        }
        walk(p, sink, 1.0f);  // the bob settles at its strength
        const Sway s = walk(p, sink, 2.0f);
        // Peak to peak: a bob from -0.03 to 0.03 counts as 0.06.
        height[i] = s.high_y - s.low_y;
    }
    EXPECT_GT(height[1], 1.5f * height[0]) << "sprinting";
    EXPECT_LT(height[2], 0.6f * height[0]) << "crouched";
    EXPECT_LT(height[3], 0.5f * height[0]) << "zoomed";
    EXPECT_GT(height[3], 0) << "zoomed still bobs a little";
}

TEST(HeadBob, WritesKickRatesOnlyWhileTheCamerasAnimationPlays) {
    PlayerScene p;
    auto& sink = p.camera_object().add_component<SinkStandIn>();
    auto& anim = *p.camera_object().get_component<engine::Animation>();
    // Half a second is 30 frames; played once, the clip is over well within the 36 frames run at
    // the end of the test.
    anim.clips.push_back(&engine::AnimationClip::make("kit_test_camera_kick", 0.5f, engine::WrapMode::Once));
    p.start();
    p.run(0.1f);
    EXPECT_EQ(sink.kicks, glm::vec3(0));
    ASSERT_TRUE(anim.play("kit_test_camera_kick"));
    p.run(kFrame);
    // The sink must hold just what the head bob worked out, and the next check rules out a match
    // of two zeros.
    EXPECT_EQ(sink.kicks, p.head_bob().kick_rates);
    EXPECT_GT(glm::length(sink.kicks), 0);
    p.run(0.6f);  // the clip has run out
    EXPECT_EQ(sink.kicks, glm::vec3(0));
}

TEST(HeadBob, MovesTheCameraItselfWhenTheSceneHasNoSink) {
    PlayerScene p;
    p.start();
    p.run(0.3f);
    // Taken before any walking, as the position that the bob moves around and must come back to.
    const glm::vec3 rest = p.camera_object().transform().local_position();
    p.input().move = {0, 1};
    float low = 0, high = 0;
    for (int i = 0; i < 120; ++i) {
        p.run(kFrame);
        const float dy = p.camera_object().transform().local_position().y - rest.y;
        low = std::min(low, dy);
        high = std::max(high, dy);
    }
    EXPECT_LT(low, -0.02f);
    EXPECT_GT(high, 0.02f);
    p.input().move = {0, 0};
    p.run(1.0f);
    EXPECT_NEAR(glm::length(p.camera_object().transform().local_position() - rest), 0, 1e-3f);
}

TEST(Sights, LowersTheGunSprintingAndInALandingDipAndCentresItZoomed) {
    struct Case {
        const char* what;
        bool sprint;
        bool zoom;
        float jump_amount;
        float sideways;
        glm::vec3 offset;
        float roll;
    };
    // Expected offsets are read from default-made sights, so the table does not repeat their
    // numbers.
    const kit::Sights defaults;
    const Case cases[] = {
        {"walking", false, false, 0, 0, {0, 0, 0}, 0},
        {"sprinting", true, false, 0, 0, {0, -defaults.sprint_drop, 0}, 0},
        {"in a landing dip", false, false, -0.1f, 0, {0, -0.1f, 0}, 0},
        {"zoomed", false, true, 0, 0, defaults.zoom_offset, 0},
        {"strafing right", false, false, 0, 1, {0, 0, 0}, -defaults.walk_strafe_roll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerScene p;
        p.start();
        p.run(0.3f);
        const glm::vec3 rest = p.weapons().transform().local_position();
        // Strafing moves purely sideways and the other cases purely forward, so a roll can come
        // only from the strafing case.
        p.input().move = {c.sideways, c.sideways == 0 ? 1.0f : 0.0f};
        p.input().sprint_held = c.sprint;
        p.input().zoom_held = c.zoom;
        // One second for the gun to ease into place; the offset is judged only at the end.
        for (int i = 0; i < 60; ++i) {
            p.sights().jump_amount = c.jump_amount;  // the game's camera writes it every frame
            p.run(kFrame);
        }
        const glm::vec3 moved = p.weapons().transform().local_position() - rest;
        EXPECT_NEAR(glm::length(moved - c.offset), 0, 2e-3f);
        // Turns the gun's sideways axis and reads how far it tips up or down: the y part is the
        // sine of the roll, so a roll of -2 degrees gives about -0.035, and the arcsine gives the
        // angle back.
        const glm::vec3 side = p.weapons().transform().local_rotation() * glm::vec3(1, 0, 0);
        const float roll = glm::degrees(std::asin(side.y));
        EXPECT_NEAR(roll, c.roll, 0.05f);
    }
}

}  // namespace
