/*
 * Checks ray, line, sphere-sweep and overlap queries against small scenes of colliders whose hit
 * distances can be worked out by hand. A test fills a SceneBuilder, often through build(), then
 * calls start(), which hands the scene to the engine and runs one physics step. That call moves
 * the scene out of the builder, so objects added afterwards are made through b.engine().scene().
 * The later tests move, disable, destroy or replace objects and query again. Hits are largely
 * compared by object name, so names must stay distinct within a scene.
 */
#include "tests/engine/physics/physics_test_scene.h"

#include "engine/math/math.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using physics_test::SceneBuilder;
namespace physics = engine::physics;

// Mask with one layer's bit set, so `mask & ~bit(8)` drops layer 8 alone. The layer must be 0 to
// 31, or the shift is undefined.
constexpr uint32_t bit(int layer) { return 1u << layer; }

// Along +z from (0, 1, 0): Near hides Far. Along -z: a trigger Zone, Ghost on the
// "Ignore Raycast" layer, then Back. Others stand off the axes, each on its own ray.
void build(SceneBuilder& b) {
    // The top face lies at y = 0 (-0.5 + 1 / 2), so a downward ray's distance to the floor equals
    // its starting height.
    b.box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    b.box("Near", {0, 1, 5}, {1, 1, 1});
    // On a layer other than Near's, so that a mask without layer 0 can still find it.
    b.box("Far", {0, 1, 10}, {1, 1, 1}, 9);
    b.box("Zone", {0, 1, -5}, {2, 2, 2}).is_trigger = true;
    b.box("Ghost", {0, 1, -8}, {1, 1, 1}, physics::kIgnoreRaycastLayer);
    b.box("Back", {0, 1, -12}, {1, 1, 1});
    b.sphere("Ball", {5, 1, 0}, 0.5f, 8);
    auto& pole = b.object("Pole", {-5, 1.5f, 0}).add_component<engine::CapsuleCollider>();
    pole.radius = 0.3f;
    pole.height = 3;
    // Lies along x (direction 0) at y = 3, its underside at 2.75, well above the rays sent along
    // -z at y = 1.
    auto& beam = b.object("Beam", {0, 3, -2}).add_component<engine::CapsuleCollider>();
    beam.radius = 0.25f;
    beam.height = 4;
    beam.direction = 0;
    auto& big = b.box("Scaled", {-7, 1.5f, 5}, {1, 1, 1});
    // Doubles the box to 2 m, bringing its near face from z = 4.5 to z = 4. A collider that
    // ignored scale would be met half a metre late.
    big.object().transform().set_local_scale(glm::vec3(2));
    auto& turned = b.box("Turned", {10, 1, 0}, {1, 1, 1});
    // Turns a vertical edge towards -z. It stands half the square's diagonal from the centre,
    // sqrt(0.5) or about 0.707 m, where an unturned face would be at 0.5 m.
    turned.object().transform().set_euler_angles({0, 45, 0});
    auto& offset = b.box("Offset", {-10, 1, 0}, {1, 1, 1});
    // The object stays at z = 0 while the box's near face is at 3 - 0.5 = 2.5, so a ray from z =
    // -5 runs 7.5 m rather than 4.5 m.
    offset.center = {0, 0, 3};
    // A 4 m square roof of two triangles (and one with a bad index, left out), half size by scale.
    engine::SceneObject& roof = b.object("Roof", {10, 4, 10});
    // The corners at ±4 come to ±2 round the object, so the roof spans 8 to 12 in x and z, and a
    // ray at x = 12.5 goes by it to the floor.
    roof.transform().set_local_scale(glm::vec3(0.5f));
    auto& mesh = roof.add_component<engine::MeshCollider>();
    mesh.vertices = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}};
    // The first two triangles share the diagonal from corner 0 to corner 2. The ray from above at
    // (11.5, 11.5) falls on that very edge and must not slip between them. Index 9 is past the
    // four vertices.
    mesh.triangles = {0, 1, 2, 0, 2, 3, 0, 1, 9};
}

struct RayCase {
    const char* what;
    // The direction gives only the way to look: {0, 0, 7} must still report 4.5 m, not a fraction
    // of its own length.
    glm::vec3 origin, direction;
    float max_distance;
    uint32_t mask;
    bool triggers;
    const char* expected;  // "" for no hit
    // Compared only when a hit is expected; rows without one carry a 0 that is not read.
    float distance;
};

TEST(PhysicsQueries, RaysFindTheFirstColliderTheirMaskAndLengthAllow) {
    SceneBuilder b;
    build(b);
    b.start();
    const uint32_t all = physics::kAllLayers, dflt = physics::kDefaultRaycastLayers;
    // Distances run from the ray's origin to the surface: Near's centre at 5 less its half size
    // 0.5 gives 4.5. The masked-out sphere row stops at 8 m because Turned stands on the same
    // line, its nearest edge about 9.3 m away.
    const RayCase cases[] = {
        {"the near box hides the far one", {0, 1, 0}, {0, 0, 1}, 100, dflt, false, "Near", 4.5f},
        {"a ray too short reaches nothing", {0, 1, 0}, {0, 0, 1}, 4.4f, dflt, false, "", 0},
        {"the direction need not be unit length", {0, 1, 0}, {0, 0, 7}, 100, dflt, false, "Near", 4.5f},
        {"a mask without the near box's layer finds the far one",
         {0, 1, 0},
         {0, 0, 1},
         100,
         all & ~bit(0),
         false,
         "Far",
         9.5f},
        {"triggers are skipped and Ignore Raycast left out by default",
         {0, 1, 0},
         {0, 0, -1},
         100,
         dflt,
         false,
         "Back",
         11.5f},
        {"a trigger is hit when asked", {0, 1, 0}, {0, 0, -1}, 100, dflt, true, "Zone", 4},
        {"every layer includes Ignore Raycast", {0, 1, 0}, {0, 0, -1}, 100, all, false, "Ghost", 7.5f},
        {"a sphere", {0, 1, 0}, {1, 0, 0}, 100, dflt, false, "Ball", 4.5f},
        {"a sphere on a masked-out layer", {0, 1, 0}, {1, 0, 0}, 8, dflt & ~bit(8), false, "", 0},
        {"an upright capsule", {0, 1, 0}, {-1, 0, 0}, 100, dflt, false, "Pole", 4.7f},
        {"a capsule along x reaches past its middle", {1.5f, 6, -2}, {0, -1, 0}, 100, dflt, false, "Beam", 2.75f},
        {"the floor from above", {3, 5, 3}, {0, -1, 0}, 100, dflt, false, "Floor", 5},
        {"the object's scale applies", {-7, 1.5f, 0}, {0, 0, 1}, 100, dflt, false, "Scaled", 4},
        {"the object's rotation applies", {10, 1, -5}, {0, 0, 1}, 100, dflt, false, "Turned", 5 - std::sqrt(0.5f)},
        {"the collider's centre is offset from its object", {-10, 1, -5}, {0, 0, 1}, 100, dflt, false, "Offset", 7.5f},
        {"an unbounded ray", {0, 1, 0}, {0, 0, 1}, engine::math::kInfinity, dflt, false, "Near", 4.5f},
        {"a ray from inside a collider passes out of it", {0, 1, 5}, {0, 0, 1}, 100, all, false, "Far", 4.5f},
        {"a mesh from above", {11.5f, 10, 11.5f}, {0, -1, 0}, 100, dflt, false, "Roof", 6},
        {"a mesh from below", {11.5f, 1, 8.5f}, {0, 1, 0}, 100, dflt, false, "Roof", 3},
        {"past the scaled mesh's edge", {12.5f, 10, 10}, {0, -1, 0}, 100, dflt, false, "Floor", 10},
        {"a zero direction hits nothing", {0, 1, 0}, {0, 0, 0}, 100, dflt, false, "", 0},
    };
    for (const RayCase& c : cases) {
        // No real distance is negative, so a hit that failed to report its distance would show up
        // in the check below.
        float distance = -1;
        EXPECT_EQ(b.first(c.origin, c.direction, c.max_distance, c.mask, c.triggers, &distance), c.expected) << c.what;
        // Curved shapes are met by Bullet's iterative convex cast, good to a few millimetres.
        if (*c.expected) {
            EXPECT_NEAR(distance, c.distance, 5e-3f) << c.what;
        }
    }
}

// A long ray is looked along in stretches, nearest first (16 m, then four times as far
// each time): whatever the stretch a surface falls in, or on the seam between two, the
// ray finds the nearest one at its true distance.
TEST(PhysicsQueries, ALongRayFindsTheNearestHitWhereverItLies) {
    // Lanes are 3 m apart and the boxes 1 m wide, so a ray down one lane cannot touch the next.
    // There is no floor, and the lane at z = 24 is left empty for a plain miss.
    SceneBuilder b;
    // Each lane along +x from (0, 1, z); a box's near face at `at` metres.
    auto wall = [&](const char* name, float z, float at, float depth = 1) {
        // Shifting the centre by half the depth puts the near face exactly at `at`: 15.5 with
        // depth 2 gives a box from 15.5 to 17.5. The lambda returns a pointer because a plain
        // `return b.box(...)` would hand back a copy, and setting is_trigger on that would not
        // reach the scene.
        return &b.box(name, {at + depth / 2, 1, z}, {depth, 1, 1});
    };
    wall("InTheFirst", 0, 7);
    wall("OnTheFirstSeam", 3, 16);
    // Its near face is in the first stretch and its body runs on past 16 m, so the hit must be
    // given at 15.5 and not at the seam.
    wall("AcrossTheFirstSeam", 6, 15.5f, 2);
    wall("InTheSecond", 9, 40);
    wall("JustBeforeTheSecondSeam", 12, 63.995f);
    // This and the next box fall in one stretch, from 64 to 256 m, so the nearer must be chosen
    // within it.
    wall("Nearer", 15, 100);
    wall("Farther", 15, 120);
    wall("FarOut", 18, 900);
    wall("Behind", 21, 300);
    // The trigger ends at 251 m, before the seam at 256, and the solid box begins at 300. With
    // triggers off the search must carry on into the next stretch instead of ending at the zone.
    wall("ZoneInFront", 21, 250)->is_trigger = true;
    b.start();
    const struct {
        float z;
        float max_distance;
        bool triggers;
        const char* expected;
        float distance;
    } cases[] = {
        {0, 1000, false, "InTheFirst", 7},
        {3, 1000, false, "OnTheFirstSeam", 16},
        {6, 1000, false, "AcrossTheFirstSeam", 15.5f},
        {9, 1000, false, "InTheSecond", 40},
        {12, 1000, false, "JustBeforeTheSecondSeam", 63.995f},
        {15, 1000, false, "Nearer", 100},
        {18, 1000, false, "FarOut", 900},
        {18, 899, false, "", 0},
        {21, 1000, false, "Behind", 300},
        {21, 1000, true, "ZoneInFront", 250},
        {24, 1000, false, "", 0},
    };
    for (const auto& c : cases) {
        float distance = -1;
        EXPECT_EQ(b.first({0, 1, c.z}, {1, 0, 0}, c.max_distance, physics::kAllLayers, c.triggers, &distance),
                  c.expected)
            << "lane " << c.z;
        // A fraction of a ray a kilometre long is good to a few millimetres.
        if (*c.expected) {
            EXPECT_NEAR(distance, c.distance, 5e-3f) << c.expected;
        }
    }
}

TEST(PhysicsQueries, AHitGivesThePointTheOutwardNormalAndTheCollider) {
    SceneBuilder b;
    build(b);
    b.start();
    engine::RaycastHit hit;
    // Asserted, since the fields read below mean something only after a hit. From z = -3 to the
    // ball's near side at z = -0.5 is 2.5 m.
    ASSERT_TRUE(physics::raycast({5, 1, -3}, {0, 0, 1}, 10, physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider, b.find("Ball").get_component<engine::Collider>());
    EXPECT_EQ(hit.object, &b.find("Ball"));
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    // A linecast takes two end points, not a direction and a length. Near's face at z = 4.5 lies
    // before the end at 6 but beyond the end at 4 in the second call.
    ASSERT_TRUE(physics::linecast({0, 1, 0}, {0, 1, 6}, physics::kDefaultRaycastLayers, hit));
    EXPECT_EQ(hit.object->name(), "Near");
    EXPECT_FALSE(physics::linecast({0, 1, 0}, {0, 1, 4}, physics::kDefaultRaycastLayers, hit));
}

// Keeps the order of the hits, so comparing the result with a list checks the sorting as well as
// the members. Each hit's object must still exist.
std::vector<std::string> names(const std::vector<engine::RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.object->name());
    return out;
}

using Names = std::vector<std::string>;

TEST(PhysicsQueries, RaycastAllListsEveryColliderOnTheRayNearestFirst) {
    SceneBuilder b;
    build(b);
    b.start();
    std::vector<engine::RaycastHit> hits;
    physics::raycast_all({0, 1, 0}, {0, 0, 1}, 100, physics::kAllLayers, hits);
    // The list is in parentheses because the macro would otherwise split it into arguments at its
    // comma.
    EXPECT_EQ(names(hits), (Names{"Near", "Far"}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[1].distance, 9.5f, 1e-3f);
    // Far's face is at 9.5 m, just out of reach of a 9 m ray.
    EXPECT_EQ(names(physics::raycast_all({0, 1, 0}, {0, 0, 1}, 9)), (Names{"Near"}));
    EXPECT_EQ(names(physics::raycast_all({0, 1, 0}, {0, 0, -1}, 100)), (Names{"Back"}));
    EXPECT_EQ(names(physics::raycast_all({0, 1, 0}, {0, 0, -1}, 100, physics::kAllLayers, true)),
              (Names{"Zone", "Ghost", "Back"}));
    // Down onto the floor through the sphere: one hit each, though the ray crosses the sphere twice.
    EXPECT_EQ(names(physics::raycast_all({5, 5, 0}, {0, -1, 0}, 100, physics::kAllLayers)), (Names{"Ball", "Floor"}));
}

TEST(PhysicsQueries, SphereCastAllFindsWhatTheSweptSphereTouches) {
    SceneBuilder b;
    build(b);
    b.start();
    std::vector<engine::RaycastHit> hits =
        physics::sphere_cast_all({0, 1, 0}, 0.5f, {0, 0, 1}, 100, physics::kAllLayers);
    EXPECT_EQ(names(hits), (Names{"Near", "Far"}));
    ASSERT_EQ(hits.size(), 2u);
    // The distance is how far the sphere's centre travels before touching: 4.5 to the face less
    // the radius of 0.5.
    EXPECT_NEAR(hits[0].distance, 4, 1e-2f);
    EXPECT_NEAR(hits[0].normal.z, -1, 1e-2f);
    EXPECT_NEAR(hits[1].distance, 9, 1e-2f);
    // Passing 0.8 m above the ball's centre: a ray misses it, a sphere of 0.5 m does not.
    EXPECT_EQ(b.first({0, 1.8f, 0}, {1, 0, 0}, 7), "");
    hits = physics::sphere_cast_all({0, 1.8f, 0}, 0.5f, {1, 0, 0}, 7, physics::kAllLayers);
    ASSERT_EQ(names(hits), (Names{"Ball"}));
    // At contact the centres are 0.5 + 0.5 = 1 m apart. With 0.8 m of that upwards, sqrt(1 - 0.64)
    // = 0.6 m is left along x, and 5 - 0.6 = 4.4.
    EXPECT_NEAR(hits[0].distance, 4.4f, 1e-2f);
    EXPECT_TRUE(physics::sphere_cast_all({0, 1.8f, 0}, 0.5f, {1, 0, 0}, 7, physics::kAllLayers & ~bit(8)).empty());
    // Contact comes at 4 m, so a sweep of 3.9 m ends just short of it.
    EXPECT_TRUE(physics::sphere_cast_all({0, 1, 0}, 0.5f, {0, 0, 1}, 3.9f, physics::kAllLayers).empty());
}

TEST(PhysicsQueries, OverlapSphereListsTheCollidersItTouchesOnce) {
    SceneBuilder b;
    build(b);
    b.start();
    std::vector<engine::Collider*> found;
    physics::overlap_sphere({0, 1, 5}, 0.8f, physics::kAllLayers, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->object().name(), "Near");
    // The vector still holds the last answer, so a size of 1 here also shows that each call
    // replaces the contents instead of adding to them.
    physics::overlap_sphere({0, 1, 5.6f}, 0.3f, physics::kAllLayers, found);
    EXPECT_EQ(found.size(), 1u) << "a sphere touching a face";
    physics::overlap_sphere({0, 1, -5}, 0.5f, physics::kAllLayers, found);
    EXPECT_TRUE(found.empty()) << "triggers only when asked";
    physics::overlap_sphere({0, 1, -5}, 0.5f, physics::kAllLayers, found, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->object().name(), "Zone");
    // Centred at y = 0.5 with radius 0.8, the sphere reaches 0.3 m below the floor's top and into
    // Near as well, so only the mask can empty the list.
    physics::overlap_sphere({0, 0.5f, 5}, 0.8f, physics::kAllLayers & ~bit(0), found);
    EXPECT_TRUE(found.empty()) << "the floor and the near box are on layer 0";
    physics::overlap_sphere({0, 0.5f, 5}, 0.8f, physics::kAllLayers, found);
    EXPECT_EQ(found.size(), 2u);
}

TEST(PhysicsQueries, AMovedObjectIsHitAtItsNewPlaceFromTheNextStep) {
    SceneBuilder b;
    build(b);
    b.start();
    engine::SceneObject& near = b.find("Near");
    near.transform().set_position({3, 1, 5});
    b.step();
    EXPECT_EQ(b.first({0, 1, 0}, {0, 0, 1}), "Far");
    EXPECT_EQ(b.first({3, 1, 0}, {0, 0, 1}), "Near");
    // A parent's move carries its children's colliders.
    engine::SceneObject& holder = b.engine().scene().create_object("Holder");
    near.set_parent(&holder);
    // Raises Near from y = 1 to y = 3 without touching its own transform; the old height must then
    // be empty.
    holder.transform().set_position({0, 2, 0});
    b.step();
    EXPECT_EQ(b.first({3, 1, 0}, {0, 0, 1}), "");
    EXPECT_EQ(b.first({3, 3, 0}, {0, 0, 1}), "Near");
    // Walked a few centimetres a step, as an animal goes, it is met where it is at every
    // step, and rays past where it was find what stands behind.
    for (int i = 1; i <= 60; ++i) {
        holder.transform().set_position({0.04f * static_cast<float>(i), 2, 0});
        b.step();
        // The holder's x plus Near's own offset of 3 under it.
        const float x = 3 + 0.04f * static_cast<float>(i);
        ASSERT_EQ(b.first({x, 3, 0}, {0, 0, 1}), "Near") << "step " << i;
        // After 20 steps the box has walked 0.8 m, so from here on the ray 0.8 m behind goes where
        // its centre has already been. With a half width of 0.5 the box clears that ray by 0.3 m.
        if (i > 20) {
            ASSERT_EQ(b.first({x - 0.8f, 3, 0}, {0, 0, 1}), "") << "step " << i;
        }
    }
}

TEST(PhysicsQueries, DisabledAndDestroyedCollidersLeaveTheWorld) {
    SceneBuilder b;
    build(b);
    b.start();
    const std::size_t all = b.world().collider_count();
    engine::SceneObject& near = b.find("Near");
    // No step is run between switching the collider or its object off or on and the next query:
    // these changes must show at once.
    near.get_component<engine::Collider>()->set_enabled(false);
    EXPECT_EQ(b.first({0, 1, 0}, {0, 0, 1}), "Far");
    near.get_component<engine::Collider>()->set_enabled(true);
    EXPECT_EQ(b.first({0, 1, 0}, {0, 0, 1}), "Near");
    near.set_active(false);
    EXPECT_EQ(b.first({0, 1, 0}, {0, 0, 1}), "Far");
    near.set_active(true);
    b.engine().scene().destroy(near);
    // Destroying, unlike disabling, is followed by a step before the world is checked. `near` is
    // not used again after this.
    b.step();
    EXPECT_EQ(b.first({0, 1, 0}, {0, 0, 1}), "Far");
    EXPECT_EQ(b.world().collider_count(), all - 1);
}

TEST(PhysicsQueries, ALayerChangeTakesEffectAtTheNextStep) {
    SceneBuilder b;
    build(b);
    b.start();
    b.find("Near").set_layer(physics::kIgnoreRaycastLayer);
    // The default mask leaves the new layer out, so once the step has passed the change on, the
    // ray goes through Near to Far.
    b.step();
    EXPECT_EQ(b.first({0, 1, 0}, {0, 0, 1}), "Far");
}

TEST(PhysicsQueries, ColliderShapesWithoutGeometryStayOutAndSaySo) {
    SceneBuilder b;
    // The mesh has indices but no vertices, so none of them refers to a point and no triangle is
    // left.
    b.object("Empty", {0, 0, 0}).add_component<engine::MeshCollider>().triangles = {0, 1, 2};
    // A width of 0 in x is enough to leave the terrain without an area.
    b.object("Flat", {0, 0, 0}).add_component<engine::TerrainCollider>().size = {0, 10, 10};
    // Cleared just before start(), so the messages found below can only have come from bringing
    // the scene to life. They must match the engine's wording.
    engine::log::clear_capture();
    b.start();
    EXPECT_EQ(b.world().collider_count(), 0u);
    EXPECT_TRUE(engine::log::was_logged("mesh collider on 'Empty' has no triangles; it takes no part in physics"));
    EXPECT_TRUE(
        engine::log::was_logged("terrain on 'Flat' has no height samples or no size; it takes no part in physics"));
}

TEST(PhysicsQueries, ANewSceneStartsWithAnEmptyWorld) {
    SceneBuilder b;
    build(b);
    b.start();
    // Makes sure the first scene did fill the world; otherwise the count of 1 after the change
    // would prove little.
    EXPECT_GT(b.world().collider_count(), 0u);
    auto next = std::make_unique<engine::Scene>("Next");
    next->create_object("Lone").add_component<engine::SphereCollider>();
    b.engine().load_scene(std::move(next));
    b.step();
    EXPECT_EQ(b.world().collider_count(), 1u);
    // In the first scene this same ray met Near, so an empty answer shows that the old colliders
    // are gone.
    EXPECT_EQ(b.first({0, 1, 0}, {0, 0, 1}), "");
    EXPECT_EQ(b.first({0, 5, 0}, {0, -1, 0}), "Lone");
}

}  // namespace
