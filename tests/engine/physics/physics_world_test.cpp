#include "tests/engine/physics/physics_test_scene.h"

#include "engine/physics/character_body.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using physics_test::SceneBuilder;
namespace physics = engine::physics;

// A 1 m crate with a rigid body, its bottom `drop` m above a floor whose top is at y = 0.
engine::RigidBody& crate(SceneBuilder& b, float drop, int layer = 0) {
    b.box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& box = b.box("Crate", {0, drop + 0.5f, 0}, {1, 1, 1}, layer);
    return box.object().add_component<engine::RigidBody>();
}

TEST(PhysicsBodies, ADynamicBodyFallsOntoABoxAndComesToRest) {
    SceneBuilder b;
    crate(b, 2);
    b.start();
    b.step(14);  // 0.3 s of free fall
    engine::SceneObject& c = b.find("Crate");
    auto* rb = c.get_component<engine::RigidBody>();
    EXPECT_NEAR(rb->velocity.y, -9.81f * 0.3f, 0.1f);
    EXPECT_NEAR(c.transform().position().y, 2.5f - 0.5f * 9.81f * 0.3f * 0.3f, 0.05f);
    b.step(150);
    EXPECT_NEAR(c.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(rb->velocity), 0, 0.05f);
    EXPECT_GT(c.transform().up().y, 0.9999f) << "it lands flat and stays upright";
    // Rays see the body where it rests.
    float distance = 0;
    EXPECT_EQ(b.first({0, 5, 0}, {0, -1, 0}, 100, physics::kAllLayers, false, &distance), "Crate");
    EXPECT_NEAR(distance, 4, 0.03f);
}

TEST(PhysicsBodies, LayersThatDoNotCollideLetABodyFallThrough) {
    SceneBuilder b;
    crate(b, 1, 5);
    b.start();
    b.world().set_layers_collide(0, 5, false);
    EXPECT_FALSE(b.world().layers_collide(5, 0));
    b.step(50);
    EXPECT_LT(b.find("Crate").transform().position().y, -2);
    // Rays still see both: the matrix is for bodies and triggers, masks are for queries.
    EXPECT_EQ(b.first({0, 5, 0}, {0, -1, 0}, 100, physics::kAllLayers, false), "Floor");
}

TEST(PhysicsBodies, ScriptsMoveKinematicBodiesTeleportDynamicOnesAndSetTheirVelocity) {
    SceneBuilder b;
    engine::RigidBody& rb = crate(b, 3);
    rb.is_kinematic = true;
    auto& ball = b.sphere("Ball", {5, 3, 0}, 0.5f).object().add_component<engine::RigidBody>();
    ball.use_gravity = false;
    b.start();
    b.step(10);
    engine::SceneObject& c = b.find("Crate");
    EXPECT_NEAR(c.transform().position().y, 3.5f, 1e-4f) << "a kinematic body does not fall";
    c.transform().set_position({0, 6, 0});
    b.step();
    EXPECT_EQ(b.first({0, 10, 0}, {0, -1, 0}), "Crate");
    float d = 0;
    b.first({0, 10, 0}, {0, -1, 0}, 100, physics::kAllLayers, false, &d);
    EXPECT_NEAR(d, 3.5f, 1e-3f);

    engine::SceneObject& bo = b.find("Ball");
    EXPECT_NEAR(bo.transform().position().y, 3, 1e-4f) << "without gravity it floats";
    bo.transform().set_position({5, 1, 2});
    ball.velocity = {1, 0, 0};
    b.step(50);  // one second
    EXPECT_NEAR(bo.transform().position().x, 6, 0.02f);
    EXPECT_NEAR(bo.transform().position().z, 2, 1e-3f);
    ball.add_velocity({0, 0, -2});
    b.step(25);
    EXPECT_NEAR(ball.velocity.z, -2, 1e-3f);
    EXPECT_NEAR(bo.transform().position().z, 1, 0.05f);
}

TEST(PhysicsBodies, AFrozenBodyKeepsItsTurnWhereAFreeOneTopplesFlat) {
    SceneBuilder b;
    b.box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    struct Drop {
        const char* name;
        float x;
        bool frozen;
    };
    for (const Drop& d : {Drop{"Free", -3, false}, Drop{"Frozen", 3, true}}) {
        auto& box = b.box(d.name, {d.x, 2, 0}, {1, 1, 1});
        box.object().transform().set_euler_angles({0, 0, 30});
        box.object().add_component<engine::RigidBody>().freeze_rotation = d.frozen;
    }
    b.start();
    b.step(200);
    const glm::vec3 free_up = b.find("Free").transform().up();
    EXPECT_GT(std::max(std::abs(free_up.y), std::abs(free_up.x)), 0.999f) << "on a face";
    EXPECT_NEAR(b.find("Frozen").transform().euler_angles().z, 30, 0.01f);
    // Balanced on an edge: its centre at half the turned cube's height.
    EXPECT_NEAR(b.find("Frozen").transform().position().y, (std::cos(glm::radians(30.0f)) + 0.5f) / 2, 0.02f);
}

TEST(PhysicsBodies, CollidersBelowABodyMoveWithItAndAreHitThemselves) {
    SceneBuilder b;
    b.box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    engine::SceneObject& cart = b.object("Cart", {0, 2, 0});
    cart.add_component<engine::RigidBody>();
    cart.add_component<engine::BoxCollider>().size = {2, 0.5f, 1};
    engine::SceneObject& mast = b.scene().create_object("Mast", &cart);
    mast.transform().set_local_position({0.5f, 1, 0});
    mast.set_layer(7);
    mast.add_component<engine::SphereCollider>().radius = 0.25f;
    b.start();
    EXPECT_EQ(b.world().body_count(), 1u);
    b.step(100);
    EXPECT_NEAR(cart.transform().position().y, 0.25f, 0.03f);
    EXPECT_EQ(b.first({0.5f, 5, 0}, {0, -1, 0}), "Mast");
    EXPECT_EQ(b.first({0.5f, 5, 0}, {0, -1, 0}, 100, physics::kAllLayers & ~(1u << 7)), "Cart");
    EXPECT_EQ(b.first({-0.5f, 5, 0}, {0, -1, 0}), "Cart");
    std::vector<engine::Collider*> found;
    physics::overlap_sphere(mast.transform().position(), 0.1f, physics::kAllLayers, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], mast.get_component<engine::Collider>());
    // Between the cart's top and the mast's foot, touching both.
    const glm::vec3 between = mast.transform().position() + glm::vec3(0, -0.5f, 0);
    physics::overlap_sphere(between, 0.3f, physics::kAllLayers, found);
    EXPECT_EQ(found.size(), 2u);
    physics::overlap_sphere(between, 0.3f, physics::kAllLayers & ~(1u << 7), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->object().name(), "Cart") << "the part on a masked-out layer is left out";
    // Without its rigid body the parts stay where they are, static.
    cart.get_component<engine::RigidBody>()->set_enabled(false);
    EXPECT_EQ(b.world().body_count(), 0u);
    EXPECT_EQ(b.world().collider_count(), 3u);
    EXPECT_EQ(b.first({0.5f, 5, 0}, {0, -1, 0}), "Mast");
}

// A 1.8 m character standing with its feet at `feet`.
engine::CharacterBody& standing_character(SceneBuilder& b, glm::vec3 feet) {
    auto& c = b.object("Walker", feet).add_component<engine::CharacterBody>();
    c.radius = 0.4f;
    c.height = 1.8f;
    c.center = {0, 0.9f, 0};
    return c;
}

// Bodies meet characters as solids: a rolling ball stops at one, a sleeping crate is
// woken and pushed by one a script moves through it, and one that walks is stopped by it.
TEST(PhysicsBodies, CharactersStopRollingBodiesAndPushSleepingOnesTheyAreMovedInto) {
    SceneBuilder b;
    b.box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& ball = b.sphere("Ball", {0, 0.5f, 6}, 0.5f).object().add_component<engine::RigidBody>();
    ball.velocity = {3, 0, 0};
    standing_character(b, {3, 0, 6});
    b.box("Crate", {0, 0.5f, 0}, {1, 1, 1}).object().add_component<engine::RigidBody>();
    b.start();
    b.step(100);
    EXPECT_NEAR(b.find("Ball").transform().position().x, 3 - 0.4f - 0.5f, 0.05f) << "stopped by the character";
    EXPECT_NEAR(ball.velocity.x, 0, 0.05f);

    engine::SceneObject& walker = b.find("Walker");
    walker.transform().set_position({-3, 0, 0});
    b.step(3000);  // the crate has long been asleep
    EXPECT_NEAR(b.find("Crate").transform().position().x, 0, 1e-3f);
    for (int i = 0; i < 60; ++i) {
        walker.transform().set_position({-3 + 0.05f * static_cast<float>(i), 0, 0});
        b.step();
    }
    EXPECT_GT(b.find("Crate").transform().position().x, 0.5f) << "pushed along";

    // Walking into it by its moves, the character stops at it and the crate stays.
    b.step(200);  // the crate slides to a stop
    walker.transform().set_position({-3, 0, 3});
    b.find("Crate").transform().set_position({0, 0.5f, 3});
    b.step(200);
    auto& body = *walker.get_component<engine::CharacterBody>();
    for (int i = 0; i < 60; ++i) {
        body.move({0.05f, -0.01f, 0});
        b.step();
    }
    EXPECT_NEAR(b.find("Crate").transform().position().x, 0, 0.01f);
    EXPECT_NEAR(walker.transform().position().x, -0.5f - 0.4f - body.skin, 0.01f);
}

// A crate asleep on a shelf after thousands of still steps falls when the shelf moves
// away or goes, and is pushed out when a wall is put into it.
TEST(PhysicsBodies, ABodyAsleepOnAColliderThatMovesOrGoesWakes) {
    struct Case {
        const char* what;
        std::function<void(SceneBuilder&)> act;
        glm::vec3 crate;  // where the crate ends
        float tolerance;
    };
    const Case cases[] = {
        {"the shelf moved away",
         [](SceneBuilder& b) {
             b.find("Shelf").transform().set_position({10, 1.5f, 10});
         },
         {0, 0.5f, 0},
         0.02f},
        {"the shelf slid away 3 cm a step, inside its broadphase bounds most steps",
         [](SceneBuilder& b) {
             for (int i = 1; i <= 100; ++i) {
                 b.find("Shelf").transform().set_position({0.03f * static_cast<float>(i), 1.5f, 0});
                 b.step();
             }
         },
         {0, 0.5f, 0},
         0.05f},
        {"the shelf disabled",
         [](SceneBuilder& b) { b.find("Shelf").get_component<engine::BoxCollider>()->set_enabled(false); },
         {0, 0.5f, 0},
         0.02f},
        {"the shelf destroyed",
         [](SceneBuilder& b) { b.engine().scene().destroy(b.find("Shelf")); },
         {0, 0.5f, 0},
         0.02f},
        {"a wall put 0.3 m into the crate's side",
         [](SceneBuilder& b) {
             engine::SceneObject& wall = b.engine().scene().create_object("Wall");
             wall.transform().set_position({-0.7f, 3, 0});
             wall.add_component<engine::BoxCollider>().size = {1, 2, 4};
         },
         {0.3f, 2.5f, 0},
         0.05f},
    };
    for (const Case& c : cases) {
        SceneBuilder b;
        b.box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        b.box("Shelf", {0, 1.5f, 0}, {2, 1, 2});
        b.box("Crate", {0, 2.5f, 0}, {1, 1, 1}).object().add_component<engine::RigidBody>();
        b.start();
        b.step(3000);
        engine::SceneObject& crate = b.find("Crate");
        ASSERT_NEAR(crate.transform().position().y, 2.5f, 0.02f) << c.what;
        c.act(b);
        b.step(150);
        const glm::vec3 at = crate.transform().position();
        if (c.crate.x == 0) {
            EXPECT_NEAR(at.y, c.crate.y, c.tolerance) << c.what;
        } else {
            EXPECT_GT(at.x, c.crate.x - c.tolerance) << c.what << ": pushed clear of the wall";
            EXPECT_NEAR(at.y, c.crate.y, c.tolerance) << c.what << ": still on the shelf";
        }
    }
}

// The terrain from above: the ray meets the ground at height_at everywhere, at the
// samples and inside the cells, with the object moved, turned and scaled.
TEST(PhysicsTerrain, RaysMeetTheGroundAtHeightAt) {
    SceneBuilder b;
    engine::SceneObject& o = b.object("Ground", {-40, -3, -20});
    o.transform().set_euler_angles({0, 30, 0});
    o.transform().set_local_scale({1.5f, 1.2f, 0.8f});
    auto& t = o.add_component<engine::TerrainCollider>();
    t.size = {64, 12, 48};
    t.resolution = 33;
    t.hill_scale = 12;
    t.center = {-2, 1, 3};
    b.start();
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    t.append_triangles(vertices, indices);
    int checked = 0;
    for (std::size_t k = 0; k < vertices.size(); k += 37) {
        const std::size_t i = k % 33, j = k / 33;
        if (i == 0 || j == 0 || i == 32 || j == 32) continue;  // a ray down the very rim may slip past
        const glm::vec3 v = vertices[k];
        engine::RaycastHit hit;
        ASSERT_TRUE(physics::raycast(v + glm::vec3(0, 50, 0), {0, -1, 0}, 100, physics::kAllLayers, hit));
        EXPECT_NEAR(hit.point.y, v.y, 2e-3f) << "sample " << k;
        EXPECT_NEAR(t.height_at(v), v.y, 2e-3f) << "sample " << k;
        ++checked;
    }
    EXPECT_GT(checked, 20);
    for (float u = 0.013f; u < 1; u += 0.071f)
        for (float w = 0.021f; w < 1; w += 0.067f) {
            glm::vec3 p = o.transform().transform_point(t.center + glm::vec3(u * t.size.x, 0, w * t.size.z));
            engine::RaycastHit hit;
            ASSERT_TRUE(physics::raycast({p.x, 50, p.z}, {0, -1, 0}, 100, physics::kAllLayers, hit));
            EXPECT_EQ(hit.object, &o);
            EXPECT_NEAR(hit.point.y, t.height_at(p), 2e-3f) << u << ", " << w;
            EXPECT_GT(hit.normal.y, 0.3f);
        }
    // Off its edge there is no ground.
    engine::RaycastHit hit;
    const glm::vec3 outside = o.transform().transform_point(t.center + glm::vec3(-2, 0, -2));
    EXPECT_FALSE(physics::raycast({outside.x, 50, outside.z}, {0, -1, 0}, 100, physics::kAllLayers, hit));
}

}  // namespace
