/*
 * Pins down the conventions and edge cases of the engine's math helpers: segment distance, Euler
 * angles, quaternions, vectors, scalar ranges and smooth damping. Most tests walk a table of
 * inputs with hand-worked results, and SCOPED_TRACE names the row that failed. Rotations are
 * compared by the angle between them, since q and -q turn things alike, and positions by distance.
 * Exact equality is kept for results that must be the target or the identity itself, with no
 * rounding left over. The smooth damp tests instead step a simulation and check limits that must
 * hold on every frame.
 */
#include "engine/math/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtx/string_cast.hpp>

namespace {

namespace m = engine::math;

const glm::vec3 kLeft = -m::kRight;
const glm::vec3 kDown = -m::kUp;
const glm::vec3 kBack = -m::kForward;

::testing::AssertionResult near(glm::vec3 actual, glm::vec3 expected, float eps = 1e-5f) {
    // A NaN makes this comparison false, so it ends as a failure and not as a pass.
    if (glm::length(actual - expected) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << glm::to_string(actual) << " is not " << glm::to_string(expected);
}

// Same rotation, whichever of q and -q each one is.
::testing::AssertionResult same_rotation(const glm::quat& a, const glm::quat& b, float degrees = 1e-2f) {
    // The angle is in degrees, so the default tolerance is a hundredth of a degree.
    float d = m::angle(a, b);
    if (d <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << glm::to_string(a) << " and " << glm::to_string(b) << " differ by " << d
                                         << " degrees";
}

bool is_unit(const glm::quat& q) { return std::abs(glm::length(q) - 1.0f) < 1e-5f; }

// ---- Segments --------------------------------------------------------------------

TEST(SegmentDistance, IsTheLeastDistanceBetweenAnyTwoPointsOfTheSegmentsWhicheverWayRound) {
    struct Case {
        const char* what;
        glm::vec3 a0, a1, b0, b1;
        float distance;
    };
    // Worked by hand from the closest pair of points. In the opposite ways row these are (1, 0, 0)
    // and (3, 1, 0), so the distance is the root of 2 * 2 + 1 * 1. The last three rows have
    // segments of no length, where dividing by the squared length would give NaN.
    const std::vector<Case> cases = {
        {"skew, crossing over", {-1, 0, 0}, {1, 0, 0}, {0, 2, -1}, {0, 2, 1}, 2},
        {"skew, closest at an end of one", {0, 0, 0}, {1, 0, 0}, {2, 1, -1}, {2, 1, 1}, std::sqrt(2.0f)},
        {"closest at an end of each", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 5, 0}, std::sqrt(2.0f)},
        {"intersecting", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0},
        {"parallel, side by side", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, 1},
        {"parallel, one past the other", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, 2},
        {"parallel, opposite ways", {0, 0, 0}, {1, 0, 0}, {4, 1, 0}, {3, 1, 0}, std::sqrt(5.0f)},
        {"a point over the middle of a segment", {0, 3, 0}, {0, 3, 0}, {-1, 0, 0}, {1, 0, 0}, 3},
        {"a point beyond the end of a segment", {5, 0, 0}, {5, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 4},
        {"two points", {1, 2, 3}, {1, 2, 3}, {1, 2, 7}, {1, 2, 7}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(m::segment_distance(c.a0, c.a1, c.b0, c.b1), c.distance, 1e-5f);
        EXPECT_NEAR(m::segment_distance(c.b0, c.b1, c.a0, c.a1), c.distance, 1e-5f) << "segments swapped";
        EXPECT_NEAR(m::segment_distance(c.a1, c.a0, c.b1, c.b0), c.distance, 1e-5f) << "ends swapped";
    }
}

// ---- Euler rotations -------------------------------------------------------------

TEST(EulerRotation, TurnsTheAxesTheWayTheConventionSays) {
    struct Case {
        glm::vec3 degrees;
        glm::vec3 in;
        glm::vec3 out;
    };
    const std::vector<Case> cases = {
        {{0, 90, 0}, m::kForward, m::kRight},  // yaw right
        {{0, -90, 0}, m::kForward, kLeft},
        {{0, 180, 0}, m::kForward, kBack},
        {{90, 0, 0}, m::kForward, kDown},  // pitch down
        {{-90, 0, 0}, m::kForward, m::kUp},
        {{90, 0, 0}, m::kUp, m::kForward},
        {{0, 0, 90}, m::kRight, m::kUp},  // roll
        {{0, 0, 90}, m::kUp, kLeft},
        {{0, 0, 0}, {0.3f, -2.0f, 5.0f}, {0.3f, -2.0f, 5.0f}},
        // z, then x, then y: each of these lands elsewhere in any other order.
        {{90, 90, 0}, m::kForward, kDown},      // x before y (y first would give right)
        {{0, 90, 90}, m::kRight, m::kUp},       // z before y (y first would give back)
        {{90, 0, 90}, m::kRight, m::kForward},  // z before x (x first would give up)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(glm::to_string(c.degrees) + " on " + glm::to_string(c.in));
        glm::quat q = m::euler(c.degrees);
        EXPECT_TRUE(is_unit(q));
        EXPECT_TRUE(near(m::rotate(q, c.in), c.out));
        // The three-float form has to agree with the vector form.
        EXPECT_TRUE(near(m::rotate(m::euler(c.degrees.x, c.degrees.y, c.degrees.z), c.in), c.out));
    }
}

TEST(EulerRotation, AxisImagesFollowTheRotation) {
    // A quarter yaw to the right carries forward onto right and right onto back, while up is the
    // axis and stays put.
    glm::quat q = m::euler(0, 90, 0);
    EXPECT_TRUE(near(m::right(q), kBack));
    EXPECT_TRUE(near(m::up(q), m::kUp));
    EXPECT_TRUE(near(m::forward(q), m::kRight));
}

TEST(EulerAngles, ReadBackTheAnglesInZeroTo360) {
    struct Case {
        glm::vec3 in;
        glm::vec3 out;
    };
    // Expected angles are the inputs wrapped into one turn: -170 reads as 190 and 725 as 5. At the
    // poles, 30 - 40 = -10 reads as 350, and 30 + 40 as 70.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{45, -170, 95}, {45, 190, 95}},
        {{89, 0, 0}, {89, 0, 0}},
        {{-89, 45, -45}, {271, 45, 315}},
        {{0, 270, 0}, {0, 270, 0}},
        {{30, 360, -360}, {30, 0, 0}},
        {{0, 0, -180}, {0, 0, 180}},
        {{-0.0f, -0.0f, -0.0f}, {0, 0, 0}},
        {{12, 725, 0}, {12, 5, 0}},
        // At the poles only y - z (x = 90) or y + z (x = -90) means anything: all of it
        // goes into y.
        {{90, 30, 40}, {90, 350, 0}},
        {{-90, 30, 40}, {270, 70, 0}},
        {{90, 0, 0}, {90, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(glm::to_string(c.in));
        glm::quat q = m::euler(c.in);
        // Scaling must not matter.
        for (glm::quat input : {q, q * 2.5f, -q}) {
            glm::vec3 got = m::euler_angles(input);
            for (int i = 0; i < 3; ++i) {
                EXPECT_GE(got[i], 0.0f);
                EXPECT_LT(got[i], 360.0f);
                // Negative zero passes the >= 0 check above, so its sign bit is tested separately.
                EXPECT_FALSE(std::signbit(got[i]));
                // Compare round the circle: 359.9999 and 0 are the same reading.
                EXPECT_NEAR(m::delta_angle(got[i], c.out[i]), 0.0f, 2e-3f) << "component " << i;
            }
            // The angles must also rebuild the rotation they came from, which covers the poles,
            // where y and z are merged.
            EXPECT_TRUE(same_rotation(m::euler(got), q));
        }
    }
}

TEST(EulerAngles, ZeroQuaternionReadsAsZeroAngles) {
    // A zero quaternion can't be normalised; a NaN from trying would fail the comparison.
    EXPECT_TRUE(near(m::euler_angles(glm::quat(0, 0, 0, 0)), glm::vec3(0)));
}

// ---- Quaternion helpers ----------------------------------------------------------

TEST(AngleAxis, NormalisesTheAxisAndTreatsAZeroAxisAsNoTurn) {
    // An axis of length 7 must give the same quarter turn as a unit one.
    EXPECT_TRUE(same_rotation(m::angle_axis(90, {0, 7, 0}), m::euler(0, 90, 0)));
    glm::quat none = m::angle_axis(90, glm::vec3(0));
    // The glm constructor takes w first, so this is the identity.
    EXPECT_EQ(none, glm::quat(1, 0, 0, 0));
}

TEST(QuatInterpolation, SlerpAndLerpClampTAndTakeTheShortWay) {
    glm::quat a = m::euler(0, 0, 0);
    glm::quat b = m::euler(0, 90, 0);
    EXPECT_TRUE(same_rotation(m::slerp(a, b, 0.5f), m::euler(0, 45, 0), 1e-3f));
    EXPECT_TRUE(same_rotation(m::slerp(a, b, -1.0f), a, 1e-3f));
    EXPECT_TRUE(same_rotation(m::slerp(a, b, 2.0f), b, 1e-3f));
    // Unclamped, t scales the whole turn: twice 90 degrees is 180, and minus once is -90.
    EXPECT_TRUE(same_rotation(m::slerp_unclamped(a, b, 2.0f), m::euler(0, 180, 0), 1e-3f));
    EXPECT_TRUE(same_rotation(m::slerp_unclamped(a, b, -1.0f), m::euler(0, -90, 0), 1e-3f));
    // -b is the same rotation as b; the path through it must still be the 90 degree one.
    EXPECT_TRUE(same_rotation(m::slerp(a, -b, 0.5f), m::euler(0, 45, 0), 1e-3f));
    // With equal ends the angle between them is zero, and the textbook slerp formula would divide
    // by its sine.
    EXPECT_TRUE(same_rotation(m::slerp(a, a, 0.3f), a));

    // Blending with -b as it stands would come out at -135 degrees, so the sign has to be flipped
    // first. Only the midpoint and the clamped ends are compared with exact turns, because a
    // normalised lerp does not turn at an even rate in between.
    glm::quat l = m::lerp(a, -b, 0.5f);
    EXPECT_TRUE(is_unit(l));
    EXPECT_TRUE(same_rotation(l, m::euler(0, 45, 0), 1e-3f));
    EXPECT_TRUE(same_rotation(m::lerp(a, b, 7.0f), b, 1e-3f));
    EXPECT_TRUE(same_rotation(m::lerp(a, b, -7.0f), a, 1e-3f));
}

TEST(LookRotation, PointsForwardAndKeepsUpAsCloseAsItCan) {
    struct Case {
        glm::vec3 forward;
        glm::vec3 up;
    };
    const std::vector<Case> cases = {
        {m::kRight, m::kUp},      {{0, 0, -5}, m::kUp},
        {{1, 1, 1}, m::kUp},      {{3, -2, 0.5f}, {1, 1, 0}},
        {m::kForward, {0, 4, 0}}, {m::kUp, m::kUp},
        {kDown, m::kUp},          {{0, 2, 0}, {0, -1, 0}},
        {m::kRight, m::kRight},   {m::kForward, glm::vec3(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(glm::to_string(c.forward) + " up " + glm::to_string(c.up));
        glm::quat q = m::look_rotation(c.forward, c.up);
        EXPECT_TRUE(is_unit(q));
        EXPECT_TRUE(near(m::forward(q), glm::normalize(c.forward)));
        EXPECT_NEAR(glm::dot(m::up(q), m::forward(q)), 0.0f, 1e-5f);
        // The best possible up is the requested one with its part along forward removed. When the
        // two are parallel, or up is zero, nothing is left of it; the roll is then free and only
        // the right angle checked above is required.
        glm::vec3 wanted = m::project_on_plane(c.up, c.forward);
        if (glm::length(wanted) > 1e-4f) {
            EXPECT_TRUE(near(m::up(q), glm::normalize(wanted)));
        }
    }
    // Without an up argument the result must match a plain yaw, so the default keeps the head
    // level.
    EXPECT_TRUE(same_rotation(m::look_rotation(m::kRight), m::euler(0, 90, 0)));
    // Looking straight down is a plain pitch, not a random roll.
    EXPECT_TRUE(same_rotation(m::look_rotation(kDown), m::euler(90, 0, 0)));
    // No direction to look in gives the identity, exactly.
    EXPECT_EQ(m::look_rotation(glm::vec3(0)), glm::quat(1, 0, 0, 0));
}

TEST(FromToRotation, TurnsOneDirectionOntoAnotherIncludingTheOppositeOne) {
    struct Case {
        glm::vec3 from;
        glm::vec3 to;
    };
    // Opposite directions are the hard rows: their cross product is zero, so it can't supply an
    // axis and another perpendicular one has to be found. Lengths vary because only the directions
    // should count.
    const std::vector<Case> cases = {
        {m::kForward, m::kRight}, {{1, 2, 3}, {-3, 0.5f, 2}}, {m::kForward, kBack}, {m::kRight, kLeft * 4.0f},
        {m::kUp, kDown},          {{2, 2, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(glm::to_string(c.from) + " to " + glm::to_string(c.to));
        glm::quat q = m::from_to_rotation(c.from, c.to);
        EXPECT_TRUE(is_unit(q));
        EXPECT_TRUE(near(m::rotate(q, glm::normalize(c.from)), glm::normalize(c.to)));
        // The smallest turn: exactly the angle between them.
        EXPECT_NEAR(m::angle(q, glm::quat(1, 0, 0, 0)), m::angle(c.from, c.to), 1e-2f);
    }
    EXPECT_EQ(m::from_to_rotation(glm::vec3(0), m::kUp), glm::quat(1, 0, 0, 0));
}

TEST(RotateTowards, StepsByAtMostMaxDegreesAndLandsOnTheTarget) {
    glm::quat from = m::euler(0, 0, 0);
    glm::quat to = m::euler(0, 100, 0);
    EXPECT_NEAR(m::angle(from, to), 100.0f, 1e-3f);
    // The negated target is the same rotation. Taking the quaternions' dot product with its sign
    // would give 260 degrees here.
    EXPECT_NEAR(m::angle(from, -to), 100.0f, 1e-3f);
    glm::quat q = from;
    int steps = 0;
    // The loop ends on exact equality, so the last step has to return the target itself and not
    // something close to it. The step limit keeps a failure from looping forever.
    while (q != to && steps < 100) {
        glm::quat next = m::rotate_towards(q, to, 30.0f);
        EXPECT_LE(m::angle(q, next), 30.0f + 1e-3f);
        q = next;
        ++steps;
    }
    // 100 degrees in steps of 30 goes 30, 30, 30 and 10.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(q, to);
    EXPECT_TRUE(same_rotation(m::rotate_towards(from, to, 30.0f), m::euler(0, 30, 0), 1e-3f));
}

// ---- Vectors ---------------------------------------------------------------------

TEST(VectorAngle, IsUnsignedAndZeroForAZeroVectorWhileSignedAngleFollowsTheAxis) {
    struct Case {
        glm::vec3 from;
        glm::vec3 to;
        float unsigned_degrees;
        float signed_about_up;
    };
    const std::vector<Case> cases = {
        {m::kForward, m::kRight, 90, 90},  // a yaw right is positive about up
        {m::kForward, kLeft, 90, -90},
        {m::kForward, kBack, 180, 180},
        {m::kRight, m::kRight * 3.0f, 0, 0},
        {{1, 0, 1}, m::kRight, 45, 45},
        {m::kForward, {1e-4f, 0, 1}, 5.7296e-3f, 5.7296e-3f},  // small angles keep their digits
        {glm::vec3(0), m::kRight, 0, 0},
        {m::kRight, glm::vec3(0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(glm::to_string(c.from) + " to " + glm::to_string(c.to));
        // The tolerance is far below the small angle row's 0.0057 degrees. An arccosine of the dot
        // product would fail there: in floats the cosine of so small an angle rounds to 1 and the
        // angle to 0.
        EXPECT_NEAR(m::angle(c.from, c.to), c.unsigned_degrees, 1e-4f);
        EXPECT_NEAR(m::signed_angle(c.from, c.to, m::kUp), c.signed_about_up, 1e-4f);
    }
}

TEST(VectorMoveTowards, StepsByAtMostMaxDistanceAndStopsOnTheTarget) {
    glm::vec3 target{3, 4, 0};
    // The target is 5 away, so one unit along the way is (3, 4, 0) / 5.
    EXPECT_TRUE(near(m::move_towards(glm::vec3(0), target, 1.0f), {0.6f, 0.8f, 0}));
    EXPECT_EQ(m::move_towards(glm::vec3(0), target, 5.0f), target);
    EXPECT_EQ(m::move_towards(glm::vec3(0), target, 100.0f), target);
    // Already there: no direction is left to normalise, and the result must still be exact.
    EXPECT_EQ(m::move_towards(target, target, 1.0f), target);
}

TEST(ProjectOnPlane, RemovesTheNormalComponentWhateverTheNormalsLength) {
    // The dot product has to be divided by the normal's squared length. Without that, y would
    // become 2 - 10 * 5 = -48 and not 0.
    EXPECT_TRUE(near(m::project_on_plane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}));
    // A zero normal defines no plane, so the vector comes back unchanged.
    EXPECT_TRUE(near(m::project_on_plane({1, 2, 3}, glm::vec3(0)), {1, 2, 3}));
}

// ---- Scalars ---------------------------------------------------------------------

TEST(ScalarHelpers, MoveTowardsNeverOvershoots) {
    struct Case {
        float current, target, max_delta, expected;
    };
    // The step is a size without a sign; the direction comes from the target, as in 10 towards 0
    // by 3 giving 7.
    const std::vector<Case> cases = {
        {0, 10, 3, 3}, {0, 10, 10, 10}, {0, 10, 25, 10}, {10, 0, 3, 7}, {-5, -6, 3, -6}, {2, 2, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(m::move_towards(c.current, c.target, c.max_delta), c.expected)
            << c.current << " -> " << c.target << " by " << c.max_delta;
    }
}

TEST(ScalarHelpers, AnglesWrapTheShortWayRound) {
    struct Case {
        float a, b, delta;
    };
    // Results lie above -180 and up to 180 inclusive, so a half turn is positive from either side.
    // From 10 to 350 the raw difference of 340 wraps to -20.
    const std::vector<Case> cases = {
        {10, 350, -20}, {350, 10, 20},  {0, 180, 180}, {0, -180, 180},
        {0, 540, 180},  {-720, 30, 30}, {90, 90, 0},   {0, 181, -179},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(m::delta_angle(c.a, c.b), c.delta, 1e-4f) << c.a << " to " << c.b;
    }
    // The result is not wrapped back into one turn: 350 plus half of the 20 degree way is 360.
    // Below, t = 3 is clamped to 1 and gives 370, not 10.
    EXPECT_NEAR(m::lerp_angle(350, 10, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(m::lerp_angle(350, 10, 3.0f), 370.0f, 1e-4f);
    EXPECT_NEAR(m::move_towards_angle(350, 10, 5), 355.0f, 1e-4f);
    // Within reach the target comes back as it was passed in, 10 and not 370, so callers can
    // compare for equality.
    EXPECT_EQ(m::move_towards_angle(350, 10, 25), 10.0f);
}

TEST(ScalarHelpers, RepeatPingPongAndLerpsStayInTheirRanges) {
    EXPECT_FLOAT_EQ(m::repeat(725, 360), 5);
    EXPECT_FLOAT_EQ(m::repeat(-1, 360), 359);
    EXPECT_FLOAT_EQ(m::repeat(360, 360), 0);
    EXPECT_LT(m::repeat(-1e-9f, 360), 360.0f);  // rounding must not return length itself

    // The value goes up to length and back down with a period of twice the length, so 1.5 reads as
    // 2 - 1.5 = 0.5. A zero length gives 0 instead of dividing by zero.
    EXPECT_FLOAT_EQ(m::ping_pong(0.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(m::ping_pong(1.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(m::ping_pong(2.0f, 1), 0.0f);
    EXPECT_FLOAT_EQ(m::ping_pong(-0.25f, 1), 0.25f);
    EXPECT_FLOAT_EQ(m::ping_pong(3.0f, 0), 0.0f);

    EXPECT_FLOAT_EQ(m::lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(m::lerp(2, 4, 2.0f), 4);
    EXPECT_FLOAT_EQ(m::lerp(2, 4, -1.0f), 2);
    EXPECT_FLOAT_EQ(m::inverse_lerp(2, 4, 3), 0.5f);
    // A descending range works too: (3.5 - 4) / (2 - 4) = 0.25. An empty range, as in the 2, 2, 2
    // line, gives 0.
    EXPECT_FLOAT_EQ(m::inverse_lerp(4, 2, 3.5f), 0.25f);
    EXPECT_FLOAT_EQ(m::inverse_lerp(2, 4, 9), 1);
    EXPECT_FLOAT_EQ(m::inverse_lerp(2, 2, 2), 0);
    EXPECT_FLOAT_EQ(m::clamp01(-3), 0);
    EXPECT_FLOAT_EQ(m::clamp01(0.25f), 0.25f);
}

// ---- Smooth damp -----------------------------------------------------------------

// Runs smooth_damp for a while; the positions after each step.
std::vector<float> damp(float start, float target, float velocity, float smooth_time, float max_speed, float dt,
                        float seconds) {
    std::vector<float> out;
    float x = start;
    // Rounded, because seconds / dt can land just under a whole number and truncating would drop a
    // step. The callers read the last element, so the time must cover at least one step.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) {
        // smooth_damp updates velocity in place; carrying it from step to step is what makes this
        // one continuous motion.
        x = m::smooth_damp(x, target, velocity, smooth_time, max_speed, dt);
        out.push_back(x);
    }
    return out;
}

TEST(SmoothDamp, ConvergesWithoutOvershootAndIsNearlyThereAfterThreeSmoothTimes) {
    struct Case {
        float start, target, velocity;
    };
    const std::vector<Case> cases = {
        {0, 10, 0},
        {10, -2, 0},
        {0, 1, 100},   // rushing in fast: the spring alone would fly past
        {0, 10, -20},  // heading away at first
    };
    const float smooth_time = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " -> " << c.target << " v " << c.velocity);
        std::vector<float> xs =
            damp(c.start, c.target, c.velocity, smooth_time, m::kInfinity, 1.0f / 60.0f, 3.0f * smooth_time);
        // Multiplying by the direction lets one inequality serve rising and falling rows. From 10
        // to -2 at x = 4 it is (4 + 2) * -1 = -6, still short of the target.
        const float dir = c.target > c.start ? 1.0f : -1.0f;
        for (float x : xs) EXPECT_LE((x - c.target) * dir, 0.0f);
        if (c.velocity * dir >= 0.0f) {  // moving towards the target, it never backs off
            for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE((xs[i] - xs[i - 1]) * dir, 0.0f);
        }
        // Three percent of the distance, or about 0.3 for a move from 0 to 10. The small constant
        // leaves room for rounding.
        EXPECT_NEAR(xs.back(), c.target, 0.03f * std::abs(c.target - c.start) + 1e-3f);
    }
    // From rest it is still well short after one smooth time: it eases in, not snaps.
    EXPECT_LT(damp(0, 10, 0, smooth_time, m::kInfinity, 1.0f / 60.0f, smooth_time).back(), 7.0f);
}

TEST(SmoothDamp, GivesTheSamePathAtAnyFrameRate) {
    // Half a second is 30 steps here and 120 at the higher rate.
    float at60 = damp(0, 10, 0, 0.4f, m::kInfinity, 1.0f / 60.0f, 0.5f).back();
    float at240 = damp(0, 10, 0, 0.4f, m::kInfinity, 1.0f / 240.0f, 0.5f).back();
    EXPECT_NEAR(at60, at240, 1e-3f);
}

TEST(SmoothDamp, RespectsMaxSpeedEvenWhenStartingFaster) {
    const float dt = 1.0f / 60.0f, max_speed = 5.0f;
    for (float v0 : {0.0f, 50.0f}) {
        SCOPED_TRACE(v0);
        float x = 0, v = v0, top = 0;
        for (int i = 0; i < 600; ++i) {
            // The target is out of reach: 600 steps at the cap cover 50 units of 1000, so the
            // motion never has to slow down for arrival.
            float next = m::smooth_damp(x, 1000, v, 0.3f, max_speed, dt);
            // Speed is taken from the distance really moved, and the stored velocity is checked as
            // well, since either could break the cap alone.
            float speed = (next - x) / dt;
            EXPECT_LE(speed, max_speed * 1.0001f);
            EXPECT_LE(std::abs(v), max_speed * 1.0001f);
            // From rest it eases in rather than snapping to the cap on the first frame.
            if (i == 0 && v0 == 0.0f) {
                EXPECT_LT(speed, 0.5f * max_speed);
            }
            top = std::max(top, speed);
            x = next;
        }
        EXPECT_GT(top, 0.95f * max_speed);  // cruises at the cap rather than crawling

        glm::vec3 p(0), pv(v0, 0, 0);
        for (int i = 0; i < 600; ++i) {
            glm::vec3 next = m::smooth_damp(p, {1000, 0, 0}, pv, 0.3f, max_speed, dt);
            EXPECT_LE(glm::length(next - p) / dt, max_speed * 1.0001f);
            if (i == 0 && v0 == 0.0f) {
                EXPECT_LT(glm::length(next - p) / dt, 0.5f * max_speed);
            }
            EXPECT_LE(glm::length(pv), max_speed * 1.0001f);
            p = next;
        }
        // Ten seconds at the cap would be 50 units, and at least 45 must be covered.
        EXPECT_GT(p.x, 0.9f * max_speed * 600 * dt);
    }
}

TEST(SmoothDamp, VectorFormConvergesWithoutPassingTheTarget) {
    const glm::vec3 target{3, 4, 0};
    // The second start velocity has length 50 and points straight at a target only 5 away, so an
    // unchecked spring would shoot past.
    for (glm::vec3 v0 : {glm::vec3(0), glm::vec3(30, 40, 0)}) {
        SCOPED_TRACE(glm::to_string(v0));
        glm::vec3 p(0), v = v0;
        for (int i = 0; i < 90; ++i) {
            p = m::smooth_damp(p, target, v, 0.5f, m::kInfinity, 1.0f / 60.0f);
            // Positive once p is beyond the plane through the target that faces the start; at the
            // origin it is -25.
            EXPECT_LE(glm::dot(p - target, target), 1e-5f);
        }
        // The 90 steps last 1.5 seconds, three smooth times, and 5 is the distance from the start,
        // so at most 0.15 may remain.
        EXPECT_LT(glm::length(p - target), 0.03f * 5.0f);
    }
}

TEST(SmoothDamp, ZeroDtChangesNothingAndAZeroSmoothTimeStaysFinite) {
    float v = 3.0f;
    // A paused frame must leave position and velocity exactly as they were. Working out a velocity
    // by dividing by dt would give NaN or infinity here.
    EXPECT_EQ(m::smooth_damp(1.0f, 10.0f, v, 0.5f, m::kInfinity, 0.0f), 1.0f);
    EXPECT_EQ(v, 3.0f);
    glm::vec3 vv(1, 2, 3);
    EXPECT_EQ(m::smooth_damp(glm::vec3(1), glm::vec3(10), vv, 0.5f, 4.0f, 0.0f), glm::vec3(1));
    EXPECT_EQ(vv, glm::vec3(1, 2, 3));

    v = 0.0f;
    // A zero smooth time must not reach a division. The move is then practically done in a single
    // step.
    float x = m::smooth_damp(0.0f, 1.0f, v, 0.0f, m::kInfinity, 1.0f / 60.0f);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(v));
    EXPECT_NEAR(x, 1.0f, 1e-4f);
}

}  // namespace
