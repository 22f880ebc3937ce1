/*
 * Checks the random source in two ways: exact equality where a seed must reproduce a sequence, and
 * bounds with coverage where only the distribution matters. Sequence tests run two sources through
 * the same mix of draws and compare the results; the others draw thousands of values from a fixed
 * seed, so their outcome does not vary between runs.
 */
#include "engine/random/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace {

using engine::Random;

// A mix of every draw, so a difference anywhere in the sequence shows.
std::vector<float> draw_mix(Random& r, int n) {
    // Adds six floats a round, so 500 rounds give 3000. The order of the calls is part of the
    // result: a draw that used up more or less of the sequence would shift what follows it.
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(r.value());
        out.push_back(r.range(-3.0f, 8.0f));
        out.push_back(static_cast<float>(r.range(0, 1000)));
        out.push_back(r.chance(0.5f) ? 1.0f : 0.0f);
        const glm::vec3 p = r.on_unit_sphere();
        out.push_back(p.x);
        out.push_back(r.inside_unit_circle().y);
    }
    return out;
}

TEST(Random, TheSameSeedGivesTheSameSequenceAndReseedingRestartsIt) {
    Random a(42);
    Random b(42);
    const std::vector<float> first = draw_mix(a, 500);
    EXPECT_EQ(first, draw_mix(b, 500));

    // Reseeds a source that is already far into its sequence, so leftover state would show as a
    // difference.
    a.seed(42);
    EXPECT_EQ(a.seed_value(), 42u);
    EXPECT_EQ(first, draw_mix(a, 500));
}

TEST(Random, DifferentSeedsGiveDifferentSequences) {
    std::set<std::vector<float>> sequences;
    // Includes zero and the largest seed. The set drops equal sequences, so a size of 5 means that
    // no two seeds gave the same one.
    for (uint64_t seed : {0ull, 1ull, 2ull, 42ull, 0xFFFFFFFFFFFFFFFFull}) {
        Random r(seed);
        sequences.insert(draw_mix(r, 20));
    }
    EXPECT_EQ(sequences.size(), 5u);
}

// Replays and harness scripts depend on these exact numbers on every machine.
TEST(Random, SeedOneGivesTheSameNumbersOnEveryMachine) {
    Random r(1);
    std::vector<int> ints;
    for (int i = 0; i < 8; ++i) ints.push_back(r.range(0, 100));
    EXPECT_EQ(ints, (std::vector<int>{57, 22, 0, 83, 71, 62, 86, 29}));
    // The ninth draw's top 24 bits are 14548404.
    EXPECT_EQ(r.value(), 14548404.0f / 16777215.0f);
}

TEST(Random, TheProcessWideSourceFollowsItsSeed) {
    // Seeds the shared source, which stays advanced for whatever draws from it later in the
    // process.
    engine::random().seed(7);
    Random local(7);
    EXPECT_EQ(draw_mix(engine::random(), 50), draw_mix(local, 50));
}

TEST(Random, IntRangeStaysInsideWithMaxExcludedAndReachesBothEnds) {
    struct Case {
        int min, max;
        int lowest, highest;  // the values every long run must reach
    };
    // Equal or reversed bounds give the minimum: 7..7 yields 7 and 9..2 yields 9. The last two sit
    // at the ends of int, where a careless step past a bound would overflow.
    const Case cases[] = {
        {0, 10, 0, 9},
        {-5, 5, -5, 4},
        {3, 4, 3, 3},
        {7, 7, 7, 7},
        {9, 2, 9, 9},
        {-1, 0, -1, -1},
        {INT_MIN, INT_MIN + 3, INT_MIN, INT_MIN + 2},
        {INT_MAX - 3, INT_MAX, INT_MAX - 3, INT_MAX - 1},
    };
    Random r(99);
    for (const Case& c : cases) {
        int lo = INT_MAX, hi = INT_MIN;
        for (int i = 0; i < 5000; ++i) {
            const int v = r.range(c.min, c.max);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(lo, c.lowest) << c.min << ".." << c.max;
        EXPECT_EQ(hi, c.highest) << c.min << ".." << c.max;
    }
}

TEST(Random, IntRangeOverTheWholeIntSpanStaysInside) {
    Random r(5);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The span is 2^32 - 1, too large for an int, so max - min cannot be worked out in int
        // here.
        const int v = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatDrawsStayWithinTheirBounds) {
    struct Case {
        float min, max;
    };
    // Reversed bounds are allowed for floats and cover the same range, which is why lo and hi are
    // sorted before comparing.
    const Case cases[] = {{0.0f, 1.0f},  {-1.0f, 1.0f}, {5.0f, 5.0f},    {0.0f, 1e-3f},
                          {2.0f, -2.0f}, {-0.1f, 1e8f}, {1e-30f, 3e-30f}};
    Random r(3);
    for (const Case& c : cases) {
        const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        // Both start at the opposite end, so they pass the spread check only if draws really come
        // within 1% of each bound; for 0..1 that is at most 0.01 and at least 0.99.
        float seen_lo = hi, seen_hi = lo;
        for (int i = 0; i < 5000; ++i) {
            const float v = r.range(c.min, c.max);
            ASSERT_GE(v, lo) << c.min << ".." << c.max;
            ASSERT_LE(v, hi) << c.min << ".." << c.max;
            seen_lo = std::min(seen_lo, v);
            seen_hi = std::max(seen_hi, v);
        }
        // The draws spread over the range rather than sticking to one end.
        EXPECT_LE(seen_lo, lo + (hi - lo) * 0.01f);
        EXPECT_GE(seen_hi, hi - (hi - lo) * 0.01f);
    }
    for (int i = 0; i < 5000; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, ChanceHonoursItsProbability) {
    Random r(11);
    int hits = 0;
    for (int i = 0; i < 10000; ++i) {
        // Since value() can return exactly 0 and exactly 1, the certain cases are tried many times
        // to catch a wrong comparison at either end.
        EXPECT_FALSE(r.chance(0.0f));
        EXPECT_TRUE(r.chance(1.0f));
        EXPECT_FALSE(r.chance(-2.0f));
        EXPECT_TRUE(r.chance(3.0f));
        hits += r.chance(0.25f) ? 1 : 0;
    }
    // One standard deviation is about 43 hits, so a margin of 200 leaves room for chance but not
    // for a wrong probability.
    EXPECT_NEAR(hits, 2500, 200);
}

TEST(Random, PointsFallInsideOrOnTheirShapeAndCoverIt) {
    Random r(21);
    int quadrants[4] = {};
    int octants[8] = {};
    for (int i = 0; i < 4000; ++i) {
        const glm::vec2 c = r.inside_unit_circle();
        ASSERT_LE(c.x * c.x + c.y * c.y, 1.0f);
        // Each negative coordinate adds its own bit: x below zero alone counts in slot 1, both
        // below zero in slot 3.
        ++quadrants[(c.x < 0) + 2 * (c.y < 0)];

        const glm::vec3 b = r.inside_unit_sphere();
        ASSERT_LE(b.x * b.x + b.y * b.y + b.z * b.z, 1.0f);

        const glm::vec3 s = r.on_unit_sphere();
        ASSERT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 1.0f, 1e-5f);
        ++octants[(s.x < 0) + 2 * (s.y < 0) + 4 * (s.z < 0)];
    }
    // An even spread puts about 1000 of the 4000 points in each quadrant and 500 in each octant;
    // the limits allow for chance while catching a shape that is filled unevenly.
    for (int q : quadrants) EXPECT_GT(q, 800);
    for (int o : octants) EXPECT_GT(o, 350);
}

}  // namespace
