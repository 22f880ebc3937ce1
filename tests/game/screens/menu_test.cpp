/*
 * Follows the main menu from button taps to their results: the splash's timing, the opened
 * address, the change of scene, the exit dialogue and the quit request. The manager listens to the
 * static EventManager events, so some tests raise an event themselves or look into its subscriber
 * list. These events, the application and the settings outlive a single engine, which is why
 * leaving the menu must unsubscribe it and why changed settings are put back.
 */
#include "tests/game/screens/menu_fixture.h"

#include "engine/app/settings.h"
#include "engine/audio/audio_source.h"
#include "game/core/event_manager.h"

#include <algorithm>
#include <vector>
#include "game/screens/main_menu_ui_manager.h"
#include "game/screens/ui_manager.h"

using game::EventManager;

namespace {

TEST_F(MenuTest, TheSplashCoversTheMenuForThreeSecondsOfGameTimeAndStandsStillWhileTimeDoes) {
    // Stopped before the scene opens, so that not even its first frame counts towards the three
    // seconds.
    engine_->time().time_scale = 0;
    open("MainMenu");
    EXPECT_TRUE(active("Splash"));
    EXPECT_FALSE(active("ExitDialogue"));
    step(300);  // five real seconds with the clock stopped
    EXPECT_TRUE(active("Splash"));

    engine_->time().time_scale = 1;
    step(170);  // 2.83 s
    EXPECT_TRUE(active("Splash"));
    // 170 + 15 = 185 frames of a sixtieth, about 3.08 s of game time.
    step(15);  // past 3 s
    EXPECT_FALSE(active("Splash"));
    // Five more seconds show that the splash does not come back.
    step(300);
    EXPECT_FALSE(active("Splash"));
}

TEST_F(MenuTest, RateUsWithoutALinkPrefixOpensTheMarketPageAndNeverLogsThePackage) {
    // The settings and the application are the process's own: put them back afterwards.
    struct Restore {
        bool headless = engine::app().headless;
        engine::Settings settings = engine::settings();
        // A destructor also runs when a failed ASSERT leaves the test early, so later tests get
        // the old values in any case.
        ~Restore() {
            engine::app().headless = headless;
            engine::settings() = settings;
        }
    } restore;
    engine::app().headless = true;
    struct Case {
        const char* id;
        const char* prefix;
        const char* opened;  // nullptr: nothing opens
    };
    for (const Case& c :
         {Case{"com.example.hunt", "", "market://details?id=com.example.hunt"},
          Case{"com.example.hunt", "https://store.example/app/", "https://store.example/app/com.example.hunt"},
          Case{"", "market://details?id=", nullptr}}) {
        SCOPED_TRACE(c.prefix);
        TearDown();
        SetUp();
        // Cleared after SetUp and before the scene opens, so that a prefix from the previous case
        // cannot remain.
        engine::settings().clear();
        engine::settings().set("package_identifier", c.id);
        // An empty prefix leaves the key out altogether: the first case is about a missing
        // setting, not an empty one.
        if (*c.prefix) engine::settings().set("store.rate_url_prefix", c.prefix);
        open("MainMenu");
        step(200);  // past the splash
        // The list belongs to the application and may hold addresses from an earlier case, so only
        // its growth is compared.
        const std::size_t before = engine::app().opened_urls().size();
        tap("RateUsButton");
        if (c.opened) {
            ASSERT_EQ(engine::app().opened_urls().size(), before + 1);
            EXPECT_EQ(engine::app().opened_urls().back(), c.opened);
        } else {
            EXPECT_EQ(engine::app().opened_urls().size(), before);
            EXPECT_TRUE(engine::log::was_logged("AdsManager.RateUs: no package_identifier in the settings"));
        }
        // Searches every captured line, since the package could slip out through a logged address
        // as well as by itself.
        for (const auto& line : engine::log::captured())
            EXPECT_EQ(line.text.find("com.example"), std::string::npos) << line.text;
    }
}

TEST_F(MenuTest, PlayLeadsToTheGunShopAndTheMenuStopsListeningOnceItIsLeft) {
    open("MainMenu");
    EXPECT_EQ(EventManager::Next.size(), 1u);
    tap("PlayButton");
    // The tap only asks for the new scene; the next frame makes it the active one.
    step();
    EXPECT_EQ(engine_->active_scene_name(), "GunSelection");
    EXPECT_EQ(EventManager::Next.size(), 0u);
    EXPECT_EQ(EventManager::Yes.size(), 0u);
    EventManager::Yes.raise();  // nothing hears it: no quit from the shop
    EXPECT_FALSE(engine::app().quit_requested());
}

TEST_F(MenuTest, ExitThenNoClosesTheDialogueAndExitThenYesClicksAndQuits) {
    open("MainMenu");
    tap("ExitButton");
    EXPECT_TRUE(active("ExitDialogue"));
    tap("NoButton");
    EXPECT_FALSE(active("ExitDialogue"));
    EXPECT_FALSE(engine::app().quit_requested());

    auto& source = *object("MainMenu").get_component<engine::AudioSource>();
    // Stopped here so that a click left over from the earlier taps cannot be taken for one made
    // below.
    source.stop();
    tap("ExitButton");
    EXPECT_FALSE(source.is_playing()) << "opening the dialogue makes no click";
    tap("YesButton");
    EXPECT_TRUE(source.is_playing());
    EXPECT_TRUE(engine::app().quit_requested());
}

TEST_F(MenuTest, WithoutAnExitDialogueExitAndNoDoNothing) {
    // The manager is given a splash but no exit dialogue, and its sound source stays silent at the
    // start, so any sound would come from the calls below.
    open_text(R"({"objects": [
      {"id": "m", "name": "Menu", "components": [{"type": "MainMenuUIManager", "fields": {"splash": "s", "buttonSound": "button_click"}}, {"type": "AudioSource", "fields": {"play_on_awake": false}}]},
      {"id": "s", "name": "Splash"}
    ]})");
    auto& menu = component<game::MainMenuUIManager>();
    // The scene has no buttons, so the method is called and the event raised directly.
    menu.ExitShow();
    EventManager::No.raise();
    EXPECT_FALSE(object("Menu").get_component<engine::AudioSource>()->is_playing());
    EXPECT_TRUE(active("Splash"));
    // The missing dialogue must not stop the splash: 185 frames are about 3.08 s, just past its
    // end.
    step(185);
    EXPECT_FALSE(active("Splash"));
}

// Every event a manager listens to holds it once while it is enabled and not at all once it
// is disabled, however often it is switched.
TEST_F(MenuTest, EachManagerIsInEachOfItsEventsOnceWhileEnabledAndInNoneWhileDisabled) {
    using E = EventManager;
    struct Case {
        const char* scene;
        std::vector<game::HubEvent*> events;
    };
    const std::vector<Case> cases = {
        {"MainMenu", {&E::Next, &E::MoreApps, &E::RateUs, &E::Yes, &E::No}},
        {"GunSelection",
         {&E::NextGun, &E::PrevGun, &E::PistolsSelect, &E::SniperSelect, &E::RiflesSelect, &E::NextWeaponSelection,
          &E::Back, &E::buyClick}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        open(c.scene);
        // Both arms of the conditional need one type; with the first cast to Component*, the
        // second converts to it.
        engine::Component* manager = std::string(c.scene) == "MainMenu"
                                         ? static_cast<engine::Component*>(&component<game::MainMenuUIManager>())
                                         : &component<game::UIManager>();
        // Counts this manager's own entries only, so other listeners on the same event do not
        // change the result.
        auto counts = [&] {
            std::vector<std::size_t> n;
            for (game::HubEvent* ev : c.events) {
                auto subs = ev->subscribers();
                n.push_back(static_cast<std::size_t>(std::count(subs.begin(), subs.end(), manager)));
            }
            return n;
        };
        EXPECT_EQ(counts(), std::vector<std::size_t>(c.events.size(), 1));
        manager->set_enabled(false);
        EXPECT_EQ(counts(), std::vector<std::size_t>(c.events.size(), 0));
        // On, off and on again: a subscription that was added twice or not removed would count as
        // 2.
        manager->set_enabled(true);
        manager->set_enabled(false);
        manager->set_enabled(true);
        EXPECT_EQ(counts(), std::vector<std::size_t>(c.events.size(), 1));
    }
}

}  // namespace
