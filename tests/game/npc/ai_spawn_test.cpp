/*
 * Follows an NPC from enable through its first second: whether it is kept, what it sets up, and
 * which behaviour it takes on. Fields such as randomSpawnChance, huntPlayer and waypointGroup are
 * set before start(), because enabling and the first frame already read some of them. The spawn
 * routine waits a second before it acts, so tests look just before that mark, just after it, or
 * both. Results come from the NPC, the registry and the captured log.
 */
#include "tests/game/npc/npc_test_scene.h"

#include <algorithm>

using game::AI;

namespace {

using npc_test::NpcScene;

// Has to match the logged message character for character, since count_logged compares whole
// lines.
constexpr const char* kNoNavMesh =
    "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to "
    "navmesh.";

int count_logged(const std::string& text) {
    const auto& lines = engine::log::captured();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text == text; }));
}

class AISpawnTest : public NpcScene {};

TEST_F(AISpawnTest, TheSpawnChanceKeepsOrRemovesTheNpcAtItsFirstFrame) {
    struct Case {
        const char* what;
        // Only 0, 1 and a value above 1 are tried, so the outcome does not hang on a particular
        // random draw.
        float chance;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"chance 1 keeps it", 1, true},
        {"chance 0 removes it", 0, false},
        {"a chance above 1 keeps it as 1 does", 1.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ground();
        add_player();
        AI& ai = add_npc({0, 0, 0});
        ai.randomSpawnChance = c.chance;
        start();
        step();
        ASSERT_EQ(!live().find("NPC"), !c.kept);
        EXPECT_EQ(registry->contains(ai), c.kept);
    }
}

TEST_F(AISpawnTest, EnableSetsTheArrivalRadiusFromTheCapsuleAndKeepsOneFootstepSource) {
    ground();
    add_player();
    AI& ai = add_npc({0, 0, 0});
    ai.runSpeed = 4.5f;
    ai.attackRange = 22;
    start();
    EXPECT_FLOAT_EQ(AIProbe::pick_distance(ai), 2.5f) << "1.25 × a capsule 2 high, not the constructor's 2";
    EXPECT_FLOAT_EQ(ai.attackRangeAmt, 22);
    // The set bits are 10, 11, 13, 19 and 20 (1024 + 2048 + 8192 + 524288 + 1048576), which match
    // the terrain, rock, tree, NPC and body layers used in these scenes.
    EXPECT_EQ(ai.searchMask, 1584128u);
    EXPECT_EQ(ai.playerObj, player);
    EXPECT_EQ(ai.playerWalker, walker);
    ASSERT_NE(ai.agent, nullptr);
    EXPECT_FLOAT_EQ(ai.agent->acceleration, 60);
    EXPECT_FLOAT_EQ(ai.agent->radius, 0.4f);

    engine::AudioSource* steps = AIProbe::footstep_source(ai);
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->rolloff, engine::Rolloff::Linear);
    EXPECT_FLOAT_EQ(steps->max_distance, 10);
    EXPECT_FLOAT_EQ(steps->spatial_blend, 1);

    // Switching the NPC off and on again reuses its footstep source.
    ai.set_enabled(false);
    ai.set_enabled(true);
    std::vector<engine::AudioSource*> sources;
    ai.object().get_components(sources);
    EXPECT_EQ(AIProbe::footstep_source(ai), steps);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), steps), 1);
    EXPECT_EQ(sources.size(), 2u) << "the gun's source and the footstep source";
}

TEST_F(AISpawnTest, AHunterIsFactionTwoWithTheWholeMapAsRangeAndRunsAtThePlayer) {
    ground();
    // 40 m is beyond the working range of 30, so the approach below does not depend on sight.
    add_player({0, 0, 40});
    // Starts in faction 1 so that the change to 2 can be observed.
    AI& ai = add_npc({0, 0, 0}, 1);
    ai.huntPlayer = true;
    start();
    // 45 frames of 0.02 s after the one in start() make 0.92 s; the 10 frames of the next run
    // bring it to 1.12 s, past the one-second wait.
    run(0.9f);
    EXPECT_EQ(ai.factionNum, 1) << "nothing changes before the spawn routine's second";
    run(0.2f);
    EXPECT_EQ(ai.factionNum, 2);
    EXPECT_FLOAT_EQ(ai.attackRange, 2048);
    EXPECT_FLOAT_EQ(ai.attackRangeAmt, 30) << "the working range keeps the value copied at enable";
    EXPECT_EQ(ai.target, &player->transform());
    EXPECT_FLOAT_EQ(ai.targetEyeHeight, 0.5f);
    const float before = glm::distance(ai.transform().position(), player->transform().position());
    run(2);
    EXPECT_LT(glm::distance(ai.transform().position(), player->transform().position()), before - 5);
    EXPECT_GT(AIProbe::step_interval(ai), 0) << "running, with footsteps";
}

TEST_F(AISpawnTest, WithoutANavigationMeshTheNpcLogsOnceAndNeverActs) {
    // ground() is left out on purpose, which leaves no terrain to build a navigation mesh from.
    add_player();
    AI& ai = add_npc({0, 0, 0});
    start();
    run(0.9f);
    EXPECT_EQ(count_logged(kNoNavMesh), 0);
    // Long enough to pass the one-second wait and then show that the message is not repeated.
    run(5);
    EXPECT_EQ(count_logged(kNoNavMesh), 1);
    EXPECT_FLOAT_EQ(AIProbe::step_interval(ai), 0) << "no move order was given";
    EXPECT_FALSE(ai.agent->has_path());
    EXPECT_TRUE(registry->contains(ai)) << "it stays registered";
}

TEST_F(AISpawnTest, FirstWaypointPicksTheEntryToPatrolFromOrFallsBackToTheWatchPost) {
    struct Case {
        const char* what;
        // Counted from 1: number 2 means list()[1], the point at (10, 0, 10). Both 0 and 3 fall
        // outside a route of two.
        int first;
        bool patrols;
    };
    const std::vector<Case> cases = {
        {"number 1 is the first entry", 1, true},
        {"number 2 is the second entry", 2, true},
        {"0 is outside the list", 0, false},
        {"3 is past the end", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ground();
        add_player();
        AI& ai = add_npc({0, 0, 0});
        kit::WaypointGroup& route = add_route({{10, 0, 0}, {10, 0, 10}});
        ai.waypointGroup = &route;
        ai.firstWaypoint = c.first;
        start();
        run(1.1f);
        if (c.patrols) {
            engine::Transform* w = route.list()[static_cast<std::size_t>(c.first - 1)];
            EXPECT_EQ(AIProbe::waypoint(ai), w);
            // The guarded post moves to the chosen waypoint; without a valid one it stays where
            // the NPC was placed.
            EXPECT_EQ(AIProbe::post(ai), w->position());
            EXPECT_FLOAT_EQ(AIProbe::step_interval(ai), 1) << "runs there";
        } else {
            EXPECT_EQ(AIProbe::waypoint(ai), nullptr);
            EXPECT_EQ(AIProbe::post(ai), glm::vec3(0, 0, 0));
        }
    }
}

}  // namespace
