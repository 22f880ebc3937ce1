/*
 * Checks level start-up, the countdown and the rules for hits, kills, rewards and death sounds,
 * first on small hand-built scenes and then on the shipped hunt scene. The fixtures make a scene
 * that is not yet loaded; a test adds its objects, sets the shared values in Constants, and
 * start() hands the scene to the engine and runs one frame. Objects must therefore be added before
 * start(). Outcomes are read back from Constants, raised events, texts, preferences, the log and
 * the kept sounds. The closing tests drive the real scene through HuntLevel instead.
 */
#include "game/animals/animal_ai.h"
#include "game/animals/animal_ai_collider.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "game/level/animal_damage.h"
#include "game/level/game_controller.h"
#include "game/level/sound_manager.h"
#include "game/level/time_manager.h"
#include "game/level/weapon_hit_rule.h"
#include "kit/weapons/game_rules.h"

#include "engine/anim/animation.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "engine/ui/widgets.h"
#include "kit/weapons/weapon.h"
#include "tests/game/hunt_level.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using game::AnimalAi;
using game::AnimalAiCollider;
using game::AnimalDamage;
using game::Constants;
using game::EventManager;
using game::TimeManager;

namespace {

constexpr float kFrame = 1 / 60.f;

// Counts raises of one hub event while it lives, and the frame of the first one.
struct RaiseCounter {
    // Held by reference: the hub event is static and outlives the counter, so the destructor has
    // to take the subscription back or a later raise would call into a dead object.
    game::HubEvent& event;
    int raised = 0;
    // The subscription is tied to this counter's address, so a counter has to stay where it was
    // built; the destructor passes the same object and method pair to undo it.
    explicit RaiseCounter(game::HubEvent& e) : event(e) { event.subscribe(this, &RaiseCounter::Raised); }
    ~RaiseCounter() { event.unsubscribe(this, &RaiseCounter::Raised); }
    void Raised() { ++raised; }
};

// Fixture for hand-built levels. level_setup() and countdown() are independent, so a test adds
// just the controller or just the timer and the other cannot affect its result.
class LevelTest : public test_support::GameTest {
protected:
    // Also called by hand inside tests that loop over cases, so it must leave nothing of the
    // previous pass. Without clearing groups_, the new groups would be appended after ten pointers
    // into a scene that is gone.
    void SetUp() override {
        GameTest::SetUp();
        start_engine(HUNT_TEST_DATA);
        scene_ = std::make_unique<engine::Scene>("LevelTest");
        groups_.clear();
    }

    // Works once per SetUp(): the move leaves scene_ null. Raw pointers and references taken while
    // building stay good, because the objects themselves do not move, only their owner changes.
    // The first frame already consumes dt, so a countdown from 2 s started with 0.25 shows 1.75 s
    // left on return.
    void start(float dt = kFrame) {
        engine_->load_scene(std::move(scene_));
        engine_->frame(dt);
    }
    void step(int n = 1, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }

    // The player, ten spawn markers at x = 10 * level and ten inactive animal groups.
    game::GameController& level_setup() {
        auto& player = scene_->create_object("FPS Player");
        player.transform().set_rotation(engine::math::euler({0, 30, 0}));
        player_ = &player;
        auto& gc = scene_->create_object("Level").add_component<game::GameController>();
        for (int l = 1; l <= 10; ++l) {
            auto& marker = scene_->create_object("Spawn" + std::to_string(l));
            marker.transform().set_position({10.f * l, 0, 5});
            // The marker's yaw of 90 differs from the player's 30, so a controller that copied the
            // marker's rotation along with its position would be noticed.
            marker.transform().set_rotation(engine::math::euler({0, 90, 0}));
            auto& group = scene_->create_object("Group" + std::to_string(l));
            // All groups begin inactive, so one found active later can only have been switched on
            // by the controller.
            group.set_active(false);
            // Both arrays are filled in level order, which puts level l at index l - 1.
            gc.playerPosiotns.push_back(&marker);
            gc.levelAnimies.push_back(&group);
            groups_.push_back(&group);
        }
        gc.fps = &player;
        return gc;
    }

    // Adds a TimeManager with its two texts on objects of their own and remembers them in hud_ and
    // objective_. The time given here counts only for levels outside 1 to 10; the others bring
    // their own.
    TimeManager& countdown(float editor_time = 30) {
        auto& o = scene_->create_object("Timer");
        hud_ = &scene_->create_object("Hud").add_component<engine::Text>();
        objective_ = &scene_->create_object("Objective").add_component<engine::Text>();
        auto& tm = o.add_component<TimeManager>();
        tm.levelTime = editor_time;
        tm.timerText = hud_;
        tm.timeTextObjectiveDialogue = objective_;
        return tm;
    }

    // The scene under construction, null once start() has given it to the engine.
    std::unique_ptr<engine::Scene> scene_;
    // Set by level_setup() alone and owned by the scene, as are the groups; the two texts below
    // come from countdown().
    engine::SceneObject* player_ = nullptr;
    std::vector<engine::SceneObject*> groups_;
    engine::Text* hud_ = nullptr;
    engine::Text* objective_ = nullptr;
};

TEST_F(LevelTest, EachLevelGetsItsKillTargetSpawnPointAndOnlyItsOwnAnimalGroup) {
    const int targets[] = {1, 3, 5, 7, 4, 6, 3, 5, 8, 10};
    // Level 9 first: a later level 3 in the same process must not keep its 8.
    const int order[] = {9, 3, 1, 2, 4, 5, 6, 7, 8, 10};
    for (int level : order) {
        SCOPED_TRACE(level);
        // The framework has already run SetUp() before the body, so each pass tears down first and
        // sets up again. That keeps the calls paired, and the framework's final TearDown() closes
        // the last pass.
        TearDown();
        SetUp();
        Constants::level = level;
        // A leftover count, so that the 0 expected below has to be written by the level's start.
        Constants::killCounter = 4;
        level_setup();
        start();
        EXPECT_EQ(Constants::totalEnemies, targets[level - 1]);
        EXPECT_EQ(Constants::killCounter, 0);
        const glm::vec3 p = player_->transform().position();
        EXPECT_FLOAT_EQ(p.x, 10.f * level);
        EXPECT_FLOAT_EQ(p.z, 5);
        // The facing is the player's own, not the marker's.
        EXPECT_NEAR(engine::math::euler_angles(player_->transform().rotation()).y, 30, 1e-3);
        for (int g = 1; g <= 10; ++g) EXPECT_EQ(groups_[static_cast<size_t>(g - 1)]->active_self(), g == level) << g;
    }
}

TEST_F(LevelTest, ALevelPastTheArraysLeavesTheSceneAndTargetAloneAndSaysSo) {
    // One past the ten markers and groups. The target of 6 is a preset that must survive, and
    // since the nearest marker is at x = 10, a player still at x = 0 was not placed at any of
    // them.
    Constants::level = 11;
    Constants::totalEnemies = 6;
    level_setup();
    start();
    EXPECT_EQ(Constants::totalEnemies, 6);
    EXPECT_EQ(Constants::killCounter, 0);
    EXPECT_FLOAT_EQ(player_->transform().position().x, 0);
    for (auto* g : groups_) EXPECT_FALSE(g->active_self());
    EXPECT_TRUE(engine::log::was_logged("GameController: level 11 has no spawn point or animal group"));
}

TEST_F(LevelTest, EachLevelGetsItsTimeInTheObjectiveDialogueAndOnTheHud) {
    struct Case {
        int level;
        float editor_time;
        const char* objective;
        const char* hud;
    };
    // The levels' own times have two-digit seconds in the dialogue, while the HUD never pads them.
    // An editor time is unpadded in both and drops the fraction: 65.9 s is 1 minute and 5.9 s,
    // shown as 1:5.
    const std::vector<Case> cases = {
        {1, 30, "2:00 min.", "2 : 0"},
        {2, 30, "2:00 min.", "2 : 0"},
        {3, 30, "2:20 min.", "2 : 20"},
        {4, 30, "2:40 min.", "2 : 40"},
        {5, 30, "3:00 min.", "3 : 0"},
        {6, 30, "3:20 min.", "3 : 20"},
        {7, 30, "4:00 min.", "4 : 0"},
        {8, 30, "4:20 min.", "4 : 20"},
        {9, 30, "5:00 min.", "5 : 0"},
        {10, 30, "5:50 min.", "5 : 50"},
        // Outside 1 to 10 the editor's time stands.
        {0, 125, "2:5 min.", "2 : 5"},
        {11, 65.9f, "1:5 min.", "1 : 5"},
        {0, 59.2f, "0:59 min.", "0 : 59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TearDown();
        SetUp();
        Constants::level = c.level;
        // Both flags start out true, as after a lost level, so the checks below prove that the
        // start clears them.
        Constants::timeUp = true;
        Constants::GameFailed = true;
        countdown(c.editor_time);
        engine::time().time_scale = 0;  // behind the objective dialogue
        start();
        step(3);
        EXPECT_EQ(objective_->text, c.objective);
        EXPECT_EQ(hud_->text, c.hud);
        EXPECT_FALSE(Constants::timeUp);
        EXPECT_FALSE(Constants::GameFailed);
    }
    // Time was stopped for every case; it is set running again before the test ends.
    engine::time().time_scale = 1;
}

TEST_F(LevelTest, TimeUpFiresOnceInTheFirstFrameWithLessThanOneSecondLeft) {
    RaiseCounter failed(EventManager::GameFailed);
    Constants::level = 0;
    // Level 0 has no time of its own, so these 2 s stand. Steps of 0.25 are exact in binary
    // floating point, which lets the test pass through exactly 1.0 s left without rounding
    // deciding the frame.
    countdown(2.0f);
    start(0.25f);  // 1.75 left
    int frame = 1;
    // The limit of 20 frames ends the loop if the event never comes; the frame check after it then
    // fails instead of the test hanging.
    while (failed.raised == 0 && frame < 20) {
        EXPECT_FALSE(Constants::timeUp) << frame;
        step(1, 0.25f);
        ++frame;
    }
    EXPECT_EQ(frame, 5);  // 2 - 5 * 0.25 = 0.75 s left; at 1.0 s it still shows 0 : 1
    EXPECT_TRUE(Constants::timeUp);
    EXPECT_EQ(hud_->text, "0 : 0");
    // Another 7.5 s of frames: the event must not be raised again and the HUD must not run below
    // zero.
    step(30, 0.25f);
    EXPECT_EQ(failed.raised, 1);
    EXPECT_EQ(hud_->text, "0 : 0");
}

TEST_F(LevelTest, WithLessThanASecondFromTheStartTimeUpFiresEvenWhileTimeStandsStill) {
    RaiseCounter failed(EventManager::GameFailed);
    Constants::level = 0;
    countdown(0.4f);
    // With a time scale of 0 nothing is ever subtracted from the 0.4 s, so the event must come
    // from comparing the time left, not from the countdown crossing a limit.
    engine::time().time_scale = 0;
    start();
    step(5);
    engine::time().time_scale = 1;
    EXPECT_EQ(hud_->text, "0 : 0");
    EXPECT_EQ(failed.raised, 1);
}

TEST_F(LevelTest, TheCountdownStandsStillAtTimeScaleZeroAndStopsOnceTheLevelHasFailed) {
    Constants::level = 1;
    countdown();
    engine::time().time_scale = 0;
    start();
    // Two seconds' worth of frames, which would show on the HUD if the countdown ignored the time
    // scale.
    step(120);
    EXPECT_EQ(hud_->text, "2 : 0");
    engine::time().time_scale = 1;
    // 61 frames take about 1.017 s, leaving 118.98 of the 120 s; with the fraction dropped that
    // reads 1 : 58.
    step(61);  // just over a second
    EXPECT_EQ(hud_->text, "1 : 58");
    // Only the flag is set, no event is raised: the countdown itself has to look at it and stop,
    // here for three seconds of frames.
    Constants::GameFailed = true;
    step(180);
    EXPECT_EQ(hud_->text, "1 : 58");
}

// A hunt scene with the sound manager and animals built to order.
class AnimalDamageTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        auto& sm = scene_->create_object("SoundManager");
        // Kept from playing at load, so that the sounds a test collects are those of the deaths.
        sm.add_component<engine::AudioSource>().play_on_awake = false;
        sounds_ = &sm.add_component<game::SoundManager>();
        // The clips can be looked up only because LevelTest::SetUp() has started the engine on the
        // test data.
        auto* fox = engine::Assets::instance().find<engine::AudioClip>("death_fox");
        auto* deer = engine::Assets::instance().find<engine::AudioClip>("death_deer");
        ASSERT_NE(fox, nullptr);
        ASSERT_NE(deer, nullptr);
        sounds_->foxSound = fox;
        sounds_->deerSound = deer;
        // The starting balance behind the sums expected in the tests: one reward of 25 makes 125,
        // four of 10 make 140.
        engine_->prefs().set_int("totalCoins", 100);
    }

    // Builds an animal in the scene still under construction, so it has to be called before
    // start(). It gets exactly one of the two behaviours, and the returned reference stays usable
    // after loading.
    AnimalDamage& animal(const std::string& name, float life, bool target, int reward = 10,
                         bool distance_driven = false) {
        auto& a = scene_->create_object(name);
        a.set_tag("Animal");
        auto& anim = a.add_component<engine::Animation>();
        // Off, so that a clip found playing after a shot was started by the death and not by the
        // scene.
        anim.play_automatically = false;
        // Every animal gets the deer's death clip whatever its name; only the sound depends on the
        // name.
        anim.clips.push_back(engine::Assets::instance().find<engine::AnimationClip>("deer_death"));
        if (distance_driven) {
            a.add_component<AnimalAi>();
        } else {
            a.add_component<AnimalAiCollider>();
        }
        auto& d = a.add_component<AnimalDamage>();
        d.animalLife = life;
        d.dieAnim = anim.clips.back();
        d.animalKillReward = reward;
        d.targetKilling = target;
        // A child collider, as the weapon's ray hits it.
        scene_->create_object(name + " body", &a).set_tag("Animal");
        return d;
    }
    // Relies on the one child that animal() creates. Shots are aimed at it, so the rules have to
    // find the animal from its child.
    static engine::SceneObject& body(AnimalDamage& d) { return *d.object().children().front(); }
    // Valid only for animals built without distance_driven; the others have no AnimalAiCollider
    // and this would dereference null.
    static AnimalAiCollider& ai(AnimalDamage& d) { return *d.get_component<AnimalAiCollider>(); }

    // Shoots through the rules the game gave the engine.
    static bool shoot(AnimalDamage& d) { return kit::game_rules().animal_hit(body(d), engine::RaycastHit{}); }
    int coins() const { return engine_->prefs().get_int("totalCoins"); }

    game::SoundManager* sounds_ = nullptr;
};

TEST_F(AnimalDamageTest, EveryHitCostsTwoLifePointsAndTheAnimalDiesAtZeroOrLess) {
    struct Case {
        float life;
        int hits_to_die;
    };
    // Odd amounts show that death does not need an exact 0. With 5 the life goes 3, 1, -1, and the
    // third hit kills.
    for (Case c : {Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 3}}) {
        SCOPED_TRACE(c.life);
        TearDown();
        SetUp();
        auto& d = animal("Deer", c.life, false);
        start();
        for (int i = 1; i < c.hits_to_die; ++i) {
            EXPECT_TRUE(shoot(d));
            EXPECT_TRUE(ai(d).hitted);
            EXPECT_FALSE(ai(d).animalDie);
        }
        EXPECT_TRUE(shoot(d));
        EXPECT_TRUE(ai(d).animalDie);
        // The life is not clamped at 0: 3 points and two hits leave -1.
        EXPECT_FLOAT_EQ(d.animalLife, c.life - 2.f * c.hits_to_die);
        EXPECT_TRUE(d.get_component<engine::Animation>()->is_playing("deer_death"));
    }
}

TEST_F(AnimalDamageTest, ANonTargetKillPaysItsRewardButNeverCountsOrCompletes) {
    RaiseCounter completed(EventManager::GameCompleted);
    // With a target of 1, this kill would complete the level at once if it were counted.
    Constants::totalEnemies = 1;
    auto& d = animal("Deer", 2, false, 25);
    start();
    shoot(d);
    EXPECT_EQ(coins(), 125);
    EXPECT_EQ(Constants::killCounter, 0);
    EXPECT_EQ(completed.raised, 0);
    // The death step logs the balance before and after the reward, in that order.
    std::vector<std::string> balance;
    // The balance is logged as a bare number, so the two expected values are picked out of
    // whatever else was logged; their order is what is compared.
    for (const auto& line : engine::log::captured())
        if (line.level == engine::log::Level::Info && (line.text == "100" || line.text == "125"))
            balance.push_back(line.text);
    EXPECT_EQ(balance, (std::vector<std::string>{"100", "125"}));
}

TEST_F(AnimalDamageTest, AKillRewardOnAFullPurseKeepsTheBalanceAtTheLargestAmount) {
    // Ten coins below the limit, so a reward of 25 would overflow the integer unless the sum is
    // capped.
    engine_->prefs().set_int("totalCoins", std::numeric_limits<int32_t>::max() - 10);
    auto& d = animal("Deer", 2, false, 25);
    start();
    shoot(d);
    EXPECT_EQ(coins(), std::numeric_limits<int32_t>::max());
}

TEST_F(AnimalDamageTest, OnlyTheKillThatMakesTheCounterEqualTheTargetCompletesTheLevel) {
    RaiseCounter completed(EventManager::GameCompleted);
    // No GameController is in this scene, so nothing overwrites the target set here.
    Constants::totalEnemies = 3;
    std::vector<AnimalDamage*> animals;
    for (int i = 0; i < 4; ++i) animals.push_back(&animal("Wolf" + std::to_string(i), 2, true));
    start();
    for (int i = 0; i < 4; ++i) {
        shoot(*animals[static_cast<size_t>(i)]);
        EXPECT_EQ(Constants::killCounter, i + 1);
        // The third kill makes the counter equal to 3 and raises the event. The fourth makes it 4,
        // which must not raise it again although the target is still met.
        EXPECT_EQ(completed.raised, i >= 2 ? 1 : 0) << "after kill " << i + 1;
    }
    EXPECT_EQ(coins(), 140);
}

TEST_F(AnimalDamageTest, HitsOnADyingAnimalChangeNothingAndItIsGoneThreeSecondsLater) {
    RaiseCounter completed(EventManager::GameCompleted);
    // A target of 2 with a single animal: if one of the extra shots counted as a second kill, the
    // level would complete.
    Constants::totalEnemies = 2;
    auto& d = animal("Deer", 2, true);
    start();
    EXPECT_TRUE(kit::game_rules().counts_for_target(body(d)));
    EXPECT_TRUE(shoot(d));
    // The dying animal stops counting as a target at once, although its object stays in the scene
    // for three more seconds.
    EXPECT_FALSE(kit::game_rules().counts_for_target(body(d)));
    const int after = coins();
    EXPECT_FALSE(shoot(d));
    EXPECT_FALSE(shoot(d));
    EXPECT_FLOAT_EQ(d.animalLife, 0);
    EXPECT_EQ(coins(), after);
    EXPECT_EQ(Constants::killCounter, 1);
    EXPECT_EQ(completed.raised, 0);
    // 170 frames are 2.83 s after the death; the 20 that follow bring it to 3.17 s, so the removal
    // is pinned between the two.
    step(170);  // under 3 s
    EXPECT_NE(engine::active_scene().find("Deer"), nullptr);
    step(20);
    EXPECT_EQ(engine::active_scene().find("Deer"), nullptr);
}

TEST_F(AnimalDamageTest, HitsReachAnAnimalDrivenByDistanceToo) {
    // The last argument selects AnimalAi. Four life points take two hits, and the reward of 30
    // turns 100 coins into 130.
    auto& d = animal("Wolf", 4, true, 30, true);
    start();
    auto& behaviour = *d.get_component<AnimalAi>();
    EXPECT_TRUE(shoot(d));
    EXPECT_TRUE(behaviour.hitted);
    EXPECT_FALSE(behaviour.animalDie);
    EXPECT_TRUE(shoot(d));
    EXPECT_TRUE(behaviour.animalDie);
    EXPECT_EQ(coins(), 130);
    EXPECT_FALSE(shoot(d));  // dying: no more damage
    EXPECT_FLOAT_EQ(d.animalLife, 0);
    EXPECT_FALSE(kit::game_rules().counts_for_target(body(d)));
}

// The tag alone is not enough: an object tagged as an animal but lacking the components must be
// turned down with false rather than crash.
TEST_F(AnimalDamageTest, AHitOnAnObjectWithoutAnimalBehaviourDoesNothing) {
    auto& stray = scene_->create_object("Rock");
    stray.set_tag("Animal");
    start();
    EXPECT_FALSE(kit::game_rules().animal_hit(stray, engine::RaycastHit{}));
}

TEST_F(AnimalDamageTest, TheDeathSoundGoesByTheExactObjectName) {
    struct Case {
        const char* name;
        const char* heard;  // "" for silence
    };
    // The whole name is compared, case included, so a numbered copy such as Fox1 or Fox (1) dies
    // silently.
    const std::vector<Case> cases = {
        {"Fox", "death_fox"}, {"Deer", "death_deer"}, {"fox", ""}, {"Fox1", ""}, {"Fox (1)", ""}, {"Gorilla", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto& d = animal(c.name, 1, false);
        start();
        // Switched on after the first frame and before the shot, since the list read below is the
        // one collected from here on.
        engine_->events().keep_sounds(true);
        shoot(d);
        const auto& heard = engine_->events().kept_sounds();
        if (*c.heard) {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].clip, c.heard);
            EXPECT_EQ(heard[0].count, 1);
        } else {
            EXPECT_TRUE(heard.empty());
        }
    }
}

}  // namespace

namespace {

// The hunt scene as shipped: the level's start-up stops time behind the objective in the
// very frame whose delta the countdown takes first, so the HUD opens on the whole time,
// on a fresh start and after a Restart from a running level alike.
TEST(HuntSceneCountdown, TheFirstHudTimeOfALevelIsItsWholeTime) {
    struct Case {
        int level;
        const char* hud;
    } cases[] = {{1, "2 : 0"}, {3, "2 : 20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        HuntLevel hunt(c.level);
        const engine::Text* hud = hunt.component<TimeManager>().timerText;
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->text, c.hud);
        EXPECT_EQ(hunt.time().time_scale, 0);
        hunt.confirm_objective();
        // Two and a half seconds are enough for the HUD to leave the whole time, level 1 reading
        // about 1 : 57 by then.
        hunt.seconds(2.5f);
        EXPECT_NE(hunt.component<TimeManager>().timerText->text, c.hud) << "the countdown runs once confirmed";
        hunt.restart();
        // Looked up anew because Restart reloads the scene; the pointer taken before it belongs to
        // the old one.
        EXPECT_EQ(hunt.component<TimeManager>().timerText->text, c.hud) << "after Restart";
    }
}

// Where each level starts: the player keeps the facing it has in the scene, so each spawn
// point lies where that facing looks into the hunting ground, towards the level's quarry.
TEST(HuntSceneSpawns, EveryLevelStartsFacingItsAnimalsWithTheGroundAheadAndNoPredatorOnThePlayer) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        HuntLevel hunt(level);
        hunt.confirm_objective();
        hunt.frames(1);
        const glm::vec3 eye = hunt.eye();
        glm::vec3 view = hunt.camera().transform().forward();
        // Height is dropped from the view and from the directions to the animals, so angles and
        // distances are measured on the ground plane alone.
        view.y = 0;
        view = glm::normalize(view);

        glm::vec3 sum(0);
        int targets = 0, in_view = 0;
        engine::SceneObject& group = hunt.object("Level" + std::to_string(level) + "Animals");
        for (const auto& child : group.children()) {
            engine::SceneObject& a = *child;
            // Skips children that are inactive or carry another tag, so only animals present in
            // this level are measured.
            if (!a.active_in_hierarchy() || !a.compare_tag("Animal")) continue;
            glm::vec3 to = a.transform().position() - eye;
            to.y = 0;
            // No predator has the player within its notice before a step is taken.
            const auto* by_volume = a.get_component<AnimalAiCollider>();
            const auto* by_distance = a.get_component<AnimalAi>();
            // An animal has one behaviour or the other, so both are asked. This stands before the
            // target filter below, so predators that do not count for the level are checked as
            // well.
            if ((by_volume && by_volume->AttackAbleAnimal) || (by_distance && by_distance->AttackAbleAnimal)) {
                EXPECT_GT(glm::length(to), 30) << a.name() << " waits at the spawn point";
            }
            const auto* damage = a.get_component<AnimalDamage>();
            if (!damage || !damage->targetKilling) continue;
            ++targets;
            // Offsets are summed at full length, so the sum points to the middle of the quarry
            // and, divided by the number of targets, gives the distance to it.
            sum += to;
            if (engine::math::angle(view, glm::normalize(to)) < 40) ++in_view;
        }
        // Must come first: without targets the sum is zero, and both the normalisation and the
        // division below would be meaningless.
        ASSERT_GT(targets, 0);
        const glm::vec3 towards = glm::normalize(sum);
        EXPECT_LT(engine::math::angle(view, towards), 20) << "the quarry lies ahead";
        // Doubling avoids integer division: at least half must be in view, so 7 targets need 4,
        // since 3 * 2 is only 6.
        EXPECT_GE(in_view * 2, targets) << in_view << " of " << targets << " target animals in view";
        // Ahead the ground runs on past the quarry before the boundary.
        const float to_edge = view.z > 0.5f    ? 190 - eye.z
                              : view.z < -0.5f ? eye.z + 190
                              : view.x > 0     ? 190 - eye.x
                                               : eye.x + 190;
        // The edge is taken at 190 along the axis the view mostly follows, z being tried first.
        // From z = -100 looking towards +z there are 290 units ahead, looking towards -z only 90.
        // That must exceed the distance to the middle of the quarry.
        EXPECT_GT(to_edge, glm::length(sum) / static_cast<float>(targets));
    }
}

}  // namespace
