/*
 * Plays the in-level screens through whole levels and checks which dialogue opens, how fast time
 * runs, what is heard and what is saved. Most tests run on a small scene written to a temporary
 * folder: a button method or a raised event reaches the manager, and the result is read back from
 * the dialogues, the time scale, the audio components and the preferences. A level has to be
 * started and its objective confirmed with OK before game time moves. Flags, events and the list
 * of opened dialogues are static, so tests that loop over cases rebuild the fixture for each one.
 * The last two tests repeat the delicate timings on the full hunt scene.
 */
#include "game/screens/game_ui_controller.h"
#include "game/screens/game_ui_manager.h"

#include "engine/app/application.h"
#include "engine/app/settings.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "engine/ui/widgets.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "kit/player/player_body.h"
#include "tests/game/hunt_level.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using game::Constants;
using game::EventManager;
using game::GameUIController;
using game::GameUIManager;

namespace {

namespace fs = std::filesystem;

// At 20 frames a second a four-second wait takes 80 frames. The tests look about 0.1 s, two
// frames, before and after such a limit, so that rounding in the summed time cannot flip a result.
constexpr float kFrame = 0.05f;

// Writes "opened <name> at <game time>" each time its dialogue opens.
class GameUiTestWatch : public engine::Component {
public:
    // Static because the scene loader creates the watchers and several dialogues write to one
    // list, which also keeps their order. SetUp clears it.
    static inline std::vector<std::string> opened;
    void on_enable() override {
        // Rounded to the nearest second, so a dialogue opening at 4.05 s reads "at 4". This is
        // game time: it stands still while the time scale is 0.
        opened.push_back(object().name() + " at " +
                         std::to_string(static_cast<int>(engine::time().time_since_scene_load() + 0.5)));
    }
};
// The scene text below names this type as a string, so the loader has to know it.
HUNT_COMPONENT(GameUiTestWatch);

// The in-level screens with everything they need: the dialogues (each watched), the two
// texts, the alert image, a "Main Camera" with its listener, a sound and the buttons.
const char* kPlay = R"({"objects": [
  {"id": "cam", "name": "Main Camera", "components": [{"type": "AudioListener"}]},
  {"id": "noise", "name": "Noise", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false}}]},
  {"id": "objective", "name": "Objective", "active": false, "components": [{"type": "GameUiTestWatch"}]},
  {"id": "pause", "name": "Pause", "active": false, "components": [{"type": "GameUiTestWatch"}]},
  {"id": "failed", "name": "Failed", "active": false, "components": [{"type": "GameUiTestWatch"}]},
  {"id": "time_up", "name": "TimeUp", "active": false, "components": [{"type": "GameUiTestWatch"}]},
  {"id": "completed", "name": "Completed", "active": false, "components": [{"type": "GameUiTestWatch"}]},
  {"id": "alert", "name": "Alert", "active": false},
  {"id": "cash", "name": "Cash", "components": [{"type": "Text"}]},
  {"id": "target", "name": "Target", "components": [{"type": "Text"}]},
  {"id": "ui", "name": "GameUI", "components": [{"type": "_GameUIController"}, {"type": "_GameUIManager", "fields": {
      "GamePausedDialogue": "pause", "GameFailedDialogue": "failed", "GameCompletedDialogue": "completed",
      "cashText": "cash", "totalTargetAmountText": "target", "objectiveDialogue": "objective",
      "timeUpDialogue": "time_up", "alertMessageShoeImage": "alert"}}]}
]})";

// Gives each test an engine on its own folder of scenes. Tests with several cases call TearDown
// and SetUp themselves, in that order, because the framework has already run SetUp before the body
// and runs TearDown once more after it.
class GameUiTest : public test_support::GameTest {
public:  // the race cases drive the fixture from their scripts
    void SetUp() override {
        GameTest::SetUp();
        GameUiTestWatch::opened.clear();
        // The test's name is part of the path, so different tests running at the same time in
        // separate processes do not share or delete each other's scenes.
        dir_ = fs::temp_directory_path() /
               ("hunt_game_ui_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "scenes");
        write("Play", kPlay);
        // Home and Next need a scene to arrive in; one object is enough, as only the name of the
        // active scene is checked.
        write("MainMenu", R"({"objects": [{"id": "menu", "name": "Menu"}]})");
        write("LevelSelection", R"({"objects": [{"id": "levels", "name": "Levels"}]})");
        // The baseline for the endings: level 1 unlocked and no coins, so a completed level 1
        // shows as 2 unlocked and 500 coins.
        start_engine(dir_).prefs().set_int("LastLevelUnLock", 1);
        engine_->prefs().set_int("totalCoins", 0);
    }
    void TearDown() override {
        // The base class is torn down first, while the folder still exists. The error code
        // overload keeps a failed delete from throwing out of the teardown.
        GameTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // complete before the engine reads it.
    void write(const std::string& name, const char* text) { std::ofstream(dir_ / "scenes" / (name + ".json")) << text; }

    // Loads the level and runs its first frame: the objective dialogue is up.
    void start() {
        engine_->load_scene("Play");
        step();
        // A failed ASSERT here returns from start() only; the calling test goes on.
        ASSERT_EQ(engine_->active_scene_name(), "Play") << engine_->last_load_error();
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine_->frame(kFrame);
    }
    // Rounds to whole frames, since the division may land just under an integer: 1.9 / 0.05 has to
    // give 38 frames, not 37.
    void run_for(float seconds) { step(static_cast<int>(seconds / kFrame + 0.5f)); }

    engine::SceneObject& obj(const char* name) {
        // The dialogues begin inactive, and the second argument lets the search find them in that
        // state too.
        engine::SceneObject* o = engine_->scene().find(name, true);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool up(const char* name) { return obj(name).active_in_hierarchy(); }
    // Looked up on each call, because loading a scene replaces the component. A reference kept
    // from before a restart would dangle.
    GameUIController& buttons() { return *obj("GameUI").get_component<GameUIController>(); }
    GameUIManager& manager() { return *obj("GameUI").get_component<GameUIManager>(); }
    float scale() { return engine_->time().time_scale; }
    bool muted() { return obj("Noise").get_component<engine::AudioSource>()->mute; }
    bool hearing() { return obj("Main Camera").get_component<engine::AudioListener>()->is_enabled(); }
    int coins() { return engine_->prefs().get_int("totalCoins"); }
    int unlocked() { return engine_->prefs().get_int("LastLevelUnLock"); }

    // The countdown running out, as the level's timer reports it.
    static void time_runs_out() {
        // Death and time-up share the GameFailed event and differ only in this flag. It is set
        // before the raise so that a handler already finds it.
        Constants::timeUp = true;
        EventManager::GameFailed.raise();
    }

    fs::path dir_;
};

TEST_F(GameUiTest, TheLevelGoesFromObjectiveThroughPauseAndEndingToCompletedWithItsTimeScales) {
    start();
    // Objective: the world stands still behind the dialogue, the sound is on.
    EXPECT_TRUE(up("Objective"));
    EXPECT_EQ(scale(), 0);
    EXPECT_FALSE(muted());
    EXPECT_TRUE(hearing());

    buttons().OK();  // Playing
    EXPECT_FALSE(up("Objective"));
    EXPECT_EQ(scale(), 1);

    buttons().GamePaused();  // Paused: silent and still
    EXPECT_TRUE(up("Pause"));
    EXPECT_EQ(scale(), 0);
    EXPECT_TRUE(muted());
    EXPECT_FALSE(hearing());
    EXPECT_TRUE(Constants::GamePaused);

    buttons().Resume();  // Playing again; the pause flag stays set
    EXPECT_FALSE(up("Pause"));
    EXPECT_EQ(scale(), 1);
    EXPECT_FALSE(muted());
    EXPECT_TRUE(hearing());
    // A set flag therefore does not mean that the game is paused now; the time scale tells that.
    EXPECT_TRUE(Constants::GamePaused);

    EventManager::GameCompleted.raise();  // Ending: the world keeps running for 4 s...
    run_for(2);
    EXPECT_EQ(scale(), 1);
    buttons().GamePaused();  // ...and a pause holds those seconds still
    run_for(10);
    EXPECT_FALSE(up("Completed"));
    buttons().Resume();
    // The wait counts game time: 2 s before the pause, none during its 10 s, then 1.9 s make 3.9
    // s, just short of the four. The 0.2 s that follow bring it to 4.1 s.
    run_for(1.9f);
    EXPECT_FALSE(up("Completed"));
    run_for(0.2f);  // Completed
    EXPECT_TRUE(up("Completed"));
    EXPECT_EQ(scale(), 0);
    EXPECT_TRUE(muted());
    EXPECT_FALSE(hearing());
    EXPECT_TRUE(Constants::GameCompleted);
}

TEST_F(GameUiTest, PausedBehindTheObjectiveTheWorldStaysStillUntilOK) {
    start();
    buttons().GamePaused();
    // Resume has to return to the state that the pause interrupted. Setting the time scale to 1
    // regardless would start the level behind the open objective dialogue.
    buttons().Resume();
    EXPECT_TRUE(up("Objective"));
    EXPECT_EQ(scale(), 0);
    buttons().OK();
    EXPECT_EQ(scale(), 1);
}

// Which end dialogue opens, when, and what it pays, for the events that can race.
TEST_F(GameUiTest, TheFirstEndingRoutineDecidesTheOutcome) {
    struct Case {
        const char* name;
        // A plain function pointer, so a script cannot capture anything and works through the
        // fixture it is handed.
        void (*script)(GameUiTest&);
        std::vector<std::string> opened;  // after the objective
        int coins;
        int unlocked;
    };
    const Case cases[] = {
        {"death alone", [](GameUiTest&) { EventManager::GameFailed.raise(); }, {"Failed at 4"}, 0, 1},
        {"time-up alone", [](GameUiTest&) { time_runs_out(); }, {"TimeUp at 4"}, 0, 1},
        {"death, then time-up 2 s later shows time-up",
         [](GameUiTest& t) {
             // The routine started by the death ends at 4 s, not at 6, and still shows time-up:
             // the flag is read when the wait ends, not when it begins.
             EventManager::GameFailed.raise();
             t.run_for(2);
             time_runs_out();
         },
         {"TimeUp at 4"},
         0,
         1},
        {"last kill, then time-up within 4 s completes",
         [](GameUiTest& t) {
             // Completion wins at 4 s and stops game time. The failure routine, started at 3 s,
             // has then waited only one of its four seconds and stays there.
             EventManager::GameCompleted.raise();
             t.run_for(3);
             time_runs_out();
         },
         {"Completed at 4"},
         500,
         2},
        {"time-up, then the last kill within 4 s fails",
         [](GameUiTest& t) {
             time_runs_out();
             t.run_for(1);
             EventManager::GameCompleted.raise();
         },
         {"TimeUp at 4"},
         0,
         1},
        {"both in the same frame: one outcome only",
         [](GameUiTest&) {
             // With equal waits the order of the raises decides: completion was raised first.
             EventManager::GameCompleted.raise();
             EventManager::GameFailed.raise();
         },
         {"Completed at 4"},
         500,
         2},
        {"the HUD raising GameFailed every frame while dead opens the dialogue once",
         [](GameUiTest& t) {
             // Each pass raises the event again during the wait, which should end after about 80
             // frames. The limit of 200 ends the loop even if the flag is never set.
             for (int i = 0; i < 200 && !Constants::GameFailed; ++i) {
                 EventManager::GameFailed.raise();
                 t.step();
             }
         },
         {"Failed at 4"},
         0,
         1},
        {"a pause after the end does not let the later routine finish",
         [](GameUiTest& t) {
             EventManager::GameCompleted.raise();
             t.run_for(2);
             time_runs_out();
             t.run_for(3);
             // The time-up routine is halfway through its wait, held by the time scale of 0. If
             // Resume set the scale to 1 here, that routine would finish and open a second
             // dialogue.
             t.buttons().GamePaused();
             t.buttons().Resume();
         },
         {"Completed at 4"},
         500,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        start();
        buttons().OK();
        c.script(*this);
        // Twice the length of the wait, so a second routine that was still running would have time
        // to open its dialogue and show up in the list.
        run_for(8);
        std::vector<std::string> want = {"Objective at 0"};
        want.insert(want.end(), c.opened.begin(), c.opened.end());
        // Comparing the whole list also catches a dialogue that opens twice, in the wrong order or
        // in addition to the expected one.
        EXPECT_EQ(GameUiTestWatch::opened, want);
        EXPECT_EQ(scale(), 0);
        EXPECT_EQ(coins(), c.coins);
        EXPECT_EQ(unlocked(), c.unlocked);
        // Only completion pays, so in this table coins above 0 also mark the cases that must end
        // as completed.
        EXPECT_EQ(Constants::GameCompleted, c.coins > 0);
        EXPECT_EQ(Constants::GameFailed, c.coins == 0);
        EXPECT_FALSE(up("Pause"));
    }
}

TEST_F(GameUiTest, CompletionPaysTheBonusAndUnlocksOnlyFromTheHighestLevel) {
    struct Case {
        int level;
        bool has_unlocked;
        // Not stored when has_unlocked is false; the key is deleted instead.
        int stored_unlocked;
        int32_t stored_coins;
        int want_unlocked;
        int32_t want_coins;
    };
    // The bonus is 500, so 120 coins become 620. From kMax - 100 the plain sum would pass the
    // 32-bit limit by 400, and the balance has to stop at kMax instead of wrapping to a negative
    // number.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {3, true, 3, 120, 4, 620},          // the highest level opens the next
        {2, true, 3, 120, 3, 620},          // a replay of an earlier level pays only
        {10, true, 10, 0, 11, 500},         // past the last level there is no bound
        {1, false, 0, 0, 2, 500},           // a store that never saw level selection
        {5, true, 7, kMax - 100, 7, kMax},  // the balance stops at its maximum
        {5, true, 7, kMax, 7, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " of " << c.stored_unlocked << ", coins "
                                        << c.stored_coins);
        TearDown();
        SetUp();
        // SetUp has just stored its own level and coins, so the case's values must come after it,
        // and before start() loads the level.
        if (c.has_unlocked) engine_->prefs().set_int("LastLevelUnLock", c.stored_unlocked);
        else engine_->prefs().delete_key("LastLevelUnLock");
        engine_->prefs().set_int("totalCoins", c.stored_coins);
        Constants::level = c.level;
        start();
        buttons().OK();
        buttons().GameCompleted();
        run_for(4.5f);
        EXPECT_TRUE(up("Completed"));
        EXPECT_EQ(unlocked(), c.want_unlocked);
        EXPECT_EQ(coins(), c.want_coins);
    }
}

TEST_F(GameUiTest, TheTextsFollowTheKillTargetAndTheBalanceEveryFrame) {
    Constants::totalEnemies = 7;
    engine_->prefs().set_int("totalCoins", 1250);
    start();
    auto text = [&](const char* name) { return obj(name).get_component<engine::Text>()->text; };
    EXPECT_EQ(text("Target"), "7");
    EXPECT_EQ(text("Cash"), "1250 $");
    Constants::killCounter = 3;  // the target, not the kills so far
    engine_->prefs().set_int("totalCoins", 1260);
    // The objective dialogue is still up and the time scale is 0, so the texts have to be
    // refreshed by every frame and not by the passing of game time.
    step();
    EXPECT_EQ(text("Target"), "7");
    EXPECT_EQ(text("Cash"), "1260 $");
    buttons().OK();
    buttons().GameCompleted();
    run_for(4.5f);
    // 1260 plus the bonus of 500, shown although completion has stopped game time again.
    EXPECT_EQ(text("Cash"), "1760 $");
}

// Leaving the level: where to, and the time scale the next scene starts with.
TEST_F(GameUiTest, LeavingTheLevelLoadsTheSceneAndNextAndHomeRestartTime) {
    struct Case {
        const char* name;
        void (*leave)(GameUIController&);
        bool complete_first;
        const char* scene;
        // Expected both right after leaving and one frame later. Restart stays at 0 throughout:
        // first the pause holds it, then the reloaded level's objective dialogue.
        float scale;
    };
    const Case cases[] = {
        {"Next from the completion dialogue", [](GameUIController& b) { b.Next(); }, true, "LevelSelection", 1},
        {"Home from the pause dialogue", [](GameUIController& b) { b.Home(); }, false, "MainMenu", 1},
        {"Restart from the pause dialogue", [](GameUIController& b) { b.Restart(); }, false, "Play", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        start();
        buttons().OK();
        if (c.complete_first) {
            buttons().GameCompleted();
            run_for(4.5f);
            ASSERT_TRUE(up("Completed"));
        } else {
            EventManager::GameFailed.raise();  // still waiting when the level is left
            buttons().GamePaused();
        }
        // Used only as an address to look for in the subscriber lists. The manager behind it is
        // gone after the next frame, so it must not be dereferenced.
        const GameUIManager* old = &manager();
        c.leave(buttons());
        EXPECT_EQ(scale(), c.scale);
        step();
        EXPECT_EQ(engine_->active_scene_name(), c.scene);
        EXPECT_EQ(scale(), c.scale);
        // The old manager is out of every list, and its waiting routine is gone.
        for (const auto& e : EventManager::all()) EXPECT_FALSE(e.event->has_subscriber(old)) << e.name;
        run_for(5);
        // The conversion to std::string compares the text; == on two char pointers would compare
        // addresses.
        if (std::string(c.scene) == "Play") {
            EXPECT_TRUE(up("Objective"));
            EXPECT_FALSE(up("Failed"));
        }
    }
}

TEST_F(GameUiTest, TheAlertHidesFourSecondsAfterTheAlertThatShowedIt) {
    start();
    buttons().OK();
    EventManager::AlertMessageShow.raise();
    EXPECT_TRUE(up("Alert"));
    run_for(3.9f);
    EXPECT_TRUE(up("Alert"));
    run_for(0.2f);
    EXPECT_FALSE(up("Alert"));

    // A second alert while the image is up does not keep it up longer.
    EventManager::AlertMessageShow.raise();
    // The alerts come at 0 and 2 s, and the checks fall at 3.9 and 4.1 s. Had the second alert
    // restarted the wait, the image would stay until 6 s. The last check, at 7.1 s, lies beyond
    // that time as well.
    run_for(2);
    EventManager::AlertMessageShow.raise();
    run_for(1.9f);
    EXPECT_TRUE(up("Alert"));
    run_for(0.2f);
    EXPECT_FALSE(up("Alert"));
    run_for(3);
    EXPECT_FALSE(up("Alert"));
}

TEST_F(GameUiTest, EachButtonRaisesItsOwnEventOnceAndNothingHandlesItWhileTheManagerIsOff) {
    std::vector<std::string> raised;
    struct Recorder {
        std::vector<std::string>* out;
        const char* name;
        void Raised() { out->push_back(name); }
    };
    std::vector<Recorder> recorders;
    recorders.reserve(EventManager::all().size());
    // The events are given the addresses of these elements, so the vector is filled completely
    // first and must not grow once the second loop has subscribed them.
    for (const auto& e : EventManager::all()) recorders.push_back({&raised, e.name});
    for (std::size_t i = 0; i < recorders.size(); ++i)
        EventManager::all()[i].event->subscribe(&recorders[i], &Recorder::Raised);

    start();
    // Disabling has to take the manager out of every event's list; the recorders stay subscribed,
    // so the raises can still be counted.
    manager().set_enabled(false);
    for (const auto& e : EventManager::all()) EXPECT_FALSE(e.event->has_subscriber(&manager())) << e.name;
    GameUIController& b = buttons();
    b.GamePaused();
    b.GameFailed();
    b.GameCompleted();
    b.Resume();
    b.Home();
    b.Restart();
    b.Next();
    b.OK();
    b.RateUs();
    EXPECT_EQ(raised, (std::vector<std::string>{"GamePaused", "GameFailed", "GameCompleted", "Resume", "Home",
                                                "Restart", "Next", "OK", "RateUs"}));
    run_for(5);
    EXPECT_EQ(GameUiTestWatch::opened, std::vector<std::string>{"Objective at 0"});
    EXPECT_EQ(engine_->active_scene_name(), "Play");
    // OK and Resume were both raised above. A scale still at 0 shows that the manager heard
    // neither.
    EXPECT_EQ(scale(), 0);

    // Enabled again, it hears each event once.
    manager().set_enabled(true);
    b.GamePaused();
    EXPECT_EQ(GameUiTestWatch::opened, (std::vector<std::string>{"Objective at 0", "Pause at 0"}));
    // The events outlive this test while the recorders are locals, so a subscription left behind
    // would point at dead objects. The body itself uses no ASSERT, which could return before this
    // loop.
    for (std::size_t i = 0; i < recorders.size(); ++i)
        EventManager::all()[i].event->unsubscribe(&recorders[i], &Recorder::Raised);
}

TEST_F(GameUiTest, RateUsOpensTheStorePageOfThePackage) {
    // The settings and the application are the process's own: put them back afterwards.
    struct Restore {
        // The initialisers save the old values when restore is declared, before the lines below
        // change them. The destructor puts them back even when an ASSERT leaves the test early.
        bool headless = engine::app().headless;
        std::string id = engine::settings().get_string("package_identifier");
        std::string prefix = engine::settings().get_string("store.rate_url_prefix");
        ~Restore() {
            engine::app().headless = headless;
            engine::settings().set("package_identifier", id);
            engine::settings().set("store.rate_url_prefix", prefix);
        }
    } restore;
    engine::app().headless = true;
    engine::settings().set("package_identifier", "com.example.hunt");
    engine::settings().set("store.rate_url_prefix", "market://details?id=");
    start();
    // The list belongs to the process and may hold entries from earlier tests, so only its growth
    // is checked.
    const std::size_t before = engine::app().opened_urls().size();
    buttons().RateUs();
    ASSERT_EQ(engine::app().opened_urls().size(), before + 1);
    EXPECT_EQ(engine::app().opened_urls().back(), "market://details?id=com.example.hunt");

    // Without a package identifier there is no page to open.
    engine::settings().set("package_identifier", "");
    buttons().RateUs();
    EXPECT_EQ(engine::app().opened_urls().size(), before + 1);
}

TEST_F(GameUiTest, TheFrameRateSwitchShowsAndHidesTheDisplayAndIgnoresAMissingOne) {
    start();
    manager().ToggleFPSDisplay();  // none in the scene: nothing happens
    // Created after the manager has started, so the switch has to find the display when it is
    // called and cannot rely on a lookup made at the start.
    auto& fps = engine_->scene().create_object("FPSDisplay");
    ASSERT_TRUE(fps.active_self());
    manager().ToggleFPSDisplay();
    EXPECT_FALSE(fps.active_self());
    manager().ToggleFPSDisplay();
    EXPECT_TRUE(fps.active_self());
}

}  // namespace

namespace {

// The hunt scene as shipped: the last kill completes the level and a predator kills the
// player before the completion dialogue opens. Behind the dialogue the dead player's
// health bar keeps raising GameFailed; once the level is decided that starts nothing.
TEST(HuntSceneEnd, ADeadPlayerBehindTheCompletionDialogueStartsNoMoreRoutines) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(2);
    EventManager::GameCompleted.raise();  // the last target kill
    hunt.seconds(1);
    // Set 1 s into the completion's wait; the following 3.5 s bring it to 4.5 s, past the moment
    // the dialogue opens.
    hunt.component<kit::PlayerBody>().hit_points = 0;  // bitten to death
    hunt.seconds(3.5f);
    ASSERT_TRUE(hunt.object("GameCompletedDialogue").active_in_hierarchy());
    ASSERT_EQ(hunt.time().time_scale, 0);
    // Counted once the dialogue is up. With game time stopped a newly started wait could not end,
    // so any routine begun during the 600 frames would remain and raise the count.
    const std::size_t live = hunt.engine().scheduler().live_count();
    hunt.frames(600);
    EXPECT_EQ(hunt.engine().scheduler().live_count(), live);
    EXPECT_FALSE(Constants::GameFailed) << "the completion stands";
}

// The hunt scene's alert: two animals notice the player two seconds apart, and the image
// goes four seconds after the first.
TEST(HuntSceneEnd, TheAlertImageHidesFourSecondsAfterTheFirstOfTwoAlerts) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(2);
    // Kept across the frames below: hiding the image deactivates the object without destroying it,
    // so the reference stays valid.
    const engine::SceneObject& image = hunt.object("AlertMessage");
    EventManager::AlertMessageShow.raise();
    hunt.seconds(2);
    EventManager::AlertMessageShow.raise();
    hunt.seconds(1.9f);
    EXPECT_TRUE(image.active_in_hierarchy());
    hunt.seconds(0.2f);
    EXPECT_FALSE(image.active_in_hierarchy()) << "four seconds after the first alert";
}

}  // namespace
