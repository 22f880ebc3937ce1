// The four advertising networks the game talks to, one small layer per role, as the
// facade sees them: initialise, load, ask whether an ad is ready, show, and callbacks.
// They run in-process: a load finishes after a delay of real (unscaled) time read from
// the settings' "ads.<role>.simulate" block (ready_after seconds, fill, fail), so
// loads and shows keep working while game time stands still. Nothing here starts a
// thread; the networks advance when they are asked something and on update(), which the
// facade calls every frame. Nothing here writes to the log: identifiers and keys stay
// out of it, and the facade's callbacks write the lines the game wants.
//
// A shown interstitial or video covers the screen until the player closes it (see
// overlay()). Only a front end that draws the ads (set_presenter) keeps one up; without
// one there is nobody to close it, so a shown ad closes at once, a video as watched to
// the end. An ad that the presenter stops drawing fails, so nothing covers the game for ever.
#pragma once

#include "game/core/multicast.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace game::ads {

// How a simulated network answers a load.
struct Simulation {
    double ready_after = 0.5;  // s of real time a load takes [>= 0]
    bool fill = true;          // a finished load has an ad; otherwise it comes back empty
    bool fail = false;         // loads and initialisation fail with an error
    double length = 5;         // s of real time a video plays before it can be closed [>= 0]
};
// The simulate block of a role ("banner", "video", "second", "third"), defaults for
// whatever it leaves out.
Simulation simulation(std::string_view role);

// Advances every network to the current real time, running callbacks that came due.
void update();
// Forgets every network's state, the overlay and the banner on screen (for tests); the
// presenter stays as it was.
void reset_for_tests();

// While on, every call the game makes on a network is noted by name ("banner.load",
// "video.is_ready rewardedVideo", ...), oldest first; turning it on clears the notes.
void set_journal(bool on);
const std::vector<std::string>& journal();

// ---- What covers the screen, for a front end to draw ----

enum class OverlayKind { None, Interstitial, Video };

struct Overlay {
    OverlayKind kind = OverlayKind::None;
    std::string network;    // "banner", "video", "second" or "third"
    bool can_skip = false;  // a video offers Skip beside Close
};

// The full-screen ad showing now (kind None when nothing is).
const Overlay& overlay();
// Whether a front end draws the ads and lets the player close them. Off (the default),
// every ad closes as soon as it shows; turning it off closes one showing as failed.
void set_presenter(bool on);
bool presenter();
// The presenter drew the covering ad this frame. One left undrawn for
// kUndrawnLimit seconds of real time closes with its network's failure callback.
void overlay_drawn();
inline constexpr double kUndrawnLimit = 2.0;
// Real seconds until the covering video can be closed; 0 for an interstitial.
double overlay_seconds_left();

// Where the covering ad's parts lie on a screen of `screen` pixels (x, y, width, height
// from the top left): the panel, its close button (a video's once it has played) and a
// video's skip button (which closes the video once it has played).
struct OverlayLayout {
    glm::vec4 panel{0};
    glm::vec4 close{0};
    glm::vec4 skip{0};
};
OverlayLayout overlay_layout(glm::vec2 screen);
// A finger or the mouse, numbered as the front end likes (each finger its own number).
using PointerId = std::int64_t;
inline constexpr PointerId kMousePointer = std::numeric_limits<PointerId>::min();
inline constexpr PointerId kTapPointer = kMousePointer + 1;  // tap_overlay's own
// Pointer `pointer` pressed or lifted at `p` (screen pixels) while an ad covers the
// screen. The ad takes every touch while it shows (true); a press and lift of the same
// pointer on its close button closes it, on its skip button skips it (closes it, once the
// video has played), whatever other fingers do meanwhile. A lift whose press came before
// the ad does nothing. False when nothing covers the screen.
bool overlay_pointer_down(PointerId pointer, glm::vec2 p, glm::vec2 screen);
bool overlay_pointer_up(PointerId pointer, glm::vec2 p, glm::vec2 screen);
// A tap (press and lift) at the middle of one of the layout's rectangles.
void tap_overlay(glm::vec4 part, glm::vec2 screen);
// The player closed the ad (a video: watched it to the end).
void close_overlay();
// The player skipped a video, which ends it as watched once it has played; an
// interstitial just closes.
void skip_overlay();
// The player tapped the ad, which leaves the game for the advertiser's page; it closes.
void click_overlay();

enum class AdPosition { Top, Bottom };

// The banner as a front end draws it: shown, filled, full width at its position.
struct BannerDisplay {
    bool visible = false;
    AdPosition position = AdPosition::Top;
    float height = 90;  // px of the 1280x720 reference canvas
};
BannerDisplay banner_display();

// ---- The banner network: a top banner and interstitials ----

enum class AdSize { SmartBanner };  // full width, the network's height

// An ad request; the game asks for no targeting.
struct AdRequest {
    std::vector<std::string> keywords;
    bool has_targeting() const { return !keywords.empty(); }
};

// The text form of a callback's arguments.
struct AdArgs {
    std::string text;
};
struct AdFailedArgs {
    std::string message;  // why the load failed: "No fill" or "Network error"
};

namespace banner_network {
// Starts the network with the application identifier; ads load only once it started.
void initialize(const std::string& app_id);
bool initialized();
const std::string& app_id();  // as last given
}  // namespace banner_network

class BannerView {
public:
    BannerView(std::string unit_id, AdSize size, AdPosition position);
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;
    ~BannerView();

    // Loads a new banner into the view, replacing the one it has.
    void load_ad(const AdRequest& request);
    void show();
    void hide();
    // Gives the view back to the network; a destroyed view ignores every call.
    void destroy();

    bool shown() const { return shown_ && !destroyed_; }
    bool destroyed() const { return destroyed_; }
    bool filled();  // a loaded banner is there to be seen
    AdPosition position() const { return position_; }
    int loads() const { return loads_; }

private:
    std::string unit_id_;
    AdPosition position_;
    bool shown_ = false;
    bool destroyed_ = false;
    int loads_ = 0;
    double due_ = 0;
    bool loading_ = false;
    bool filled_ = false;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    explicit InterstitialAd(std::string unit_id);
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void load_ad(const AdRequest& request);
    bool is_loaded();
    // Covers the screen with the loaded ad; nothing when none is loaded or the screen is
    // covered already.
    void show();
    void destroy();
    bool destroyed() const { return destroyed_; }
    bool loading() const { return loading_; }

    // Runs callbacks that came due; update() does this for every live interstitial.
    void advance();

    Multicast<const InterstitialAd&, const AdArgs&> OnAdLoaded;
    Multicast<const InterstitialAd&, const AdFailedArgs&> OnAdFailedToLoad;
    Multicast<const InterstitialAd&, const AdArgs&> OnAdOpening;
    Multicast<const InterstitialAd&, const AdArgs&> OnAdClosed;
    Multicast<const InterstitialAd&, const AdArgs&> OnAdLeavingApplication;

private:
    std::string unit_id_;
    bool destroyed_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    double due_ = 0;
    Simulation sim_;
};

// ---- The video network: videos by placement, with a show result ----

enum class ShowResult : int { Failed, Skipped, Finished };

struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;  // empty: nobody hears the result
};

namespace video_network {
inline constexpr const char* kDefaultPlacement = "video";
// Starts the network with the game identifier and loads every placement that has no ad.
void initialize(const std::string& game_id);
int initializations();
const std::string& game_id();  // as last given
// Whether the placement has an ad to show; the default placement when empty.
bool is_ready(std::string_view placement = {});
// Shows the placement's ad; the result goes to the options' callback, Failed at once
// when there is no ad or the screen is covered.
void show(std::string_view placement = {}, ShowOptions options = {});
int shows();
}  // namespace video_network

// ---- The second network: one interstitial and one rewarded video at a time ----

namespace second_network {
// Starts the SDK; the platform hands it its key, the game never does. Loads wait for it.
void initialize_sdk();
int initializations();
void preload_interstitial();
bool has_preloaded_interstitial();
void show_interstitial();
void load_rewarded_video();
int rewarded_video_loads();
bool is_rewarded_video_ready();
void show_rewarded_video();
int shows();
}  // namespace second_network

// ---- The third network: cached interstitials by location, callbacks only ----

// A place in the game where an ad shows; its text form is its name.
struct Location {
    std::string name;
    static Location Default() { return {"Default"}; }
};

enum class ThirdError : int { Internal, InternetUnavailable, NoAdFound };
// The error's name.
const char* to_string(ThirdError error);

namespace third_network {
// With caching on, the network keeps an interstitial cached, starting itself if needed.
void set_auto_cache_ads(bool on);
bool auto_cache_ads();
bool has_interstitial(const Location& location = Location::Default());
void show_interstitial(const Location& location = Location::Default());
int shows();

inline Multicast<bool> didInitialize;
inline Multicast<const Location&, ThirdError> didFailToLoadInterstitial;
inline Multicast<const Location&> didDismissInterstitial;
inline Multicast<const Location&> didCloseInterstitial;
inline Multicast<const Location&> didClickInterstitial;
inline Multicast<const Location&> didCacheInterstitial;
}  // namespace third_network

}  // namespace game::ads
