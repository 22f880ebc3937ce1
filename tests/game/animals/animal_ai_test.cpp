#include "tests/game/animals/animal_test_scene.h"

#include "game/animals/animal_ai.h"

#include <string>
#include <vector>

namespace {

using animal_test::AnimalScene;

// No ground: nothing to navigate on, so the agent never moves the animal and the
// distance to the player stays exactly where the test puts it.
class AnimalAiTest : public AnimalScene {
protected:
    AnimalAi& animal(bool predator, float player_distance) {
        add_player({0, 0, player_distance});
        auto& a = add_animal(predator ? "wolf" : "deer");
        ai_ = &a.add_component<AnimalAi>();
        const std::string kind = predator ? "wolf" : "deer";
        ai_->idleAnim = animal_test::clip(kind + "_idle");
        ai_->runAnim = animal_test::clip(kind + "_run");
        ai_->attack1Anim = animal_test::clip(kind + "_attack");
        ai_->attack2Anim = animal_test::clip(kind + "_attack");
        ai_->AttackAbleAnimal = predator;
        return *ai_;
    }
    AnimalAi* ai_ = nullptr;
};

TEST_F(AnimalAiTest, TheDistanceToThePlayerPicksBiteChaseRunOffOrIdleAtTheExactThresholds) {
    struct Case {
        const char* what;
        bool predator;
        float distance;
        const char* clip;  // the clip playing after the step, or "" for none
        bool bitten;
    };
    const std::vector<Case> cases = {
        {"predator exactly at its reach bites", true, 2, "wolf_attack", true},
        {"predator just outside its reach chases", true, 2.5f, "wolf_run", false},
        {"predator just inside 20 chases", true, 19.9f, "wolf_run", false},
        {"predator exactly at 20 does nothing", true, 20, "", false},
        {"predator far off does nothing", true, 60, "", false},
        {"prey just inside 20 runs off", false, 19.9f, "deer_run", false},
        {"prey exactly at 20 idles", false, 20, "deer_idle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        animal(c.predator, c.distance);
        start();
        step();
        if (*c.clip)
            EXPECT_TRUE(playing(c.clip));
        else
            EXPECT_FALSE(anim_->is_playing());
        EXPECT_EQ(hp() < 100, c.bitten);
        if (c.bitten) {
            EXPECT_TRUE(agent_->is_stopped());
        }
        if (c.predator) {
            EXPECT_TRUE(engine::log::was_logged("hi"));
        }
        if (std::string(c.clip) == "wolf_run") {
            EXPECT_FALSE(agent_->is_stopped());
        }
    }
}

TEST_F(AnimalAiTest, BitesFallOnConsecutiveStepsUntilTheScheduleCatchesUpThenEveryThreeSeconds) {
    animal(true, 1);
    start();
    // The first attack step came with the start frame: any time above 0 beats the schedule's 0.
    EXPECT_EQ(hp(), 97);
    engine::time().time += 10 - engine::time().fixed_time;
    engine::time().fixed_time = 10;
    std::vector<float> hp_after;
    for (int i = 0; i < 5; ++i) {
        step();
        hp_after.push_back(hp());
        // Each bite is in its frame's events, dealt by the animal.
        const auto& damage = engine_->events().damage();
        ASSERT_EQ(damage.size(), i < 3 ? 1u : 0u);
        if (!damage.empty()) EXPECT_EQ(damage[0].source, animal_);
    }
    // Schedule 3, 6 and 9 are all behind 10 s: three bites of 3 running, then none until 12 s.
    EXPECT_EQ(hp_after, (std::vector<float>{94, 91, 88, 88, 88}));
    int steps = 0;
    while (hp() == 88 && steps < 200) {
        step();
        ++steps;
    }
    EXPECT_EQ(hp(), 85);
    EXPECT_GT(engine::time().fixed_time, 12);
    EXPECT_LT(engine::time().fixed_time, 12.03);
    EXPECT_TRUE(playing("wolf_attack"));  // looped while the attack lasts
}

TEST_F(AnimalAiTest, ADyingAnimalOnlyStopsItsAgent) {
    for (bool predator : {true, false}) {
        SCOPED_TRACE(predator ? "predator" : "prey");
        TearDown();
        SetUp();
        animal(predator, 1).animalDie = true;
        start();
        step(5);
        EXPECT_TRUE(agent_->is_stopped());
        EXPECT_FALSE(anim_->is_playing());
        EXPECT_EQ(hp(), 100);
        EXPECT_EQ(animal_->transform().position(), glm::vec3(0));
    }
}

}  // namespace
