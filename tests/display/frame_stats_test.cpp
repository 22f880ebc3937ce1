/*
 * Feeds lists of frame times in seconds to display::frame_stats and checks the frame count, mean
 * and 95th percentile it returns in milliseconds.
 */
#include "display/frame_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TEST(FrameStats, MeanAndNinetyFifthPercentileOfFrameTimes) {
    struct Case {
        std::vector<double> seconds;
        double mean_ms, p95_ms;
    };
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back(i / 1000.0);
    std::vector<double> shuffled = hundred;
    // The percentile must not depend on arrival order; the fixed seed repeats the same shuffle
    // each run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<double> one_stall(19, 0.016);
    one_stall.push_back(0.2);  // one long frame in twenty sits just past the 95th percentile
    // The percentile is a frame from the list, not interpolated: the 95th of 100, the 19th of 20.
    // No frames give zeros.
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{0.0167}, 16.7, 16.7},
        {hundred, 50.5, 95},
        {shuffled, 50.5, 95},
        {one_stall, (19 * 16 + 200) / 20.0, 16},
    };
    for (const Case& c : cases) {
        const display::FrameStats s = display::frame_stats(c.seconds);
        EXPECT_EQ(s.frames, static_cast<int>(c.seconds.size()));
        EXPECT_NEAR(s.mean_ms, c.mean_ms, 1e-9) << c.seconds.size() << " frames";
        EXPECT_NEAR(s.p95_ms, c.p95_ms, 1e-9) << c.seconds.size() << " frames";
    }
}

}  // namespace
