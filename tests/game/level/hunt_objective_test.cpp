// What the hunt scene as shipped tells the player of the quarry: the progress, the note
// that goes with the compass strip, and where a mark beyond the strip waits.
#include "game/level/hunt_objective.h"

#include "engine/prefs/pref_store.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "game/core/constants.h"
#include "game/level/animal_damage.h"
#include "game/level/game_controller.h"
#include "kit/player/camera_rig.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::AnimalDamage;
using game::Constants;
using game::HuntObjective;

namespace {

// The level's animals, those that count or those that do not.
std::vector<AnimalDamage*> animals(HuntLevel& hunt, bool targets) {
    auto& levels = hunt.component<game::GameController>();
    std::vector<AnimalDamage*> all, out;
    levels.levelAnimies[static_cast<std::size_t>(Constants::level - 1)]->get_components_in_children(all, true);
    for (AnimalDamage* d : all)
        if (d->targetKilling == targets) out.push_back(d);
    return out;
}

void kill(AnimalDamage& d) {
    while (d.animalLife > 0) d.AnimalDamaged(2);
}

TEST(HuntObjectiveNote, SaysWhatTheMarkIsInTheDialogueAndTheFirstSecondsThenGoes) {
    HuntLevel hunt(1);
    const auto& objective = hunt.component<HuntObjective>();
    const std::string hint = "The gold mark on the compass points to the deer";
    EXPECT_EQ(objective.note(), hint) << "under the objective dialogue";
    hunt.seconds(10);  // the dialogue holds game time still
    EXPECT_EQ(objective.note(), hint);
    hunt.confirm_objective();
    hunt.seconds(HuntObjective::kHintSeconds - 1);
    EXPECT_EQ(objective.note(), hint);
    hunt.seconds(1.5f);
    EXPECT_EQ(objective.note(), "");
}

TEST(HuntObjectiveNote, AKillThatDoesNotCountPaysAndSaysItIsNoTarget) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.seconds(HuntObjective::kHintSeconds + 1);
    std::vector<AnimalDamage*> others = animals(hunt, false);
    AnimalDamage* fox = nullptr;
    for (AnimalDamage* d : others)
        if (d->object().name() == "Fox") fox = d;
    ASSERT_NE(fox, nullptr) << "level 1 has a fox that does not count";
    const int coins = hunt.engine().prefs().get_int(Constants::totalCoins);
    kill(*fox);
    hunt.frames(1);
    EXPECT_EQ(hunt.component<HuntObjective>().note(), "Fox: not a target");
    EXPECT_EQ(hunt.engine().prefs().get_int(Constants::totalCoins), coins + fox->animalKillReward);
    EXPECT_EQ(Constants::killCounter, 0);
    hunt.seconds(HuntObjective::kNoteSeconds + 0.5f);
    EXPECT_EQ(hunt.component<HuntObjective>().note(), "");
}

TEST(HuntObjectiveProgress, StopsAtTheTarget) {
    HuntLevel hunt(2);
    hunt.confirm_objective();
    hunt.frames(1);
    const engine::Text& progress = *hunt.component<HuntObjective>().progressText;
    std::vector<AnimalDamage*> targets = animals(hunt, true);
    ASSERT_GT(static_cast<int>(targets.size()), Constants::totalEnemies) << "more quarry than the target";
    for (AnimalDamage* d : targets) {
        kill(*d);
        hunt.frames(1);
    }
    EXPECT_GT(Constants::killCounter, Constants::totalEnemies);
    EXPECT_EQ(progress.text, std::to_string(Constants::totalEnemies) + " / " + std::to_string(Constants::totalEnemies));
}

// A mark beyond the strip's half field (90 degrees here) waits at the nearer end to turn to;
// one that passes behind the player keeps its end until the other way is clearly shorter.
TEST(HuntObjectiveCompass, AMarkBeyondTheStripKeepsItsEndWhileItPassesBehind) {
    const struct {
        float degrees;
        int had, side;
    } cases[] = {
        {30, 0, 0},    {-89, 1, 0},    // within the field
        {100, 0, 1},   {-100, 0, -1},  // beyond it: the nearer way round
        {-175, 1, 1},  {-160, 1, 1},   // just past straight behind: kept
        {175, -1, -1}, {-150, 1, -1},  // clearly the other way now
        {120, -1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HuntObjective::edge_side(c.degrees, 90, c.had), c.side) << c.degrees << " from " << c.had;
}

// Level 1 starts with its deer behind the player: its mark waits at an end with the deer's
// distance, and a view swinging to and fro across straight behind leaves it at that end.
TEST(HuntObjectiveCompass, TheDeerBehindAtLevelOnesStartWaitsAtOneEndWithItsDistance) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(2);
    const auto& objective = hunt.component<HuntObjective>();
    auto nearest = [&] {
        std::size_t n = 0;
        const HuntObjective::Bearing* b = objective.bearings(n);
        if (n == 0) throw std::runtime_error("no quarry in compass range");
        return b[0];
    };
    auto& rig = hunt.component<kit::CameraRig>();
    // Face straight away from the deer, then swing 20 degrees either way of it.
    rig.set_view(rig.yaw() + nearest().degrees + 180, rig.pitch());
    hunt.frames(1);
    const HuntObjective::Bearing first = nearest();
    ASSERT_GT(std::abs(first.degrees), 160);
    ASSERT_NE(first.side, 0);
    EXPECT_EQ(std::string(first.distance), std::to_string(static_cast<int>(std::lround(first.metres))) + " m");
    for (const float swing : {12.0f, -24.0f, 24.0f, -24.0f}) {
        rig.set_view(rig.yaw() + swing, rig.pitch());
        hunt.frames(1);
        EXPECT_EQ(nearest().side, first.side) << "after a swing of " << swing;
    }
}

}  // namespace
