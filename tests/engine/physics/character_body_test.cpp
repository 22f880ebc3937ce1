#include "tests/engine/physics/physics_test_scene.h"

#include "engine/physics/character_body.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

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
    c.center = {0, 0.9f, 0};
    return c;
}

// Walks like the kit's walker: gravity builds while in the air, ground ends it.
struct Walker {
    SceneBuilder& b;
    CharacterBody& body;
    float fall = 0;
    uint8_t flags = 0;  // of all moves since the last call

    void walk(glm::vec3 velocity, float seconds) {
        flags = 0;
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            fall -= 9.81f * kFrame;
            flags |= body.move(glm::vec3(velocity.x, velocity.y + fall, velocity.z) * kFrame);
            if (body.grounded()) fall = 0;
            b.engine().frame(kFrame);
        }
    }
    glm::vec3 feet() const { return body.transform().position(); }
};

void floor(SceneBuilder& b) { b.box("Floor", {0, -0.5f, 0}, {60, 1, 60}); }

TEST(CharacterBody, FallsToTheFloorAndStandsOnIt) {
    SceneBuilder b;
    floor(b);
    CharacterBody& c = player(b, {0, 2, 0});
    b.start();
    Walker w{b, c};
    EXPECT_FALSE(c.grounded());
    w.walk({0, 0, 0}, 1.5f);
    EXPECT_TRUE(c.grounded());
    EXPECT_TRUE(w.flags & CharacterBody::kBelow);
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
        w.walk({5, 0, 1}, kFrame);
        if (!c.grounded()) ++airborne;
        worst = std::max(worst, std::abs(w.feet().y - t.height_at(w.feet())));
    }
    EXPECT_NEAR(w.feet().x, 0, 0.3f);
    EXPECT_NEAR(w.feet().z, 4, 0.1f);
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
    EXPECT_NEAR(w.feet().x, 2 - c.radius, 0.06f);
    EXPECT_NEAR(w.feet().z, 3, 0.1f);
    EXPECT_NEAR(w.feet().y, 0, 0.05f);
    EXPECT_TRUE(c.grounded());
    // Straight at the crate, taller than a step: it stops in front.
    c.transform().set_position({0, 0, 0});
    w.walk({-3, 0, 0}, 1);
    EXPECT_TRUE(w.flags & CharacterBody::kSides);
    EXPECT_NEAR(w.feet().x, -2.5f + c.radius, 0.06f);
    EXPECT_NEAR(w.feet().y, 0, 0.05f);
    EXPECT_NEAR(w.feet().z, 0, 0.01f);
}

TEST(CharacterBody, StepsOntoALowLedgeButNotOntoAHighOne) {
    SceneBuilder b;
    floor(b);
    b.box("Low", {0, 0.1f, 4}, {4, 0.2f, 4});
    b.box("High", {6, 0.25f, 4}, {4, 0.5f, 4});
    CharacterBody& c = player(b, {0, 0, 0});
    b.start();
    Walker w{b, c};
    w.walk({0, 0, 0}, 0.2f);
    w.walk({0, 0, 3}, 1.5f);
    EXPECT_NEAR(w.feet().y, 0.2f, 0.05f);
    EXPECT_GT(w.feet().z, 2.5f);
    EXPECT_TRUE(c.grounded());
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
    EXPECT_GT(w.feet().y, 1) << "up the gentle ramp";
    EXPECT_TRUE(c.grounded());
    EXPECT_NEAR(c.ground_normal().y, std::cos(glm::radians(20.0f)), 0.02f);
    c.transform().set_position({8, 0, 0});
    w.walk({0, 0, 0}, 0.2f);
    w.walk({0, 0, 3}, 2);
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
    ASSERT_TRUE(engine::physics::raycast({-5, 1, 0}, {1, 0, 0}, 10, engine::physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider, &c);
    EXPECT_NEAR(hit.distance, 5 - c.radius, 0.01f);
    EXPECT_FALSE(engine::physics::raycast({-5, 1, 0}, {1, 0, 0}, 10, ~(1u << 3), hit)) << "on its object's layer";

    struct Seen : engine::Component {
        int stays = 0;
        void on_trigger_stay(engine::Collider&) override { ++stays; }
    };
    Seen& seen = zone.object().add_component<Seen>();
    Walker w{b, c};
    w.walk({0, 0, 5}, 1);
    EXPECT_GT(seen.stays, 0);
    // Moving carries its collider at once: rays see it where it now stands.
    ASSERT_TRUE(engine::physics::raycast({-5, 1, c.transform().position().z}, {1, 0, 0}, 10, 1u << 3, hit));
    EXPECT_EQ(hit.collider, &c);
}

}  // namespace
