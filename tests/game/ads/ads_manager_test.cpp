/*
 * Drives the advertising facade against simulated networks and checks the network calls it makes,
 * the lines it logs, what covers the screen and how the cash balance changes. A test chooses how
 * each network role answers through the settings, then loads a scene holding one facade and works
 * it with direct calls, frames and taps. The answers must be set before the facade starts, because
 * its start-up already sends requests. The overlay, the journal, the log capture and the settings
 * are reached through free functions and outlive a single facade, so tests that loop over cases
 * reset what they depend on before each pass.
 */
#include "game/ads/ads_manager.h"
#include "game/ads/networks.h"

#include "engine/app/application.h"
#include "engine/app/settings.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using game::AdsManager;
namespace ads = game::ads;

namespace {

constexpr float kFrame = 1 / 60.f;

using Journal = std::vector<std::string>;

// The fixture's reset leaves the game not headless, as the advertising runs in a window.
class AdsTest : public test_support::GameTest {
protected:
    // The order matters: the file is loaded first, the simulated answers are laid over it, and the
    // engine starts last. A failed load returns from here at once, and the test framework then
    // skips the test body.
    void SetUp() override {
        GameTest::SetUp();
        ads::set_presenter(true);  // a player who closes or skips each ad
        ASSERT_TRUE(engine::settings().load(std::filesystem::path(HUNT_TEST_DATA) / "settings.json"));
        for (const char* role : {"banner", "video", "second", "third"}) simulate(role, 0, true, false);
        start_engine(HUNT_TEST_DATA);
    }

    // Sets how a network role answers: after ready_after seconds it delivers an ad if fill is
    // true, reports no fill if it is false, and reports a network error if fail is true, even when
    // fill is true as well. No video length is given; tests that need playing time write the whole
    // object themselves.
    static void simulate(const std::string& role, double ready_after, bool fill, bool fail) {
        engine::settings().set("ads." + role + ".simulate",
                               {{"ready_after", ready_after}, {"fill", fill}, {"fail", fail}});
    }

    // A scene holding one facade, live and past its first frame.
    AdsManager& start_facade() {
        auto scene = std::make_unique<engine::Scene>("AdsTest");
        auto& ads = scene->create_object("AdsManager").add_component<AdsManager>();
        engine_->load_scene(std::move(scene));
        // This first frame is part of starting up: the tests read requests, subscriptions and the
        // banner straight after this returns. The scene owns the facade, so the returned reference
        // must not be used once another scene has been loaded.
        engine_->frame(kFrame);
        return ads;
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine_->frame(kFrame);
    }

    // Network calls made by `action`, in order.
    static Journal calls_of(const std::function<void()>& action) {
        // Recording covers only the action, so calls made while a test prepares its scene stay out
        // of the result. The journal is copied before recording is switched off.
        ads::set_journal(true);
        action();
        Journal j = ads::journal();
        ads::set_journal(false);
        return j;
    }

    // Compares whole lines, not pieces of them, and counts from the last time the capture was
    // cleared.
    static int count_logged(const std::string& text) {
        const auto& lines = engine::log::captured();
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const engine::log::Line& l) { return l.text == text; }));
    }
    // Returns the first line with this text, or null. The pointer leads into the captured lines,
    // so it should be read before anything more is logged or the capture is cleared.
    static const engine::log::Line* find_logged(const std::string& text) {
        for (const auto& l : engine::log::captured())
            if (l.text == text) return &l;
        return nullptr;
    }
};

TEST_F(AdsTest, StartUpWithEveryNetworkFailingRunsAllNineStepsInOrderAndShowsNothing) {
    // SetUp has made every role succeed, so the failures must be put in place before the facade is
    // created.
    for (const char* role : {"banner", "video", "second", "third"}) simulate(role, 0, true, true);
    const Journal startup = calls_of([&] { start_facade(); });
    // The comparison is exact, repeated calls and their order included, so a new call anywhere in
    // start-up has to be added here. The step numbers go from 6 to 8 because step 7 makes no
    // network call that the journal records.
    const Journal expected = {
        "banner.initialize",  // on creation
        "banner.create",
        "banner.load",  // 1. RequestBanner
        "interstitial.create",
        "interstitial.load",  // 2. RequestInterstitial
        "second.initialize",
        "second.preload_interstitial",  // 3. InitSecondNetwork
        "third.auto_cache on",          // 4.
        "second.is_rewarded_video_ready",
        "video.is_ready video",  // 5. CheckRewardedVideoIsAvailable:
        "second.initialize",
        "second.load_rewarded_video",
        "video.initialize",  //    none ready, so both reload
        "banner.show",       // 6. ShowBanner
        "second.initialize",
        "second.load_rewarded_video",  // 8. InitSecondNetworkRewardedVideo
        "video.initialize",            // 9. InitVideoNetwork
    };
    EXPECT_EQ(startup, expected);
    EXPECT_EQ(count_logged("InitAllAds"), 1);
    EXPECT_TRUE(engine::log::was_logged("Interstitial Failed to load: Network error"));
    EXPECT_FALSE(ads::banner_display().visible);

    // Every show finds nothing and goes on; the only trace is the failure callbacks.
    AdsManager& ads = *AdsManager::instance;
    // The local variable ads hides the namespace alias of the same name only in plain use. A name
    // before :: is looked up among namespaces and types alone, so ads::overlay() below still means
    // the namespace.
    ads.ShowInterstitial();
    ads.ShowVideoAd();
    ads.ShowSecondNetworkInterstitial();
    ads.ShowAnyRewardedVideo();
    ads.ShowThirdNetworkInterstitial();
    ads.ShowRewardedVideoWithCallback();
    step();
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);
    EXPECT_TRUE(engine::log::was_logged("didFailToLoadInterstitial: Internal at location Default"));
    const auto* failed = find_logged("Video failed to show");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->level, engine::log::Level::Error);
    EXPECT_EQ(engine_->prefs().get_int("cash"), 0);
}

// Showing first asks whether an ad is loaded, shows it if so, and in both cases creates and loads
// a replacement. The two journals differ only by the call to show.
TEST_F(AdsTest, ShowInterstitialRequestsANewInterstitialWhetherOrNotOneWasShown) {
    struct Case {
        bool fill;
        bool shown;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.fill ? "filled" : "empty");
        // The current interstitial and the facade instance are static, so without this reset the
        // second pass would begin with what the first one left behind.
        AdsManager::reset_for_tests();
        engine::log::clear_capture();
        simulate("banner", 0, c.fill, false);
        AdsManager& ads = start_facade();
        step();  // the first interstitial's load comes back
        EXPECT_EQ(
            count_logged(c.fill ? "Interstitialload success: interstitial" : "Interstitial Failed to load: No fill"),
            1);

        const ads::InterstitialAd* before = AdsManager::current_interstitial();
        // With a delay of 0.5 s the replacement is still loading when it is examined below. With
        // no delay it could be ready before the check for loading.
        simulate("banner", 0.5, true, false);  // the next one takes a while
        const Journal calls = calls_of([&] { ads.ShowInterstitial(); });
        const Journal expected_shown = {"interstitial.is_loaded", "interstitial.show", "interstitial.create",
                                        "interstitial.load"};
        const Journal expected_empty = {"interstitial.is_loaded", "interstitial.create", "interstitial.load"};
        EXPECT_EQ(calls, c.shown ? expected_shown : expected_empty);
        EXPECT_NE(AdsManager::current_interstitial(), before);
        EXPECT_TRUE(AdsManager::current_interstitial()->loading());
        EXPECT_EQ(ads::overlay().kind, c.shown ? ads::OverlayKind::Interstitial : ads::OverlayKind::None);
        EXPECT_EQ(engine::log::was_logged("Interstitial opens/Clicked: interstitial"), c.shown);

        // The shown ad was dropped by the facade, yet it closes and reports on its handlers.
        ads::close_overlay();
        EXPECT_EQ(engine::log::was_logged("Interstitial closed: interstitial"), c.shown);

        // Only the facade's first interstitial carries the handlers: the next load is silent.
        engine::log::clear_capture();
        // 40 frames at 60 a second are about 0.67 s, enough for the replacement's 0.5 s to run
        // out.
        for (int i = 0; i < 40; ++i) step();
        EXPECT_FALSE(AdsManager::current_interstitial()->loading());
        EXPECT_EQ(count_logged("Interstitialload success: interstitial"), 0);
    }
}

TEST_F(AdsTest, ShowAnyRewardedVideoPrefersTheVideoNetworkThenTheSecondAndNeverPays) {
    struct Case {
        const char* name;
        bool video_ready;
        bool second_ready;
        ads::OverlayKind shown;
        const char* network;
        Journal calls;
    };
    const std::vector<Case> cases = {
        {"both ready",
         true,
         true,
         ads::OverlayKind::Video,
         "video",
         {"video.is_ready video",                                          // the choice
          "video.is_ready video", "video.show video", "video.initialize",  // ShowVideoAd
          "video.initialize"}},
        {"only the second ready",
         false,
         true,
         ads::OverlayKind::Video,
         "second",
         {"video.is_ready video", "second.is_rewarded_video_ready", "second.is_rewarded_video_ready",
          "second.show_rewarded_video", "second.load_rewarded_video", "second.initialize",
          "second.load_rewarded_video"}},
        {"neither ready",
         false,
         false,
         ads::OverlayKind::None,
         "",
         {"video.is_ready video", "second.is_rewarded_video_ready", "second.initialize", "second.load_rewarded_video",
          "video.initialize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsManager::reset_for_tests();
        simulate("video", 0, c.video_ready, false);
        simulate("second", 0, c.second_ready, false);
        AdsManager& ads = start_facade();
        // Start-up has loaded rewarded videos already, so the count is taken here and only the
        // increase is compared.
        const int second_loads = ads::second_network::rewarded_video_loads();

        // The chosen show method asks about readiness again by itself, which is why the same
        // question appears twice in a row in the expected calls.
        EXPECT_EQ(calls_of([&] { ads.ShowAnyRewardedVideo(); }), c.calls);
        EXPECT_EQ(ads::overlay().kind, c.shown);
        EXPECT_EQ(ads::overlay().network, c.network);
        if (c.second_ready && !c.video_ready) {
            // One load comes right after the show and the other after the network is initialised
            // again, as the two load entries in this case's journal show.
            EXPECT_EQ(ads::second_network::rewarded_video_loads(), second_loads + 2);
        }

        ads::close_overlay();  // watched to the end
        // Watching to the end pays nothing on this path. The reward belongs to
        // ShowRewardedVideoWithCallback, whose completion line must be absent too.
        EXPECT_EQ(engine_->prefs().get_int("cash"), 0);
        EXPECT_FALSE(engine::log::was_logged("Video completed - Offer a reward to the player"));
    }
}

TEST_F(AdsTest, ARewardedVideoPaysCashOnlyWhenWatchedToTheEnd) {
    AdsManager& ads = start_facade();
    // Shows a rewarded video and ends it in the given way, then loads another, as a shown video is
    // used up. A failed ASSERT in here returns from the lambda alone, so the balance checks after
    // it would still run.
    auto watch = [&](void (*end)()) {
        ads.ShowRewardedVideoWithCallback();
        ASSERT_EQ(ads::overlay().kind, ads::OverlayKind::Video);
        ASSERT_TRUE(ads::overlay().can_skip);
        end();
        ads.InitVideoNetwork();  // the next video
    };

    watch(ads::close_overlay);
    EXPECT_EQ(engine_->prefs().get_int("cash"), 100);  // no key yet: 0 + 100
    watch(ads::close_overlay);
    EXPECT_EQ(engine_->prefs().get_int("cash"), 200);

    watch(ads::skip_overlay);
    EXPECT_EQ(engine_->prefs().get_int("cash"), 200);
    const auto* skipped = find_logged("Video was skipped - Do NOT reward the player");
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->level, engine::log::Level::Warning);
    const auto* finished = find_logged("Video completed - Offer a reward to the player");
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->level, engine::log::Level::Info);

    // Headless nobody watches: the video closes at once, as watched.
    ads::set_presenter(false);
    ads.ShowRewardedVideoWithCallback();
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);
    EXPECT_EQ(engine_->prefs().get_int("cash"), 300);

    // A balance at the top stays there instead of wrapping negative.
    engine_->prefs().set_int("cash", INT_MAX - 50);
    ads.InitVideoNetwork();
    ads.ShowRewardedVideoWithCallback();
    EXPECT_EQ(engine_->prefs().get_int("cash"), INT_MAX);
}

// A second subscription on the second show would make that ad's callbacks log twice, giving three
// dismissals instead of two. The click also ends the first ad, so the two dismissals come from one
// click and one close. The ad cached during start-up is not counted, since the facade subscribes
// only on its first show.
TEST_F(AdsTest, TheThirdNetworkIsSubscribedOnceAndEachCallbackLogsOnce) {
    AdsManager& ads = start_facade();
    step();
    ads.ShowThirdNetworkInterstitial();
    ASSERT_EQ(ads::overlay().network, "third");
    ads::click_overlay();
    step();  // the next one is cached
    ads.ShowThirdNetworkInterstitial();
    ads::close_overlay();
    step();

    EXPECT_EQ(ads::third_network::didDismissInterstitial.size(), 1u);
    EXPECT_EQ(ads::third_network::didCacheInterstitial.size(), 1u);
    EXPECT_EQ(count_logged("didClickInterstitial: Default"), 1);
    EXPECT_EQ(count_logged("didDismissInterstitial: Default"), 2);
    EXPECT_EQ(count_logged("didCloseInterstitial: Default"), 2);
    EXPECT_EQ(count_logged("didCacheInterstitial: Default"), 2);
}

TEST_F(AdsTest, ALaterFacadeTakesOverTheBannerAndSubscribesAfreshWhileTheOldOnesHandlersGo) {
    AdsManager& first = start_facade();
    first.ShowThirdNetworkInterstitial();
    ads::close_overlay();
    ads::BannerView* banner = AdsManager::banner_view();
    const ads::InterstitialAd* old_interstitial = AdsManager::current_interstitial();

    // The delay applies to loads from now on; the video shown next was loaded during start-up.
    simulate("video", 0.5, true, false);
    first.ShowRewardedVideoWithCallback();  // still playing when the scene changes
    ASSERT_EQ(ads::overlay().kind, ads::OverlayKind::Video);
    AdsManager& second = start_facade();
    EXPECT_EQ(AdsManager::instance, &second);
    EXPECT_EQ(AdsManager::banner_view(), banner);  // reused, with a new banner loaded into it
    // One load comes from each facade's start-up, both into the same banner view.
    EXPECT_EQ(banner->loads(), 2);
    EXPECT_NE(AdsManager::current_interstitial(), old_interstitial);

    // The video that outlived its facade still pays, through the facade now in charge.
    ads::close_overlay();
    EXPECT_EQ(engine_->prefs().get_int("cash"), 100);

    // The gone facade's subscriptions went with it; the new one subscribes on first use.
    EXPECT_EQ(ads::third_network::didCloseInterstitial.size(), 0u);
    // The first facade's ad has logged the same line already, so the capture is emptied to let the
    // count speak for the second facade alone.
    engine::log::clear_capture();
    step();
    second.ShowThirdNetworkInterstitial();
    ads::close_overlay();
    EXPECT_EQ(count_logged("didCloseInterstitial: Default"), 1);

    engine_->load_scene(std::make_unique<engine::Scene>("Empty"));
    step();
    EXPECT_EQ(AdsManager::instance, nullptr);
}

TEST_F(AdsTest, TheBannerShowsAtTheTopOnceLoadedInRealTimeEvenWithGameTimeStopped) {
    simulate("banner", 0.5, true, false);
    AdsManager& ads = start_facade();
    engine_->time().time_scale = 0;
    EXPECT_FALSE(ads::banner_display().visible);  // shown, still loading
    // The load takes 0.5 s, which is 30 frames at 60 a second, and one more covers rounding. Game
    // time stands still throughout, so a loader that counted scaled time would never finish.
    for (int i = 0; i < 31; ++i) step();
    EXPECT_TRUE(ads::banner_display().visible);
    EXPECT_EQ(ads::banner_display().position, ads::AdPosition::Top);

    ads.HideBanner();
    EXPECT_FALSE(ads::banner_display().visible);
    // Hiding keeps the loaded banner, so it is visible again at once. After DestroyAllAds below, a
    // new one must be requested and waited for.
    ads.ShowBanner();
    EXPECT_TRUE(ads::banner_display().visible);

    // A banner given back is replaced by the next request instead of taking loads no more.
    ads.DestroyAllAds();
    EXPECT_FALSE(ads::banner_display().visible);
    EXPECT_TRUE(AdsManager::current_interstitial()->destroyed());
    ads.RequestBanner();
    ads.ShowBanner();
    for (int i = 0; i < 31; ++i) step();
    EXPECT_TRUE(ads::banner_display().visible);
    engine_->time().time_scale = 1;
}

TEST_F(AdsTest, IdentifiersComeFromSettingsReachTheirNetworksAndNeverTheLog) {
    AdsManager& ads = start_facade();
    EXPECT_EQ(ads::banner_network::app_id(), "test-app");
    EXPECT_EQ(ads::video_network::game_id(), "0000000");
    EXPECT_EQ(ads.secondNetworkAndroidKey, "TESTKEY0123456789abcdefghi");

    // Every operation, shown and failing, with every callback.
    step();
    ads.ShowInterstitial();
    ads::click_overlay();
    ads.ShowVideoAd();
    ads::skip_overlay();
    ads.ShowSecondNetworkInterstitial();
    ads::close_overlay();
    ads.ShowSecondNetworkRewardedVideo();
    ads::close_overlay();
    ads.ShowThirdNetworkInterstitial();
    ads::close_overlay();
    // Turning every role to failure sends the second half of the test through the failure
    // callbacks, whose messages are the likeliest place for an identifier to slip into the log.
    for (const char* role : {"banner", "video", "second", "third"}) simulate(role, 0, false, true);
    ads.InitAllAds();
    ads.ShowAnyRewardedVideo();
    ads.ShowRewardedVideoWithCallback();
    ads.ShowThirdNetworkInterstitial();
    step(3);

    ASSERT_FALSE(engine::log::captured().empty());
    for (const auto& line : engine::log::captured())
        for (const std::string& secret : {ads.secondNetworkAndroidKey, ads.AppAndroidId, ads.BannerAndroidId,
                                          ads.InterstitialAndroidId, ads.VideoAd_AndroidId})
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

TEST_F(AdsTest, TheStoreLinksOpenTheirSettingsThroughTheApplication) {
    engine::app().headless = true;  // record the URLs instead of starting a browser
    AdsManager& ads = start_facade();
    // The list of opened addresses belongs to the application and may hold entries from before
    // this test, so only those added after this point are compared.
    const size_t before = engine::app().opened_urls().size();
    ads.RateUs();
    ads.MoreApps();
    ads.PrivacyPolicy();
    const std::vector<std::string> opened(engine::app().opened_urls().begin() + static_cast<long>(before),
                                          engine::app().opened_urls().end());
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=com.studio.hunt", "market://search?q=pub:Test",
                                                "https://test.example.com/privacy"}));
}

}  // namespace

namespace ad_screen {
// The layout and the taps must use the same screen size, or the points would miss the buttons they
// were computed from.
constexpr glm::vec2 kScreen{1280, 720};
void tap(glm::vec4 part) { ads::tap_overlay(part, kScreen); }
glm::vec4 middle_of_panel() {
    const glm::vec4 p = ads::overlay_layout(kScreen).panel;
    // Rectangles are x, y, width, height. This is a square of 2 by 2 around the centre: a panel at
    // x = 100 that is 600 wide gives x = 399, reaching to 401.
    return {p.x + p.z / 2 - 1, p.y + p.w / 2 - 1, 2, 2};
}
}  // namespace ad_screen

TEST_F(AdsTest, ACoveringAdClosesOnlyByItsCloseButtonAndAnotherAdMeanwhileFailsInsteadOfWaiting) {
    using namespace ad_screen;
    AdsManager& ads = start_facade();
    step();
    ads.ShowInterstitial();
    ASSERT_EQ(ads::overlay().kind, ads::OverlayKind::Interstitial);
    const ads::OverlayLayout l = ads::overlay_layout(kScreen);

    // A tap on the ad itself, and a press on close that slides off it, leave it up.
    tap(middle_of_panel());
    // A press counts for a button only if the finger also lifts on it. Here it goes down in the
    // middle of Close and lifts 10 units inside a corner of the panel, so the ad stays.
    ads::overlay_pointer_down(0, {l.close.x + l.close.z / 2, l.close.y + l.close.w / 2}, kScreen);
    ads::overlay_pointer_up(0, {l.panel.x + 10, l.panel.y + l.panel.w - 10}, kScreen);
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::Interstitial);

    // Another network's ad cannot show over it: each says so through its failure callback.
    ads.ShowThirdNetworkInterstitial();
    ads.ShowRewardedVideoWithCallback();
    EXPECT_TRUE(engine::log::was_logged("didFailToLoadInterstitial: Internal at location Default"));
    EXPECT_TRUE(engine::log::was_logged("Video failed to show"));
    EXPECT_EQ(ads::overlay().network, "banner");

    tap(l.close);
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);
    EXPECT_TRUE(engine::log::was_logged("Interstitial closed: interstitial"));
    EXPECT_FALSE(ads::overlay_pointer_down(0, {1, 1}, kScreen));  // nothing covers: the game has the touch

    // The next one shows: nothing stayed open out of sight.
    step();
    // ShowInterstitial requested a replacement when the first ad was shown, and the frame above
    // lets its load come back.
    ads.ShowInterstitial();
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::Interstitial);
}

TEST_F(AdsTest, AVideoClosesOnlyAfterItsLengthAndASkipBeforeThatPaysNothing) {
    using namespace ad_screen;
    engine::settings().set("ads.video.simulate",
                           {{"ready_after", 0}, {"fill", true}, {"fail", false}, {"length", 2.0}});
    AdsManager& ads = start_facade();
    step();
    ads.ShowRewardedVideoWithCallback();
    ASSERT_EQ(ads::overlay().kind, ads::OverlayKind::Video);
    EXPECT_NEAR(ads::overlay_seconds_left(), 2.0, 0.05);
    const ads::OverlayLayout l = ads::overlay_layout(kScreen);
    // Reporting the ad as drawn in each frame keeps it from being closed as undrawn while its
    // video runs.
    auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            ads::overlay_drawn();
            step();
        }
    };
    // 60 frames are 1 s of a 2 s video, so Close does nothing yet. The 70 after that make 130
    // frames, about 2.17 s, and the time left must read 0 and not go below it.
    play(60);
    tap(l.close);  // not there yet
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::Video);
    EXPECT_NEAR(ads::overlay_seconds_left(), 1.0, 0.05);
    play(70);
    EXPECT_EQ(ads::overlay_seconds_left(), 0);
    tap(l.close);
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);
    EXPECT_EQ(engine_->prefs().get_int("cash"), 100);

    ads.InitVideoNetwork();  // the placement loads its next video
    step();
    ads.ShowRewardedVideoWithCallback();
    ASSERT_EQ(ads::overlay().kind, ads::OverlayKind::Video);
    tap(l.skip);
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);
    EXPECT_TRUE(engine::log::was_logged("Video was skipped - Do NOT reward the player"));
    EXPECT_EQ(engine_->prefs().get_int("cash"), 100);
}

TEST_F(AdsTest, AnAdLeftUndrawnClosesWithItsNetworksFailureCallback) {
    struct Case {
        const char* name;
        void (AdsManager::*show)();
        const char* failure;
    };
    const std::vector<Case> cases = {
        {"banner network interstitial", &AdsManager::ShowInterstitial,
         "Interstitial Failed to load: Ad failed to show"},
        {"rewarded video", &AdsManager::ShowRewardedVideoWithCallback, "Video failed to show"},
        {"third network interstitial", &AdsManager::ShowThirdNetworkInterstitial,
         "didFailToLoadInterstitial: Internal at location Default"},
    };
    // The undrawn limit expressed in frames. The test looks 5 frames before it, then 10 frames
    // later and so 5 past it, which leaves room for rounding and for the exact frame in which the
    // ad closes.
    const int limit = static_cast<int>(ads::kUndrawnLimit / kFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsManager::reset_for_tests();
        engine::log::clear_capture();
        AdsManager& ads = start_facade();
        step();
        (ads.*c.show)();
        ASSERT_NE(ads::overlay().kind, ads::OverlayKind::None);
        step(limit - 5);
        EXPECT_NE(ads::overlay().kind, ads::OverlayKind::None);
        step(10);
        EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);
        EXPECT_TRUE(engine::log::was_logged(c.failure));
        EXPECT_EQ(engine_->prefs().get_int("cash"), 0);
    }

    // A presenter that goes away takes its ad with it, as failed.
    step();
    AdsManager::instance->ShowRewardedVideoWithCallback();
    ASSERT_EQ(ads::overlay().kind, ads::OverlayKind::Video);
    engine::log::clear_capture();
    // Taking the presenter away closes the ad at once, without a frame in between, and as a
    // failure. That differs from showing a video with no presenter to begin with, which counts as
    // watched and pays.
    ads::set_presenter(false);
    EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);
    EXPECT_TRUE(engine::log::was_logged("Video failed to show"));
}

namespace ad_screen {
glm::vec2 middle(glm::vec4 r) { return {r.x + r.z / 2, r.y + r.w / 2}; }
}  // namespace ad_screen

// Every kind of full-screen ad of every network, and every way a player's one tap on its
// button comes: alone, pressed as a video ends, after the video has played, with a thumb
// resting on the card or held from the level. One tap leaves the ad, its network hears
// how it ended once, and nothing covers the screen in the frames after.
TEST_F(AdsTest, OneTapOnAnAdsButtonLeavesItWhateverTheOtherFingersAndTheVideosEndDo) {
    using namespace ad_screen;
    engine::settings().set("ads.video.simulate",
                           {{"ready_after", 0}, {"fill", true}, {"fail", false}, {"length", 1.0}});
    engine::settings().set("ads.second.simulate",
                           {{"ready_after", 0}, {"fill", true}, {"fail", false}, {"length", 1.0}});
    const ads::OverlayLayout l = ads::overlay_layout(kScreen);
    // The float 1/60 is slightly larger than the true value, so the division gives just under 60
    // and truncates to 59. Adding 2 makes 61 frames, a little over the 1 s length.
    const int played = static_cast<int>(1.0 / kFrame) + 2;  // frames past a video's length
    // Frames of an ad on screen, drawn as the window draws it.
    auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            ads::overlay_drawn();
            step();
        }
    };
    struct Show {
        const char* name;
        void (AdsManager::*show)();
        bool video;
        const char* closed;   // logged when it ends as closed, or watched to its end
        const char* skipped;  // logged when a video ends as skipped
    };
    const std::vector<Show> shows = {
        {"banner network interstitial", &AdsManager::ShowInterstitial, false, "Interstitial closed: interstitial", ""},
        {"third network interstitial", &AdsManager::ShowThirdNetworkInterstitial, false,
         "didCloseInterstitial: Default", ""},
        {"second network interstitial", &AdsManager::ShowSecondNetworkInterstitial, false, "", ""},
        {"video network video", &AdsManager::ShowVideoAd, true, "", ""},
        {"rewarded video", &AdsManager::ShowRewardedVideoWithCallback, true,
         "Video completed - Offer a reward to the player", "Video was skipped - Do NOT reward the player"},
        {"second network rewarded video", &AdsManager::ShowSecondNetworkRewardedVideo, true, "", ""},
    };
    // These are the circumstances around the tap by finger 0. Which button it aims at is kept
    // separately in Tap.
    enum class Way { Alone, RestingThumb, ThumbFromTheLevel, PressedAsTheVideoEnds, SkipAfterTheEnd };
    struct Tap {
        const char* name;
        Way way;
        bool on_skip;  // the video's skip button, else the close button
    };
    const std::vector<Tap> taps = {
        {"close, alone", Way::Alone, false},
        {"close, a thumb resting on the card lifts meanwhile", Way::RestingThumb, false},
        {"close, a thumb held from the level lifts meanwhile", Way::ThumbFromTheLevel, false},
        {"skip, alone", Way::Alone, true},
        {"skip, a second finger lands on the card meanwhile", Way::RestingThumb, true},
        {"skip, pressed as the video ends", Way::PressedAsTheVideoEnds, true},
        {"skip's place once the video has played", Way::SkipAfterTheEnd, true},
    };
    for (const Show& s : shows)
        for (const Tap& t : taps) {
            // An interstitial has no skip button, so it takes only the three ways of closing.
            if (t.on_skip && !s.video) continue;
            SCOPED_TRACE(std::string(s.name) + ": " + t.name);
            AdsManager::reset_for_tests();
            engine::log::clear_capture();
            AdsManager& ads = start_facade();
            step();
            // The engine and its store are kept from pass to pass, so cash adds up and only the
            // change made by this ad is checked.
            const int cash = engine_->prefs().get_int("cash");
            (ads.*s.show)();
            ASSERT_NE(ads::overlay().kind, ads::OverlayKind::None);
            // The video plays out first unless the tap is on Skip while it plays.
            const bool ends_first = s.video && (!t.on_skip || t.way == Way::SkipAfterTheEnd);
            if (ends_first) play(played);
            // 61 - 6 = 55 frames leave the video shortly before its end. The press comes then, 10
            // more frames carry it past 1 s with the finger still down, and the release must count
            // as closing a watched video, which pays.
            if (t.way == Way::PressedAsTheVideoEnds) play(played - 6);
            const glm::vec2 at = middle(t.on_skip ? l.skip : l.close);
            const glm::vec2 card = middle(l.panel);
            // The overlay gets a lift from finger 7 without ever having seen it go down. It must
            // neither close the ad nor spoil the tap by finger 0 that follows.
            if (t.way == Way::ThumbFromTheLevel) ads::overlay_pointer_up(7, card, kScreen);  // down before the ad
            ads::overlay_pointer_down(0, at, kScreen);
            if (t.way == Way::RestingThumb) ads::overlay_pointer_down(1, card, kScreen);
            if (t.way == Way::PressedAsTheVideoEnds) play(10);
            // For Close, finger 1 lifts before finger 0 does. For Skip it is never lifted, so the
            // ad has to end while another finger still rests on it.
            if (t.way == Way::RestingThumb && !t.on_skip) ads::overlay_pointer_up(1, card, kScreen);
            ads::overlay_pointer_up(0, at, kScreen);
            EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);
            // 183 frames are about 3 s, long enough for an ad that only seemed to be gone, or a
            // replacement shown by mistake, to turn up.
            play(3 * played);
            EXPECT_EQ(ads::overlay().kind, ads::OverlayKind::None);

            // A skip that took effect before the end pays nothing; any other way out is a
            // video watched to its end.
            const bool skipped = t.on_skip && !ends_first && t.way != Way::PressedAsTheVideoEnds;
            const char* heard = skipped ? s.skipped : s.closed;
            // Some shows have no line of their own to look for; for those only the screen and the
            // balance are checked.
            if (*heard) {
                EXPECT_EQ(count_logged(heard), 1) << heard;
            }
            // Only the rewarded video with its completion line pays 100. The other networks'
            // videos leave the balance alone even when watched to the end.
            EXPECT_EQ(engine_->prefs().get_int("cash") - cash,
                      std::string(heard).starts_with("Video completed") ? 100 : 0);
        }
}
