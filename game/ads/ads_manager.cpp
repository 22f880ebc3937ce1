/*
 * Puts the ads of several networks behind one scene component, whose methods show banners,
 * interstitials and rewarded videos and open the store links. on_create makes the component the
 * current instance, on_start requests the first ads, on_frame runs the ads update, and on_destroy
 * takes its handlers off again. The banner and the interstitial are static, so they pass from one
 * facade to the next across scene loads, while subscriptions belong to a single facade. Most show
 * methods also ask for the next ad, so that a later call can find one ready. Only a finished video
 * started with the callback adds to the player's "cash".
 */
#include "game/ads/ads_manager.h"

#include "engine/app/application.h"
#include "engine/app/settings.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "game/ads/networks.h"

#include <climits>

namespace game {

// Set by the latest on_create and null while no facade is in charge, so users must check it.
AdsManager* AdsManager::instance = nullptr;
// Null until the first RequestBanner. After DestroyAllAds it still points at the destroyed view,
// which RequestBanner detects and replaces.
std::unique_ptr<ads::BannerView> AdsManager::bannerView;
std::shared_ptr<ads::InterstitialAd> AdsManager::interstitial;

namespace {
// Named only by ShowRewardedVideoWithCallback; ShowVideoAd gives the network no placement.
constexpr const char* kRewardedPlacement = "rewardedVideo";
constexpr int kVideoReward = 100;  // "cash" for a rewarded video watched to the end
}  // namespace

AdsManager::AdsManager() {
    // Identifiers, the key and the links are build settings of the app, kept out of the
    // code; a scene may still set its own.
    const auto& s = engine::settings();
    AppAndroidId = s.get_string("ads.banner.app_id");
    BannerAndroidId = s.get_string("ads.banner.banner_id");
    InterstitialAndroidId = s.get_string("ads.banner.interstitial_id");
    VideoAd_AndroidId = s.get_string("ads.video.game_id");
    secondNetworkAndroidKey = s.get_string("ads.second.app_key");
    // Worked out once here, so a package_identifier loaded into the settings later does not change
    // the link of an existing facade.
    rateUsLink = RateLink();
    moreAppsLink = s.get_string("store.more_apps_url");
    privacyPolicyLink = s.get_string("store.privacy_url");
}

void AdsManager::on_create() {
    instance = this;
    // A token for pending callbacks: they hold it weakly, and it expires when on_destroy resets
    // it, which tells them this facade is gone.
    alive_ = std::make_shared<AdsManager*>(this);
    // AppAndroidId is used here, so a scene's own value must be in place before on_create runs.
    ads::banner_network::initialize(AppAndroidId);
}

void AdsManager::on_start() { InitAllAds(); }

void AdsManager::on_frame() { ads::update(); }

void AdsManager::on_destroy() {
    // The next scene's facade may have taken over already; clearing without this test would wipe
    // out its registration.
    if (instance == this) instance = nullptr;
    // From here on a video result that is still pending goes to whatever instance then holds, or
    // is dropped when that is null.
    alive_.reset();
    // The shared ad objects outlive this facade; its handlers must not.
    if (auto ad = handled_.lock()) {
        // handled_ is the ad that received the handlers, which need not be the one in interstitial
        // now. The handlers capture a raw this, so each subscription made in RequestInterstitial
        // needs its match here.
        ad->OnAdLoaded.unsubscribe(this);
        ad->OnAdFailedToLoad.unsubscribe(this);
        ad->OnAdOpening.unsubscribe(this);
        ad->OnAdClosed.unsubscribe(this);
        ad->OnAdLeavingApplication.unsubscribe(this);
    }
    namespace third = ads::third_network;
    // Runs even when SetThirdNetworkEvents never did, so unsubscribe has to accept an owner it
    // does not know. Keep this list in step with the subscriptions there.
    third::didInitialize.unsubscribe(this);
    third::didFailToLoadInterstitial.unsubscribe(this);
    third::didDismissInterstitial.unsubscribe(this);
    third::didCloseInterstitial.unsubscribe(this);
    third::didClickInterstitial.unsubscribe(this);
    third::didCacheInterstitial.unsubscribe(this);
}

// RequestBanner has to come before ShowBanner, which does nothing while there is no view. The
// network set-up calls are repeated along the way and again after shows, so they must tolerate
// being called more than once.
void AdsManager::InitAllAds() {
    RequestBanner();
    RequestInterstitial();
    InitSecondNetwork();
    ads::third_network::set_auto_cache_ads(true);
    // Called for its side effect: when no video is ready it starts loading on both networks. The
    // answer is not used.
    CheckRewardedVideoIsAvailable();
    ShowBanner();
    engine::log::info("InitAllAds");
    InitSecondNetworkRewardedVideo();
    InitVideoNetwork();
}

void AdsManager::DestroyAllAds() {
    if (bannerView) {
        bannerView->hide();
        bannerView->destroy();
    }
    if (interstitial) interstitial->destroy();
}

void AdsManager::InitVideoNetwork() { ads::video_network::initialize(VideoAd_AndroidId); }

// Passes no result callback, so a video shown this way does not reach HandleShowResult.
void AdsManager::ShowVideoAd() {
    if (ads::video_network::is_ready()) ads::video_network::show();
    InitVideoNetwork();
}

void AdsManager::InitSecondNetwork() {
    ads::second_network::initialize_sdk();
    ads::second_network::preload_interstitial();
}

void AdsManager::InitSecondNetworkRewardedVideo() {
    ads::second_network::initialize_sdk();
    ads::second_network::load_rewarded_video();
}

// Readiness is not tested again after the loads are started, so a false answer means asking again
// later.
bool AdsManager::CheckRewardedVideoIsAvailable() {
    if (ads::second_network::is_rewarded_video_ready() || ads::video_network::is_ready()) return true;
    InitSecondNetworkRewardedVideo();
    InitVideoNetwork();
    return false;
}

void AdsManager::ShowSecondNetworkRewardedVideo() {
    if (ads::second_network::is_rewarded_video_ready()) ads::second_network::show_rewarded_video();
    ads::second_network::load_rewarded_video();
}

// The video network goes first and the second network is used only when the first has nothing
// ready. With neither ready nothing is shown, and both start loading for a later call.
void AdsManager::ShowAnyRewardedVideo() {
    if (ads::video_network::is_ready()) {
        ShowVideoAd();
        InitVideoNetwork();
    } else if (ads::second_network::is_rewarded_video_ready()) {
        ShowSecondNetworkRewardedVideo();
        InitSecondNetworkRewardedVideo();
    } else {
        InitSecondNetworkRewardedVideo();
        InitVideoNetwork();
    }
}

void AdsManager::ShowSecondNetworkInterstitial() {
    // Without a preloaded ad this call shows nothing, but the preload below still runs.
    if (ads::second_network::has_preloaded_interstitial()) ads::second_network::show_interstitial();
    ads::second_network::initialize_sdk();
    ads::second_network::preload_interstitial();
}

void AdsManager::SetThirdNetworkEvents() {
    namespace third = ads::third_network;
    third::didInitialize.subscribe(this, [this](bool status) { didInitialize(status); });
    third::didFailToLoadInterstitial.subscribe(
        this, [this](const ads::Location& l, ads::ThirdError e) { didFailToLoadInterstitial(l, e); });
    third::didDismissInterstitial.subscribe(this, [this](const ads::Location& l) { didDismissInterstitial(l); });
    third::didCloseInterstitial.subscribe(this, [this](const ads::Location& l) { didCloseInterstitial(l); });
    third::didClickInterstitial.subscribe(this, [this](const ads::Location& l) { didClickInterstitial(l); });
    third::didCacheInterstitial.subscribe(this, [this](const ads::Location& l) { didCacheInterstitial(l); });
}

void AdsManager::ShowThirdNetworkInterstitial() {
    // The flag keeps the handlers from being subscribed again on later calls. Subscribing comes
    // before the show so that events raised by it are heard.
    if (!isHandleThirdNetworkEvents) {
        SetThirdNetworkEvents();
        isHandleThirdNetworkEvents = true;
    }
    ads::third_network::show_interstitial(ads::Location::Default());
}

void AdsManager::didInitialize(bool status) { engine::log::info("didInitialize: {}", status ? "True" : "False"); }

void AdsManager::didFailToLoadInterstitial(const ads::Location& location, ads::ThirdError error) {
    engine::log::info("didFailToLoadInterstitial: {} at location {}", ads::to_string(error), location.name);
}

void AdsManager::didDismissInterstitial(const ads::Location& location) {
    engine::log::info("didDismissInterstitial: {}", location.name);
}

void AdsManager::didCloseInterstitial(const ads::Location& location) {
    engine::log::info("didCloseInterstitial: {}", location.name);
}

void AdsManager::didClickInterstitial(const ads::Location& location) {
    engine::log::info("didClickInterstitial: {}", location.name);
}

void AdsManager::didCacheInterstitial(const ads::Location& location) {
    engine::log::info("didCacheInterstitial: {}", location.name);
}

// A screen may start before the first facade has made the banner; there is then nothing
// to hide or show yet.
void AdsManager::HideBanner() {
    if (bannerView) bannerView->hide();
}

void AdsManager::ShowBanner() {
    if (bannerView) bannerView->show();
}

void AdsManager::RequestBanner() {
    // A banner given back with DestroyAllAds takes no more ads, so it is made anew.
    if (!bannerView || bannerView->destroyed())
        bannerView = std::make_unique<ads::BannerView>(BannerAndroidId, ads::AdSize::SmartBanner, ads::AdPosition::Top);
    // A live view is reused, so calling this again only loads another ad into it.
    bannerView->load_ad(ads::AdRequest{});
}

void AdsManager::RequestInterstitial() {
    // The previous object is only dropped: an ad of it still on screen keeps it alive.
    interstitial = std::make_shared<ads::InterstitialAd>(InterstitialAndroidId);
    interstitial->load_ad(ads::AdRequest{});
    if (!isHandleEvents) {
        interstitial->OnAdLoaded.subscribe(
            this, [this](const ads::InterstitialAd& s, const ads::AdArgs& a) { HandleOnAdLoaded(s, a); });
        interstitial->OnAdFailedToLoad.subscribe(
            this, [this](const ads::InterstitialAd& s, const ads::AdFailedArgs& a) { HandleOnAdFailedToLoad(s, a); });
        interstitial->OnAdOpening.subscribe(
            this, [this](const ads::InterstitialAd& s, const ads::AdArgs& a) { HandleOnAdOpened(s, a); });
        interstitial->OnAdClosed.subscribe(
            this, [this](const ads::InterstitialAd& s, const ads::AdArgs& a) { HandleOnAdClosed(s, a); });
        interstitial->OnAdLeavingApplication.subscribe(
            this, [this](const ads::InterstitialAd& s, const ads::AdArgs& a) { HandleOnAdLeavingApplication(s, a); });
        // Remembered apart from interstitial, which the next request replaces; on_destroy needs
        // the ad that really carries the handlers.
        handled_ = interstitial;
        isHandleEvents = true;
    }
}

void AdsManager::ShowInterstitial() {
    if (interstitial && interstitial->is_loaded()) interstitial->show();
    RequestInterstitial();
}

void AdsManager::HandleOnAdLoaded(const ads::InterstitialAd&, const ads::AdArgs& args) {
    engine::log::info("Interstitialload success: {}", args.text);
}

void AdsManager::HandleOnAdFailedToLoad(const ads::InterstitialAd&, const ads::AdFailedArgs& args) {
    engine::log::info("Interstitial Failed to load: {}", args.message);
}

void AdsManager::HandleOnAdOpened(const ads::InterstitialAd&, const ads::AdArgs& args) {
    engine::log::info("Interstitial opens/Clicked: {}", args.text);
}

void AdsManager::HandleOnAdClosed(const ads::InterstitialAd&, const ads::AdArgs& args) {
    engine::log::info("Interstitial closed: {}", args.text);
}

void AdsManager::HandleOnAdLeavingApplication(const ads::InterstitialAd&, const ads::AdArgs& args) {
    engine::log::info("ad click caused the user to leave the application{}", args.text);
}

void AdsManager::ShowRewardedVideoWithCallback() {
    ads::ShowOptions options;
    // The video can outlive this facade (a scene load while it plays); the player's
    // reward then goes through the facade in charge by then.
    options.resultCallback = [alive = std::weak_ptr<AdsManager*>(alive_)](ads::ShowResult result) {
        // If facade A starts a video and a scene load replaces it with B, A's token has expired
        // and instance is B, so B credits the reward. With no facade left, target is null and the
        // result is dropped.
        AdsManager* target = alive.expired() ? instance : *alive.lock();
        if (target) target->HandleShowResult(result);
    };
    ads::video_network::show(kRewardedPlacement, std::move(options));
}

void AdsManager::HandleShowResult(ads::ShowResult result) {
    switch (result) {
        case ads::ShowResult::Finished: {
            engine::log::info("Video completed - Offer a reward to the player");
            auto& prefs = engine::Engine::current().prefs();
            // The limit is tested before adding, because signed overflow is undefined. With a
            // 32-bit int, 250 becomes 350, while 2147483600 is above 2147483547 and so becomes
            // 2147483647.
            const int cash = prefs.get_int("cash");
            // Saturates instead of wrapping to a negative balance.
            prefs.set_int("cash", cash > INT_MAX - kVideoReward ? INT_MAX : cash + kVideoReward);
            break;
        }
        case ads::ShowResult::Skipped: engine::log::warn("Video was skipped - Do NOT reward the player"); break;
        case ads::ShowResult::Failed: engine::log::error("Video failed to show"); break;
    }
}

// The id is appended with no separator, so a configured prefix must end where the id begins: "p="
// and "a.b" give "p=a.b". Without an id the link is empty, which RateUs takes as nothing to open.
std::string AdsManager::RateLink() {
    const engine::Settings& s = engine::settings();
    const std::string id = s.get_string("package_identifier");
    if (id.empty()) return {};
    const std::string prefix = s.get_string("store.rate_url_prefix");
    return (prefix.empty() ? "market://details?id=" : prefix) + id;
}

void AdsManager::RateUs() {
    if (rateUsLink.empty()) {
        engine::log::warn("AdsManager.RateUs: no package_identifier in the settings");
        return;
    }
    engine::app().open_url(rateUsLink);
}

void AdsManager::MoreApps() { engine::app().open_url(moreAppsLink); }

void AdsManager::PrivacyPolicy() { engine::app().open_url(privacyPolicyLink); }

// The statics outlive an engine, so without this one test's ads would carry over into the next. It
// does not run on_destroy or touch a facade's own flags, so call it between engines, not while a
// facade is in use.
void AdsManager::reset_for_tests() {
    instance = nullptr;
    bannerView.reset();
    interstitial.reset();
    ads::reset_for_tests();
}

}  // namespace game
