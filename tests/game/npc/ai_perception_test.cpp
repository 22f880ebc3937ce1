/*
 * Checks when an NPC notices a target, by sound or by sight, and which transform it then aims at.
 * Each test builds a small scene, hands it to the engine with start(), poses the player or a
 * second NPC, and calls CanSeeTarget through AIProbe. The verdict is read from the return value
 * and from the fields the call leaves on the NPC. Tests that walk a table tear the fixture down
 * and set it up again for each case, so no target, noise or wall carries over.
 */
#include "tests/game/npc/npc_test_scene.h"

using game::AI;

namespace {

using npc_test::NpcScene;

// NPCs that have spawned (so no behaviour routine runs) on open ground, for direct checks
// of hearing and sight.
class AIPerceptionTest : public NpcScene {
protected:
    // Call this before start(): add_npc builds into the fixture's scene, which start() moves into
    // the engine, and spawned has to be set before the first frame runs.
    AI& quiet_npc(glm::vec3 at, int faction = 2, const std::string& name = "NPC") {
        AI& ai = add_npc(at, faction, false, name);
        ai.spawned = true;
        return ai;
    }
};

// The time limit is strict: a shot 1.9 s old is heard, one exactly 2 s old is not.
TEST_F(AIPerceptionTest, GunfireIsHeardWithinTwoSecondsOfAShotUnlessItIsSilent) {
    struct Case {
        const char* what;
        double shot_ago;  // s
        bool silent;
        float distance;  // m from the NPC's eye to the player's aim point
        bool heard;
    };
    const std::vector<Case> cases = {
        {"a shot just now", 0, false, 20, true},
        {"a shot 1.9 s ago", 1.9, false, 20, true},
        {"a shot exactly 2 s ago", 2, false, 20, false},
        {"a silent shot", 0, true, 20, false},
        {"a shot beyond the listen range", 0, false, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ground();
        add_player();
        AI& ai = quiet_npc({0, 0, 0});
        // A wall between them: hearing needs no line of sight.
        add_wall({0, 1.5f, 5}, {6, 3, 0.5f});
        start();
        step(10);
        // The aim point lies 0.5 m above the player's position, so 1.1 + 0.5 = 1.6 matches the
        // NPC's eye and the distance is purely horizontal: 20 stays 20. No frame runs between this
        // and the check, so physics cannot move the player.
        place_player({0, 1.1f, c.distance});  // aim point at the NPC's eye height
        gun->silent_shots = c.silent;
        // The shot is dated back instead of waiting for time to pass, which keeps the player where
        // it was placed.
        gun->shot_start_time = now() - c.shot_ago;
        EXPECT_EQ(AIProbe::CanSeeTarget(ai), c.heard);
        EXPECT_EQ(ai.heardPlayer, c.heard);
        if (c.heard) {
            EXPECT_EQ(ai.target, &player->transform());
            // Hearing sets the timeout six seconds ahead of the current game time.
            EXPECT_FLOAT_EQ(ai.timeout, static_cast<float>(now() + 6));
            EXPECT_FALSE(AIProbe::sight_blocked(ai)) << "no sight cast is made";
        }
    }
}

// The two limits leave a dead zone. Going to the lean needs more than 2 m and a lean above 0.1;
// going back needs less than 2 m or a lean below 0.1. At exactly either limit the present target
// stays, so it cannot flicker between the two.
TEST_F(AIPerceptionTest, TheLeanFormSwitchesOnlyBeyondTwoMetresAndBeyondATenthOfALean) {
    struct Case {
        const char* what;
        float distance;
        float lean;
        bool from_lean;  // the target is the lean object before the check
        bool to_lean;    // ... and after it
    };
    const std::vector<Case> cases = {
        {"leaning at 5 m switches to the lean", 5, 1, false, true},
        {"a lean of exactly 0.1 keeps the body", 5, 0.1f, false, false},
        {"exactly 2 m keeps the body", 2, 1, false, false},
        {"exactly 2 m keeps the lean", 2, 1, true, true},
        {"a lean of exactly 0.1 keeps the lean", 5, 0.1f, true, true},
        {"upright switches back to the body", 5, 0, true, false},
        {"nearer than 2 m switches back to the body", 1.5f, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ground();
        add_player();
        AI& ai = quiet_npc({0, 0, 0});
        start();
        // The lean goes in through the input and gets a second to build up in the walker; the
        // assertion makes sure the case starts from the full value.
        player->get_component<kit::PlayerInput>()->lean = c.lean;
        run(1);
        ASSERT_FLOAT_EQ(walker->lean_amount(), c.lean);
        // Placed only after the run, so that second of movement cannot alter the distance under
        // test.
        place_player({0, 1.1f, c.distance});
        engine::Transform* lean = &walker->lean_object->transform();
        if (c.from_lean) {
            ai.target = lean;
            // The lean object is aimed at directly, with no height added, whereas the body is
            // targeted with 0.5.
            ai.targetEyeHeight = 0;
        } else {
            ai.npc_target_player(0.5f);
        }
        AIProbe::CanSeeTarget(ai);
        EXPECT_EQ(ai.target, c.to_lean ? lean : &player->transform());
    }
}

TEST_F(AIPerceptionTest, SightReachesExactlyToTheWorkingRangeAndNoFurther) {
    // The working range is 30 here and includes its end, so 30 is seen and 30.5 is not.
    for (float distance : {30.0f, 30.5f}) {
        SCOPED_TRACE(distance);
        TearDown();
        SetUp();
        ground();
        // About 71 m away, far from the line between the two NPCs.
        add_player({50, 0, 50});
        AI& ai = quiet_npc({0, 0, 0});
        AI& other = quiet_npc({0, 0, distance}, 1, "Ranger");
        start();
        ai.npc_target_npc(other, true);
        // The line ends inside the target's capsule and starts inside the NPC's own: neither blocks.
        const bool seen = AIProbe::CanSeeTarget(ai);
        EXPECT_FLOAT_EQ(AIProbe::target_distance(ai), distance);
        EXPECT_EQ(seen, distance <= 30);
        // The flag is also set when the target is merely out of range, with nothing standing
        // between.
        EXPECT_EQ(AIProbe::sight_blocked(ai), distance > 30);
    }
}

TEST_F(AIPerceptionTest, OnlyCollidersOnTheSearchLayersOtherThanTheTargetAndItselfBlockSight) {
    struct Case {
        const char* what;
        int wall_layer;  // -1: no wall
        bool seen;
    };
    const std::vector<Case> cases = {
        {"open ground", -1, true},
        {"a rock between", npc_test::kRockLayer, false},
        {"a tree between", 13, false},
        {"an NPC's body between", npc_test::kNpcLayer, false},
        {"another body between", npc_test::kBodyLayer, false},
        {"a wall on a layer sight ignores", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ground();
        add_player({0, 0, 12});
        AI& ai = quiet_npc({0, 0, 0});
        // The wall spans heights 0 to 3 m halfway to the player, so the sight line has to cross
        // it; only its layer decides the result.
        if (c.wall_layer >= 0) add_wall({0, 1.5f, 6}, {4, 3, 0.5f}, c.wall_layer);
        start();
        step(5);
        ai.npc_target_player(0.5f);
        EXPECT_EQ(AIProbe::CanSeeTarget(ai), c.seen);
        // The target's collider is known in blocked cases too, since the check needs it to tell
        // the target from an obstacle.
        EXPECT_EQ(ai.targetCol, player->get_component<engine::Collider>());
    }
}

TEST_F(AIPerceptionTest, AFriendlyNpcIgnoresThePlayerUntilThePlayerAttacksIt) {
    ground();
    add_player({0, 0, 10});
    AI& ranger = quiet_npc({0, 0, 0}, 1, "Ranger");
    start();
    step(5);

    // Gunfire next to it and the registry's search leave it cold.
    gun->shot_start_time = now();
    EXPECT_FALSE(AIProbe::CanSeeTarget(ranger));
    EXPECT_FALSE(ranger.heardPlayer);
    registry->find_target(ranger.object(), ranger.attackRangeAmt, ranger.factionNum);
    EXPECT_EQ(ranger.target, nullptr);

    // The player's shots take it below 65 %: it turns on the player and now hears the gun.
    auto* health = ranger.object().get_component<kit::NpcDamage>();
    health->apply_damage(40, true, nullptr);
    EXPECT_TRUE(ranger.playerAttacked);
    EXPECT_TRUE(ranger.damaged);
    EXPECT_EQ(ranger.target, &player->transform());
    EXPECT_FLOAT_EQ(ranger.attackedTime, static_cast<float>(now()));
    // No frame has run since the first shot time was set, so this is the same moment again: the
    // attack alone makes the difference between ignoring the gun and hearing it.
    gun->shot_start_time = now();
    EXPECT_TRUE(AIProbe::CanSeeTarget(ranger));
    EXPECT_TRUE(ranger.heardPlayer);
}

TEST_F(AIPerceptionTest, AFriendlyNpcSeesThePlayersBodyAsAnObstacleButAHostileOneDoesNot) {
    for (int faction : {1, 3}) {
        SCOPED_TRACE(faction);
        TearDown();
        SetUp();
        ground();
        add_player({0, 0, 6});
        AI& ai = quiet_npc({0, 0, 0}, faction);
        AI& enemy = quiet_npc({0, 0, 12}, 2, "Enemy");
        start();
        step(5);
        ai.npc_target_npc(enemy, true);
        // Set after targeting, so these heights are the ones in force for the check. The line runs
        // level at 1 m from z = 0 to z = 12, with the player at z = 6.
        ai.eyeHeight = 1;  // the line passes through the player's body
        enemy.eyeHeight = 1;
        ai.targetEyeHeight = 1;
        EXPECT_EQ(AIProbe::CanSeeTarget(ai), faction != 1);
    }
}

TEST_F(AIPerceptionTest, AHeardNpcDoesNotListenAgainAndAHunterNeverListens) {
    ground();
    add_player({0, 0, 10});
    AI& ai = quiet_npc({0, 0, 0});
    AI& hunter = quiet_npc({5, 0, 0}, 2, "Hunter");
    hunter.huntPlayer = true;
    // Covers x from -1.5 to 6.5 at z = 5. The line from the first NPC crosses there at x = 0 and
    // the hunter's at x = 2.5, so neither can see the player and only hearing could give it away.
    add_wall({2.5f, 1.5f, 5}, {8, 3, 0.5f});
    start();
    step(5);
    gun->shot_start_time = now();
    ai.heardPlayer = true;
    // Zero serves as a marker, because a fresh hearing would replace it with now() + 6.
    ai.timeout = 0;
    AIProbe::CanSeeTarget(ai);
    EXPECT_FLOAT_EQ(ai.timeout, 0) << "a second hearing would push the timeout on";
    // The call is the left operand, so it runs in any case, and the two checks below read what it
    // left behind.
    EXPECT_FALSE(AIProbe::CanSeeTarget(hunter) && hunter.heardPlayer);
    EXPECT_FALSE(hunter.heardPlayer);
    EXPECT_EQ(hunter.target, &player->transform()) << "a hunter always targets the player";
}

}  // namespace
