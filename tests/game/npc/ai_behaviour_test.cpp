/*
 * Puts NPCs into small simulated situations and checks when they target, shoot, patrol, turn,
 * step, listen and draw debug shapes. Tests on the NpcScene fixture place their objects first,
 * call start(), then move time on with step() or run(), so that expectations land just before and
 * just after a deadline. Where a test sets an NPC's spawned flag itself, any behaviour routine is
 * begun by hand through AIProbe; where the flag is left alone, the NPC takes up its watch or
 * patrol after start(). The last two tests run in a full hunt level instead and fake gunfire by
 * writing the gun's shot time.
 */
#include "kit/player/player_body.h"
#include "tests/game/hunt_level.h"
#include "tests/game/npc/npc_test_scene.h"

#include <algorithm>
#include <cmath>

using game::AI;

namespace {

using npc_test::NpcScene;

// Shared setup for tests of one NPC, with an optional duel between two. Tests that loop over cases
// call TearDown() and SetUp() themselves, since gtest builds the fixture once per test and not
// once per case; references taken in one case must not be carried into the next.
class AIBehaviourTest : public NpcScene {
protected:
    // A hostile NPC at the origin facing +z whose behaviour the test starts itself, and a
    // ranger (its enemy) standing still at `enemy_at`.
    AI& duel(glm::vec3 enemy_at, bool animator = false) {
        ground();
        // The player stands far off to the side and behind, about 57 units away, while the ranger
        // is the opponent the test works with.
        add_player({40, 0, -40});
        AI& ai = add_npc({0, 0, 0}, 2, animator);
        // Set on both NPCs before start(), so that neither takes up a behaviour of its own and the
        // test decides when a routine begins.
        ai.spawned = true;
        AI& ranger = add_npc(enemy_at, 1, false, "Ranger");
        ranger.spawned = true;
        enemy = &ranger;
        return ai;
    }
    kit::NpcAttack& gun_of(AI& ai) { return *ai.object().get_component<kit::NpcAttack>(); }

    // The ranger of the latest duel() call, and null before the first. A test that rebuilds the
    // scene must call duel() again before using it.
    AI* enemy = nullptr;
};

// Stopping and firing have different limits. At a distance of exactly 15 the NPC already stops and
// turns, but a shot also needs the target strictly nearer and nearly straight ahead: 2 degrees off
// is accepted, 10 degrees is not.
TEST_F(AIBehaviourTest, AtExactlyTheShootRangeTheNpcStopsAndTurnsButDoesNotFire) {
    struct Case {
        const char* what;
        glm::vec3 enemy;
        bool stops;
        bool fires;
    };
    // The sine and cosine pairs keep the distance at 10 and change the angle alone: 10 degrees off
    // gives about (1.74, 0, 9.85), 2 degrees about (0.35, 0, 9.99). A missing shot there can
    // therefore be put down to the angle and not to the range.
    const std::vector<Case> cases = {
        {"exactly at the shoot range", {0, 0, 15}, true, false},
        {"just inside it, straight ahead", {0, 0, 14.5f}, true, true},
        {"inside it, 10 degrees off",
         {10 * std::sin(glm::radians(10.0f)), 0, 10 * std::cos(glm::radians(10.0f))},
         true,
         false},
        {"inside it, 2 degrees off",
         {10 * std::sin(glm::radians(2.0f)), 0, 10 * std::cos(glm::radians(2.0f))},
         true,
         true},
        {"beyond it", {0, 0, 20}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AI& ai = duel(c.enemy);
        start();
        step(5);
        ai.npc_target_npc(*enemy, true);
        AIProbe::attack(ai);  // its first cycle runs now
        // No step lies between the start of the routine and these checks, so they see the decision
        // of the first cycle before any turning could bring the target into line.
        EXPECT_EQ(AIProbe::turning(ai), c.stops);
        EXPECT_EQ(ai.agent->is_stopped(), c.stops);
        EXPECT_EQ(!AIProbe::attack_finished(ai), c.fires) << "a shot sequence has begun";
        if (c.fires) {
            run(0.4f);  // past the raise of the gun
            EXPECT_GE(gun_of(ai).last_shot.time, 0);
        }
    }
}

// The deadline moves forward while the target is in sight and freezes once sight is lost. The test
// notes it, blocks the view, and looks at the NPC on both sides of it.
TEST_F(AIBehaviourTest, ATargetUnseenForSixSecondsIsDroppedAndTheAttackEnds) {
    AI& ai = duel({0, 0, 25});
    ai.runSpeed = ai.walkSpeed = 0;  // it searches on the spot and cannot walk round the rock
    start();
    step(5);
    ai.npc_target_npc(*enemy, true);
    engine::RoutineHandle attack = AIProbe::attack(ai);
    step(2);
    EXPECT_GT(ai.timeout, now()) << "seen";
    // Kept from the last moment the ranger was visible; the later checks are measured from this
    // value.
    const double seen_until = ai.timeout;
    // A rock rolls in between.
    auto& rock = live().create_object("Rock");
    rock.set_layer(npc_test::kRockLayer);
    // With its size of 30 by 3 by 1 the rock covers x from -15 to 15, y from 0 to 3 and z from 4.5
    // to 5.5, right across the line from the NPC at the origin to the ranger at z = 25.
    rock.transform().set_position({0, 1.5f, 5});
    rock.add_component<engine::BoxCollider>().size = {30, 3, 1};
    step(2);
    EXPECT_FLOAT_EQ(ai.timeout, static_cast<float>(seen_until)) << "no longer seen, still searched for";
    while (now() < seen_until - 0.1) step();
    // The loop stops about 0.1 s short of the deadline, so the target must still be held here. The
    // 0.3 s that follow end about 0.2 s past it, when both the target and the routine must be
    // gone.
    EXPECT_EQ(ai.target, &enemy->transform());
    EXPECT_TRUE(attack.running());
    run(0.3f);
    EXPECT_EQ(ai.target, nullptr);
    EXPECT_FALSE(attack.running());
    EXPECT_TRUE(ai.agent->is_stopped());
}

// Both cases share one scene with the player 80 units away and differ in huntPlayer alone, so that
// flag accounts for whether the attack survives the first second.
TEST_F(AIBehaviourTest, ATargetBeyondTheWorkingRangeIsDroppedAtOnceButAHunterChasesAtAnyDistance) {
    for (bool hunter : {false, true}) {
        SCOPED_TRACE(hunter ? "hunter" : "watcher");
        TearDown();
        SetUp();
        // Larger ground than the default call gives, to hold a player standing 80 units out.
        ground(200);
        add_player({0, 0, 80});
        AI& ai = add_npc({0, 0, 0});
        ai.spawned = true;
        ai.huntPlayer = hunter;
        start();
        step(5);
        ai.npc_target_player(0.5f);
        engine::RoutineHandle attack = AIProbe::attack(ai);
        run(1);
        EXPECT_EQ(attack.running(), hunter);
        EXPECT_EQ(ai.target != nullptr, hunter);
    }
}

// Follows the range from 10 to 30 and back. The NPC is left to its own watch, and the test allows
// about a second after the hit for the new range to show in attackRangeAmt.
TEST_F(AIBehaviourTest, DamageTriplesTheEngagementRangeForSixSeconds) {
    ground();
    add_player({40, 0, -40});
    AI& ai = add_npc({0, 0, 0});
    ai.attackRange = 10;
    start();
    run(2);  // standing watch
    EXPECT_FLOAT_EQ(ai.attackRangeAmt, 10) << "never hit: the plain range, even in the first seconds of play";
    ai.object().get_component<kit::NpcDamage>()->apply_damage(5, false, nullptr);
    const double hit_at = now();
    run(1.1f);
    EXPECT_FLOAT_EQ(ai.attackRangeAmt, 30);
    while (now() < hit_at + 5.5) step();
    // At 5.5 s after the hit the tripled range must still hold; the next run ends at about 7.1 s,
    // a second past the six, when it must be 10 again.
    EXPECT_FLOAT_EQ(ai.attackRangeAmt, 30);
    run(1.6f);
    EXPECT_FLOAT_EQ(ai.attackRangeAmt, 10);
}

// Calls the picking function directly, without any walking. Each result is turned back into an
// index and fed into the next call: with three waypoints, 0 gives 1, 1 gives 2, then the direction
// flips and 2 gives 1, 1 gives 0, and 0 gives 1 again.
TEST_F(AIBehaviourTest, ThePatrolRouteRunsToTheEndAndBackAndAnIndexOutsideTheListStartsItOver) {
    struct Case {
        const char* what;
        int waypoints;
        std::vector<int> visits;  // indices picked from 0 on
    };
    const std::vector<Case> cases = {
        {"two waypoints alternate", 2, {1, 0, 1, 0, 1}},
        {"three go there and back", 3, {1, 2, 1, 0, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AI& ai = add_npc({0, 0, 0});
        ai.spawned = true;
        std::vector<glm::vec3> points;
        for (int i = 0; i < c.waypoints; ++i) points.push_back({static_cast<float>(i) * 5, 0, 0});
        kit::WaypointGroup& route = add_route(points);
        ai.waypointGroup = &route;
        start();
        int n = 0;
        for (int expected : c.visits) {
            engine::Transform* next = AIProbe::PickNextWaypoint(ai, n);
            n = route.index_of(next);
            EXPECT_EQ(n, expected);
        }
        // A waypoint that has left the group: back to the first, walking forwards.
        AIProbe::count_backwards(ai) = true;
        // The backwards flag was raised just before, so the check after these two calls shows that
        // restarting also resets the direction. Both ends are tried: -1 lies below the list, and
        // the waypoint count is the first index past it.
        EXPECT_EQ(AIProbe::PickNextWaypoint(ai, -1), route.list()[0]);
        EXPECT_EQ(AIProbe::PickNextWaypoint(ai, c.waypoints), route.list()[0]);
        EXPECT_FALSE(AIProbe::count_backwards(ai));
    }
}

// Whichever way the patrol ends, the last waypoint becomes the NPC's post and it must remain
// there.
TEST_F(AIBehaviourTest, APatrolOverOneWaypointOrWithPatrolOnceEndsInAWatchAtItsLastWaypoint) {
    struct Case {
        const char* what;
        std::vector<glm::vec3> route;
        bool once;
        glm::vec3 post;
    };
    const std::vector<Case> cases = {
        {"one waypoint", {{6, 0, 0}}, false, {6, 0, 0}},
        {"patrol once over three", {{6, 0, 0}, {6, 0, 6}, {0, 0, 6}}, true, {0, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ground();
        add_player({40, 0, -40});
        AI& ai = add_npc({0, 0, 0});
        ai.walkSpeed = 3;
        ai.patrolOnce = c.once;
        ai.waypointGroup = &add_route(c.route);
        start();
        // The longer route is three legs of 6 units, 18 in all, which takes 6 s at speed 3. The
        // rest of the 20 s leaves room for turning and pausing on the way.
        run(20);
        EXPECT_EQ(AIProbe::post(ai), c.post);
        // Arrival means being within the pick distance, not on the exact point, so the position is
        // compared with that tolerance.
        EXPECT_LT(glm::distance(ai.transform().position(), c.post), AIProbe::pick_distance(ai));
        run(4);
        EXPECT_LT(glm::distance(ai.transform().position(), c.post), AIProbe::pick_distance(ai)) << "and stays";
        EXPECT_FLOAT_EQ(AIProbe::step_interval(ai), -1) << "standing";
    }
}

// Lets the NPC really walk, where the index test only asks for the next waypoint.
TEST_F(AIBehaviourTest, APatrolOverTwoWaypointsGoesBackAndForth) {
    ground();
    add_player({40, 0, -40});
    AI& ai = add_npc({0, 0, 0});
    ai.walkSpeed = 3;
    kit::WaypointGroup& route = add_route({{6, 0, 0}, {-6, 0, 0}});
    ai.waypointGroup = &route;
    start();
    std::vector<int> heading;
    for (int i = 0; i < 30; ++i) {
        run(1);
        const int n = route.index_of(AIProbe::waypoint(ai));
        // Repeated samples of the same destination are folded into one entry. The first leg is 6
        // units and later ones 12, about 2 s and 4 s at speed 3, so sampling once a second does
        // not skip a leg.
        if (heading.empty() || heading.back() != n) heading.push_back(n);
    }
    ASSERT_GE(heading.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(heading[i], static_cast<int>(i % 2));
}

// Measures the gaps between real shots over 40 s. Without an animator the 0.5 s clip is added to
// both bounds: 0.70 becomes 1.20 and 1.45 becomes 1.95.
TEST_F(AIBehaviourTest, ShotsFollowEachOtherWithinTheCadenceBounds) {
    struct Case {
        const char* what;
        bool animator;
        double least, most;  // s between shots
    };
    const std::vector<Case> cases = {
        {"animator, defaults", true, 0.70, 1.45},
        {"clips: the shoot clip's 0.5 s on top", false, 1.20, 1.95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AI& ai = duel({0, 0, 10}, c.animator);
        kit::NpcAttack& attack = gun_of(ai);
        // No damage keeps the ranger alive as a target, and the large magazine keeps a reload from
        // stretching one of the gaps.
        attack.damage = 0;
        attack.magazine_size = attack.bullets_left = 1000;
        start();
        step(5);
        ai.npc_target_npc(*enemy, true);
        AIProbe::attack(ai);
        // The shot times, from the shots each frame's events name this NPC for.
        std::vector<double> shots;
        // Adding 0.5 before the cast rounds to the nearest whole number of steps, so a division
        // landing just under an integer does not lose one.
        for (int i = 0; i < static_cast<int>(40 / npc_test::kStep + 0.5f); ++i) {
            step();
            for (const engine::ShotFired& s : engine_->events().shots())
                if (s.shooter == &ai.object()) shots.push_back(attack.last_shot.time);
        }
        // Even at 1.95 s a shot, 40 s hold about 20 of them, and fewer would mean that the NPC had
        // stopped firing.
        ASSERT_GE(shots.size(), 20u);
        double shortest = 1e9, longest = 0;
        for (std::size_t i = 1; i < shots.size(); ++i) {
            shortest = std::min(shortest, shots[i] - shots[i - 1]);
            longest = std::max(longest, shots[i] - shots[i - 1]);
        }
        // One physics step between sequences, and waits that end on frame boundaries.
        EXPECT_GE(shortest, c.least);
        EXPECT_LE(longest, c.most + 3 * npc_test::kStep);
        // The allowed band is 0.75 s wide. A constant pause would pass both bounds and differ only
        // by frame rounding, so the spread is checked as well.
        EXPECT_GT(longest - shortest, 0.3) << "the pause after a shot is drawn afresh each time";
    }
}

// The duration is fixed and does not depend on how soon the NPC faces its target: the routine
// still runs at 3.9 s and has ended by 4.1 s.
TEST_F(AIBehaviourTest, ATurnLastsFourSecondsAndLeavesNoPitchOrRoll) {
    AI& ai = duel({10, 0, 0});
    start();
    // Starts the NPC tilted, so that zero pitch and roll at the end are the work of the turn and
    // not simply the starting state.
    ai.transform().set_euler_angles({10, 0, 5});
    ai.npc_target_npc(*enemy, true);
    engine::RoutineHandle turn = AIProbe::rotate(ai, enemy->transform().position());
    run(1);
    EXPECT_TRUE(AIProbe::turning(ai));
    run(2.9f);
    EXPECT_TRUE(turn.running()) << "the NPC faces the target long before, and still turns";
    run(0.2f);
    EXPECT_FALSE(turn.running());
    EXPECT_FALSE(AIProbe::turning(ai));
    const glm::vec3 e = ai.transform().euler_angles();
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
    // Yaw 0 faces +z, so a target on +x lies at 90 degrees.
    EXPECT_NEAR(e.y, 90, 0.5);
}

// SetSpeed sets the animator flags and the step interval together. The two step times differ, so
// the interval shows which gait was picked, and -1 means no steps.
TEST_F(AIBehaviourTest, TheSpeedPicksTheGaitAndTheAnimatorStaysOutOfIdleForTwoSecondsAfterAShot) {
    struct Case {
        const char* what;
        float speed;
        float shot_ago;  // s since the last shot
        bool idle, walk, run;
        float interval;
    };
    const std::vector<Case> cases = {
        {"above the walk speed runs", 1.5f, 10, false, false, true, 0.4f},
        {"exactly the walk speed walks", 1, 10, false, true, false, 0.6f},
        {"exactly 0 stands", 0, 10, true, false, false, -1},
        {"0 within 2 s of a shot shows nothing", 0, 1, false, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AI& ai = add_npc({0, 0, 0}, 2, true);
        ai.spawned = true;
        ai.walkStepTime = 0.6f;
        ai.runStepTime = 0.4f;
        start();
        // The field holds the time of the shot plus 2 s, the moment from which idle is allowed. A
        // shot 10 s ago gives now - 8, already past; a shot 1 s ago gives now + 1, still ahead, so
        // Idle stays off.
        AIProbe::attack_time(ai) = static_cast<float>(now() - c.shot_ago + 2);
        AIProbe::SetSpeed(ai, c.speed);
        auto* animator = ai.object().get_component<engine::Animator>();
        EXPECT_EQ(animator->get_bool("Idle"), c.idle);
        EXPECT_EQ(animator->get_bool("Walk"), c.walk);
        EXPECT_EQ(animator->get_bool("Run"), c.run);
        EXPECT_FLOAT_EQ(AIProbe::step_interval(ai), c.interval);
    }
}

// Goes through standing, walking, a short stop and walking again, to show that a stop does not
// restart the interval.
TEST_F(AIBehaviourTest, FootstepsPlayOnlyWhileMovingAndOneIntervalAfterThePreviousStep) {
    AI& ai = add_npc({0, 0, 0});
    ai.spawned = true;
    ai.walkStepTime = 0.5f;
    ai.footSteps = {engine::Assets::instance().find<engine::AudioClip>("footstep_grass_1"),
                    engine::Assets::instance().find<engine::AudioClip>("footstep_grass_2")};
    start();
    AIProbe::footsteps(ai);
    std::vector<double> steps;
    float last = AIProbe::step_time(ai);
    // Advances frame by frame and records a footstep whenever the step time changes. It shares
    // last and steps across calls, so a step is recorded once and the list runs on through the
    // phases.
    auto watch = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / npc_test::kStep); ++i) {
            step();
            if (AIProbe::step_time(ai) != last) {
                last = AIProbe::step_time(ai);
                steps.push_back(last);
            }
        }
    };
    AIProbe::SetSpeed(ai, 0);
    watch(2);
    EXPECT_TRUE(steps.empty()) << "standing";
    AIProbe::SetSpeed(ai, 1);
    watch(2.1f);
    ASSERT_GE(steps.size(), 4u);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] - steps[i - 1], 0.5, 0.03);
    AIProbe::SetSpeed(ai, 0);
    const double stopped_at = now();
    watch(0.2f);
    // Index of the first step to come after the stop; the entry before it is the last step of the
    // earlier walk.
    const std::size_t before = steps.size();
    AIProbe::SetSpeed(ai, 1);  // moving again soon after the last step
    watch(1);
    ASSERT_GT(steps.size(), before);
    EXPECT_GT(steps[before], steps[before - 1] + 0.5) << "the previous step counts";
    // The wait counts from the previous step, not from setting off again. If that step fell 0.1 s
    // before the stop, the next is due 0.4 s after it, which is 0.2 s after moving again and not
    // 0.5 s.
    EXPECT_LT(steps[before], std::max(stopped_at, steps[before - 1] + 0.5) + 0.03);
    EXPECT_NE(AIProbe::footstep_source(ai)->clip, nullptr);
}

}  // namespace

namespace {

using npc_test::NpcScene;

class AIHearingTest : public NpcScene {};

// Hearing depends on having a target. The player is hidden behind a wall and crouched, so the
// search finds nobody, and the sound of a shot must then change nothing.
TEST_F(AIHearingTest, AWatchWithNoTargetDoesNotListenUntilItsSearchFindsOne) {
    ground();
    add_player({0, 0, 20});
    AI& ai = add_npc({0, 0, 0});
    add_wall({0, 1.5f, 8}, {10, 3, 0.5f});  // no line of sight
    start();
    player->get_component<kit::PlayerInput>()->crouch_pressed = true;  // out of the search's reach
    run(3);
    // A precondition: if the player were still upright, the search might find him and the rest
    // would prove nothing.
    ASSERT_TRUE(walker->crouched());
    EXPECT_EQ(ai.target, nullptr);

    // Writing the start time stands for the noise of a shot without firing the gun.
    gun->shot_start_time = now();
    run(1.1f);
    EXPECT_FALSE(ai.heardPlayer) << "with no target there is no look, and no listening with it";
    EXPECT_EQ(ai.target, nullptr);
}

}  // namespace

namespace {

using npc_test::NpcScene;

class AIDebugDrawingTest : public NpcScene {
protected:
    // The debug switch belongs to the engine and not to the scene, so it is turned off here, even
    // after a failed assertion, or later tests would run with drawing on.
    void TearDown() override {
        engine::debug::set_enabled(false);
        NpcScene::TearDown();
    }
};

// Tries the NPC's flag without the switch, then both, then the switch without the flag; lines
// appear in the middle case alone.
TEST_F(AIDebugDrawingTest, SightLinesAreDrawnOnlyWithTheNpcsGizmosAndTheDebugSwitchOn) {
    ground();
    add_player({0, 0, 10});
    AI& ai = add_npc({0, 0, 0});
    ai.spawned = true;
    add_wall({0, 1.5f, 5}, {3, 3, 0.5f}, 0);  // blocks the default ray layers, not sight
    start();
    ai.npc_target_player(0.5f);
    // A line from (0, 1.6, 0) to this point is at height 1.05 where z is 5, well inside the wall,
    // which reaches from 0 to 3.
    ai.lastVisibleTargetPosition = {0, 0.5f, 10};

    ai.drawDebugGizmos = true;
    step();
    EXPECT_TRUE(engine::debug::lines().empty()) << "the switch is off";

    engine::debug::set_enabled(true);
    step();
    // Its own two spheres and the one at the aim point; the aim line and the target line.
    ASSERT_EQ(engine::debug::spheres().size(), 3u);
    ASSERT_EQ(engine::debug::lines().size(), 2u);
    EXPECT_EQ(engine::debug::lines()[0].color, engine::debug::kRed) << "the wall cuts the line to the aim point";
    EXPECT_EQ(engine::debug::lines()[1].color, engine::debug::kYellow);
    EXPECT_EQ(engine::debug::lines()[0].from, glm::vec3(0, 1.6f, 0));

    ai.drawDebugGizmos = false;
    step();
    EXPECT_TRUE(engine::debug::lines().empty()) << "shapes last one frame";
}

}  // namespace

namespace {

// The hunt scene's ranger, friendly, once turned by the player's fire and then left without
// a target: a shot nearby does not bring it back, for with no target it does not look or
// listen; only its registry search gives it one, and a ranger's never picks the player.
TEST(HuntSceneNpc, ARangerWithNoTargetLeftDoesNotComeBackAtTheSoundOfAShot) {
    HuntLevel hunt(3);
    hunt.confirm_objective();
    hunt.seconds(1);
    AI& ranger = hunt.component<AI>();
    // Makes sure that the NPC found in this level is of the ranger's faction before its state is
    // changed by hand.
    ASSERT_EQ(ranger.factionNum, 1);
    ranger.playerAttacked = true;
    ranger.target = nullptr;
    const glm::vec3 r = ranger.transform().position();
    // The terrain is uneven, so its height is sampled at the new place and the player is set 0.1
    // above it instead of inside the ground.
    const float y = hunt.component<engine::TerrainCollider>().height_at({r.x + 12, 0, r.z});
    hunt.player().transform().set_position({r.x + 12, y + 0.1f, r.z});
    hunt.seconds(1);
    kit::Weapon* gun = hunt.component<kit::WeaponHolder>().current();
    ASSERT_NE(gun, nullptr);
    gun->shot_start_time = hunt.time().time;  // a shot within the ranger's hearing
    hunt.seconds(1.5f);
    EXPECT_FALSE(ranger.heardPlayer);
    EXPECT_EQ(ranger.target, nullptr);
}

// The hunt scene's poachers shoot at the player they have found, and hold their fire once
// the player is dead: none shoots at the body in the seconds before the failure dialogue.
TEST(HuntSceneNpc, PoachersStopShootingOnceThePlayerIsDead) {
    HuntLevel hunt(4);
    hunt.confirm_objective();
    hunt.seconds(1.5f);
    std::vector<AI*> poachers;
    hunt.scene().find_components(poachers);
    ASSERT_FALSE(poachers.empty());
    const glm::vec3 r = poachers[0]->transform().position();
    const float y = hunt.component<engine::TerrainCollider>().height_at({r.x + 10, 0, r.z});
    engine::SceneObject& player = hunt.player();
    player.transform().set_position({r.x + 10, y + 0.1f, r.z});
    kit::Weapon* gun = hunt.component<kit::WeaponHolder>().current();
    ASSERT_NE(gun, nullptr);
    // Counts the shots of the current frame that were fired by an object with an AI, leaving out
    // those without a shooter and the player's own. It has to be called once after each single
    // frame, or shots would be missed or counted twice.
    auto npc_shots = [&] {
        int n = 0;
        for (const engine::ShotFired& shot : hunt.engine().events().shots())
            n += shot.shooter && shot.shooter->get_component<AI>() != nullptr;
        return n;
    };
    int before = 0;
    // Gives the poachers up to 480 frames and stops at the first shot. Without that shot the
    // silence checked later would prove nothing.
    for (int i = 0; i < 8 * 60 && before == 0; ++i) {
        gun->shot_start_time = hunt.time().time;  // the player's gunfire, within their hearing
        hunt.frames(1);
        before += npc_shots();
    }
    ASSERT_GT(before, 0) << "the poachers shoot at the living player";

    auto& body = hunt.component<kit::PlayerBody>();
    // Damage equal to all remaining hit points kills in one blow, whatever the player has lost to
    // the poachers by then.
    body.apply_damage(body.hit_points, nullptr);
    ASSERT_TRUE(body.dead());
    int after = 0;
    // Watches 240 more frames one at a time, so that a single late shot is enough to fail the
    // test.
    for (int i = 0; i < 4 * 60; ++i) {
        hunt.frames(1);
        after += npc_shots();
    }
    EXPECT_EQ(after, 0) << "no shot at the dead player";
}

}  // namespace
