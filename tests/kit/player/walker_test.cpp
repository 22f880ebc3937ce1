/*
 * Drives the walker through the player's input and checks where the body ends up. The tests cover
 * the template's wiring, falling, jumping, pace, stances, leaning and death. Most start the scene
 * and let it run for 0.3 s so that the player stands on the ground, then write input, run frames
 * and compare positions or the walker's own reports. Buttons that toggle are sent with press(),
 * whose second frame clears the flag so that the next press counts as new.
 */
#include "tests/kit/player/player_test_scene.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace {

using kit::Stance;
using player_test::kFrame;
using player_test::PlayerScene;

// Leaves out y, so small height changes on the ground do not count as pace.
float horizontal(glm::vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Looks the children up by path and compares them with the pointers that the components hold,
// which shows that the references were resolved to this player's own objects.
TEST(FpsPlayerTemplate, BuildsThePlayerLayoutWithItsPartsWired) {
    PlayerScene p;
    p.start();
    EXPECT_EQ(p.player().name(), "FPS Player");
    EXPECT_EQ(p.player().tag(), "Player");
    EXPECT_EQ(p.player().parent(), nullptr);
    EXPECT_EQ(p.camera_object().name(), "Main Camera");
    EXPECT_NE(p.camera_object().get_component<engine::AudioListener>(), nullptr);
    EXPECT_NE(p.camera_object().get_component<engine::Animation>(), nullptr);
    EXPECT_EQ(p.weapons().parent(), &p.camera_object());

    kit::Walker& w = p.walker();
    EXPECT_EQ(w.lean_object, &p.lean());
    // Stops the test on null, because the next line reads through the pointer.
    ASSERT_NE(w.lean_collider, nullptr);
    EXPECT_TRUE(w.lean_collider->is_trigger) << "a solid lean sphere inside the capsule would shove the body";
    ASSERT_NE(w.capsule(), nullptr);
    EXPECT_FLOAT_EQ(w.capsule()->height, w.standing_height);
    EXPECT_EQ(p.rig().camera(), &p.camera());
    EXPECT_TRUE(p.head_bob().camera_object == &p.camera_object());
    EXPECT_TRUE(p.sights().weapons_object == &p.weapons());
}

// Builds a bare object without the template, so any character body found on it was put there by
// the walker.
TEST(Walker, AddsACharacterBodyWhenItsObjectHasNone) {
    engine::Engine e(HUNT_TEST_DATA);
    engine::log::set_terminal(false);
    auto s = std::make_unique<engine::Scene>("T");
    auto& o = s->create_object("P");
    o.add_component<kit::PlayerInput>();
    auto& w = o.add_component<kit::Walker>();
    // Moves the owning pointer, not the objects, so o and w stay valid after the scene is handed
    // over.
    e.load_scene(std::move(s));
    e.frame(kFrame);
    ASSERT_NE(w.body(), nullptr);
    EXPECT_EQ(w.body(), o.get_component<engine::CharacterBody>());
    EXPECT_FLOAT_EQ(w.body()->height, w.standing_height);
    EXPECT_FLOAT_EQ(w.body()->center.y, w.standing_height / 2) << "feet at the object's origin";
    // A capsule cannot be shorter than its two round ends: with a prone height of 0.6 the radius
    // may be 0.3 at most.
    EXPECT_LE(2 * w.body()->radius, w.prone_height) << "prone still fits the capsule";
}

// The player starts with the feet 6 m above the ground, so the reported fall must be close to 6.
TEST(Walker, FallsFromAKnownHeightAndReportsTheFallOnLanding) {
    PlayerScene p({3, 6, -2});
    p.start();
    kit::Walker& w = p.walker();
    bool landed = false;
    // Ends at the landing or after 180 frames, which is 3 s; the assertion after the loop tells
    // the two apart.
    for (int i = 0; i < 180 && !landed; ++i) {
        p.run(kFrame);
        landed = w.grounded();
        if (!landed) {
            EXPECT_FLOAT_EQ(w.falling_distance(), 0) << "nothing is reported until the landing";
            EXPECT_FALSE(w.jumping()) << "falling is not jumping";
        }
    }
    ASSERT_TRUE(landed);
    EXPECT_NEAR(w.falling_distance(), 6, 0.2f);
    EXPECT_NEAR(p.feet().y, 0, 0.05f);
    p.run(0.5f);
    EXPECT_TRUE(w.grounded()) << "standing on the ground stays grounded";
    EXPECT_NEAR(w.falling_distance(), 6, 0.2f) << "the last fall is kept while standing";
}

// Follows a whole jump: take-off, the highest point reached and the landing.
TEST(Walker, JumpingLastsFromTakeOffToLandingAndTheFallCountsFromTheTop) {
    PlayerScene p;
    p.start();
    p.run(0.3f);
    kit::Walker& w = p.walker();
    ASSERT_TRUE(w.grounded());
    EXPECT_FALSE(w.jumping());

    p.input().jump_pressed = true;
    // Keeps the flag set until the feet leave the ground, for ten frames at most, and clears it
    // before the flight is measured.
    for (int i = 0; i < 10 && w.grounded(); ++i) p.run(kFrame);
    p.input().jump_pressed = false;
    ASSERT_FALSE(w.grounded());

    float top = 0;
    int airborne_frames = 0;
    while (!w.grounded() && airborne_frames < 120) {
        // Checked before the frame is run, so the landing frame itself is not expected to count as
        // jumping.
        EXPECT_TRUE(w.jumping()) << "in the air after " << airborne_frames << " frames";
        top = std::max(top, p.feet().y);
        p.run(kFrame);
        ++airborne_frames;
    }
    ASSERT_TRUE(w.grounded());
    EXPECT_FALSE(w.jumping());
    // The height at which gravity has used up the take-off speed. A speed of 6 against a gravity
    // of 18 would give 36 / 36 = 1 m.
    const float expected = w.jump_speed * w.jump_speed / (2 * w.gravity);
    EXPECT_NEAR(top, expected, 0.1f);
    // The ground is at 0, so the fall from the top is as long as the top is high.
    EXPECT_NEAR(w.falling_distance(), top, 0.05f);
}

// Measures the distance covered in one second, which equals the speed. Sprint is expected to count
// in one row only: standing and moving straight ahead. In the diagonal row, adding both axes at
// full strength would give about 5.7 instead of 4.
TEST(Walker, PaceFollowsStanceAndSprintOnlyCountsMovingForward) {
    struct Case {
        const char* what;
        glm::vec2 move;
        bool sprint;
        Stance stance;
        float speed;
        bool sprinting;
    };
    const Case cases[] = {
        {"walking forward", {0, 1}, false, Stance::Standing, 4, false},
        {"sprinting forward", {0, 1}, true, Stance::Standing, 7.5f, true},
        {"sprint held walking backward", {0, -1}, true, Stance::Standing, 4, false},
        {"sprint held strafing", {1, 0}, true, Stance::Standing, 4, false},
        {"a diagonal is no faster", {1, 1}, false, Stance::Standing, 4, false},
        {"crouched with sprint held", {0, 1}, true, Stance::Crouching, 2, false},
        {"prone", {0, 1}, false, Stance::Prone, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerScene p;
        p.start();
        p.run(0.3f);
        ASSERT_TRUE(p.walker().set_stance(c.stance));
        p.input().move = c.move;
        p.input().sprint_held = c.sprint;
        // Gives the walker time to reach its pace, so the measured second holds no start from
        // rest.
        p.run(0.2f);
        const glm::vec3 from = p.feet();
        p.run(1.0f);
        const glm::vec3 moved = p.feet() - from;
        EXPECT_NEAR(horizontal(moved), c.speed, 0.05f * c.speed);
        EXPECT_EQ(p.walker().sprint_active(), c.sprinting);
        const glm::vec3 way = glm::normalize(glm::vec3(c.move.x, 0, c.move.y));
        // A dot product above 0.99 allows about 8 degrees between the path and the input.
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(moved.x, 0, moved.z)), way), 0.99f);
        EXPECT_TRUE(p.walker().grounded());
        // The raw input is reported, not the shortened one: the diagonal row expects 1, not 0.71.
        EXPECT_FLOAT_EQ(p.walker().sideways_input(), c.move.x);
    }
}

// Walks through the changes between the three stances. Crouch pressed while prone gives a crouch,
// and prone pressed twice from a crouch goes down and then all the way up.
TEST(Walker, CrouchAndProneToggleOnTheirPressesAndResizeTheCapsule) {
    PlayerScene p;
    p.start();
    p.run(0.3f);
    kit::Walker& w = p.walker();
    kit::PlayerInput& in = p.input();
    // The centre has to stay at half the height, 0.6 for a crouch of 1.2, or the capsule's bottom
    // would leave the object's origin.
    auto expect_stance = [&](Stance s, float height) {
        EXPECT_EQ(w.stance(), s);
        EXPECT_FLOAT_EQ(w.capsule()->height, height);
        EXPECT_FLOAT_EQ(w.capsule()->center.y, height / 2);
    };

    p.press(in.crouch_pressed);
    expect_stance(Stance::Crouching, 1.2f);
    EXPECT_TRUE(w.crouched());
    p.press(in.crouch_pressed);
    expect_stance(Stance::Standing, 2);
    p.press(in.prone_pressed);
    expect_stance(Stance::Prone, 0.6f);
    EXPECT_TRUE(w.prone());
    p.press(in.crouch_pressed);
    expect_stance(Stance::Crouching, 1.2f);
    p.press(in.prone_pressed);
    p.press(in.prone_pressed);
    expect_stance(Stance::Standing, 2);

    // A held flag is one press.
    in.crouch_pressed = true;
    // Runs 18 frames with the flag held. A toggle in each of them would end up standing again,
    // since 18 is even.
    p.run(0.3f);
    expect_stance(Stance::Crouching, 1.2f);
    in.crouch_pressed = false;

    // The feet stay on the ground through the changes, and the eye follows the stance down.
    p.run(0.5f);
    EXPECT_TRUE(w.grounded());
    EXPECT_NEAR(p.feet().y, 0, 0.05f);
    EXPECT_NEAR(p.rig().eye_height(), 1.2f - p.rig().eye_below_top, 0.01f);
    EXPECT_NEAR(p.rig_object().transform().position().y - p.feet().y, p.rig().eye_height(), 1e-4f);
}

// Tries both ways of standing up under the roof, by press and by set_stance, and then walks out to
// show that the refusal does not last.
TEST(Walker, StandingUpUnderALowRoofIsRefused) {
    PlayerScene p;
    p.start();
    p.run(0.3f);
    kit::Walker& w = p.walker();
    kit::PlayerInput& in = p.input();
    p.press(in.crouch_pressed);
    ASSERT_EQ(w.stance(), Stance::Crouching);

    // A roof 1.5 m up: room to crouch, not to stand.
    engine::SceneObject& roof = p.scene().create_object("Roof");
    roof.set_active(false);  // sized before it takes part in physics
    // The box is 0.5 thick around 1.75, so its underside is at 1.5: above the crouched 1.2 and
    // below the standing 2.
    roof.transform().set_position({0, 1.75f, 0});
    roof.add_component<engine::BoxCollider>().size = {4, 0.5f, 4};
    roof.set_active(true);
    p.run(0.1f);

    p.press(in.crouch_pressed);
    EXPECT_EQ(w.stance(), Stance::Crouching);
    EXPECT_FLOAT_EQ(w.capsule()->height, 1.2f);
    EXPECT_FALSE(w.set_stance(Stance::Standing));

    // Getting up from prone makes it to a crouch.
    p.press(in.prone_pressed);
    ASSERT_EQ(w.stance(), Stance::Prone);
    // In the open this press would lead to standing; here the walker settles for the tallest
    // stance that fits.
    p.press(in.prone_pressed);
    EXPECT_EQ(w.stance(), Stance::Crouching);

    // Out from under the roof it stands.
    in.move = {0, 1};
    // Crouched pace is 2 m/s, so this covers about 4 m. The roof ends at z = 2, and the check
    // below asks for half a metre beyond that.
    p.run(2.0f);
    in.move = {0, 0};
    ASSERT_GT(p.feet().z, 2.5f);
    p.press(in.crouch_pressed);
    EXPECT_EQ(w.stance(), Stance::Standing);
    EXPECT_FLOAT_EQ(w.capsule()->height, 2);
}

// The lean amount runs from -1 to 1, and the sideways offset is that amount times lean_distance.
TEST(Walker, LeanEasesTowardsItsInputAndCarriesTheLeanObject) {
    PlayerScene p;
    p.start();
    p.run(0.3f);
    kit::Walker& w = p.walker();
    const glm::vec3 upright = p.lean().transform().local_position();

    p.input().lean = 1;
    p.run(0.1f);
    // Six frames in, the amount should have grown at a steady lean_speed.
    EXPECT_NEAR(w.lean_amount(), 0.1f * w.lean_speed, 0.05f) << "eased, not at once";
    EXPECT_NEAR(w.lean_position(), w.lean_amount() * w.lean_distance, 1e-5f);
    p.run(0.5f);
    EXPECT_FLOAT_EQ(w.lean_amount(), 1);
    EXPECT_FLOAT_EQ(w.lean_position(), w.lean_distance);
    const glm::vec3 leaned = p.lean().transform().local_position();
    EXPECT_NEAR(leaned.x, upright.x + w.lean_distance, 1e-4f);
    EXPECT_NEAR(leaned.y, upright.y, 1e-4f);
    // The collider is compared in world space, which shows that it moves along with the lean
    // object.
    EXPECT_NEAR(w.lean_collider->transform().position().x, p.feet().x + w.lean_distance, 1e-3f);
    EXPECT_NEAR(p.rig_object().transform().local_position().x, w.lean_distance, 1e-3f) << "the view leans too";

    p.input().lean = -1;
    // Goes from 1 to -1, a way of 2 in 0.6 s, so a lean_speed below about 3.3 would not get there
    // in time.
    p.run(0.6f);
    EXPECT_FLOAT_EQ(w.lean_amount(), -1);
    EXPECT_NEAR(p.lean().transform().local_position().x, upright.x - w.lean_distance, 1e-4f);

    p.input().lean = 0;
    p.run(0.6f);
    EXPECT_FLOAT_EQ(w.lean_amount(), 0);
    EXPECT_NEAR(p.lean().transform().local_position().x, upright.x, 1e-4f);
}

// The player starts with 100 hit points: 40 damage leaves 60, and the next 100 stops at 0 instead
// of going to -40. Move and sprint are set before the hits so that the clearing of the input can
// be seen.
TEST(Walker, DeathFreezesTheWalkerStopsTheInputAndIgnoresMoreDamage) {
    PlayerScene p;
    p.start();
    p.run(0.3f);
    kit::PlayerBody& body = p.body();
    kit::PlayerInput& in = p.input();
    in.move = {0, 1};
    in.sprint_held = true;
    body.apply_damage(40, nullptr);
    EXPECT_FLOAT_EQ(body.hit_points, 60);
    EXPECT_FALSE(body.dead());
    body.apply_damage(100, nullptr);
    EXPECT_FLOAT_EQ(body.hit_points, 0);
    EXPECT_TRUE(body.dead());
    EXPECT_FALSE(in.is_enabled());
    EXPECT_EQ(in.move, glm::vec2(0));

    // Time has to pass before the next hit, or a wrongly renewed damage time could equal the old
    // one.
    const double hit_time = body.last_damage_time();
    p.run(0.1f);
    body.apply_damage(10, nullptr);
    EXPECT_FLOAT_EQ(body.hit_points, 0);
    EXPECT_EQ(body.last_damage_time(), hit_time);
    EXPECT_TRUE(p.engine().events().damage().empty()) << "a dead player takes no more damage";

    // Whatever is still written into the input moves nothing now.
    const glm::vec3 at = p.feet();
    // Taken before the new look input of 30, which would turn a living player.
    const float yaw = p.rig().yaw();
    in.move = {0, 1};
    in.jump_pressed = true;
    in.look = {30, 10};
    p.press(in.crouch_pressed);
    p.run(1.0f);
    // At walking pace this second would have covered about 4 m.
    EXPECT_NEAR(glm::length(p.feet() - at), 0, 1e-3f);
    EXPECT_EQ(p.walker().velocity(), glm::vec3(0));
    EXPECT_FALSE(p.walker().sprint_active());
    EXPECT_EQ(p.walker().stance(), Stance::Standing);
    EXPECT_FLOAT_EQ(p.rig().yaw(), yaw);
}

}  // namespace
