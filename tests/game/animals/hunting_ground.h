// Level 10's hunting ground as shipped, for tests: the GamePlay scene as level 10 in an
// engine of the test's own (its navigation cache in a folder of its own), the player
// unhurt and past the objective dialogue.
#pragma once

#include "engine/nav/navigation.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "game/core/constants.h"
#include "kit/npc/npc_brain.h"
#include "kit/npc/npc_spawner.h"
#include "kit/player/player_body.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hunting_ground {

constexpr float kFrame = 1.0f / 60.0f;

class HuntingGround : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        game::Constants::level = 10;
        start_engine(HUNT_ASSETS).service<engine::Navigation>()->set_cache_dir(cache);
        engine_->load_scene("GamePlay");
        engine_->frame(kFrame);
        scene().find_component<kit::PlayerBody>()->invulnerable = true;
        engine_->time().time_scale = 1;  // past the objective dialogue
    }
    void TearDown() override {
        GameTest::TearDown();
        std::filesystem::remove_all(cache);
    }

    // Takes the level's own herd and poachers away. The poacher its spawner has already
    // made lives at the scene's root, out of the herd: it goes too.
    void clear_herd() {
        scene().find("Level10Animals")->set_active(false);
        std::vector<kit::NpcSpawner*> spawners;
        scene().find_components(spawners, true);
        for (kit::NpcSpawner* spawner : spawners)
            for (kit::NpcBrain* npc : std::vector<kit::NpcBrain*>(spawner->alive())) scene().destroy(npc->object());
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(kFrame);
    }
    engine::Engine& e() { return *engine_; }
    engine::Scene& scene() { return engine_->scene(); }

    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("hunt_ground_" + std::to_string(::getpid()));
};

}  // namespace hunting_ground
