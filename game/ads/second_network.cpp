// The second network: one interstitial and one rewarded video at a time.
#include "game/ads/networks.h"

#include "game/ads/network_detail.h"

namespace game::ads {

using namespace detail;

namespace {

// The two loads are independent, so one ad of each kind can be held at once. Everything sits in
// one value so that a reset can replace it whole.
struct SecondState {
    bool started = false;
    int initializations = 0;
    int rewarded_loads = 0;
    int shows = 0;
    Load interstitial;
    Load rewarded;
};
SecondState g_second;

}  // namespace

namespace second_network {
void initialize_sdk() {
    note("second.initialize");
    ++g_second.initializations;
    g_second.started = true;
}

int initializations() { return g_second.initializations; }

void preload_interstitial() {
    note("second.preload_interstitial");
    // A request made before initialize_sdk, or while an ad is loading or held, is dropped and not
    // queued, so the caller has to ask again.
    if (g_second.started && !g_second.interstitial.busy_or_ready()) g_second.interstitial.start("second");
}

bool has_preloaded_interstitial() {
    note("second.has_preloaded_interstitial");
    return g_second.interstitial.ready();
}

void show_interstitial() {
    note("second.show_interstitial");
    if (!g_second.interstitial.ready()) return;
    // The ad leaves Ready before cover runs, so anything that asks during that call finds none. If
    // cover refuses, the ad is put back and the show is not counted.
    g_second.interstitial.state = Load::State::Idle;
    if (!cover(OverlayKind::Interstitial, "second", false, 0, {})) {
        g_second.interstitial.state = Load::State::Ready;
        return;
    }
    ++g_second.shows;
}

void load_rewarded_video() {
    note("second.load_rewarded_video");
    // Counted ahead of the guard, so calls that start no load count too.
    ++g_second.rewarded_loads;
    if (g_second.started && !g_second.rewarded.busy_or_ready()) g_second.rewarded.start("second");
}

int rewarded_video_loads() { return g_second.rewarded_loads; }

bool is_rewarded_video_ready() {
    note("second.is_rewarded_video_ready");
    return g_second.rewarded.ready();
}

void show_rewarded_video() {
    note("second.show_rewarded_video");
    if (!g_second.rewarded.ready()) return;
    g_second.rewarded.state = Load::State::Idle;
    if (!cover(OverlayKind::Video, "second", true, simulation("second").length, {})) {
        g_second.rewarded.state = Load::State::Ready;
        return;
    }
    ++g_second.shows;
}

int shows() { return g_second.shows; }
}  // namespace second_network

void detail::update_second_network() {
    // The results of both calls are ignored: this network raises no events, and callers poll the
    // ready functions.
    g_second.interstitial.advance();
    g_second.rewarded.advance();
}

void detail::reset_second_network() { g_second = SecondState{}; }

}  // namespace game::ads
