#include "tests/game/animals/animal_test_scene.h"

#include "game/animals/animal_ai_collider.h"
#include "game/animals/player_detection.h"
#include "game/core/event_manager.h"

#include "engine/math/math.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/colliders.h"
#include "kit/player/camera_rig.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "tests/game/hunt_level.h"

#include <algorithm>
#include <string>

#include <cmath>
#include <vector>

using game::AnimalAiCollider;
using game::PlayerDetection;

namespace game {

// Reads the bite schedule that the component keeps to itself.
struct AnimalAiColliderTestAccess {
    static float next_attack(const AnimalAiCollider& a) { return a.nextAttack; }
};

}  // namespace game
using game::AnimalAiColliderTestAccess;

namespace {

using animal_test::AnimalScene;

// Counts raises of the level's alert while it lives.
struct AlertCounter {
    int raised = 0;
    AlertCounter() { game::EventManager::AlertMessageShow.subscribe(this, &AlertCounter::Raised); }
    ~AlertCounter() { game::EventManager::AlertMessageShow.unsubscribe(this, &AlertCounter::Raised); }
    void Raised() { ++raised; }
};

class AnimalAiColliderTest : public AnimalScene {
protected:
    // A wolf at the origin with a detection volume of radius 10 and an attack volume of 2.
    AnimalAiCollider& predator(float damage) {
        ground();
        add_player();
        auto& a = add_animal("wolf");
        ai_ = &a.add_component<AnimalAiCollider>();
        ai_->damagePower = damage;
        ai_->idleAnim = animal_test::clip("wolf_idle");
        ai_->runAnim = animal_test::clip("wolf_run");
        ai_->attack1Anim = animal_test::clip("wolf_attack");
        ai_->attack2Anim = animal_test::clip("wolf_attack");
        ai_->AttackAbleAnimal = true;
        add_volume(a, "Detection", 10).object().add_component<PlayerDetection>();
        add_volume(a, "Bite", 2, "AttackingCollider").object().add_component<PlayerDetection>();
        return *ai_;
    }
    float next_attack() const { return AnimalAiColliderTestAccess::next_attack(*ai_); }
    double now() const { return engine::time().fixed_time; }

    // Steps until a bite lowers the player's hit points; the game time of that step.
    double step_until_bite(int max_steps) {
        for (int i = 0; i < max_steps; ++i) {
            const float before = hp();
            step();
            if (hp() < before) return now();
        }
        ADD_FAILURE() << "no bite in " << max_steps << " steps";
        return -1;
    }

    AnimalAiCollider* ai_ = nullptr;
};

TEST_F(AnimalAiColliderTest, APredatorLeftAloneStartsNoClipAndStaysPut) {
    predator(10);
    start();
    step(20);
    EXPECT_FALSE(anim_->is_playing());
    EXPECT_EQ(animal_->transform().position().x, 0);
    EXPECT_EQ(animal_->transform().position().z, 0);
    EXPECT_FALSE(ai_->follow);
}

TEST_F(AnimalAiColliderTest, AContactAt100SecondsBitesAtOnceThenEveryThreeSeconds) {
    predator(10);
    start();
    jump_time(100 - now());
    move_player({0, 0, 1});
    const double contact = now();
    const double first = step_until_bite(200);
    EXPECT_TRUE(ai_->attack);
    // The volumes report the player in the first step, the attack step runs from the next.
    EXPECT_LT(first - contact, 0.05) << "the first attack step bites";
    EXPECT_EQ(hp(), 90);
    EXPECT_TRUE(playing("wolf_attack"));
    EXPECT_TRUE(agent_->is_stopped());
    EXPECT_TRUE(engine::log::was_logged("attack animation"));
    EXPECT_TRUE(engine::log::was_logged("in attack  "));

    const float due = next_attack();
    const double second = step_until_bite(200);
    EXPECT_GT(second, due);
    EXPECT_LE(second - 0.02, due + 1e-4);  // the first step past it, not later
    EXPECT_FLOAT_EQ(next_attack(), due + 3);
    EXPECT_EQ(hp(), 80);
}

TEST_F(AnimalAiColliderTest, BackAfterThirtySecondsAwayThePredatorBitesOnceAndStartsItsScheduleAfresh) {
    predator(1);
    start();
    jump_time(50 - now());
    move_player({0, 0, 1});
    const double t = step_until_bite(200);
    step(50);  // one second later the player walks off
    move_player({80, 0, 80});
    step(2);
    EXPECT_FALSE(ai_->attack);
    EXPECT_FALSE(ai_->follow);
    jump_time(t + 30.2 - now());  // back half a minute after the bite
    move_player({0, 0, 1});

    const float before = hp();
    step(51);  // a second of contact
    EXPECT_EQ(hp(), before - 1) << "one bite at once; ten of the old schedule are not caught up";
    const double next = step_until_bite(200);
    EXPECT_NEAR(next - (t + 30.2), 3, 0.06) << "the rhythm starts again at the contact";
    EXPECT_EQ(hp(), before - 2);

    // Stepping out and straight back in keeps the bite that is due.
    const float due = next_attack();
    move_player({80, 0, 80});
    step(3);
    move_player({0, 0, 1});
    const double after = step_until_bite(200);
    EXPECT_GT(after, due);
    EXPECT_LT(after, due + 0.03);
}

TEST_F(AnimalAiColliderTest, ADyingPredatorStopsItsAgentAndNeverBitesAgain) {
    predator(10);
    start();
    jump_time(50 - now());
    move_player({0, 0, 1});
    step_until_bite(200);
    ai_->animalDie = true;
    const float after_bite = hp();
    step(300);
    EXPECT_EQ(hp(), after_bite);
    EXPECT_TRUE(agent_->is_stopped());
}

TEST_F(AnimalAiColliderTest, FollowAndAttackTrackThePlayerThroughTheNestedVolumesAndEachVolumeAlertsOnce) {
    predator(10);
    AlertCounter alerts;
    start();
    jump_time(50 - now());
    step(2);
    EXPECT_EQ(alerts.raised, 0);

    move_player({0, 0, 6});  // inside the detection volume only
    step(3);
    EXPECT_TRUE(ai_->follow);
    EXPECT_FALSE(ai_->attack);
    EXPECT_EQ(alerts.raised, 1);
    EXPECT_TRUE(engine::log::was_logged("run animation 2"));
    EXPECT_TRUE(playing("wolf_run"));
    EXPECT_FALSE(agent_->is_stopped());
    EXPECT_EQ(agent_->speed, 2);

    animal_->transform().set_position({0, 0, 0});  // hold the wolf still while the player steps in
    move_player({0, 0, 1});
    step(3);
    EXPECT_TRUE(ai_->follow);
    EXPECT_TRUE(ai_->attack);
    EXPECT_EQ(alerts.raised, 2);  // the attack volume's own first contact
    EXPECT_EQ(hp(), 90);          // the contact's first bite falls at once

    move_player({0, 0, 6});  // out of the attack volume, still in the detection one
    step(3);
    EXPECT_FALSE(ai_->attack);
    EXPECT_TRUE(ai_->follow);  // set again by the detection volume's next report
    EXPECT_TRUE(playing("wolf_run"));
    EXPECT_FALSE(agent_->is_stopped());
    EXPECT_EQ(hp(), 90);  // chasing again, no bite
    engine::log::clear_capture();
    const float h = hp();
    move_player({0, 0, 60});  // the wolf chases, not bites, until the player is gone
    step(20);
    EXPECT_FALSE(ai_->follow);
    EXPECT_EQ(hp(), h);

    move_player({0, 0, 6});  // back in: no second alert from the same volume
    step(3);
    EXPECT_TRUE(ai_->follow);
    EXPECT_EQ(alerts.raised, 2);
}

TEST_F(AnimalAiColliderTest, ABiteOfZeroStillPlaysTheClipFacesThePlayerAndCallsTheDamage) {
    predator(0);
    start();
    jump_time(50 - now());
    move_player({1, 0, 1});  // off to the right, inside the attack volume
    std::vector<const engine::SceneObject*> biters;
    for (int i = 0; i < 160; ++i) {  // the first bite of the contact, 3 s in
        step();
        for (const engine::DamageTaken& d : engine_->events().damage()) biters.push_back(d.source);
    }
    EXPECT_TRUE(playing("wolf_attack"));
    EXPECT_GE(body_->last_damage_time(), 50);
    EXPECT_EQ(hp(), 100);
    ASSERT_FALSE(biters.empty());
    EXPECT_EQ(biters, std::vector<const engine::SceneObject*>(biters.size(), animal_)) << "the predator's bites";
    const glm::vec3 f = animal_->transform().forward();
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-3f);
}

TEST_F(AnimalAiColliderTest, AVolumeWithNoAnimalAboveItNeitherFlagsNorAlerts) {
    ground();
    add_player();
    auto& loose = scene().create_object("Loose");
    add_volume(loose, "Volume", 5).object().add_component<PlayerDetection>();
    AlertCounter alerts;
    start();
    move_player({0, 0, 1});
    step(5);
    EXPECT_EQ(alerts.raised, 0);
}

// A deer running off from the origin along +z towards a wide boundary marker at z = 20.
class PreyRunOff : public AnimalScene {
protected:
    void build(bool wall_in_front) {
        ground();
        add_player();
        auto& a = add_animal("deer");
        ai_ = &a.add_component<AnimalAiCollider>();
        ai_->idleAnim = animal_test::clip("deer_idle");
        ai_->runAnim = animal_test::clip("deer_run");
        add_volume(a, "Detection", 50).object().add_component<PlayerDetection>();
        auto& mark = scene().create_object("Mark");
        mark.set_tag("NoHitMark");
        mark.transform().set_position({0, 1, 20});
        mark.add_component<engine::BoxCollider>().size = {40, 4, 1};
        if (wall_in_front) {
            auto& wall = scene().create_object("Wall");
            wall.transform().set_position({0, 1, 10});
            wall.add_component<engine::BoxCollider>().size = {40, 4, 1};
        }
    }
    float yaw() const { return engine::math::euler_angles(animal_->transform().rotation()).y; }
    AnimalAiCollider* ai_ = nullptr;
};

TEST_F(PreyRunOff, TheDeerIdlesUntilThePlayerComesThenTurnsAwayFromTheMarkerByAboutTwoDegreesAStep) {
    build(false);
    start();
    step(2);
    EXPECT_TRUE(playing("deer_idle"));

    move_player({0, 0, -5});
    step(2);  // the report, then the first run-off step
    EXPECT_TRUE(playing("deer_run"));
    EXPECT_TRUE(engine::log::was_logged("no hit mark"));
    int turning_steps = 0;
    for (int i = 0; i < 60; ++i) {
        const float before = yaw();
        const glm::vec3 from = animal_->transform().position();
        step();
        const float turned = yaw() - before;
        EXPECT_NEAR(glm::length(animal_->transform().position() - from), 4 * 0.02f, 1e-3f);
        if (turned == 0) break;
        EXPECT_GT(turned, 1.9f);
        EXPECT_LT(turned, 2.5f);  // 2 plus the raw quaternion y, which grows with the turn
        ++turning_steps;
    }
    // It turns until its ray passes the marker's end (about 45 degrees here), then runs straight.
    EXPECT_GT(turning_steps, 15);
    EXPECT_LT(turning_steps, 30);
    engine::log::clear_capture();
    const float settled = yaw();
    step(5);
    EXPECT_EQ(yaw(), settled);
    EXPECT_FALSE(engine::log::was_logged("no hit mark"));
}

TEST_F(PreyRunOff, AMarkerBehindAnotherColliderDoesNotTurnTheDeer) {
    build(true);
    start();
    move_player({0, 0, -5});
    step(10);
    EXPECT_TRUE(playing("deer_run"));
    EXPECT_EQ(yaw(), 0);
    EXPECT_FALSE(engine::log::was_logged("no hit mark"));
    EXPECT_GT(animal_->transform().position().z, 0.5f);
}

TEST_F(PreyRunOff, AShotDeerHeadsForThePlayerWhileItsIdleClipShows) {
    build(false);
    start();
    ai_->hitted = true;
    step(2);
    EXPECT_TRUE(engine::log::was_logged("run animation 1"));
    EXPECT_FALSE(agent_->is_stopped());
    EXPECT_EQ(agent_->speed, 2);
    EXPECT_TRUE(playing("deer_idle"));
}

}  // namespace

namespace {

// Puts an animal at x, z on the ground of the hunt scene, turned to `yaw` degrees.
void place(HuntLevel& hunt, engine::SceneObject& animal, float x, float z, float yaw) {
    const float y = hunt.component<engine::TerrainCollider>().height_at({x, 0, z});
    ASSERT_TRUE(animal.get_component<engine::NavAgent>()->warp({x, y, z}));
    animal.transform().set_rotation(engine::math::euler({0, yaw, 0}));
}

// Level 3's bear and the player, `aged` seconds into the session and past the objective:
// the bear is brought two metres before the player, facing it, or led 100 m away.
class BearOnTheHuntScene {
public:
    explicit BearOnTheHuntScene(double aged) : hunt(3) {
        hunt.age(aged);
        hunt.confirm_objective();
        hunt.seconds(1);
        bear = hunt.active<AnimalAiCollider>("BEAR");
        body = &hunt.component<kit::PlayerBody>();
    }
    void bring() {
        const engine::Transform& p = hunt.player().transform();
        const glm::vec3 at = p.position() + p.forward() * 2.0f;
        place(hunt, bear->object(), at.x, at.z, engine::math::euler_angles(p.rotation()).y + 180);
    }
    void lead_away() {
        const engine::Transform& p = hunt.player().transform();
        const glm::vec3 away = p.position() + p.forward() * 100.0f;  // further into the ground
        place(hunt, bear->object(), away.x, away.z, 0);
    }

    HuntLevel hunt;
    AnimalAiCollider* bear = nullptr;
    kit::PlayerBody* body = nullptr;
};

// The hunt scene's bear, a minute into the session: each contact bites at once, then every
// three seconds; none is caught up from the game's start or from a long time apart.
TEST(HuntSceneAnimals, ABearLateInTheGameBitesAtOnceOnEachContactThenEveryThreeSecondsAndNeverCatchesUp) {
    BearOnTheHuntScene s(60);
    ASSERT_NE(s.bear, nullptr);
    const float full = s.body->hit_points, bite = s.bear->damagePower;
    for (const char* contact : {"first", "after half a minute apart"}) {
        SCOPED_TRACE(contact);
        const float before = s.body->hit_points;
        s.bring();
        s.hunt.seconds(1);
        EXPECT_TRUE(s.bear->attack);
        EXPECT_EQ(s.body->hit_points, before - bite) << "one bite at once, none caught up";
        s.hunt.seconds(1.8f);
        EXPECT_EQ(s.body->hit_points, before - bite) << "the next one is three seconds on";
        s.hunt.seconds(0.4f);
        EXPECT_EQ(s.body->hit_points, before - 2 * bite);
        // The bear is led away, and comes back thirty seconds later.
        s.lead_away();
        s.hunt.frames(3);
        EXPECT_FALSE(s.bear->attack);
        s.hunt.age(30);
    }
    EXPECT_EQ(s.body->hit_points, full - 4 * bite);
}

// Stepping out of the bear's reach for a fifth of a second around each bite that is due
// dodges nothing: back in reach, the bite falls at once.
TEST(HuntSceneAnimals, SteppingOutOfReachAroundEachDueBiteDodgesNoBite) {
    BearOnTheHuntScene s(0);
    ASSERT_NE(s.bear, nullptr);
    s.bring();
    int bites = 0;
    double last_bite = -1;
    bool out = false;
    for (int i = 0; i < 18 * 60; ++i) {
        const float before = s.body->hit_points;
        s.hunt.frames(1);
        const double now = s.hunt.time().time;
        if (s.body->hit_points < before) {
            ++bites;
            last_bite = now;
        }
        // Out of reach from 0.1 s before the next bite is due to 0.1 s after it.
        if (last_bite < 0) continue;
        const double due = last_bite + game::kBiteRhythm;
        if (!out && now > due - 0.1 && now < due + 0.1) {
            s.lead_away();
            out = true;
        } else if (out && now >= due + 0.1) {
            s.bring();
            out = false;
        }
    }
    EXPECT_GE(bites, 5) << "a bite about every 3.2 s of the 18";
    EXPECT_LE(bites, 6);
}

// A fleeing deer on the hunt scene's hills keeps to the ground: it neither floats off the
// slopes it runs down nor sinks into those it runs up.
TEST(HuntSceneAnimals, AFleeingDeerRunsOnTheGround) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(1);
    AnimalAiCollider* deer = hunt.active<AnimalAiCollider>("Deer");
    ASSERT_NE(deer, nullptr);
    const auto& ground = hunt.component<engine::TerrainCollider>();
    for (const float yaw : {0.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(yaw);
        place(hunt, deer->object(), 60, -40, yaw);
        deer->follow = true;  // the player has come near: it flees
        float furthest = 0, off = 0;
        const glm::vec3 from = deer->transform().position();
        for (int i = 0; i < 6 * 60; ++i) {
            hunt.frames(1);
            const glm::vec3 at = deer->transform().position();
            off = std::max(off, std::abs(at.y - ground.height_at(at)));
            furthest = std::max(furthest, glm::distance(glm::vec2(at.x, at.z), glm::vec2(from.x, from.z)));
        }
        EXPECT_LT(off, 0.1f) << "metres off the ground at worst";
        EXPECT_GT(furthest, 2) << "it did run";
    }
}

// The hunt scene's boundary stops what crosses it: a deer fleeing towards the west edge
// between two of the posts turns back inside, and the player walking west stays inside.
TEST(HuntSceneAnimals, TheGroundsEdgeTurnsAFleeingDeerAndStopsThePlayer) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(1);
    AnimalAiCollider* deer = hunt.active<AnimalAiCollider>("Deer");
    ASSERT_NE(deer, nullptr);
    place(hunt, deer->object(), -175, 0, 270);  // heading west, midway between two posts
    deer->follow = true;                        // the player has come near: it flees
    engine::log::clear_capture();
    float furthest = 0;
    for (int i = 0; i < 8 * 60; ++i) {
        hunt.frames(1);
        furthest = std::min(furthest, deer->transform().position().x);
    }
    EXPECT_TRUE(engine::log::was_logged("no hit mark"));
    EXPECT_GT(furthest, -190) << "the deer stays inside the boundary";
    EXPECT_GT(deer->transform().position().x, -190);

    engine::SceneObject& player = hunt.player();
    const float y = hunt.component<engine::TerrainCollider>().height_at({-180, 0, 30});
    player.transform().set_position({-180, y + 0.1f, 30});
    hunt.component<kit::CameraRig>().set_view(270, 0);
    hunt.component<kit::PlayerInput>().move = {0, 1};
    hunt.seconds(6);
    EXPECT_GT(player.transform().position().x, -190) << "the player stays inside the boundary";
    EXPECT_LT(player.transform().position().x, -185) << "after walking up to it";
}

// Whatever its heading, a deer fleeing at the hunt scene's edge or in one of its corners
// stays inside the boundary walls, and turns off them towards the open ground.
TEST(HuntSceneAnimals, AFleeingDeerStaysInsideTheGroundAtEveryEdgeAndCornerWhateverItsHeading) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(1);
    AnimalAiCollider* deer = hunt.active<AnimalAiCollider>("Deer");
    ASSERT_NE(deer, nullptr);
    constexpr float kIn = 189.75f;  // the walls' inner faces, each way from the middle
    struct Start {
        const char* where;
        float x, z, yaw;  // yaw 0 heads north (+z), 90 east
    };
    const Start starts[] = {
        {"west, 2 m in, heading out", -kIn + 2, 0, 270},
        {"west, 2 m in, the wall ahead on its right", -kIn + 2, 0, 250},
        {"west, 2 m in, the wall ahead on its left", -kIn + 2, 0, 290},
        {"west, 1 m in, running along the wall", -kIn + 1, 20, 185},
        {"west, 10 m in, heading out", -kIn + 10, 40, 270},
        {"east, 2 m in, heading out", kIn - 2, 0, 90},
        {"east, 2 m in, the wall ahead on its right", kIn - 2, 30, 70},
        {"east, 2 m in, the wall ahead on its left", kIn - 2, -30, 110},
        {"south, 2 m in, heading out", 0, -kIn + 2, 180},
        {"south, 2 m in, the wall ahead on its right", 30, -kIn + 2, 160},
        {"south, 2 m in, the wall ahead on its left", -30, -kIn + 2, 200},
        {"north, 2 m in, heading out", 0, kIn - 2, 0},
        {"north, 2 m in, the wall ahead on its right", -30, kIn - 2, 340},
        {"north, 2 m in, the wall ahead on its left", 30, kIn - 2, 20},
        {"north-west corner, into it", -kIn + 2, kIn - 2, 315},
        {"north-west corner, along the west wall", -kIn + 1.5f, kIn - 6, 0},
        {"north-east corner, into it", kIn - 2, kIn - 2, 45},
        {"north-east corner, along the north wall", kIn - 6, kIn - 1.5f, 90},
        {"south-east corner, into it", kIn - 2, -kIn + 2, 135},
        {"south-west corner, into it", -kIn + 2, -kIn + 2, 225},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.where);
        place(hunt, deer->object(), s.x, s.z, s.yaw);
        deer->follow = true;  // the player has come near: it flees
        float outmost = 0, late_run = 0;
        glm::vec3 last = deer->transform().position();
        for (int i = 0; i < 5 * 60; ++i) {  // the 20 runs fit in the level's two minutes
            hunt.frames(1);
            const glm::vec3 at = deer->transform().position();
            outmost = std::max({outmost, std::abs(at.x), std::abs(at.z)});
            if (i >= 3 * 60) late_run += glm::distance(at, last);
            last = at;
        }
        EXPECT_LT(outmost, kIn) << "inside the walls all the way";
        EXPECT_GT(late_run, 4) << "metres run in the last 2 s: it is not held at a wall";
    }
}

}  // namespace
