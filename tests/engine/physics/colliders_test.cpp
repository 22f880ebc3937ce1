/*
 * Checks engine::sphere_sweep_touches, which tests one given collider, against sphere_cast_all,
 * which queries the physics world. For each table row the first test puts a lone capsule or ball
 * at the origin, starts the scene and holds both answers to the row's expected value. The second
 * test calls the shape test alone, on a trigger and then on the same ball disabled. Colliders are
 * added before start(), because start() moves the built scene into the engine.
 */
#include "engine/physics/colliders.h"
#include "engine/math/math.h"
#include "tests/engine/physics/physics_test_scene.h"

#include <gtest/gtest.h>

#include <glm/gtx/string_cast.hpp>

#include <string>
#include <vector>

namespace {

using physics_test::SceneBuilder;

// A sphere swept past one capsule or ball: the shape test says what the physics world's
// sphere cast says, wherever the shape lies, however it is turned or scaled.
TEST(SphereSweep, TouchesACapsuleOrBallExactlyWhenThePhysicsWorldsSphereCastDoes) {
    struct Case {
        const char* what;
        bool capsule;        // else a ball of radius 0.5
        int direction;       // the capsule's axis
        glm::vec3 rotation;  // Euler degrees of the object
        float scale;         // uniform
        glm::vec3 from, to;
        float radius;
        // Contact means the path comes within the two radii of the capsule's inner segment or the
        // ball's centre. The grazing sweep at y 0.95 passes 0.45 from the top cap's centre at 0.5,
        // under 0.5 + 0.1; at y 1.2 it passes 0.7 away and misses. At scale 2 the cap's centre is
        // at 1 and its radius is 1, so y 1.9 touches (0.9 < 1.1) and y 2.3 does not (1.3).
        bool touches;
    };
    // The capsule: radius 0.5, height 2, at the origin; its caps' centres lie 0.5 m from it.
    const std::vector<Case> cases = {
        {"through the middle", true, 1, {0, 0, 0}, 1, {-3, 0, 0}, {3, 0, 0}, 0.1f, true},
        {"over the top cap", true, 1, {0, 0, 0}, 1, {-3, 1.2f, 0}, {3, 1.2f, 0}, 0.1f, false},
        {"grazing the top cap", true, 1, {0, 0, 0}, 1, {-3, 0.95f, 0}, {3, 0.95f, 0}, 0.1f, true},
        {"stopping short", true, 1, {0, 0, 0}, 1, {-3, 0, 0}, {-0.8f, 0, 0}, 0.1f, false},
        {"stopping just inside reach", true, 1, {0, 0, 0}, 1, {-3, 0, 0}, {-0.5f, 0, 0}, 0.1f, true},
        {"beside it", true, 1, {0, 0, 0}, 1, {-3, 0, 0.7f}, {3, 0, 0.7f}, 0.1f, false},
        {"a wide sphere beside it", true, 1, {0, 0, 0}, 1, {-3, 0, 0.7f}, {3, 0, 0.7f}, 0.3f, true},
        {"along x, past its end", true, 0, {0, 0, 0}, 1, {0.9f, 0, -3}, {0.9f, 0, 3}, 0.1f, true},
        {"upright, the same sweep", true, 1, {0, 0, 0}, 1, {0.9f, 0, -3}, {0.9f, 0, 3}, 0.1f, false},
        {"along z, over it", true, 2, {0, 0, 0}, 1, {-3, 0.7f, 0.9f}, {3, 0.7f, 0.9f}, 0.1f, false},
        {"laid down by the object's turn", true, 1, {0, 0, 90}, 1, {0.9f, 0, -3}, {0.9f, 0, 3}, 0.1f, true},
        {"twice the size, grazing", true, 1, {0, 0, 0}, 2, {-3, 1.9f, 0}, {3, 1.9f, 0}, 0.1f, true},
        {"twice the size, over it", true, 1, {0, 0, 0}, 2, {-3, 2.3f, 0}, {3, 2.3f, 0}, 0.1f, false},
        {"ball, through it", false, 0, {0, 0, 0}, 1, {-3, 0.3f, 0}, {3, 0.3f, 0}, 0.1f, true},
        {"ball, over it", false, 0, {0, 0, 0}, 1, {-3, 0.7f, 0}, {3, 0.7f, 0}, 0.1f, false},
        {"ball, twice the size", false, 0, {0, 0, 0}, 2, {-3, 0.7f, 0}, {3, 0.7f, 0}, 0.1f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each row, so no shape from an earlier row can answer the cast.
        SceneBuilder b;
        engine::SceneObject& o = b.object("Shape", {0, 0, 0});
        o.transform().set_rotation(engine::math::euler(c.rotation));
        o.transform().set_local_scale(glm::vec3(c.scale));
        engine::CapsuleCollider* capsule = nullptr;
        engine::SphereCollider* ball = nullptr;
        if (c.capsule) {
            capsule = &o.add_component<engine::CapsuleCollider>();
            capsule->direction = c.direction;
        } else {
            ball = &o.add_component<engine::SphereCollider>();
        }
        b.start();
        const bool touches = capsule ? engine::sphere_sweep_touches(c.from, c.to, c.radius, *capsule)
                                     : engine::sphere_sweep_touches(c.from, c.to, c.radius, *ball);
        EXPECT_EQ(touches, c.touches);
        const glm::vec3 path = c.to - c.from;
        // The cast takes a direction and a length, so the segment is split in two. The ends must
        // differ, or normalize would divide by zero.
        const auto hits = engine::physics::sphere_cast_all(c.from, c.radius, glm::normalize(path), glm::length(path),
                                                           engine::physics::kAllLayers);
        EXPECT_EQ(!hits.empty(), c.touches) << "the physics world's sphere cast";
    }
}

TEST(SphereSweep, ATriggerOrADisabledColliderIsTestedAllTheSame) {
    SceneBuilder b;
    auto& ball = b.sphere("Ball", {0, 0, 0}, 0.5f);
    ball.is_trigger = true;
    b.start();
    EXPECT_TRUE(engine::sphere_sweep_touches({-3, 0, 0}, {3, 0, 0}, 0.1f, ball));
    ball.set_enabled(false);
    EXPECT_TRUE(engine::sphere_sweep_touches({-3, 0, 0}, {3, 0, 0}, 0.1f, ball));
    // At y 1 the path stays 1 m from the centre, beyond the combined radii of 0.6.
    EXPECT_FALSE(engine::sphere_sweep_touches({-3, 1, 0}, {3, 1, 0}, 0.1f, ball));
}

}  // namespace
