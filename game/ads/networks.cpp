#include "game/ads/networks.h"

#include "engine/app/application.h"
#include "engine/app/settings.h"
#include "engine/scene/engine.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <utility>

namespace game::ads {
namespace {

double now() { return engine::Engine::exists() ? engine::time().unscaled_time : 0.0; }

// How a full-screen ad ended.
enum class Ending { Closed, Skipped, Clicked, Failed };

// Which of the covering ad's buttons a touch went down on.
enum class Part { None, Close, Skip, Panel };

struct OverlayState {
    Overlay shown;
    std::function<void(Ending)> on_end;
    double closable_at = 0;  // real time from which the player may close it
    double drawn_at = 0;     // real time it was last drawn (or shown)
    Part pressed = Part::None;
};
OverlayState g_overlay;
bool g_presenter = false;

bool g_journal_on = false;
std::vector<std::string> g_journal;
void note(std::string entry) {
    if (g_journal_on) g_journal.push_back(std::move(entry));
}

void end_overlay(Ending ending) {
    if (g_overlay.shown.kind == OverlayKind::None) return;
    // Cleared first: the ending's callbacks may show the next ad.
    auto on_end = std::move(g_overlay.on_end);
    g_overlay = OverlayState{};
    if (on_end) on_end(ending);
}

// Covers the screen with an ad; false when something covers it already. Without a
// presenter the ad ends at once as closed: there is nobody to watch it.
bool cover(OverlayKind kind, std::string network, bool can_skip, double length, std::function<void(Ending)> on_end) {
    if (g_overlay.shown.kind != OverlayKind::None) return false;
    g_overlay.shown = Overlay{kind, std::move(network), can_skip};
    g_overlay.on_end = std::move(on_end);
    g_overlay.closable_at = now() + (kind == OverlayKind::Video ? length : 0.0);
    g_overlay.drawn_at = now();
    if (!g_presenter) close_overlay();
    return true;
}

bool inside(glm::vec2 p, glm::vec4 r) { return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.z && p.y <= r.y + r.w; }

// The part of the covering ad under `p`.
Part part_at(glm::vec2 p, glm::vec2 screen) {
    const OverlayLayout l = overlay_layout(screen);
    if (overlay_seconds_left() <= 0 && inside(p, l.close)) return Part::Close;
    if (g_overlay.shown.can_skip && overlay_seconds_left() > 0 && inside(p, l.skip)) return Part::Skip;
    return Part::Panel;
}

// A load that finishes after the role's delay, with an ad, empty, or with an error.
struct Load {
    enum class State { Idle, Loading, Ready, Empty, Failed };
    State state = State::Idle;
    double due = 0;
    Simulation sim;

    void start(std::string_view role) {
        sim = simulation(role);
        state = State::Loading;
        due = now() + sim.ready_after;
    }
    // True when the load finished in this call.
    bool advance() {
        if (state != State::Loading || now() < due) return false;
        state = sim.fail ? State::Failed : sim.fill ? State::Ready : State::Empty;
        return true;
    }
    bool ready() {
        advance();
        return state == State::Ready;
    }
    bool busy_or_ready() {
        advance();
        return state == State::Loading || state == State::Ready;
    }
};

// ---- banner network state ----
bool g_banner_initialized = false;
std::string g_banner_app_id;
BannerView* g_banner_on_screen = nullptr;
std::vector<std::weak_ptr<InterstitialAd>> g_interstitials;

// ---- video network state ----
struct VideoState {
    std::string game_id;
    int initializations = 0;
    int shows = 0;
    std::map<std::string, Load, std::less<>> placements;
};
VideoState g_video;
constexpr const char* kRewardedPlacement = "rewardedVideo";

std::string placement_name(std::string_view placement) {
    return placement.empty() ? std::string(video_network::kDefaultPlacement) : std::string(placement);
}

// ---- second network state ----
struct SecondState {
    bool started = false;
    int initializations = 0;
    int rewarded_loads = 0;
    int shows = 0;
    Load interstitial;
    Load rewarded;
};
SecondState g_second;

// ---- third network state ----
struct ThirdState {
    bool auto_cache = false;
    Load init;  // the network starts itself on first use
    bool started = false;
    int shows = 0;
    Load cache;  // the Default location's interstitial
};
ThirdState g_third;

void third_cache_if_needed() {
    if (!g_third.started || !g_third.auto_cache) return;
    if (g_third.cache.busy_or_ready()) return;
    g_third.cache.start("third");
}

void third_advance() {
    if (g_third.init.state == Load::State::Idle) return;
    if (g_third.init.advance()) {
        g_third.started = g_third.init.state != Load::State::Failed;
        third_network::didInitialize.raise(g_third.started);
        third_cache_if_needed();
    }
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
    if (g_third.init.state != Load::State::Idle) return;
    g_third.init.start("third");
    third_advance();
}

}  // namespace

Simulation simulation(std::string_view role) {
    const std::string base = "ads." + std::string(role) + ".simulate.";
    auto& s = engine::settings();
    Simulation sim;
    sim.ready_after = std::max(0.0, s.get_double(base + "ready_after", sim.ready_after));
    sim.fill = s.get_bool(base + "fill", sim.fill);
    sim.fail = s.get_bool(base + "fail", sim.fail);
    sim.length = std::max(0.0, s.get_double(base + "length", sim.length));
    return sim;
}

void update() {
    // A covering ad the presenter no longer draws would hide the game for good.
    if (g_overlay.shown.kind != OverlayKind::None && now() - g_overlay.drawn_at > kUndrawnLimit)
        end_overlay(Ending::Failed);
    // By index: a callback may request another interstitial, which joins the list.
    for (std::size_t i = 0; i < g_interstitials.size(); ++i)
        if (auto ad = g_interstitials[i].lock()) ad->advance();
    std::erase_if(g_interstitials, [](const std::weak_ptr<InterstitialAd>& w) { return w.expired(); });
    for (auto& [name, load] : g_video.placements) load.advance();
    g_second.interstitial.advance();
    g_second.rewarded.advance();
    third_advance();
}

void reset_for_tests() {
    g_overlay = OverlayState{};  // the presenter is the front end's: it stays
    g_banner_initialized = false;
    g_banner_on_screen = nullptr;
    g_banner_app_id.clear();
    g_interstitials.clear();
    g_video = VideoState{};
    g_second = SecondState{};
    g_third = ThirdState{};
    g_journal.clear();
    third_network::didInitialize.clear();
    third_network::didFailToLoadInterstitial.clear();
    third_network::didDismissInterstitial.clear();
    third_network::didCloseInterstitial.clear();
    third_network::didClickInterstitial.clear();
    third_network::didCacheInterstitial.clear();
}

void set_journal(bool on) {
    g_journal_on = on;
    g_journal.clear();
}

const std::vector<std::string>& journal() { return g_journal; }

const Overlay& overlay() { return g_overlay.shown; }

void set_presenter(bool on) {
    g_presenter = on;
    if (!on) end_overlay(Ending::Failed);
}
bool presenter() { return g_presenter; }

void overlay_drawn() { g_overlay.drawn_at = now(); }

double overlay_seconds_left() {
    if (g_overlay.shown.kind == OverlayKind::None) return 0;
    return std::max(0.0, g_overlay.closable_at - now());
}

OverlayLayout overlay_layout(glm::vec2 screen) {
    OverlayLayout l;
    // A card over most of the screen; the buttons are finger-sized on a phone.
    const float margin = 0.06f * screen.y;
    l.panel = {margin, margin, screen.x - 2 * margin, screen.y - 2 * margin};
    const float button = 0.12f * screen.y;
    l.close = {l.panel.x + l.panel.z - button - margin / 2, l.panel.y + margin / 2, button, button};
    const glm::vec2 skip(3.2f * button, button);
    l.skip = {l.panel.x + l.panel.z - skip.x - margin / 2, l.panel.y + l.panel.w - skip.y - margin / 2, skip.x, skip.y};
    return l;
}

bool overlay_pointer_down(glm::vec2 p, glm::vec2 screen) {
    if (g_overlay.shown.kind == OverlayKind::None) return false;
    g_overlay.pressed = part_at(p, screen);
    return true;
}

void tap_overlay(glm::vec4 part, glm::vec2 screen) {
    const glm::vec2 middle(part.x + part.z / 2, part.y + part.w / 2);
    overlay_pointer_down(middle, screen);
    overlay_pointer_up(middle, screen);
}

bool overlay_pointer_up(glm::vec2 p, glm::vec2 screen) {
    if (g_overlay.shown.kind == OverlayKind::None) return false;
    const Part down = std::exchange(g_overlay.pressed, Part::None);
    // A press that slides off its button does nothing, as with the game's own buttons.
    if (down != part_at(p, screen)) return true;
    if (down == Part::Close) close_overlay();
    else if (down == Part::Skip) skip_overlay();
    return true;
}
void close_overlay() { end_overlay(Ending::Closed); }
void skip_overlay() { end_overlay(g_overlay.shown.can_skip ? Ending::Skipped : Ending::Closed); }
void click_overlay() { end_overlay(Ending::Clicked); }

BannerDisplay banner_display() {
    BannerDisplay d;
    if (g_banner_on_screen && g_banner_on_screen->shown() && g_banner_on_screen->filled()) {
        d.visible = true;
        d.position = g_banner_on_screen->position();
    }
    return d;
}

// ---- banner network ----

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
    loading_ = g_banner_initialized && !sim.fail && sim.fill;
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
    sim_ = simulation("banner");
    loading_ = true;
    loaded_ = false;
    due_ = now() + sim_.ready_after;
    if (auto self = weak_from_this(); !self.expired()) {
        const bool known =
            std::any_of(g_interstitials.begin(), g_interstitials.end(),
                        [this](const std::weak_ptr<InterstitialAd>& w) { return w.lock().get() == this; });
        if (!known) g_interstitials.push_back(self);
    }
}

void InterstitialAd::advance() {
    if (!loading_ || destroyed_ || now() < due_) return;
    loading_ = false;
    if (!g_banner_initialized || sim_.fail) {
        OnAdFailedToLoad.raise(*this, AdFailedArgs{"Network error"});
    } else if (!sim_.fill) {
        OnAdFailedToLoad.raise(*this, AdFailedArgs{"No fill"});
    } else {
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
    if (g_overlay.shown.kind != OverlayKind::None) {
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
    loaded_ = false;  // an ad is shown once
    cover(OverlayKind::Interstitial, "banner", false, 0, [self](Ending ending) {
        if (ending == Ending::Failed) {
            self->OnAdFailedToLoad.raise(*self, AdFailedArgs{"Ad failed to show"});
            return;
        }
        if (ending == Ending::Clicked) self->OnAdLeavingApplication.raise(*self, AdArgs{"interstitial"});
        self->OnAdClosed.raise(*self, AdArgs{"interstitial"});
    });
}

void InterstitialAd::destroy() {
    note("interstitial.destroy");
    destroyed_ = true;
    loading_ = loaded_ = false;
}

// ---- video network ----

namespace video_network {
void initialize(const std::string& game_id) {
    note("video.initialize");
    ++g_video.initializations;
    g_video.game_id = game_id;
    for (const char* name : {kDefaultPlacement, kRewardedPlacement}) {
        Load& load = g_video.placements[name];
        if (!load.busy_or_ready()) load.start("video");
    }
}

int initializations() { return g_video.initializations; }
const std::string& game_id() { return g_video.game_id; }

bool is_ready(std::string_view placement) {
    note("video.is_ready " + placement_name(placement));
    auto it = g_video.placements.find(placement_name(placement));
    return it != g_video.placements.end() && it->second.ready();
}

void show(std::string_view placement, ShowOptions options) {
    note("video.show " + placement_name(placement));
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
            default: return ShowResult::Finished;
        }
    };
    if (!cover(OverlayKind::Video, "video", true, simulation("video").length,
               [report, result](Ending ending) { report(result(ending)); })) {
        it->second.state = Load::State::Ready;
        report(ShowResult::Failed);
        return;
    }
    ++g_video.shows;
}

int shows() { return g_video.shows; }
}  // namespace video_network

// ---- second network ----

namespace second_network {
void initialize_sdk() {
    note("second.initialize");
    ++g_second.initializations;
    g_second.started = true;
}

int initializations() { return g_second.initializations; }

void preload_interstitial() {
    note("second.preload_interstitial");
    if (g_second.started && !g_second.interstitial.busy_or_ready()) g_second.interstitial.start("second");
}

bool has_preloaded_interstitial() {
    note("second.has_preloaded_interstitial");
    return g_second.interstitial.ready();
}

void show_interstitial() {
    note("second.show_interstitial");
    if (!g_second.interstitial.ready()) return;
    g_second.interstitial.state = Load::State::Idle;
    if (!cover(OverlayKind::Interstitial, "second", false, 0, {})) {
        g_second.interstitial.state = Load::State::Ready;
        return;
    }
    ++g_second.shows;
}

void load_rewarded_video() {
    note("second.load_rewarded_video");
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

// ---- third network ----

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
    g_third.auto_cache = on;
    third_start();
    third_cache_if_needed();
}

bool auto_cache_ads() { return g_third.auto_cache; }

namespace {
bool cached(const Location& location) {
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
    g_third.cache.state = Load::State::Idle;
    if (!cover(OverlayKind::Interstitial, "third", false, 0, [location](Ending ending) {
            if (ending == Ending::Failed) {
                didFailToLoadInterstitial.raise(location, ThirdError::Internal);
                third_cache_if_needed();
                return;
            }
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

}  // namespace game::ads
