/*
 * Tests the ray, segment and contact functions for spheres, capsules and boxes in two ways: tables
 * of hand-worked cases, and seeded random cases compared with an independent answer. For the
 * random rays that answer is a signed distance function per shape, with Bullet's ray test as a
 * second opinion; for pairs of round shapes it is Bullet's contact test. The shapes sit at the
 * origin of their own space in the ray tests, so rays need no transform there, while the contact
 * test poses both shapes in the world. Cases too close to call are skipped or allowed for by a
 * small count, and minimum tallies make sure that both outcomes were really tried.
 */
#include "engine/physics/primitive_shapes.h"

#include "engine/random/random.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace physics = engine::physics;

// Hand-worked entries and misses, one table for the three shapes; rays along +x unless said.
TEST(PrimitiveShapes, RaysEnterWhereTheShapeBeginsAndNeverFromInside) {
    // Fractions are parts of the ray's whole delta, not metres: head on, the sphere of radius 1 is
    // met at x = -1, which is 4 of 10 m, so 0.4. At 0.6 off centre the half chord is 0.8, so the
    // entry is at x = -0.8, fraction 0.42, and the normal is that point itself. Capsules take
    // axis, radius and half the length of the core segment, so one with 0.5 and 1 reaches 1.5 from
    // its centre; coming down from 5 that is 3.5 of 10.
    const struct {
        const char* what;
        // Filled in while the table is built, so every ray is cast before the first row is
        // checked.
        std::optional<physics::RayEntry> got;
        float fraction;  // < 0: no hit
        // Not read in rows that expect a miss.
        glm::vec3 normal;
    } cases[] = {
        {"sphere, head on", physics::ray_enters_sphere({-5, 0, 0}, {10, 0, 0}, 1), 0.4f, {-1, 0, 0}},
        {"sphere, off centre", physics::ray_enters_sphere({-5, 0.6f, 0}, {10, 0, 0}, 1), 0.42f, {-0.8f, 0.6f, 0}},
        {"sphere, passing by", physics::ray_enters_sphere({-5, 1.01f, 0}, {10, 0, 0}, 1), -1, {}},
        {"sphere, too short", physics::ray_enters_sphere({-5, 0, 0}, {3.9f, 0, 0}, 1), -1, {}},
        {"sphere, heading away", physics::ray_enters_sphere({-5, 0, 0}, {-10, 0, 0}, 1), -1, {}},
        {"sphere, from inside", physics::ray_enters_sphere({0.2f, 0, 0}, {10, 0, 0}, 1), -1, {}},
        {"capsule, side", physics::ray_enters_capsule({-5, 0.3f, 0}, {10, 0, 0}, 1, 0.5f, 1), 0.45f, {-1, 0, 0}},
        {"capsule, side off centre",
         physics::ray_enters_capsule({-5, 0.3f, 0.3f}, {10, 0, 0}, 1, 0.5f, 1),
         0.46f,
         {-0.8f, 0, 0.6f}},
        {"capsule, top end",
         physics::ray_enters_capsule({-5, 1.3f, 0}, {10, 0, 0}, 1, 0.5f, 1),
         0.46f,
         {-0.8f, 0.6f, 0}},
        {"capsule, down its axis", physics::ray_enters_capsule({0, 5, 0}, {0, -10, 0}, 1, 0.5f, 1), 0.35f, {0, 1, 0}},
        {"capsule along x, its end",
         physics::ray_enters_capsule({-5, 0, 0}, {10, 0, 0}, 0, 0.5f, 1),
         0.35f,
         {-1, 0, 0}},
        {"capsule along z, its side",
         physics::ray_enters_capsule({-5, 0, 0.9f}, {10, 0, 0}, 2, 0.5f, 1),
         0.45f,
         {-1, 0, 0}},
        {"capsule, over the top", physics::ray_enters_capsule({-5, 1.6f, 0}, {10, 0, 0}, 1, 0.5f, 1), -1, {}},
        {"capsule, from inside an end", physics::ray_enters_capsule({0, 1.2f, 0}, {10, 0, 0}, 1, 0.5f, 1), -1, {}},
        {"box, face", physics::ray_enters_box({-5, 0.5f, 0.5f}, {10, 0, 0}, {1, 2, 3}), 0.4f, {-1, 0, 0}},
        {"box, from above", physics::ray_enters_box({0.5f, 5, 0}, {0, -10, 0}, {1, 2, 3}), 0.3f, {0, 1, 0}},
        {"box, slanting onto the top", physics::ray_enters_box({-2.5f, 4, 0}, {4, -4, 0}, {1, 2, 3}), 0.5f, {0, 1, 0}},
        {"box, parallel outside", physics::ray_enters_box({-5, 2.5f, 0}, {10, 0, 0}, {1, 2, 3}), -1, {}},
        {"box, past a corner", physics::ray_enters_box({-5, 0, 0}, {10, 10, 0}, {1, 2, 3}), -1, {}},
        {"box, from inside", physics::ray_enters_box({0, 0, 0}, {10, 0, 0}, {1, 2, 3}), -1, {}},
        {"box, from its face outwards", physics::ray_enters_box({1, 0, 0}, {10, 0, 0}, {1, 2, 3}), -1, {}},
    };
    // The box rows show the rule for slabs: the ray is inside once it has entered all three, so
    // the last entry counts. Slanting onto the top, it passes x = -1 at 0.375 and y = 2 at 0.5,
    // which gives 0.5 and an upward normal. Past the corner, it leaves the y slab at 0.2 before it
    // enters the x slab at 0.4, and misses.
    for (const auto& c : cases) {
        if (c.fraction < 0) {
            EXPECT_FALSE(c.got) << c.what;
            continue;
        }
        // An ASSERT, because the two checks below dereference the optional; it ends the whole test
        // at the first row without a hit.
        ASSERT_TRUE(c.got) << c.what;
        EXPECT_NEAR(c.got->fraction, c.fraction, 1e-5f) << c.what;
        // Comparing the difference of the vectors catches a flipped normal and one of the wrong
        // length alike.
        EXPECT_NEAR(glm::distance(c.got->normal, c.normal), 0, 1e-4f) << c.what;
    }
}

// Seeded rays at each shape, judged by the shape's exact distance function: a hit lies on
// the surface with its normal pointing out, and nothing of the ray before it (or of a
// missing ray) is inside. Bullet's own convex cast, which stops within some millimetres of
// a surface, finds the same hits but for the odd ray that grazes one.
TEST(PrimitiveShapes, RaysHitTheSurfaceFirstAndAgreeWithBullet) {
    // One shape seen three ways, which must all describe the same solid about the origin. The
    // unique_ptr makes the struct move-only, so shapes are pushed as temporaries.
    struct Shape {
        std::unique_ptr<btConvexShape> bullet;
        std::function<std::optional<physics::RayEntry>(glm::vec3, glm::vec3)> ray;
        std::function<float(glm::vec3)> distance;  // signed: negative inside
    };
    // Bullet's capsule height is the distance between the centres of the two end spheres, hence 2
    // * half; the cases differ only in the class Bullet has for each axis.
    auto capsule = [](int axis, float radius, float half) {
        Shape s;
        if (axis == 0) s.bullet = std::make_unique<btCapsuleShapeX>(radius, 2 * half);
        else if (axis == 1) s.bullet = std::make_unique<btCapsuleShape>(radius, 2 * half);
        else s.bullet = std::make_unique<btCapsuleShapeZ>(radius, 2 * half);
        // Captured by value, since the function outlives the call that made it.
        s.ray = [=](glm::vec3 f, glm::vec3 d) { return physics::ray_enters_capsule(f, d, axis, radius, half); };
        s.distance = [=](glm::vec3 p) {
            glm::vec3 q(0);
            // The nearest point of the core segment: only the coordinate along the axis is kept,
            // held within the segment. With radius 0.4 and half 0.6, a point 1.5 up the axis is
            // 0.9 from the core's end and so 0.5 outside.
            q[axis] = std::clamp(p[axis], -half, half);
            return glm::distance(p, q) - radius;
        };
        return s;
    };
    std::vector<Shape> shapes;
    shapes.push_back({std::make_unique<btSphereShape>(0.7f),
                      [](glm::vec3 f, glm::vec3 d) { return physics::ray_enters_sphere(f, d, 0.7f); },
                      [](glm::vec3 p) { return glm::length(p) - 0.7f; }});
    shapes.push_back(capsule(0, 0.4f, 0.6f));
    shapes.push_back(capsule(1, 0.4f, 0.6f));
    shapes.push_back(capsule(2, 0.3f, 1.0f));
    const glm::vec3 half(0.5f, 1.0f, 1.5f);
    shapes.push_back({std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)),
                      [=](glm::vec3 f, glm::vec3 d) { return physics::ray_enters_box(f, d, half); },
                      [=](glm::vec3 p) {
                          // How far the point lies beyond the faces on each axis, negative where
                          // it is between them. Outside, the positive parts form the distance: 0.3
                          // and 0.4 beyond two faces give 0.5. Inside, they are all zero and the
                          // largest negative value, the nearest face, remains: -0.5 at the centre
                          // of this box.
                          const glm::vec3 q = glm::abs(p) - half;
                          return glm::length(glm::max(q, glm::vec3(0))) + std::min(std::max({q.x, q.y, q.z}), 0.0f);
                      }});
    engine::Random rng(5);
    int hits = 0, misses = 0, disagreements = 0;
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const Shape& shape = shapes[k];
        for (int i = 0; i < 400; ++i) {
            const glm::vec3 dir =
                glm::normalize(glm::vec3(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f)));
            // Six metres back, shifted by at most 1.5 m on each axis, the start is at least 3.4 m
            // from the origin. The farthest any shape reaches is the box's corner at 1.87 m, so no
            // ray starts inside.
            const glm::vec3 from =
                -dir * 6.0f + glm::vec3(rng.range(-1.5f, 1.5f), rng.range(-1.5f, 1.5f), rng.range(-1.5f, 1.5f));
            // As dir has length 1 this is the ray's length in metres; the short ones can end
            // before the shape, which adds misses of that kind to those that pass by.
            const glm::vec3 delta = dir * rng.range(3.0f, 12.0f);
            const std::optional<physics::RayEntry> ours = shape.ray(from, delta);
            const float end = ours ? ours->fraction : 1.0f;
            // The samples stop one short of the end, so the hit point itself is left to the checks
            // below. A ray that hits must be outside up to there within rounding, while one
            // reported as a miss may dip 2 mm into the surface, as a grazing ray does.
            for (int j = 0; j < 400; ++j)
                ASSERT_GT(shape.distance(from + delta * (end * j / 400.0f)), ours ? -1e-5f : -2e-3f)
                    << "shape " << k << " ray " << i << ": inside before " << (ours ? "the hit" : "its end");
            if (ours) {
                const glm::vec3 p = from + ours->fraction * delta;
                EXPECT_NEAR(shape.distance(p), 0, 1e-4f) << "shape " << k << " ray " << i;
                EXPECT_NEAR(glm::length(ours->normal), 1, 1e-4f) << "shape " << k << " ray " << i;
                // One centimetre along the normal must add one centimetre of distance; a normal
                // that points inwards or leans over the surface gains less.
                EXPECT_NEAR(shape.distance(p + 0.01f * ours->normal), 0.01f, 1e-4f) << "shape " << k << " ray " << i;
            }
            btCollisionObject object;
            object.setCollisionShape(shape.bullet.get());
            const btVector3 a(from.x, from.y, from.z), b = a + btVector3(delta.x, delta.y, delta.z);
            btCollisionWorld::ClosestRayResultCallback bullet(a, b);
            btTransform ta, tb;
            ta.setIdentity();
            ta.setOrigin(a);
            tb.setIdentity();
            tb.setOrigin(b);
            // Needs no collision world; the object keeps its default identity transform, so Bullet
            // casts at the same shape in the same place. It only borrows the shape, which stays
            // owned by the list.
            btCollisionWorld::rayTestSingle(ta, tb, &object, shape.bullet.get(), object.getWorldTransform(), bullet);
            // Only rays on which both agree enter the two tallies.
            if (bool(ours) != bullet.hasHit()) ++disagreements;
            else if (ours) ++hits;
            else ++misses;
        }
    }
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
    // Five shapes with 400 rays each, so one ray in a hundred may differ.
    EXPECT_LE(disagreements, 20);  // of 2,000
}

// Segments of zero length stand for points, and parallel ones have no single nearest pair, so both
// are cases where a general solution would divide by zero.
TEST(PrimitiveShapes, SegmentsAreAsFarApartAsTheirNearestPoints) {
    const struct {
        const char* what;
        glm::vec3 p0, p1, q0, q1;
        float distance;
    } cases[] = {
        {"two points", {0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 0}, 5},
        {"a point over a segment's middle", {0, 2, 0}, {0, 2, 0}, {-1, 0, 0}, {1, 0, 0}, 2},
        {"a point past a segment's end", {3, 0, 0}, {3, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 2},
        {"crossing at a distance", {-1, 0, 0}, {1, 0, 0}, {0, -1, 1.5f}, {0, 1, 1.5f}, 1.5f},
        {"crossing", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0},
        {"parallel, side by side", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, 1},
        {"parallel, end to end", {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {5, 0, 0}, 1},
        {"skew, nearest at the ends", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 3, 0}, std::sqrt(2.0f)},
        {"a T, stem's end short of the bar", {0, 0, 0}, {0, 2, 0}, {-1, 3, 0}, {1, 3, 0}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(std::sqrt(physics::segment_distance_squared(c.p0, c.p1, c.q0, c.q1)), c.distance, 1e-5f) << c.what;
        // Both the order of the segments and the direction of each are reversed, which must not
        // change the distance.
        EXPECT_NEAR(std::sqrt(physics::segment_distance_squared(c.q1, c.q0, c.p1, c.p0)), c.distance, 1e-5f)
            << c.what << ", the other way round";
    }
}

// Seeded spheres and capsules posed anywhere, against Bullet's contact test: the same
// answer wherever the two are not within a millimetre of touching.
TEST(PrimitiveShapes, RoundShapesTouchWhereBulletFindsContact) {
    // The world keeps pointers to these three, so they are declared first and destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    engine::Random rng(11);
    auto pose = [&] {
        btTransform t;
        t.setOrigin(btVector3(rng.range(-1.5f, 1.5f), rng.range(-1.5f, 1.5f), rng.range(-1.5f, 1.5f)));
        // The z part is at least 0.1, so the axis cannot have zero length, by which the quaternion
        // would divide.
        t.setRotation(btQuaternion(btVector3(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(0.1f, 1.0f)),
                                   rng.range(0.0f, 6.28f)));
        return t;
    };
    // Turns a posed Bullet shape into a core segment with a radius. A sphere becomes a segment
    // with both ends at its centre; a capsule takes the world direction of its axis from the
    // matching column of the rotation, so the upright one reaches 0.7 each way.
    auto round = [](const btConvexShape& shape, const btTransform& t) {
        const glm::vec3 c(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z());
        if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
            return physics::RoundShape{c, c, static_cast<const btSphereShape&>(shape).getRadius()};
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        const btVector3 h = t.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
        const glm::vec3 half(h.x(), h.y(), h.z());
        return physics::RoundShape{c - half, c + half, capsule.getRadius()};
    };
    btSphereShape sphere(0.6f);
    btCapsuleShape upright(0.3f, 1.4f);
    btCapsuleShapeX lying(0.5f, 0.8f);
    const btConvexShape* shapes[] = {&sphere, &upright, &lying};
    int touching = 0, apart = 0;
    for (int i = 0; i < 600; ++i) {
        // The two indices run through all nine ordered pairs of shapes: i = 5 takes the lying
        // capsule with the upright one.
        const btConvexShape* sa = shapes[i % 3];
        const btConvexShape* sb = shapes[(i / 3) % 3];
        btCollisionObject a, b;
        a.setCollisionShape(const_cast<btConvexShape*>(sa));
        b.setCollisionShape(const_cast<btConvexShape*>(sb));
        a.setWorldTransform(pose());
        b.setWorldTransform(pose());
        const physics::RoundShape ra = round(*sa, a.getWorldTransform()), rb = round(*sb, b.getWorldTransform());
        // Negative where the shapes overlap, by the depth.
        const float gap = std::sqrt(physics::segment_distance_squared(ra.a, ra.b, rb.a, rb.b)) - ra.radius - rb.radius;
        if (std::abs(gap) < 1e-3f) continue;
        struct Touch : btCollisionWorld::ContactResultCallback {
            bool hit = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                // Bullet can report contact points that are still a little apart, so only a
                // distance of zero or less counts, and one such point is enough.
                hit = hit || cp.getDistance() <= 0;
                return 0;
            }
        } bullet;
        // Tests the two objects directly; neither has to be added to the world.
        world.contactPairTest(&a, &b, bullet);
        EXPECT_EQ(physics::round_shapes_touch(ra, rb), bullet.hit) << "pair " << i << ", " << gap << " m apart";
        ++(bullet.hit ? touching : apart);
    }
    // Guards against poses that are nearly all of one kind, where agreement would prove little.
    EXPECT_GT(touching, 50);
    EXPECT_GT(apart, 100);
}

}  // namespace
