#include "tests/game/animals/animal_test_scene.h"

#include "game/animals/animal_ai.h"

#include "kit/player/player_body.h"
#include "tests/game/hunt_level.h"

#include <string>
#include <vector>

using game::AnimalAi;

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
        if (*c.clip) EXPECT_TRUE(playing(c.clip));
        else EXPECT_FALSE(anim_->is_playing());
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

TEST_F(AnimalAiTest, AContactLateInTheGameBitesAtOnceThenEveryThreeSecondsWithNoCatchingUp) {
    animal(true, 30);  // out of reach
    start();
    step(10);
    EXPECT_EQ(hp(), 100);
    jump_time(60);  // a minute into the session
    const double contact = engine::time().fixed_time;
    move_player({0, 0, 1});
    std::vector<double> bites;
    for (int i = 0; i < 400; ++i) {  // 8 s
        const float h = hp();
        step();
        if (hp() < h) bites.push_back(engine::time().fixed_time - contact);
        // Each bite is in its frame's events, dealt by the animal.
        const auto& damage = engine_->events().damage();
        ASSERT_EQ(damage.size(), hp() < h ? 1u : 0u);
        if (!damage.empty()) {
            EXPECT_EQ(damage[0].source, animal_);
        }
    }
    ASSERT_EQ(bites.size(), 3u) << "one bite per rhythm, none caught up from the game's first minute";
    EXPECT_LT(bites[0], 0.03);
    EXPECT_NEAR(bites[1] - bites[0], 3, 0.021);
    EXPECT_NEAR(bites[2] - bites[1], 3, 0.021);
    EXPECT_EQ(hp(), 91);
    EXPECT_TRUE(playing("wolf_attack"));  // looped while the attack lasts

    // Stepping out of reach and straight back gains no bite: the one due keeps its time.
    const double due = contact + bites[2] + 3;
    move_player({0, 0, 30});
    step(5);
    move_player({0, 0, 1});
    while (hp() == 91 && engine::time().fixed_time < due + 1) step();
    EXPECT_GT(engine::time().fixed_time, due - 0.03);
    EXPECT_LT(engine::time().fixed_time, due + 0.03);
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

namespace {

// The hunt scene's stalking wolf, a minute into the session: reaching the player costs at
// most one bite in its first second, whatever the game time was when it came.
TEST(HuntSceneAnimals, TheStalkingWolfsFirstSecondOfContactCostsOneBiteAtMost) {
    HuntLevel hunt(6);
    hunt.age(60);
    hunt.confirm_objective();
    hunt.seconds(1);
    AnimalAi* wolf = hunt.active<AnimalAi>();
    ASSERT_NE(wolf, nullptr);
    auto& body = hunt.component<kit::PlayerBody>();
    const float full = body.hit_points;
    const engine::Transform& p = hunt.player().transform();
    ASSERT_TRUE(wolf->get_component<engine::NavAgent>()->warp(p.position() + p.forward() * 2.0f));
    hunt.seconds(1);
    EXPECT_GE(body.hit_points, full - 3) << "one bite of 3 at most";
    EXPECT_LT(body.hit_points, full) << "it does bite";
    hunt.seconds(2.5f);
    EXPECT_EQ(body.hit_points, full - 6) << "the next one 3 s later";
}

}  // namespace
