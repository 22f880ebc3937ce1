/*
 * Checks the walking capsule: how it falls, slides, steps, climbs, hits its head, is seen by rays
 * and triggers, and comes to rest. A test adds its boxes and the body to a SceneBuilder, starts
 * it, and then drives time by hand, one move of the body followed by one engine frame. Walker adds
 * gravity to a wanted velocity for the walking tests. RestScene pushes down on a body left alone
 * and counts how many of its moves were reported as resting. Boxes are given by centre and full
 * size, so their faces lie half a size from the centre.
 */
#include "tests/engine/physics/physics_test_scene.h"

#include "engine/physics/character_body.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using engine::CharacterBody;
using physics_test::SceneBuilder;

constexpr float kFrame = 1.0f / 60.0f;

// A player whose feet are at its object's position: capsule 1.8 m tall, 0.4 m round.
CharacterBody& player(SceneBuilder& b, glm::vec3 feet) {
    auto& c = b.object("Player", feet).add_component<CharacterBody>();
    c.radius = 0.4f;
    c.height = 1.8f;
    // Half the height up, so the capsule's lowest point is at 0.9 − 1.8 / 2 = 0 and the object's
    // position can be read as the feet.
    c.center = {0, 0.9f, 0};
    return c;
}

// Walks like the kit's walker: gravity builds while in the air, ground ends it.
struct Walker {
    SceneBuilder& b;
    CharacterBody& body;
    // Vertical speed in m/s, negative when falling. It carries over between calls of walk, and a
    // test may set it above zero to jump.
    float fall = 0;
    uint8_t flags = 0;  // of all moves since the last call

    void walk(glm::vec3 velocity, float seconds) {
        flags = 0;
        // Rounds to the nearest frame, so 0.2 s gives 12 frames and a single kFrame gives 1, even
        // if the division lands just below the whole number.
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            // Gravity is added on the ground too, so each walking move also presses about 2.7 mm
            // down and meets the floor again; without it a level move would have no ground to
            // find.
            fall -= 9.81f * kFrame;
            // Gathered over all frames, so a contact that lasted one frame is still seen after the
            // walk.
            flags |= body.move(glm::vec3(velocity.x, velocity.y + fall, velocity.z) * kFrame);
            if (body.grounded()) fall = 0;
            b.engine().frame(kFrame);
        }
    }
    glm::vec3 feet() const { return body.transform().position(); }
};

// The top face is at −0.5 + 0.5 = 0, which lets the tests compare heights with zero.
void floor(SceneBuilder& b) { b.box("Floor", {0, -0.5f, 0}, {60, 1, 60}); }

TEST(CharacterBody, FallsToTheFloorAndStandsOnIt) {
    SceneBuilder b;
    floor(b);
    CharacterBody& c = player(b, {0, 2, 0});
    b.start();
    Walker w{b, c};
    EXPECT_FALSE(c.grounded());
    // A fall from 2 m takes about 0.64 s, so 1.5 s leaves time to land and settle.
    w.walk({0, 0, 0}, 1.5f);
    EXPECT_TRUE(c.grounded());
    EXPECT_TRUE(w.flags & CharacterBody::kBelow);
    // The body may stop its skin's width above the floor, so that much is allowed.
    EXPECT_NEAR(w.feet().y, 0, c.skin + 0.01f);
    EXPECT_NEAR(c.ground_normal().y, 1, 1e-3f);
    w.walk({0, 0, 0}, 0.5f);
    EXPECT_TRUE(c.grounded()) << "standing still keeps it grounded";
    EXPECT_NEAR(w.feet().y, 0, c.skin + 0.01f);
}

TEST(CharacterBody, WalksOverTerrainOnTheGround) {
    SceneBuilder b;
    auto& t = b.object("Ground", {-30, -2, -30}).add_component<engine::TerrainCollider>();
    t.size = {60, 4, 60};
    // 61 points a side over 60 m put the height samples 1 m apart.
    t.resolution = 61;
    t.hill_scale = 25;
    CharacterBody& c = player(b, {-20, 5, 0});
    b.start();
    Walker w{b, c};
    w.walk({0, 0, 0}, 1);
    ASSERT_TRUE(c.grounded());
    int airborne = 0;
    float worst = 0;
    for (int i = 0; i < 240; ++i) {  // 4 s at 5 m/s across the hills
        // One frame per call, so the contact and height can be checked after each move and not
        // just at the end.
        w.walk({5, 0, 1}, kFrame);
        if (!c.grounded()) ++airborne;
        worst = std::max(worst, std::abs(w.feet().y - t.height_at(w.feet())));
    }
    // From x = −20, 240 frames at 5 m/s make 20 m, and 1 m/s makes 4 m in z: slopes must not slow
    // the level part of the walk.
    EXPECT_NEAR(w.feet().x, 0, 0.3f);
    EXPECT_NEAR(w.feet().z, 4, 0.1f);
    // A few frames off the ground are accepted, as at a crest; the height limit below still bounds
    // how far the feet may lift.
    EXPECT_LE(airborne, 3);
    EXPECT_LT(worst, 0.12f) << "the feet stay on the ground, up and down the hills";
}

TEST(CharacterBody, SlidesAlongAWallAndIsStoppedByABox) {
    SceneBuilder b;
    floor(b);
    b.box("Wall", {2.5f, 1.5f, 0}, {1, 3, 40});
    b.box("Crate", {-3, 0.5f, 0}, {1, 1, 1});
    CharacterBody& c = player(b, {0, 0, 0});
    b.start();
    Walker w{b, c};
    w.walk({0, 0, 0}, 0.2f);
    // Into the wall at 45 degrees: the part along it survives.
    w.walk({3, 0, 3}, 1);
    EXPECT_TRUE(w.flags & CharacterBody::kSides);
    // The wall's near face is at 2.5 − 0.5 = 2, so the centre stops one radius short, at 1.6,
    // while z still gains the full 3 m.
    EXPECT_NEAR(w.feet().x, 2 - c.radius, 0.06f);
    EXPECT_NEAR(w.feet().z, 3, 0.1f);
    EXPECT_NEAR(w.feet().y, 0, 0.05f);
    EXPECT_TRUE(c.grounded());
    // Straight at the crate, taller than a step: it stops in front.
    c.transform().set_position({0, 0, 0});
    w.walk({-3, 0, 0}, 1);
    EXPECT_TRUE(w.flags & CharacterBody::kSides);
    // The crate's near face is at −3 + 0.5 = −2.5, which leaves the centre at −2.1.
    EXPECT_NEAR(w.feet().x, -2.5f + c.radius, 0.06f);
    EXPECT_NEAR(w.feet().y, 0, 0.05f);
    // Hit squarely, the crate must not turn any of the push into a sideways slide.
    EXPECT_NEAR(w.feet().z, 0, 0.01f);
}

TEST(CharacterBody, StepsOntoALowLedgeButNotOntoAHighOne) {
    SceneBuilder b;
    floor(b);
    // Both ledges begin at z = 2 with tops at 0.2 and 0.5 m, so the body's step height has to lie
    // between the two for this test to hold.
    b.box("Low", {0, 0.1f, 4}, {4, 0.2f, 4});
    b.box("High", {6, 0.25f, 4}, {4, 0.5f, 4});
    CharacterBody& c = player(b, {0, 0, 0});
    b.start();
    Walker w{b, c};
    w.walk({0, 0, 0}, 0.2f);
    w.walk({0, 0, 3}, 1.5f);
    EXPECT_NEAR(w.feet().y, 0.2f, 0.05f);
    // The centre is well past the edge at z = 2, so the body stands on the ledge and is not just
    // leaning on its rim.
    EXPECT_GT(w.feet().z, 2.5f);
    EXPECT_TRUE(c.grounded());
    // Moved in front of the high ledge, which spans x from 4 to 8, clear of the low one. The short
    // walk that follows lets it settle there first.
    c.transform().set_position({6, 0, 0});
    w.walk({0, 0, 0}, 0.2f);
    w.walk({0, 0, 3}, 1.5f);
    EXPECT_NEAR(w.feet().y, 0, 0.05f);
    EXPECT_NEAR(w.feet().z, 2 - c.radius, 0.06f);
}

TEST(CharacterBody, ClimbsAGentleSlopeButNotASteepOne) {
    SceneBuilder b;
    floor(b);
    // Ramps rising along +z from the floor, 20 and 60 degrees.
    auto ramp = [&b](const char* name, float x, float degrees) {
        auto& r = b.box(name, {x, 0, 0}, {4, 0.2f, 20});
        // The negative pitch lifts the +z end. The box turns about its centre, so it is then
        // shifted by half its length along the slope, which puts the middle of its low end at z =
        // 2, y = 0. At 20 degrees the centre lands near z = 11.4, y = 3.4.
        r.object().transform().set_euler_angles({-degrees, 0, 0});
        r.object().transform().set_position({x, 0, 2 + 10 * std::cos(glm::radians(degrees))});
        r.object().transform().translate({0, 10 * std::sin(glm::radians(degrees)), 0}, engine::Space::World);
    };
    ramp("Gentle", 0, 20);
    ramp("Steep", 8, 60);
    CharacterBody& c = player(b, {0, 0, 0});
    b.start();
    Walker w{b, c};
    w.walk({0, 0, 0}, 0.2f);
    w.walk({0, 0, 3}, 2);
    // Unhindered, 2 s at 3 m/s end near z = 6, some 4 m along the ramp, where it is about 1.5 m
    // high.
    EXPECT_GT(w.feet().y, 1) << "up the gentle ramp";
    EXPECT_TRUE(c.grounded());
    // The upward part of a slope's unit normal is the cosine of its angle, about 0.94 here.
    EXPECT_NEAR(c.ground_normal().y, std::cos(glm::radians(20.0f)), 0.02f);
    c.transform().set_position({8, 0, 0});
    w.walk({0, 0, 0}, 0.2f);
    w.walk({0, 0, 3}, 2);
    // The body may still step onto the low end of the ramp, hence the step height in the limit.
    EXPECT_LT(w.feet().y, c.step_offset + 0.05f) << "not up the steep one";
    EXPECT_LT(w.feet().z, 2.5f);
}

TEST(CharacterBody, HitsItsHeadOnACeiling) {
    SceneBuilder b;
    floor(b);
    b.box("Ceiling", {0, 2.5f, 0}, {4, 0.2f, 4});
    CharacterBody& c = player(b, {0, 0, 0});
    b.start();
    Walker w{b, c};
    w.walk({0, 0, 0}, 0.2f);
    w.fall = 5;  // a jump
    // Ten frames from 5 m/s would rise about 0.68 m freely, more than the 0.6 m between the head
    // at 1.8 m and the ceiling's underside at 2.4 m.
    w.walk({0, 0, 0}, 1.0f / 6);
    EXPECT_TRUE(w.flags & CharacterBody::kAbove);
    EXPECT_LT(w.feet().y + 1.8f, 2.4f + 1e-3f);
}

TEST(CharacterBody, RaysHitItAndTriggersSeeIt) {
    SceneBuilder b;
    floor(b);
    auto& zone = b.box("Zone", {0, 1, 5}, {2, 2, 2});
    zone.is_trigger = true;
    CharacterBody& c = player(b, {0, 0, 0});
    c.object().set_layer(3);
    b.start();
    engine::RaycastHit hit;
    // At y = 1 the ray meets the straight part of the capsule, so the distance is 5 m less one
    // radius.
    ASSERT_TRUE(engine::physics::raycast({-5, 1, 0}, {1, 0, 0}, 10, engine::physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider, &c);
    EXPECT_NEAR(hit.distance, 5 - c.radius, 0.01f);
    EXPECT_FALSE(engine::physics::raycast({-5, 1, 0}, {1, 0, 0}, 10, ~(1u << 3), hit)) << "on its object's layer";

    // Counts the trigger callbacks on the zone's own object, which shows that the zone hears of a
    // body moved by hand.
    struct Seen : engine::Component {
        int stays = 0;
        void on_trigger_stay(engine::Collider&) override { ++stays; }
    };
    Seen& seen = zone.object().add_component<Seen>();
    Walker w{b, c};
    // Five metres in one second end at the middle of the zone, which spans z from 4 to 6.
    w.walk({0, 0, 5}, 1);
    EXPECT_GT(seen.stays, 0);
    // Moving carries its collider at once: rays see it where it now stands.
    ASSERT_TRUE(engine::physics::raycast({-5, 1, c.transform().position().z}, {1, 0, 0}, 10, 1u << 3, hit));
    // The mask holds just layer 3, so neither the floor nor the zone can answer in the body's
    // place.
    EXPECT_EQ(hit.collider, &c);
}

}  // namespace

// --- at rest ---------------------------------------------------------------------------

// A body standing on a floor near a post, with a crate, a far block and a late crate (not
// yet in the world) about.
struct RestScene {
    // Must stay the first member: the initialisers below call it, and members are set up in the
    // order they are declared.
    SceneBuilder b;
    engine::BoxCollider& floor_box = b.box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    engine::BoxCollider& post = b.box("Post", {1, 0.5f, 0}, {0.2f, 1, 0.2f});  // 0.5 m beside the body
    engine::BoxCollider& crate = b.box("Crate", {6, 0.5f, 0}, {1, 1, 1});
    engine::BoxCollider& far_box = b.box("Far", {-8, 0.5f, 8}, {1, 1, 1});
    // Spans x from −0.3 to 0.7 and so overlaps the body, which is why the constructor switches it
    // off before the world starts.
    engine::BoxCollider& late = b.box("Late", {0.2f, 0.5f, 0}, {1, 1, 1});
    engine::BoxCollider& cart = b.box("Cart", {0, 0.5f, -6}, {1, 1, 1});  // a kinematic body
    CharacterBody& body = player(b, {0, 0, 0});
    float fall = 0;
    int moves = 0, rested = 0;  // since the last call of stand

    RestScene() {
        late.object().set_active(false);
        cart.object().add_component<engine::RigidBody>().is_kinematic = true;
        b.start();
        // Half a second of standing, so that a test begins with a body already at rest.
        stand(0.5f);
    }
    // Moves as the kit's walker does when its player is left alone: gravity's push on the
    // ground, a fall building up in the air.
    void stand(float seconds) {
        moves = rested = 0;
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) {
            // Starting from zero on the ground makes each standing move ask for the same small
            // step down, so nothing about the request changes from frame to frame.
            if (body.grounded()) fall = 0;
            fall -= 9.81f * kFrame;
            body.move(glm::vec3(0, fall * kFrame, 0));
            ++moves;
            // Adds 1 for a move that left the body resting, to be compared with moves.
            rested += body.resting();
            b.engine().frame(kFrame);
        }
    }
    glm::vec3 feet() const { return body.transform().position(); }
};

TEST(CharacterBodyAtRest, StandingStillSkipsEveryMoveAfterTheOneThatSettlesIt) {
    RestScene s;
    const glm::vec3 feet = s.feet();
    ASSERT_TRUE(s.body.grounded());
    s.stand(1);
    EXPECT_EQ(s.rested, s.moves) << "no sweep once settled";
    // Exact equality is meant: a body at rest must not creep, not even by a rounding error.
    EXPECT_EQ(s.feet(), feet);
    EXPECT_TRUE(s.body.grounded());
    EXPECT_EQ(s.body.collision_flags(), CharacterBody::kBelow);
    EXPECT_NEAR(s.body.ground_normal().y, 1, 1e-3f);

    // Turning, or a collider moving far off, changes nothing it stands on.
    s.body.transform().set_euler_angles({0, 90, 0});
    s.far_box.transform().set_position({-8, 0.5f, 6});
    s.stand(0.5f);
    EXPECT_EQ(s.rested, s.moves);
    EXPECT_EQ(s.feet(), feet);
}

TEST(CharacterBodyAtRest, MovesAgainWhenWhatItsMoveDependsOnChanges) {
    struct Case {
        // Names the case in the trace, so a failed check tells which change it came from.
        const char* what;
        std::function<void(RestScene&)> change;
        std::function<void(RestScene&)> check;  // after a second of standing
    };
    // Expected places follow from the sizes: the lowered floor's top is at −1 + 0.5 = −0.5; the
    // enabled crate's left face at −0.3 pushes the centre to −0.7; a radius of 1 against the
    // post's near side at 0.9 needs the centre at −0.1; a capsule raised by 0.5 lets the object
    // sink by 0.5.
    const Case cases[] = {
        {"the floor disabled", [](RestScene& s) { s.floor_box.set_enabled(false); },
         [](RestScene& s) { EXPECT_LT(s.feet().y, -1); }},
        {"the floor's object destroyed", [](RestScene& s) { s.b.engine().scene().destroy(s.floor_box.object()); },
         [](RestScene& s) { EXPECT_LT(s.feet().y, -1); }},
        {"the floor lowered", [](RestScene& s) { s.floor_box.transform().set_position({0, -1, 0}); },
         [](RestScene& s) { EXPECT_NEAR(s.feet().y, -0.5f, 0.05f) << "down onto it"; }},
        {"the floor's layer no longer met", [](RestScene&) { engine::physics::set_layers_collide(0, 0, false); },
         [](RestScene& s) { EXPECT_LT(s.feet().y, -1); }},
        {"a crate moved into it", [](RestScene& s) { s.crate.transform().set_position({0.5f, 0.5f, 0}); },
         [](RestScene& s) {
             // The crate now spans x from 0 to 1, so the body is clear of it with its centre at
             // −0.4.
             EXPECT_LT(s.feet().x, -s.body.radius + 1e-2f) << "pushed out of the crate";
             EXPECT_NEAR(s.feet().y, 0, 0.05f);
         }},
        {"a kinematic cart driven into it", [](RestScene& s) { s.cart.transform().set_position({0, 0.5f, -0.5f}); },
         [](RestScene& s) { EXPECT_GT(s.feet().z, s.body.radius - 1e-2f) << "pushed out of the cart"; }},
        {"a crate enabled around it", [](RestScene& s) { s.late.object().set_active(true); },
         [](RestScene& s) { EXPECT_LT(s.feet().x, 0.2f - 0.5f - s.body.radius + 1e-2f) << "pushed out"; }},
        {"placed by a script", [](RestScene& s) { s.body.transform().set_position({3, 2, 3}); },
         [](RestScene& s) {
             // Placed 2 m up, it must fall straight down from the new place and not return to
             // where it rested.
             EXPECT_NEAR(s.feet().x, 3, 1e-4f);
             EXPECT_NEAR(s.feet().y, 0, 0.05f) << "fell to the floor from there";
             EXPECT_TRUE(s.body.grounded());
         }},
        {"its capsule widened into the post", [](RestScene& s) { s.body.radius = 1; },
         [](RestScene& s) { EXPECT_LT(s.feet().x, -0.05f) << "pushed off the post"; }},
        {"its capsule raised", [](RestScene& s) { s.body.center.y += 0.5f; },
         [](RestScene& s) { EXPECT_NEAR(s.feet().y, -0.5f, 0.05f) << "the capsule's foot on the floor again"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, since a change may destroy or move what the next case stands
        // on.
        RestScene s;
        // If it were not at rest beforehand, moving afterwards would prove nothing.
        ASSERT_TRUE(s.body.resting());
        c.change(s);
        s.stand(1);
        // Asks for at least one real move and no exact number, as the body may come to rest again
        // within the second.
        EXPECT_LT(s.rested, s.moves);
        c.check(s);
    }
}

TEST(CharacterBodyAtRest, WalksOffWhenAskedAndRestsAgainWhereItStops) {
    RestScene s;
    ASSERT_TRUE(s.body.resting());
    // A level move without gravity of 2 / 60, about 0.033 m, enough to end the rest.
    s.body.move(glm::vec3(-2, 0, 0) * kFrame);
    EXPECT_FALSE(s.body.resting());
    EXPECT_NEAR(s.feet().x, -2 * kFrame, 1e-4f);
    s.b.engine().frame(kFrame);
    s.body.move(glm::vec3(0, 3, 0) * kFrame);  // upwards
    EXPECT_FALSE(s.body.resting());
    EXPECT_GT(s.feet().y, 0.02f);
    s.b.engine().frame(kFrame);
    s.stand(1);
    EXPECT_TRUE(s.body.resting());
    // From 0.05 m up the fall lasts about 6 frames, so 20 leave room to land and settle.
    EXPECT_GE(s.rested, s.moves - 20) << "back on the floor, it settles again";
    EXPECT_NEAR(s.feet().y, 0, 0.05f);
}

TEST(CharacterBody, AMoveByANonFiniteDisplacementIsAMistakeAndLeavesTheBodyWhereItStands) {
    RestScene s;
    const glm::vec3 feet = s.feet();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad component is enough, and the cases put NaN and both infinities on different axes.
    for (glm::vec3 d : {glm::vec3(std::nanf(""), 0, 0), glm::vec3(0, -inf, 0), glm::vec3(1, 0, inf)}) {
        // In a debug build the move runs in a child process that must die with this text; with
        // NDEBUG it runs right here, and the checks below then see what it did to the body.
        EXPECT_DEBUG_DEATH(s.body.move(d), "finite displacement");
        s.b.engine().frame(kFrame);
        EXPECT_EQ(s.feet(), feet);
        EXPECT_TRUE(s.body.grounded());
    }
    engine::RaycastHit hit;
    // A position that reads right could still hide a misplaced collider, so a ray has to find the
    // capsule as well.
    ASSERT_TRUE(engine::physics::raycast({-5, 1, 0}, {1, 0, 0}, 10, engine::physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider, &s.body) << "its capsule still where it stands";
}
