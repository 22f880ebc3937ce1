// The one component through which the game shows advertisements and opens store
// pages. Screens call it through `instance`. It drives four networks by role: the
// banner network (top banner and interstitials), the video network (videos and the
// rewarded placement), the second network (interstitials and rewarded videos) and the
// third network (interstitials whose callbacks are only logged).
//
// Every scene whose screens call the facade carries one (assets/templates/ads), as its
// first object: its start-up shows the banner, and the screens that hide it must start
// after it. The banner and interstitial objects are shared by all facades and outlive
// scene loads; each facade's own subscriptions end with it.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <memory>
#include <string>

namespace game {

namespace ads {
class BannerView;
class InterstitialAd;
struct AdArgs;
struct AdFailedArgs;
struct Location;
enum class ThirdError : int;
enum class ShowResult : int;
}  // namespace ads

class AdsManager : public engine::Component {
public:
    static AdsManager* instance;  // the facade most recently created; null once it is destroyed

    // Filled from the settings' "ads" and "store" sections by the constructor; a scene may
    // set them too.
    std::string AppAndroidId;             // banner network's application identifier
    std::string BannerAndroidId;          // banner network's ad unit for the banner
    std::string InterstitialAndroidId;    // banner network's ad unit for interstitials
    std::string VideoAd_AndroidId;        // video network's game identifier
    std::string secondNetworkAndroidKey;  // second network's SDK key; passed to no call, never logged
    std::string rateUsLink;               // rating page: the store prefix and the package identifier
    std::string moreAppsLink;             // more-apps page
    std::string privacyPolicyLink;        // privacy policy

private:
    static std::unique_ptr<ads::BannerView> bannerView;        // made by the first RequestBanner; outlives scenes
    static std::shared_ptr<ads::InterstitialAd> interstitial;  // replaced by every RequestInterstitial
    bool isHandleEvents = false;              // log handlers attached to this facade's first interstitial
    bool isHandleThirdNetworkEvents = false;  // this facade subscribed to the third network

    std::weak_ptr<ads::InterstitialAd> handled_;  // the interstitial carrying this facade's handlers
    std::shared_ptr<AdsManager*> alive_;          // watched by a video result that may outlive the facade

public:
    AdsManager();

    void on_create() override;
    void on_start() override;
    void on_frame() override;
    void on_destroy() override;

    // Requests banner and interstitial, starts the second network, turns on the third's
    // caching, checks for rewarded videos, shows the banner, logs "InitAllAds", then
    // loads a rewarded video and starts the video network.
    void InitAllAds();
    // Hides and gives back the banner and gives back the interstitial; the objects stay.
    void DestroyAllAds();
    void InitVideoNetwork();
    // Shows a video of the default placement if one is ready; restarts the network anyway.
    void ShowVideoAd();
    void InitSecondNetwork();               // and preloads an interstitial
    void InitSecondNetworkRewardedVideo();  // and loads a rewarded video
    // Whether either network has a rewarded video (the second asked first); reloads both
    // when neither has.
    bool CheckRewardedVideoIsAvailable();
    void ShowSecondNetworkRewardedVideo();  // if ready; loads the next in any case
    // A video from the video network, else a rewarded one from the second; never pays.
    void ShowAnyRewardedVideo();
    void ShowSecondNetworkInterstitial();  // if preloaded; restarts and preloads in any case
    void SetThirdNetworkEvents();          // subscribes the six third-network callbacks
    void ShowThirdNetworkInterstitial();   // subscribing on this facade's first use

    // Third-network callbacks; each only logs.
    void didInitialize(bool status);
    void didFailToLoadInterstitial(const ads::Location& location, ads::ThirdError error);
    void didDismissInterstitial(const ads::Location& location);
    void didCloseInterstitial(const ads::Location& location);
    void didClickInterstitial(const ads::Location& location);
    void didCacheInterstitial(const ads::Location& location);

    void HideBanner();
    void ShowBanner();
    // Makes the banner object at the top if there is none, and loads a new banner into it.
    void RequestBanner();
    // A new interstitial object, loading; the first of this facade carries its log handlers.
    void RequestInterstitial();
    // Shows the loaded interstitial, if any, and requests the next in any case.
    void ShowInterstitial();

    // Banner-network interstitial callbacks; each only logs.
    void HandleOnAdLoaded(const ads::InterstitialAd& sender, const ads::AdArgs& args);
    void HandleOnAdFailedToLoad(const ads::InterstitialAd& sender, const ads::AdFailedArgs& args);
    void HandleOnAdOpened(const ads::InterstitialAd& sender, const ads::AdArgs& args);
    void HandleOnAdClosed(const ads::InterstitialAd& sender, const ads::AdArgs& args);
    void HandleOnAdLeavingApplication(const ads::InterstitialAd& sender, const ads::AdArgs& args);

    // Shows the "rewardedVideo" placement; its result goes to HandleShowResult.
    void ShowRewardedVideoWithCallback();
    // Finished adds 100 to the stored "cash"; skipped and failed only log.
    void HandleShowResult(ads::ShowResult result);

    // Open the links through the application's URL service.
    void RateUs();
    // The game's own page in the store: the settings' "store.rate_url_prefix" (the
    // market's when it is missing) and "package_identifier"; empty without an identifier.
    static std::string RateLink();
    void MoreApps();
    void PrivacyPolicy();

    // The banner and interstitial objects the facades share; null until made.
    static ads::BannerView* banner_view() { return bannerView.get(); }
    static ads::InterstitialAd* current_interstitial() { return interstitial.get(); }

    // Drops the static banner and interstitial objects and `instance`, for tests that
    // build one engine after another.
    static void reset_for_tests();
};

HUNT_COMPONENT(AdsManager, HUNT_FIELD(AppAndroidId), HUNT_FIELD(BannerAndroidId), HUNT_FIELD(InterstitialAndroidId),
               HUNT_FIELD(VideoAd_AndroidId), HUNT_FIELD(secondNetworkAndroidKey), HUNT_FIELD(rateUsLink),
               HUNT_FIELD(moreAppsLink), HUNT_FIELD(privacyPolicyLink), HUNT_STATIC_FIELD(instance),
               HUNT_HANDLER(InitAllAds), HUNT_HANDLER(DestroyAllAds), HUNT_HANDLER(InitVideoNetwork),
               HUNT_HANDLER(ShowVideoAd), HUNT_HANDLER(InitSecondNetwork), HUNT_HANDLER(InitSecondNetworkRewardedVideo),
               HUNT_HANDLER(ShowSecondNetworkRewardedVideo), HUNT_HANDLER(ShowAnyRewardedVideo),
               HUNT_HANDLER(ShowSecondNetworkInterstitial), HUNT_HANDLER(SetThirdNetworkEvents),
               HUNT_HANDLER(ShowThirdNetworkInterstitial), HUNT_HANDLER(HideBanner), HUNT_HANDLER(ShowBanner),
               HUNT_HANDLER(RequestBanner), HUNT_HANDLER(RequestInterstitial), HUNT_HANDLER(ShowInterstitial),
               HUNT_HANDLER(ShowRewardedVideoWithCallback), HUNT_HANDLER(RateUs), HUNT_HANDLER(MoreApps),
               HUNT_HANDLER(PrivacyPolicy));

}  // namespace game
