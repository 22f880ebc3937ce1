// The shipped hunting ground: its waiting animals sleep, and the player stepping inside
// one's detection volume wakes it as before.
#include "engine/log/log.h"
#include "engine/nav/navigation.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "game/animals/animal_ai_collider.h"
#include "game/animals/animal_voice.h"
#include "game/core/_constants.h"
#include "kit/player/player_body.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(IdleAnimals, WaitingAnimalsSleepAndThePlayerInsideADeersVolumeWakesItToRunOff) {
    engine::log::set_terminal(false);
    const auto cache = std::filesystem::temp_directory_path() / ("hunt_idle_" + std::to_string(::getpid()));
    _Constants::reset_for_tests();
    _Constants::level = 10;
    {
        engine::Engine e(HUNT_ASSETS);
        e.service<engine::Navigation>()->set_cache_dir(cache);
        e.load_scene("GamePlay");
        e.frame(kFrame);
        engine::Scene& scene = e.scene();
        scene.find_component<kit::PlayerBody>()->invulnerable = true;
        e.time().time_scale = 1;  // past the objective dialogue
        for (int i = 0; i < 5; ++i) e.frame(kFrame);

        std::vector<AnimalAiCollider*> animals;
        scene.find_components(animals);
        ASSERT_GT(animals.size(), 10u);
        AnimalAiCollider* deer = nullptr;
        int asleep = 0;
        for (AnimalAiCollider* a : animals) {
            if (a->follow || a->hitted) continue;
            ++asleep;
            EXPECT_TRUE(a->is_sleeping()) << a->object().name();
            EXPECT_TRUE(a->get_component<AnimalVoice>()->is_sleeping()) << a->object().name();
            if (!a->AttackAbleAnimal && !deer) deer = a;
        }
        EXPECT_GT(asleep, 10);
        ASSERT_NE(deer, nullptr);

        // The player beside it: the next step's report sets its flag, and it runs.
        const glm::vec3 before = deer->transform().position();
        scene.find("FPS Player")->transform().set_position(before + glm::vec3(2, 0, 0));
        for (int i = 0; i < 10; ++i) e.frame(kFrame);
        EXPECT_TRUE(deer->follow);
        EXPECT_FALSE(deer->is_sleeping());
        EXPECT_FALSE(deer->get_component<AnimalVoice>()->is_sleeping());
        EXPECT_GT(glm::distance(deer->transform().position(), before), 0.3f);
    }
    std::filesystem::remove_all(cache);
}

}  // namespace
