#include "display/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace display {

FrameStats frame_stats(std::vector<double> seconds) {
    FrameStats s;
    s.frames = static_cast<int>(seconds.size());
    if (seconds.empty()) return s;
    std::sort(seconds.begin(), seconds.end());
    s.mean_ms = std::accumulate(seconds.begin(), seconds.end(), 0.0) / static_cast<double>(seconds.size()) * 1000.0;
    // Nearest rank: the smallest time that at least 95 % of the frames do not exceed.
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(seconds.size())));
    s.p95_ms = seconds[std::max<std::size_t>(rank, 1) - 1] * 1000.0;
    return s;
}

}  // namespace display
