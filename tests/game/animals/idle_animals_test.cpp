// The shipped hunting ground: its waiting animals sleep, the player stepping inside one's
// detection volume wakes it as before, and after a long rest the physics world still
// finds them and their volumes where they are.
#include "tests/game/animals/hunting_ground.h"

#include "engine/log/log.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "game/animals/animal_ai_collider.h"
#include "game/animals/animal_voice.h"
#include "game/core/constants.h"
#include "kit/player/player_body.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

using game::AnimalAiCollider;

namespace {

// The hunting ground as shipped, its herd and poachers in place.
using IdleAnimals = hunting_ground::HuntingGround;

TEST_F(IdleAnimals, WaitingAnimalsSleepAndThePlayerInsideADeersVolumeWakesItToRunOff) {
    {
        engine::Scene& scene = this->scene();
        frames(5);

        std::vector<AnimalAiCollider*> animals;
        scene.find_components(animals);
        ASSERT_GT(animals.size(), 10u);
        AnimalAiCollider* deer = nullptr;
        int asleep = 0;
        for (AnimalAiCollider* a : animals) {
            if (a->follow || a->hitted) continue;
            ++asleep;
            EXPECT_TRUE(a->is_sleeping()) << a->object().name();
            EXPECT_TRUE(a->get_component<game::AnimalVoice>()->is_sleeping()) << a->object().name();
            if (!a->AttackAbleAnimal && !deer) deer = a;
        }
        EXPECT_GT(asleep, 10);
        ASSERT_NE(deer, nullptr);

        // The player beside it: the next step's report sets its flag, and it runs.
        const glm::vec3 before = deer->transform().position();
        scene.find("FPS Player")->transform().set_position(before + glm::vec3(2, 0, 0));
        frames(10);
        EXPECT_TRUE(deer->follow);
        EXPECT_FALSE(deer->is_sleeping());
        EXPECT_FALSE(deer->get_component<game::AnimalVoice>()->is_sleeping());
        EXPECT_GT(glm::distance(deer->transform().position(), before), 0.3f);
    }
}

// How far down from `from` the ray first meets a collider of `object`, or -1.
float distance_down_to(glm::vec3 from, const engine::SceneObject& object, uint32_t mask, bool triggers) {
    for (const engine::RaycastHit& h : engine::physics::raycast_all(from, {0, -1, 0}, 100, mask, triggers))
        if (h.object == &object) return h.distance;
    return -1;
}

// After a long rest with nothing moving, queries still find an idle deer's body and volume;
// the volume reports the player stepping in, follows the deer as it runs and reports the
// player leaving.
TEST_F(IdleAnimals, AfterALongRestADeerIsFoundWhereItStandsAndItsVolumeFollowsItWhenItRuns) {
    {
        engine::Scene& scene = this->scene();
        frames(1800);  // half a minute of rest

        std::vector<AnimalAiCollider*> animals;
        scene.find_components(animals);
        AnimalAiCollider* deer = nullptr;
        for (AnimalAiCollider* a : animals)
            if (!a->AttackAbleAnimal && !a->follow && !a->hitted && !deer) deer = a;
        ASSERT_NE(deer, nullptr);
        engine::SceneObject* volume = nullptr;
        for (engine::SceneObject* c : deer->object().children())
            if (c->name() == "Detection") volume = c;
        ASSERT_NE(volume, nullptr);
        const uint32_t senses = 1u << volume->layer();

        // Straight down onto the body's and the volume's tops.
        auto top = [](const engine::Collider& c) {
            glm::vec3 lo, hi;
            c.world_bounds(lo, hi);
            return glm::vec3((lo.x + hi.x) / 2, hi.y, (lo.z + hi.z) / 2);
        };
        const auto& body = *deer->get_component<engine::CapsuleCollider>();
        const auto& sphere = *volume->get_component<engine::SphereCollider>();
        const glm::vec3 before = deer->transform().position();
        EXPECT_NEAR(
            distance_down_to(top(body) + glm::vec3(0, 10, 0), deer->object(), engine::physics::kAllLayers, false), 10,
            0.02f);
        EXPECT_NEAR(distance_down_to(top(sphere) + glm::vec3(0, 10, 0), *volume, senses, true), 10, 0.02f);

        scene.find("FPS Player")->transform().set_position(before + glm::vec3(2, 0, 0));
        frames(120);
        EXPECT_TRUE(deer->follow);
        const glm::vec3 now = deer->transform().position();
        ASSERT_GT(glm::distance(now, before), 3.0f) << "it ran";
        EXPECT_GT(glm::distance(top(sphere), top(body)), 0.0f);
        EXPECT_NEAR(distance_down_to(top(sphere) + glm::vec3(0, 10, 0), *volume, senses, true), 10, 0.02f)
            << "the volume went with it";
        const float at_old_top =
            distance_down_to(top(sphere) + glm::vec3(0, 10, 0) + (before - now), *volume, senses, true);
        EXPECT_GT(std::abs(at_old_top - 10), 0.1f) << "and is not where it was";

        scene.find("FPS Player")->transform().set_position(now + glm::vec3(0, 0, 120));
        frames(3);
        EXPECT_FALSE(deer->follow) << "the player left its volume";
    }
}

}  // namespace
