/*
 * Checks how the camera rig turns input, death and zoom into a view. Each test builds a fresh
 * player scene, starts it, writes into the player's input or damages the body, runs whole frames
 * and then reads the rig, the camera and the transforms. The zoom tests use a scene that can add a
 * rifle before the start.
 */
#include "tests/kit/player/player_test_scene.h"

#include "engine/math/math.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <glm/glm.hpp>

#include <cmath>

namespace {

using player_test::kFrame;
using player_test::PlayerScene;

// Degrees a and b apart, the short way round.
float apart(float a, float b) { return std::abs(engine::math::delta_angle(a, b)); }

// Each row gives one look input and the angles expected one frame later. With sensitivity 2, a
// look of {10, 5} gives yaw 20 and pitch 10; a look of 200 upwards ends at the limit of 85.
TEST(CameraRig, LookTurnsThePlayerAndPitchesTheCameraWithinTheLimit) {
    struct Case {
        const char* what;
        glm::vec2 look;
        float sensitivity;
        float yaw, pitch;
    };
    const Case cases[] = {
        {"right and up", {30, 10}, 1, 30, 10},
        {"left and down", {-90, -20}, 1, 270, -20},
        {"sensitivity scales both", {10, 5}, 2, 20, 10},
        {"pitch stops at the top", {0, 200}, 1, 0, 85},
        {"pitch stops at the bottom", {0, -200}, 1, 0, -85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerScene p;
        p.start();
        p.rig().sensitivity = c.sensitivity;
        p.input().look = c.look;
        p.run(kFrame);
        // Compared the short way round, so a yaw of -90 and one of 270 both pass for the left
        // turn.
        EXPECT_NEAR(apart(p.rig().yaw(), c.yaw), 0, 1e-3f);
        EXPECT_NEAR(p.rig().pitch(), c.pitch, 1e-3f);
        EXPECT_NEAR(apart(p.player().transform().euler_angles().y, c.yaw), 0, 1e-2f) << "the yaw turns the player";
        EXPECT_NEAR(p.player().transform().euler_angles().x, 0, 1e-2f) << "the player stays upright";
        const glm::vec3 view = p.camera_object().transform().forward();
        // The height of a unit forward vector is the sine of its pitch: 10 degrees up gives about
        // 0.17.
        EXPECT_NEAR(view.y, std::sin(glm::radians(c.pitch)), 1e-3f) << "the pitch tilts the camera";
        EXPECT_EQ(p.input().look, glm::vec2(0)) << "the look input is used up";
        // Twelve more frames: a look that stayed in the input would be added again in each of
        // them.
        p.run(0.2f);
        EXPECT_NEAR(p.rig().pitch(), c.pitch, 1e-3f) << "no look, no turn";
    }
}

// A yaw of 90 turns forward from +z to +x, so a second of walking shows up in x and leaves z
// almost unchanged.
TEST(CameraRig, WalkingForwardFollowsTheTurnTheLookGave) {
    PlayerScene p;
    p.start();
    p.run(0.3f);
    p.input().look = {90, 0};
    p.run(kFrame);
    const glm::vec3 from = p.feet();
    p.input().move = {0, 1};
    p.run(1.0f);
    const glm::vec3 moved = p.feet() - from;
    EXPECT_NEAR(moved.x, p.walker().walk_speed, 0.25f);
    EXPECT_NEAR(moved.z, 0, 0.05f);
}

// Samples the drop twice: after 0.5 s the eye must be between the two heights, and after 1.2 s in
// all it must have arrived.
TEST(CameraRig, DeathDropsTheViewToTheGroundAndRollsIt) {
    PlayerScene p;
    p.start();
    p.run(0.3f);
    const float standing_eye = p.rig().eye_height();
    p.body().apply_damage(1000, nullptr);
    p.run(0.5f);
    EXPECT_LT(p.rig().eye_height(), standing_eye - 0.5f) << "half way down";
    EXPECT_GT(p.rig().eye_height(), p.rig().death_eye_height + 0.05f);
    p.run(0.7f);
    EXPECT_NEAR(p.rig().eye_height(), p.rig().death_eye_height, 1e-3f);
    EXPECT_NEAR(p.rig_object().transform().position().y - p.feet().y, p.rig().death_eye_height, 1e-3f);
    // The right axis rises or dips by the sine of the roll, so the arcsine of its y gives the roll
    // back.
    const glm::vec3 side = p.rig_object().transform().right();
    EXPECT_NEAR(glm::degrees(std::asin(side.y)), p.rig().death_roll, 0.5f);
}

// A rifle with a 40° zoom on a holder on the player, or no gun at all.
struct ZoomScene : PlayerScene {
    kit::Weapon* gun = nullptr;
    // Runs before start(), so the rifle and the holder are in place when the scene loads. The
    // scene owns the rifle; gun only points at it and stays null without one.
    explicit ZoomScene(bool with_gun) {
        if (!with_gun) return;
        engine::SceneObject& o = scene().create_object("Rifle", &weapons());
        o.set_tag("gun");
        gun = &o.add_component<kit::Weapon>();
        gun->carried = true;
        gun->zoom_fov = 40;
        auto& holder = player().add_component<kit::WeaponHolder>();
        holder.weapon_order = {&o};
    }
};

// Follows the field of view from 60 to 40 and back, and checks at which point the body's zoomed
// flag changes.
TEST(CameraRig, ZoomNarrowsTheViewToTheGunsZoomAndSetsZoomedOnceThere) {
    ZoomScene p(true);
    p.start();
    p.run(0.2f);
    ASSERT_EQ(p.player().get_component<kit::WeaponHolder>()->current(), p.gun);
    kit::Camera& cam = p.camera();
    EXPECT_FLOAT_EQ(cam.fov, 60);

    p.input().zoom_held = true;
    p.run(kFrame);
    EXPECT_LT(cam.fov, 60) << "on its way";
    EXPECT_GT(cam.fov, 41);
    EXPECT_FALSE(p.body().zoomed);
    // Noted inside the loop and checked once after it, so an early flag gives one failure instead
    // of up to thirty.
    bool zoomed_early = false;
    for (int i = 0; i < 30; ++i) {
        p.run(kFrame);
        if (p.body().zoomed && cam.fov > 41) zoomed_early = true;
    }
    EXPECT_FALSE(zoomed_early) << "zoomed only within 1° of the gun's zoom";
    EXPECT_FLOAT_EQ(cam.fov, 40);
    EXPECT_TRUE(p.body().zoomed);

    p.input().zoom_held = false;
    p.run(kFrame);
    // The flag must clear within one frame, while the view gets half a second to widen to 60
    // again.
    EXPECT_FALSE(p.body().zoomed) << "cleared as soon as zoom is let go";
    p.run(0.5f);
    EXPECT_FLOAT_EQ(cam.fov, 60);
}

TEST(CameraRig, ZoomWithoutAGunInHandLeavesTheViewAlone) {
    ZoomScene p(false);
    p.start();
    p.input().zoom_held = true;
    p.run(0.5f);
    EXPECT_FLOAT_EQ(p.camera().fov, 60);
    EXPECT_FALSE(p.body().zoomed);
}

}  // namespace
