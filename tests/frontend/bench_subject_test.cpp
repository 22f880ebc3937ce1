// A benchmark's report names what was drawn: the hunt's level as the game holds it, or the
// scene a script took the run to.
#include "engine/scene/engine.h"
#include "frontend/session.h"
#include "game/core/constants.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

namespace {

class BenchSubject : public test_support::GameTest {};

TEST_F(BenchSubject, IsTheLevelTheHuntHoldsOrTheSceneDrawnInstead) {
    game::Constants::level = 3;
    engine::Engine& e = start_engine(HUNT_ASSETS, "GamePlay");
    e.frame(1 / 60.f);
    EXPECT_EQ(frontend::bench_subject(e), "level 3");
    e.load_scene("MainMenu");
    e.frame(1 / 60.f);
    EXPECT_EQ(frontend::bench_subject(e), "scene MainMenu");
}

}  // namespace
