/*
 * Tests how the registry picks a target for a searching NPC: the player, the nearest hostile NPC
 * or nobody. A table of cases drives one test body, which builds the scene for its row, lets it
 * run for a few frames, sets the player's stance and calls find_target once. The answer is read
 * from the searcher's test brain, which counts the targets it is given. A separate test covers a
 * player that is set on the registry directly.
 */
#include "kit/npc/npc_registry.h"
#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "kit/player/walker.h"
#include "tests/kit/npc/npc_test_brain.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

using npc_test::KitTestNpcBrain;

constexpr float kFrame = 1.0f / 60;
// The search range handed to find_target, in metres.
constexpr float kRange = 30;

enum class Found { Nothing, Player, Npc };

struct SearchCase {
    const char* name;
    // In the rows below 1 leaves the player alone while 2 and 3 hunt him. Among NPCs, 1 targets 2,
    // 2 targets 3 and 3 targets 1.
    int faction;         // of the searching NPC
    kit::Stance stance;  // of the player
    // Being heard cancels the stance: a crouching or prone player is then found at 29 m, far
    // beyond the 15 or 11.25 m that apply otherwise.
    bool heard;          // the searcher has heard the player
    float player_at;     // m from the searcher
    int other_faction;   // of a second NPC, 0 for none
    float other_at;      // m from the searcher
    bool other_active;
    Found expect;
    // Last, so that rows can leave it out. With 0.4 a crouching player is found within 30 * 0.4 =
    // 12 m: the row at 11.9 finds him and the row at 12.5 does not, though the registry's 0.5
    // would reach 15.
    float own_sneak_mod = -1;  // the searcher's own factor, -1: the registry's 0.5
};

std::ostream& operator<<(std::ostream& os, const SearchCase& c) { return os << c.name; }

// Well beyond the range in any stance. It takes the player out of the contest while he is still in
// the scene.
constexpr float kFar = 500;
using S = kit::Stance;

// With a search range of 30 and the registry's factor 0.5 the player is found within 30
// standing, 15 crouching and 11.25 prone.
const SearchCase kCases[] = {
    {"FriendlyNpcIgnoresTheNearPlayer", 1, S::Standing, false, 5, 0, 0, true, Found::Nothing},
    {"HostileNpcFindsStandingPlayerJustInsideRange", 2, S::Standing, false, 29.9f, 0, 0, true, Found::Player},
    {"HostileNpcMissesStandingPlayerJustOutsideRange", 3, S::Standing, false, 30.1f, 0, 0, true, Found::Nothing},
    {"CrouchingPlayerJustInsideHalfRange", 2, S::Crouching, false, 14.9f, 0, 0, true, Found::Player},
    {"CrouchingPlayerJustOutsideHalfRange", 2, S::Crouching, false, 15.1f, 0, 0, true, Found::Nothing},
    {"PronePlayerJustInsideThreeEighthsRange", 2, S::Prone, false, 11.2f, 0, 0, true, Found::Player},
    {"PronePlayerJustOutsideThreeEighthsRange", 2, S::Prone, false, 11.3f, 0, 0, true, Found::Nothing},
    {"HeardPlayerIsFoundCrouchingAtFullRange", 2, S::Crouching, true, 29, 0, 0, true, Found::Player},
    {"HeardPlayerIsFoundProneAtFullRange", 3, S::Prone, true, 29, 0, 0, true, Found::Player},
    {"BrainsOwnSneakFactorReplacesTheRegistrys", 2, S::Crouching, false, 12.5f, 0, 0, true, Found::Nothing, 0.4f},
    {"BrainsOwnSneakFactorStillFindsNearerPlayer", 2, S::Crouching, false, 11.9f, 0, 0, true, Found::Player, 0.4f},
    {"Faction1TargetsFaction2", 1, S::Standing, false, 5, 2, 10, true, Found::Npc},
    {"Faction2TargetsFaction3", 2, S::Standing, false, kFar, 3, 10, true, Found::Npc},
    {"Faction3TargetsFaction1", 3, S::Standing, false, kFar, 1, 10, true, Found::Npc},
    {"SameFactionIsNoTarget", 2, S::Standing, false, kFar, 2, 5, true, Found::Nothing},
    {"NearerHostileNpcBeatsThePlayer", 2, S::Standing, false, 10, 3, 5, true, Found::Npc},
    {"NearerPlayerBeatsTheHostileNpc", 2, S::Standing, false, 5, 1, 10, true, Found::Player},
    {"HostileNpcOutOfRangeIsNoTarget", 2, S::Standing, false, kFar, 3, 30.5f, true, Found::Nothing},
    {"InactiveNpcIsNotChosen", 2, S::Standing, false, kFar, 3, 5, false, Found::Nothing},
    {"InactiveNearerNpcDoesNotHideThePlayer", 2, S::Standing, false, 10, 3, 5, false, Found::Player},
};

// Runs its one test body once for each row of kCases.
class TargetSearch : public ::testing::TestWithParam<SearchCase> {};

// The searcher stands at the origin, the player along +x and the other NPC along +z, all
// on flat ground.
TEST_P(TargetSearch, PicksThePlayerTheNearestHostileNpcOrNothing) {
    const SearchCase& c = GetParam();
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_TEST_DATA);
    auto s = std::make_unique<engine::Scene>("T");
    // The box is 1 thick and lowered by 0.5, so its top lies at y 0. It reaches 600 m to each
    // side, so a player at kFar still has ground under him.
    s->create_object("Ground").add_component<engine::BoxCollider>().size = glm::vec3(1200, 1, 1200);
    s->find("Ground", true)->transform().set_position({0, -0.5f, 0});
    auto& registry = s->create_object("NPC Manager").add_component<kit::NpcRegistry>();
    auto& player = s->create_object("FPS Player");
    player.transform().set_position({c.player_at, 0, 0});
    auto& walker = player.add_component<kit::Walker>();
    auto& searcher_object = s->create_object("Searcher");
    auto& searcher = searcher_object.add_component<KitTestNpcBrain>();
    searcher.faction = c.faction;
    searcher.heard = c.heard;
    searcher.sneak_mod = c.own_sneak_mod;
    // Stays null in rows without a second NPC; only rows that expect an NPC compare against it.
    KitTestNpcBrain* other = nullptr;
    if (c.other_faction != 0) {
        auto& o = s->create_object("Other");
        o.transform().set_position({0, 0, c.other_at});
        other = &o.add_component<KitTestNpcBrain>();
        other->faction = c.other_faction;
    }
    e.load_scene(std::move(s));
    // A sixth of a second for the scene to get going before the registry and the stance are used.
    for (int i = 0; i < 10; ++i) e.frame(kFrame);
    // Without this a row expecting nothing could pass merely because the searcher was never
    // registered.
    ASSERT_TRUE(registry.contains(searcher));
    if (other) {
        ASSERT_TRUE(registry.contains(*other));
        // Switched off only after it was seen in the registry, so the inactive rows are about an
        // NPC that had been registered.
        other->object().set_active(c.other_active);
    }
    // If the stance were refused, the row would quietly test a standing player, so the test stops
    // here.
    ASSERT_TRUE(walker.set_stance(c.stance));

    registry.find_target(searcher_object, kRange, c.faction);

    switch (c.expect) {
        case Found::Nothing:
            // Both counters must be zero: a search that finds nothing calls neither way of setting
            // a target.
            EXPECT_EQ(searcher.player_targets, 0);
            EXPECT_EQ(searcher.npc_targets, 0);
            break;
        case Found::Player:
            EXPECT_EQ(searcher.player_targets, 1);
            EXPECT_EQ(searcher.npc_targets, 0);
            // A quarter of the capsule's height, read after the stance change: a capsule 1.8 high
            // would give 0.45.
            EXPECT_FLOAT_EQ(searcher.player_eye_height, walker.capsule()->height * 0.25f);
            break;
        case Found::Npc:
            EXPECT_EQ(searcher.player_targets, 0);
            EXPECT_EQ(searcher.npc_targets, 1);
            // Checks which NPC was chosen, not just that one was.
            EXPECT_EQ(searcher.npc_target, other);
            EXPECT_TRUE(searcher.npc_from_search);
            break;
    }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(NpcRegistry, TargetSearch, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NpcRegistry, FindsAPlayerNamedOtherwiseThroughItsPlayerField) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_TEST_DATA);
    auto s = std::make_unique<engine::Scene>("T");
    auto& registry = s->create_object("NPC Manager").add_component<kit::NpcRegistry>();
    auto& hero = s->create_object("Hero");
    hero.transform().set_position({3, 0, 0});
    auto& decoy = s->create_object("Decoy");  // a second walker far away, found first by a scene search
    // At 900 m the decoy is far out of range, so taking it for the player would leave the searcher
    // without a target.
    decoy.transform().set_position({0, 0, 900});
    decoy.add_component<kit::Walker>();
    hero.add_component<kit::Walker>();
    // Set before the scene loads, so the registry has its player from the start.
    registry.player = &hero;
    auto& searcher = s->create_object("Searcher").add_component<KitTestNpcBrain>();
    e.load_scene(std::move(s));
    e.frame(kFrame);

    // Faction 2 hunts the player, and the hero stands 3 m away, well inside the range of 30.
    registry.find_target(searcher.object(), kRange, 2);
    EXPECT_EQ(searcher.player_targets, 1);
}

}  // namespace
