// The player standing on the shipped hunting ground costs its body no sweep, and still
// answers everything that should move it: an animal walking into it, its own walking, a
// script placing it.
#include "engine/physics/character_body.h"
#include "engine/physics/colliders.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "game/animals/animal_ai_collider.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/player/walker.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>
#include <vector>

namespace {

float across(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(PlayerAtRest, StandsOnTheHuntingGroundWithoutSweepingAndMovesWhenPushedWalkedOrPlaced) {
    HuntLevel level(10, 0.02f);  // a physics step each frame: each frame tells how its move went
    level.confirm_objective();
    level.component<kit::PlayerBody>().invulnerable = true;
    engine::SceneObject& player = level.player();
    kit::Walker& walker = level.component<kit::Walker>();
    kit::PlayerInput& input = level.component<kit::PlayerInput>();
    engine::CharacterBody& body = *walker.body();
    const auto& ground = level.component<engine::TerrainCollider>();
    // Frames until the body rests (one at least), up to a limit; how many of some frames it rests in.
    auto frames_to_rest = [&](int limit) {
        int n = 0;
        do {
            level.frames(1);
            ++n;
        } while (n < limit && !body.resting());
        return n;
    };
    auto frames_resting = [&](int frames) {
        int n = 0;
        for (int i = 0; i < frames; ++i) {
            level.frames(1);
            n += body.resting();
        }
        return n;
    };

    // Left alone on its spawn point, the player settles and then costs no sweep.
    ASSERT_LT(frames_to_rest(60), 60);
    const glm::vec3 spot = player.transform().position();
    EXPECT_EQ(frames_resting(120), 120);
    EXPECT_EQ(player.transform().position(), spot);
    EXPECT_TRUE(walker.grounded());
    EXPECT_NEAR(spot.y, ground.height_at(spot), 0.05f);
    input.look = {30, 0};  // looking about turns it, and moves nothing
    EXPECT_EQ(frames_resting(30), 30);

    // An animal walking into it: the nearest upright one, put half a body's width into it.
    std::vector<game::AnimalAiCollider*> animals;
    level.scene().find_components(animals);
    engine::CapsuleCollider* animal = nullptr;
    for (game::AnimalAiCollider* a : animals) {
        auto* c = a->get_component<engine::CapsuleCollider>();
        if (c && c->direction == 1 && a->object().active_in_hierarchy() &&
            (!animal ||
             glm::distance(a->transform().position(), spot) < glm::distance(animal->transform().position(), spot)))
            animal = c;
    }
    ASSERT_NE(animal, nullptr);
    const float touching = animal->radius + body.radius;
    animal->transform().set_position(spot + glm::vec3(touching - 0.2f, 0, 0));
    level.frames(3);
    EXPECT_GT(across(player.transform().position(), spot), 0.15f) << "pushed off its spot";
    EXPECT_GE(across(player.transform().position(), animal->transform().position()), touching - 0.02f)
        << "and out of the animal";
    animal->transform().set_position(spot + glm::vec3(40, 0, 40));  // off again

    // Walking, then standing again where it stopped.
    ASSERT_LT(frames_to_rest(60), 60);
    const glm::vec3 before_walk = player.transform().position();
    input.move = {0, 1};
    const int walking = frames_resting(30);
    input.move = {0, 0};
    EXPECT_EQ(walking, 0);
    EXPECT_GT(across(player.transform().position(), before_walk), 1.5f);
    EXPECT_LT(frames_to_rest(30), 30);

    // Placed by a script a metre above the ground elsewhere: it lands there and rests again.
    const glm::vec3 elsewhere = spot + glm::vec3(12, 0, -9);
    player.transform().set_position({elsewhere.x, ground.height_at(elsewhere) + 1, elsewhere.z});
    ASSERT_LT(frames_to_rest(90), 90);
    const glm::vec3 landed = player.transform().position();
    EXPECT_NEAR(landed.x, elsewhere.x, 1e-3f);
    EXPECT_NEAR(landed.z, elsewhere.z, 1e-3f);
    EXPECT_NEAR(landed.y, ground.height_at(landed), 0.05f);
}

}  // namespace
