// The video network: videos by placement, with a show result.
#include "game/ads/networks.h"

#include "game/ads/network_detail.h"

#include <map>
#include <string>

namespace game::ads {

using namespace detail;

namespace {

struct VideoState {
    std::string game_id;
    int initializations = 0;
    int shows = 0;
    // Filled only by initialize; a name absent here is never ready.
    std::map<std::string, Load, std::less<>> placements;
};
VideoState g_video;
constexpr const char* kRewardedPlacement = "rewardedVideo";

std::string placement_name(std::string_view placement) {
    return placement.empty() ? std::string(video_network::kDefaultPlacement) : std::string(placement);
}

}  // namespace

namespace video_network {
void initialize(const std::string& game_id) {
    note("video.initialize");
    ++g_video.initializations;
    g_video.game_id = game_id;
    // Indexing creates a missing entry. A repeated call replaces the game id and restarts only
    // placements that are neither loading nor ready, so an ad already held survives it.
    for (const char* name : {kDefaultPlacement, kRewardedPlacement}) {
        Load& load = g_video.placements[name];
        if (!load.busy_or_ready()) load.start("video");
    }
}

int initializations() { return g_video.initializations; }
const std::string& game_id() { return g_video.game_id; }

bool is_ready(std::string_view placement) {
    note("video.is_ready " + placement_name(placement));
    // Uses find and not indexing, so asking about an unknown placement does not add it.
    auto it = g_video.placements.find(placement_name(placement));
    return it != g_video.placements.end() && it->second.ready();
}

void show(std::string_view placement, ShowOptions options) {
    note("video.show " + placement_name(placement));
    // Owns the caller's callback and is copied into the overlay's callback, so the result can
    // arrive after show has returned. Without a callback the result is dropped.
    auto report = [cb = std::move(options.resultCallback)](ShowResult r) {
        if (cb) cb(r);
    };
    auto it = g_video.placements.find(placement_name(placement));
    if (it == g_video.placements.end() || !it->second.ready()) {
        report(ShowResult::Failed);
        return;
    }
    // The ad is used up as it shows; a screen covered already keeps it for later.
    it->second.state = Load::State::Idle;
    const auto result = [](Ending ending) {
        switch (ending) {
            case Ending::Skipped: return ShowResult::Skipped;
            case Ending::Failed: return ShowResult::Failed;
            // Every other ending counts as watched: Clicked, for example, gives Finished.
            default: return ShowResult::Finished;
        }
    };
    if (!cover(OverlayKind::Video, "video", true, simulation("video").length,
               [report, result](Ending ending) { report(result(ending)); })) {
        // Restored before the report, so a result callback that calls is_ready finds the ad
        // available again.
        it->second.state = Load::State::Ready;
        report(ShowResult::Failed);
        return;
    }
    ++g_video.shows;
}

int shows() { return g_video.shows; }
}  // namespace video_network

void detail::update_video_network() {
    // Only moves loads on. A placement that has been shown gets a new load from the next
    // initialize, the one place that calls start.
    for (auto& [name, load] : g_video.placements) load.advance();
}

void detail::reset_video_network() { g_video = VideoState{}; }

}  // namespace game::ads
