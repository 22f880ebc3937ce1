// The banner network: the top banner and interstitials.
#include "game/ads/networks.h"

#include "game/ads/network_detail.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <string>
#include <vector>

namespace game::ads {

using namespace detail;

namespace {

// Banners read this when a load starts, interstitials when one finishes, so an interstitial
// requested before initialize can still arrive.
bool g_banner_initialized = false;
std::string g_banner_app_id;
// Not owned: the last view shown. The destructor and destroy() clear it so it never dangles.
BannerView* g_banner_on_screen = nullptr;
// Weak, so being listed for updates does not keep a dropped ad alive.
std::vector<std::weak_ptr<InterstitialAd>> g_interstitials;

}  // namespace

BannerDisplay banner_display() {
    BannerDisplay d;
    // A hidden view stays registered here, so shown() has to be asked too. filled() may complete a
    // due load during this very call.
    if (g_banner_on_screen && g_banner_on_screen->shown() && g_banner_on_screen->filled()) {
        d.visible = true;
        d.position = g_banner_on_screen->position();
    }
    return d;
}

namespace banner_network {
void initialize(const std::string& app_id) {
    note("banner.initialize");
    g_banner_initialized = true;
    g_banner_app_id = app_id;
}
const std::string& app_id() { return g_banner_app_id; }
bool initialized() { return g_banner_initialized; }
}  // namespace banner_network

BannerView::BannerView(std::string unit_id, AdSize, AdPosition position)
    : unit_id_(std::move(unit_id)), position_(position) {
    note("banner.create");
}

BannerView::~BannerView() {
    if (g_banner_on_screen == this) g_banner_on_screen = nullptr;
}

void BannerView::load_ad(const AdRequest&) {
    note("banner.load");
    if (destroyed_) return;
    ++loads_;
    // The banner shown stays until the new one arrives; an empty or failed load keeps it.
    const Simulation sim = simulation("banner");
    // Decided now rather than at the due time: a load started before initialize never fills.
    // filled_ is left alone.
    loading_ = g_banner_initialized && !sim.fail && sim.fill;
    // With ready_after 0.5, a load at second 10 can fill from 10.5 on.
    due_ = now() + sim.ready_after;
}

void BannerView::show() {
    note("banner.show");
    if (destroyed_) return;
    shown_ = true;
    g_banner_on_screen = this;
}

void BannerView::hide() {
    note("banner.hide");
    if (destroyed_) return;
    shown_ = false;
}

void BannerView::destroy() {
    note("banner.destroy");
    shown_ = false;
    destroyed_ = true;
    filled_ = loading_ = false;
    if (g_banner_on_screen == this) g_banner_on_screen = nullptr;
}

// Banners have no part in update(); their load completes when somebody asks here.
bool BannerView::filled() {
    if (loading_ && now() >= due_) {
        loading_ = false;
        filled_ = true;
    }
    return filled_ && !destroyed_;
}

InterstitialAd::InterstitialAd(std::string unit_id) : unit_id_(std::move(unit_id)) { note("interstitial.create"); }

void InterstitialAd::load_ad(const AdRequest&) {
    note("interstitial.load");
    if (destroyed_) return;
    // Kept until the load ends, so settings changed meanwhile do not alter its outcome.
    sim_ = simulation("banner");
    loading_ = true;
    // Unlike a banner, an interstitial gives up the ad it holds as soon as it reloads.
    loaded_ = false;
    due_ = now() + sim_.ready_after;
    // Without an owning shared_ptr the ad is not listed, and its load advances only through
    // is_loaded(), show() or a direct advance().
    if (auto self = weak_from_this(); !self.expired()) {
        const bool known =
            std::any_of(g_interstitials.begin(), g_interstitials.end(),
                        [this](const std::weak_ptr<InterstitialAd>& w) { return w.lock().get() == this; });
        if (!known) g_interstitials.push_back(self);
    }
}

void InterstitialAd::advance() {
    if (!loading_ || destroyed_ || now() < due_) return;
    // Cleared before the callbacks: a handler that calls is_loaded() comes back here and would
    // otherwise raise the same result again.
    loading_ = false;
    if (!g_banner_initialized || sim_.fail) {
        OnAdFailedToLoad.raise(*this, AdFailedArgs{"Network error"});
    } else if (!sim_.fill) {
        OnAdFailedToLoad.raise(*this, AdFailedArgs{"No fill"});
    } else {
        // Set before the callback, so a handler may show the ad at once.
        loaded_ = true;
        OnAdLoaded.raise(*this, AdArgs{"interstitial"});
    }
}

bool InterstitialAd::is_loaded() {
    note("interstitial.is_loaded");
    advance();
    return loaded_ && !destroyed_;
}

void InterstitialAd::show() {
    note("interstitial.show");
    advance();
    if (!loaded_ || destroyed_) return;
    if (overlay().kind != OverlayKind::None) {
        // Another ad covers the screen: this one cannot show, and stays loaded for later.
        OnAdFailedToLoad.raise(*this, AdFailedArgs{"Screen covered"});
        return;
    }
    // The overlay keeps the ad alive until it closes, even if the game drops it meanwhile.
    auto self = weak_from_this().lock();
    assert(self && "an InterstitialAd is shown only while a shared_ptr owns it");
    if (!self) return;
    // The opening is told before the ad can close: without a presenter it closes at once.
    OnAdOpening.raise(*this, AdArgs{"interstitial"});
    // Must precede cover(), which without a presenter runs the ending before it returns; an
    // OnAdClosed handler would still find the spent ad loaded.
    loaded_ = false;  // an ad is shown once
    cover(OverlayKind::Interstitial, "banner", false, 0, [self](Ending ending) {
        if (ending == Ending::Failed) {
            self->OnAdFailedToLoad.raise(*self, AdFailedArgs{"Ad failed to show"});
            return;
        }
        // A click raises both callbacks, leaving first, then closed.
        if (ending == Ending::Clicked) self->OnAdLeavingApplication.raise(*self, AdArgs{"interstitial"});
        self->OnAdClosed.raise(*self, AdArgs{"interstitial"});
    });
}

// An overlay already showing this ad stays up, and its ending still raises the callbacks.
void InterstitialAd::destroy() {
    note("interstitial.destroy");
    destroyed_ = true;
    loading_ = loaded_ = false;
}

void detail::update_banner_network() {
    // By index: a callback may request another interstitial, which joins the list.
    for (std::size_t i = 0; i < g_interstitials.size(); ++i)
        if (auto ad = g_interstitials[i].lock()) ad->advance();
    // Pruned only after the loop, so the indexes above stay valid.
    std::erase_if(g_interstitials, [](const std::weak_ptr<InterstitialAd>& w) { return w.expired(); });
}

void detail::reset_banner_network() {
    g_banner_initialized = false;
    g_banner_on_screen = nullptr;
    g_banner_app_id.clear();
    g_interstitials.clear();
}

}  // namespace game::ads
