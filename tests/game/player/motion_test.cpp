#include "game/player/camera_kick.h"
#include "game/player/gun_rotation.h"

#include "engine/app/application.h"
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "kit/player/camera_rig.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/player/sights.h"
#include "kit/player/walker.h"
#include "tests/game/hunt_level.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>

using game::CameraKick;
using game::GunRotation;

namespace {

constexpr float kFrame = 1 / 60.f;

// Degrees of a yaw-only or pitch-only turn, signed, from Euler angles in [0, 360).
float signed_degrees(float a) { return a > 180 ? a - 360 : a; }

// A player with its input, a main camera with its CameraKick, and the held gun.
class Motion : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        start_engine(HUNT_TEST_DATA);
        scene_ = std::make_unique<engine::Scene>("Motion");
        player = &scene_->create_object("FPS Player");
        input = &player->add_component<kit::PlayerInput>();
        body = &player->add_component<kit::PlayerBody>();
        sights = &player->add_component<kit::Sights>();
        auto& rig = scene_->create_object("Camera Rig");
        camera = &scene_->create_object("Main Camera", &rig);
        kick = &camera->add_component<CameraKick>();
        kick->playerObj = player;
        gun = &scene_->create_object("Gun");
        aim = &gun->add_component<GunRotation>();
        aim->sensitivity = 1;
    }
    void start(float dt = kFrame) {
        engine_->load_scene(std::move(scene_));
        engine_->frame(dt);
    }
    void step(int n = 1, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }
    float gun_yaw() const { return signed_degrees(gun->transform().euler_angles().y); }
    float gun_pitch_up() const { return -signed_degrees(gun->transform().euler_angles().x); }

    std::unique_ptr<engine::Scene> scene_;
    engine::SceneObject* player = nullptr;
    kit::PlayerInput* input = nullptr;
    kit::PlayerBody* body = nullptr;
    kit::Sights* sights = nullptr;
    engine::SceneObject* camera = nullptr;
    CameraKick* kick = nullptr;
    engine::SceneObject* gun = nullptr;
    GunRotation* aim = nullptr;
};

TEST(GunRotationClampAngle, WrapsByTheSignedRemainderThenLimits) {
    struct Case {
        float angle, min, max, expected;
    } cases[] = {
        {370, -360, 360, 10}, {-725, -360, 360, -5}, {100, -85, 85, 85}, {-100, -85, 85, -85}, {30, -85, 85, 30},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GunRotation::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

TEST_F(Motion, TheGunEasesTheSameShareOfTheWayAtAnyFrameRateAndTimeScale) {
    struct Case {
        float fps, time_scale, yaw_after_one_frame;
    } cases[] = {
        {60, 1, 3.5f},      // t = 0.35 of a 10-degree turn
        {30, 1, 7},         // t = 0.7
        {15, 1, 10},        // t = 1.4, limited to 1: the gun snaps to its aim
        {60, 0.5f, 1.75f},  // the look input is halved, t stays 0.35
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        TearDown();
        SetUp();
        const float dt = 1 / c.fps;
        start(dt);
        engine_->time().time_scale = c.time_scale;  // after the player body's start, which sets 1
        step(300, dt);                              // the smoothed frame time settles
        EXPECT_NEAR(gun_yaw(), 0, 1e-4);
        input->look = {10, 0};
        step(1, dt);
        EXPECT_NEAR(gun_yaw(), c.yaw_after_one_frame, 1e-3);
    }
}

TEST_F(Motion, TheGunNeverKeepsRollAfterAFrameThatMovesIt) {
    start();
    for (int i = 0; i < 30; ++i) {
        input->look = {7, i < 15 ? 4.0f : -6.0f};
        step();
        const float roll = signed_degrees(gun->transform().euler_angles().z);
        ASSERT_NEAR(roll, 0, 1e-3) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(aim->rotationX, 210);
}

TEST_F(Motion, RecoilFoldsIntoTheAimOnlyWhenItOverrunsTheLimitAndShiftsThePitchLimits) {
    struct Case {
        float recoilY, lookY, rotationY;                     // before the frame
        float rotationY_after, recoilY_after, inputY_after;  // after it
    } cases[] = {
        {10, 0, 80, 75, 10, 85},  // limits shift down to [-95, 75]; with the recoil the gun points up to 85
        {10, 80, 0, 85, 0, 85},   // 85 - 80 is below 10: the recoil goes into the aim
        {0, 90, 0, 85, 0, 85},    // nothing pending: adding 0 changes nothing
        {10, 0, -100, -95, 10, -85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotationY);
        TearDown();
        SetUp();
        start();
        aim->recoilY = c.recoilY;
        aim->rotationY = c.rotationY;
        input->look = {0, c.lookY};
        step();
        EXPECT_FLOAT_EQ(aim->rotationY, c.rotationY_after);
        EXPECT_FLOAT_EQ(aim->recoilY, c.recoilY_after);
        EXPECT_FLOAT_EQ(aim->inputY, c.inputY_after);
    }
    // Yaw recoil that overruns the 360-degree limit folds in and wraps.
    aim->recoilX = 5;
    input->look = {358, 0};
    aim->rotationX = 0;
    step();
    EXPECT_FLOAT_EQ(aim->rotationX, 3);
    EXPECT_FLOAT_EQ(aim->recoilX, 0);
}

TEST_F(Motion, APausedGameLeavesTheGunWhereItIsAndShowsTheCursor) {
    start();
    input->look = {20, 5};
    step();
    const glm::quat held = gun->transform().rotation();
    engine_->time().time_scale = 0;
    for (int i = 0; i < 3; ++i) {
        engine::app().set_cursor_locked(true);
        engine::app().set_cursor_visible(false);
        input->look = {20, 5};
        step();
        EXPECT_FALSE(engine::app().cursor_locked());
        EXPECT_TRUE(engine::app().cursor_visible());
    }
    EXPECT_EQ(gun->transform().rotation(), held);
    EXPECT_FLOAT_EQ(aim->rotationX, 20);
}

// The camera's turn with no kick, bob, lean or sideways input eases to rest by dt x the return speed.
TEST_F(Motion, TheCameraSettlesEightTimesFasterInTheLevelsFirstSecond) {
    start();
    struct Case {
        int frames_before;  // frames since the load before the measured one
        float speed;
    } cases[] = {{5, 32}, {70, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        while (engine_->time().time_since_scene_load() < c.frames_before * kFrame - 1e-4) step();
        camera->transform().set_local_rotation(engine::math::euler(0, 30, 0));
        step();
        EXPECT_EQ(kick->return_speed(), c.speed);
        const float share = 1 - kFrame * c.speed;
        EXPECT_NEAR(signed_degrees(camera->transform().local_euler_angles().y), 30 * share, 1e-2);
    }
}

TEST_F(Motion, KickRatesLastOnlyWhileTheCamerasAnimationPlays) {
    start();
    step(70);
    kick->set_kick_rates(1, 2, 3);
    step();
    EXPECT_EQ(kick->CameraYawAmt, 0);
    EXPECT_EQ(kick->CameraPitchAmt, 0);
    EXPECT_EQ(kick->CameraRollAmt, 0);
    EXPECT_NEAR(engine::math::angle(camera->transform().local_rotation(), glm::quat(1, 0, 0, 0)), 0, 1e-4);
}

TEST_F(Motion, TheCameraFollowsThePlayerShiftedByTheHeadBob) {
    player->transform().set_position({3, 0, -2});
    start();
    // From the first frame on: no sweep in from the world's origin.
    EXPECT_NEAR(glm::length(camera->transform().position() - glm::vec3(3, 0, -2)), 0, 1e-4);
    for (int i = 0; i < 120; ++i) {
        kick->set_head_bob(glm::vec3(0), 0.1f, 0.05f);
        step();
    }
    const glm::vec3 p = camera->transform().position();
    EXPECT_NEAR(p.x, 3.1f, 1e-3);
    EXPECT_NEAR(p.y, 0.05f, 1e-3);
    EXPECT_NEAR(p.z, -2, 1e-3);
    EXPECT_EQ(camera->parent()->transform().position(), p);
}

TEST_F(Motion, ALandingDipGoesDownTenFramesThenBackAndIsExactlyZeroFromItsEnd) {
    // The process has run a while: the first frame on the ground is no leftover of a dip.
    auto idle = std::make_unique<engine::Scene>("Idle");
    engine_->load_scene(std::move(idle));
    step(60);
    struct Case {
        bool zoomed;
        float gun_down;
    } cases[] = {{false, -0.0347f}, {true, -0.0174f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoomed);
        if (c.zoomed) {
            TearDown();
            SetUp();
            engine_->load_scene(std::make_unique<engine::Scene>("Idle"));
            step(60);
        }
        body->zoomed = c.zoomed;
        start();  // touches ground: the curve still reads the last dip's elapsed time
        EXPECT_EQ(kick->land_value(), 0);
        for (int i = 1; i <= 10; ++i) {
            step();
            EXPECT_NEAR(kick->land_value(), -i / 3.0f, 1e-3) << i;
        }
        EXPECT_NEAR(kick->gun_down(), c.gun_down, 1e-4);
        EXPECT_FLOAT_EQ(sights->jump_amount, kick->gun_down());
        for (int i = 1; i <= 10; ++i) {
            step();
            EXPECT_NEAR(kick->land_value(), -10 / 3.0f + i / 3.0f, 1e-3) << i;
        }
        for (int i = 0; i < 30; ++i) {
            step();
            ASSERT_EQ(kick->land_value(), 0) << i;  // exactly, from 0.35 s on; no new dip on the ground
        }
    }
}

TEST_F(Motion, APauseMovesNothingAndStartsNoDip) {
    start();
    step(40);
    const glm::vec3 at = camera->transform().position();
    engine_->time().time_scale = 0;
    player->transform().set_position({5, 0, 5});
    kick->set_head_bob({1, 1, 1}, 0.2f, 0.2f);
    step(30);
    EXPECT_EQ(camera->transform().position(), at);
    EXPECT_EQ(kick->land_value(), 0);
}

// The hunt scene's player: the kit's rig pitches the view, the camera kick only adds to it,
// and the held gun catches up with where the view points.
TEST(PlayerTemplate, TheGunFollowsTheRigsViewAndTheCameraKeepsTheRigsPitch) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_ASSETS);
    auto loaded = e.loader().load_text(
        R"({"objects": [
          {"id": "ground", "name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [50, 1, 50]}}]},
          {"id": "player", "template": "player/fps_player", "position": [0, 0.01, 0], "components": [{"type": "WeaponHolder"}]}
        ]})",
        "T", "t.json");
    ASSERT_TRUE(loaded.scene) << loaded.error;
    e.load_scene(std::move(loaded.scene));
    e.frame(kFrame);
    engine::Scene& s = e.scene();
    auto* input = s.find("FPS Player")->get_component<kit::PlayerInput>();
    auto* rig = s.find("FPS Player")->get_component_in_children<kit::CameraRig>();
    engine::SceneObject* cam = s.find("Main Camera");
    engine::SceneObject* aim = s.find("Gun Aim");
    ASSERT_TRUE(input && rig && cam && aim);
    ASSERT_EQ(cam->get_component<CameraKick>()->playerObj, s.find("FPS Player"));
    for (int i = 0; i < 10; ++i) {
        input->look = {3, 2};
        e.frame(kFrame);
    }
    for (int i = 0; i < 120; ++i) e.frame(kFrame);
    EXPECT_NEAR(rig->yaw(), 30, 1e-3);
    EXPECT_NEAR(rig->pitch(), 20, 1e-3);
    const glm::vec3 view = cam->transform().forward();
    const glm::vec3 gun = aim->transform().forward();
    EXPECT_NEAR(engine::math::angle(view, gun), 0, 0.5f);
    // The view points 20 degrees up: the camera kick has not eased the rig's pitch away.
    EXPECT_NEAR(std::asin(view.y) * 180 / 3.14159265f, 20, 0.5f);
}

// The hunt scene's own player, where the gun hangs under the camera that the kit's rig
// turns: the gun still trails a turn of the view by the easing's share and catches up.
TEST(HuntScenePlayer, TheHeldGunTrailsATurnOfTheViewThenCatchesUp) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.seconds(1);
    auto& input = hunt.component<kit::PlayerInput>();
    engine::SceneObject& gun = hunt.object("Gun Aim");
    auto angle = [&] { return engine::math::angle(hunt.camera().transform().forward(), gun.transform().forward()); };
    EXPECT_LT(angle(), 0.1f);
    struct Case {
        const char* what;
        glm::vec2 look;
    } cases[] = {{"a turn", {6, 0}}, {"a look up", {0, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.look = c.look;
        hunt.frames(1);
        // 6 degrees, eased by 0.35 of the way in the frame: 3.9 degrees behind the view.
        EXPECT_NEAR(angle(), 3.9f, 0.3f);
        hunt.seconds(1);
        EXPECT_LT(angle(), 0.1f);
    }
}

// A gun at rest on its aim is left alone frame after frame, yet it still answers a turn of
// the view that comes from elsewhere than the look input (a spawn point's facing): it holds
// its aim in the world as it does under any turn, instead of swinging with the camera.
TEST(HuntScenePlayer, ASettledGunStillHoldsItsAimWhenTheViewIsTurnedUnderIt) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.seconds(5);  // long enough for the easing to come to rest to the last bit
    engine::SceneObject& gun = hunt.object("Gun Aim");
    auto& rig = hunt.component<kit::CameraRig>();
    const glm::vec3 aim = gun.transform().forward();
    const glm::vec3 view = hunt.camera().transform().forward();
    rig.set_view(rig.yaw() + 6, rig.pitch());
    hunt.frames(1);
    EXPECT_NEAR(engine::math::angle(hunt.camera().transform().forward(), view), 6, 0.3f) << "the view turned";
    EXPECT_LT(engine::math::angle(gun.transform().forward(), aim), 0.1f);
}

// The first running frame of every level, and of every level restarted, shows the view
// from the player's own eye: the camera does not sweep in from where the scene as saved
// put the player.
TEST(HuntScenePlayer, TheFirstRunningFrameOfEveryLevelIsSeenFromThePlayersEye) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        HuntLevel hunt(level);
        for (const char* start : {"started", "restarted"}) {
            SCOPED_TRACE(start);
            hunt.confirm_objective();
            hunt.frames(1);
            EXPECT_LT(glm::distance(hunt.camera().transform().position(), hunt.eye()), 1);
            hunt.seconds(0.5f);
            EXPECT_LT(glm::distance(hunt.camera().transform().position(), hunt.eye()), 1);
            hunt.restart();
        }
    }
}

// A jump ends in a landing that lowers the gun in view, then brings it back.
TEST(HuntScenePlayer, ALandingLowersTheGun) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.seconds(1.5f);  // the start's own landing is over
    engine::SceneObject& weapons = hunt.object("Weapons");
    auto& input = hunt.component<kit::PlayerInput>();
    auto& walker = hunt.component<kit::Walker>();
    const float rest = weapons.transform().local_position().y;
    input.jump_pressed = true;
    hunt.frames(3);
    input.jump_pressed = false;
    ASSERT_TRUE(walker.jumping());
    int frames = 0;
    while (walker.jumping() && frames++ < 120) hunt.frames(1);
    ASSERT_FALSE(walker.jumping());
    float low = rest, high = rest;
    for (int i = 0; i < 60; ++i) {
        hunt.frames(1);
        low = std::min(low, weapons.transform().local_position().y);
        high = std::max(high, weapons.transform().local_position().y);
    }
    EXPECT_LT(low, rest - 0.005f) << "the gun dips on landing";
    EXPECT_LT(high, rest + 0.001f) << "and never rises above where it sits";
}

// The level start's own landing dips and comes back to 0 without rising above it, at frame
// rates whose frames do not split the dip's halves evenly.
TEST(HuntScenePlayer, TheLandingDipNeverRisesAboveZeroAtAnyFrameRate) {
    for (const float fps : {50.0f, 60.0f, 90.0f, 120.0f}) {
        SCOPED_TRACE(fps);
        HuntLevel hunt(1, 1 / fps);
        hunt.confirm_objective();
        const auto& kick = hunt.component<game::CameraKick>();
        float low = 0, high = 0;
        for (int i = 0; i < static_cast<int>(fps); ++i) {
            hunt.frames(1);
            low = std::min(low, kick.land_value());
            high = std::max(high, kick.land_value());
        }
        EXPECT_LT(low, -2) << "it dips";
        EXPECT_LE(high, 0) << "and never rises above 0";
        EXPECT_EQ(kick.land_value(), 0);
    }
}

}  // namespace

namespace {

// Walking and running in the hunt scene at frame rates from 20 to 240 a second: the view's
// bob stays a small turn of the camera, the held gun rides with it (where it sits on screen
// is the gun's angle off the view), and both are back at rest a fraction of a second after
// the player stops.
TEST(HuntScenePlayer, TheHeadBobKeepsTheHeldGunInViewAtAnyFrameRateAndSettlesOnStopping) {
    for (const float fps : {20.0f, 60.0f, 144.0f, 240.0f}) {
        for (const bool run : {false, true}) {
            SCOPED_TRACE(testing::Message() << fps << " fps, " << (run ? "running" : "walking"));
            HuntLevel hunt(1, 1 / fps);
            hunt.confirm_objective();
            hunt.seconds(1.5f);
            auto& input = hunt.component<kit::PlayerInput>();
            const auto& kick = hunt.component<CameraKick>();
            engine::SceneObject& gun = hunt.object("Gun Aim");
            auto gun_off = [&] {
                return engine::math::angle(hunt.camera().transform().forward(), gun.transform().forward());
            };
            auto bob = [&] { return glm::degrees(glm::angle(kick.turn())); };
            const glm::vec3 start = hunt.player().transform().position();
            input.move = {0, 1};
            input.sprint_held = run;
            float worst_gun = 0, worst_bob = 0;
            for (int i = 0; i < static_cast<int>(3 * fps); ++i) {
                hunt.frames(1);
                worst_gun = std::max(worst_gun, gun_off());
                worst_bob = std::max(worst_bob, bob());
            }
            EXPECT_GT(glm::distance(hunt.player().transform().position(), start), run ? 9.0f : 5.0f) << "it moved";
            EXPECT_LT(worst_gun, 1) << "degrees of the gun off the view while moving";
            EXPECT_LT(worst_bob, 2.5f) << "degrees of the view's bob";
            EXPECT_GT(worst_bob, 0.3f) << "the view still bobs";
            input.move = {0, 0};
            input.sprint_held = false;
            hunt.seconds(0.5f);
            EXPECT_LT(gun_off(), 0.3f) << "degrees of the gun off the view half a second after stopping";
            EXPECT_LT(bob(), 0.3f) << "degrees of the view's bob half a second after stopping";
        }
    }
}

}  // namespace
