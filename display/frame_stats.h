// Frame-time figures for the benchmark: the mean and the 95th percentile.
#pragma once

#include <vector>

namespace display {

struct FrameStats {
    double mean_ms = 0;
    double p95_ms = 0;  // 95 % of the frames took at most this long
    int frames = 0;
};

// The figures of frame times given in seconds; zeros for none.
FrameStats frame_stats(std::vector<double> seconds);

}  // namespace display
