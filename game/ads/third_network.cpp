// The third network: cached interstitials by location, callbacks only.
#include "game/ads/networks.h"

#include "game/ads/network_detail.h"

namespace game::ads {

using namespace detail;

namespace {

struct ThirdState {
    bool auto_cache = false;
    Load init;  // the network starts itself on first use
    // Stays false when init ends in Failed, so a finished init alone does not permit caching.
    bool started = false;
    int shows = 0;
    Load cache;  // the Default location's interstitial
};
ThirdState g_third;

// Called wherever the cache may have become empty; the guards turn a repeated call into a no-op,
// so callers need not check first.
void third_cache_if_needed() {
    if (!g_third.started || !g_third.auto_cache) return;
    if (g_third.cache.busy_or_ready()) return;
    g_third.cache.start("third");
}

void third_advance() {
    if (g_third.init.state == Load::State::Idle) return;
    // started is set before the event, so a handler already sees the outcome. A cache load begun
    // here gets its first advance further down in the same call.
    if (g_third.init.advance()) {
        g_third.started = g_third.init.state != Load::State::Failed;
        third_network::didInitialize.raise(g_third.started);
        third_cache_if_needed();
    }
    // A load that ends without an ad is reported but not restarted here; the next try comes from a
    // show or from set_auto_cache_ads.
    if (g_third.cache.advance()) {
        const Location where = Location::Default();
        if (g_third.cache.state == Load::State::Ready) third_network::didCacheInterstitial.raise(where);
        else
            third_network::didFailToLoadInterstitial.raise(where, g_third.cache.state == Load::State::Failed
                                                                      ? ThirdError::InternetUnavailable
                                                                      : ThirdError::NoAdFound);
    }
}

void third_start() {
    // Failed is not Idle, so a start that failed is not repeated by later calls.
    if (g_third.init.state != Load::State::Idle) return;
    g_third.init.start("third");
    third_advance();
}

}  // namespace

const char* to_string(ThirdError error) {
    switch (error) {
        case ThirdError::Internal: return "Internal";
        case ThirdError::InternetUnavailable: return "InternetUnavailable";
        case ThirdError::NoAdFound: return "NoAdFound";
    }
    return "Internal";
}

namespace third_network {
void set_auto_cache_ads(bool on) {
    note(on ? "third.auto_cache on" : "third.auto_cache off");
    // Set before third_start, which may complete the init and consult the flag at once. The last
    // call serves a network that had started earlier.
    g_third.auto_cache = on;
    third_start();
    third_cache_if_needed();
}

bool auto_cache_ads() { return g_third.auto_cache; }

namespace {
bool cached(const Location& location) {
    // Even a plain query moves the network on, so has_interstitial can raise events before it
    // returns. Any location other than Default gets false, even while an ad is held.
    third_advance();
    return location.name == Location::Default().name && g_third.cache.ready();
}
}  // namespace

bool has_interstitial(const Location& location) {
    note("third.has_interstitial " + location.name);
    return cached(location);
}

void show_interstitial(const Location& location) {
    note("third.show_interstitial " + location.name);
    third_start();
    if (!cached(location)) {
        didFailToLoadInterstitial.raise(location, g_third.started ? ThirdError::NoAdFound : ThirdError::Internal);
        third_cache_if_needed();
        return;
    }
    // Emptied before cover so that the ending callback finds the slot free and can cache the next
    // ad. The callback holds its own copy of location, since the caller's reference may be gone by
    // the time the ad ends.
    g_third.cache.state = Load::State::Idle;
    if (!cover(OverlayKind::Interstitial, "third", false, 0, [location](Ending ending) {
            if (ending == Ending::Failed) {
                didFailToLoadInterstitial.raise(location, ThirdError::Internal);
                third_cache_if_needed();
                return;
            }
            // A click raises three events in order: click, dismiss, close. Other endings except
            // Failed raise only the last two.
            if (ending == Ending::Clicked) didClickInterstitial.raise(location);
            didDismissInterstitial.raise(location);
            didCloseInterstitial.raise(location);
            third_cache_if_needed();
        })) {
        g_third.cache.state = Load::State::Ready;
        didFailToLoadInterstitial.raise(location, ThirdError::Internal);
        return;
    }
    ++g_third.shows;
}

int shows() { return g_third.shows; }
}  // namespace third_network

void detail::update_third_network() { third_advance(); }

void detail::reset_third_network() {
    // The listeners live outside g_third, so each event is cleared separately, and subscribers
    // must register again after a reset.
    g_third = ThirdState{};
    third_network::didInitialize.clear();
    third_network::didFailToLoadInterstitial.clear();
    third_network::didDismissInterstitial.clear();
    third_network::didCloseInterstitial.clear();
    third_network::didClickInterstitial.clear();
    third_network::didCacheInterstitial.clear();
}

}  // namespace game::ads
