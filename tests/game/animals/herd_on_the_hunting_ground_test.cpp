// The shipped hunting ground with a herd larger than a fixed crowd could hold: idle
// animals stay out of the navigation crowd, and every shot one still gets a path to the
// player.
#include "tests/game/animals/hunting_ground.h"

#include "engine/log/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "game/animals/animal_ai_collider.h"
#include "game/core/constants.h"
#include "kit/npc/npc_brain.h"
#include "kit/npc/npc_spawner.h"
#include "kit/player/player_body.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using hunting_ground::kFrame;

// The hunting ground with its own herd and poachers taken away.
class HerdOnTheHuntingGround : public hunting_ground::HuntingGround {
protected:
    void SetUp() override {
        HuntingGround::SetUp();
        clear_herd();
        nav = e().service<engine::Navigation>();
        player = scene().find("FPS Player");
        ground = scene().find_component<engine::TerrainCollider>();
    }

    engine::Navigation* nav = nullptr;
    engine::SceneObject* player = nullptr;
    engine::TerrainCollider* ground = nullptr;
};

TEST_F(HerdOnTheHuntingGround, IdleAnimalsLeaveTheCrowdAndEveryShotOneOfMoreThanAThousandHeadsForThePlayer) {
    const glm::vec3 player = this->player->transform().position();

    // 1,100 deer within 60 to 150 m of the player, out of reach of its senses.
    engine::Random rng(5);
    std::vector<engine::SceneObject*> herd;
    while (herd.size() < 1100) {
        // Inside the boundary walls at 190 m, where the ground is one piece.
        const float x = rng.range(-185.0f, 185.0f), z = rng.range(-185.0f, 185.0f);
        const float d = glm::distance(glm::vec2(x, z), glm::vec2(player.x, player.z));
        if (d < 60 || d > 150) continue;
        engine::SceneObject* deer = e().loader().instantiate(scene(), "animals/deer");
        ASSERT_NE(deer, nullptr);
        deer->transform().set_position({x, ground->height_at({x, 0, z}), z});
        herd.push_back(deer);
    }
    for (int i = 0; i < 10; ++i) e().frame(kFrame);
    int on_mesh = 0;
    for (engine::SceneObject* d : herd) on_mesh += d->get_component<engine::NavAgent>()->is_on_nav_mesh();
    EXPECT_GT(on_mesh, 1050);                 // a few stand on rocks, off the mesh
    EXPECT_LT(nav->crowd_agent_count(), 20);  // the herd stands idle, out of the crowd

    // Every deer shot: each one that stands on the mesh heads for the player.
    std::vector<float> before;
    const uint64_t plans_before = nav->paths_planned();
    for (engine::SceneObject* d : herd) {
        d->get_component<game::AnimalAiCollider>()->hitted = true;
        before.push_back(glm::distance(d->transform().position(), player));
    }
    for (int i = 0; i < 120; ++i) e().frame(kFrame);
    // The player stands still: each deer plans its path once.
    EXPECT_LE(nav->paths_planned() - plans_before, herd.size());
    EXPECT_GE(nav->crowd_agent_count(), on_mesh);
    EXPECT_GE(nav->crowd_capacity(), 1100);
    int closer = 0;
    for (std::size_t i = 0; i < herd.size(); ++i)
        closer += glm::distance(herd[i]->transform().position(), player) < before[i] - 1.5f;
    EXPECT_GE(closer, on_mesh * 9 / 10) << closer << " of " << on_mesh
                                        << " came closer";  // some go round rocks or are held up by the others

    // The player steps aside, a little each frame: most follow the path's moved end
    // instead of planning a new path every step.
    const uint64_t planned = nav->paths_planned();
    for (int i = 0; i < 60; ++i) {
        engine::Transform& t = this->player->transform();
        t.set_position(t.position() + glm::vec3(0.02f, 0, 0));
        e().frame(kFrame);
    }
    EXPECT_GT(nav->paths_adjusted(), 10 * (nav->paths_planned() - planned));
}

TEST_F(HerdOnTheHuntingGround, IdleAnimalsCostTheCrowdNothingAndAFarShotWolfRunsAllTheWayToThePlayer) {
    // 200 deer and a wolf 70 to 90 m from the player, out of reach of its senses.
    engine::Random rng(11);
    engine::SceneObject* wolf = nullptr;
    for (int n = 0; n <= 200;) {
        const float x = rng.range(-185.0f, 185.0f), z = rng.range(-185.0f, 185.0f);
        const glm::vec3 at{x, ground->height_at({x, 0, z}), z};
        const float d = glm::distance(glm::vec2(x, z),
                                      glm::vec2(player->transform().position().x, player->transform().position().z));
        glm::vec3 on_mesh;
        if (d < 70 || d > 90 || !nav->sample_position(at, 0.5f, on_mesh)) continue;
        engine::SceneObject* a = e().loader().instantiate(scene(), n == 0 ? "animals/wolf" : "animals/deer");
        ASSERT_NE(a, nullptr);
        a->transform().set_position(at);
        if (n++ == 0) wolf = a;
    }
    // The poacher walking its round is the only other agent of the level.
    while (engine::SceneObject* poacher = scene().find("Poacher")) poacher->set_active(false);
    for (int i = 0; i < 10; ++i) e().frame(kFrame);
    ASSERT_TRUE(wolf->get_component<engine::NavAgent>()->is_on_nav_mesh());
    EXPECT_EQ(nav->crowd_agent_count(), 0);
    const uint64_t updates = nav->crowd_updates();
    for (int i = 0; i < 60; ++i) e().frame(kFrame);
    EXPECT_EQ(nav->crowd_updates(), updates) << "the crowd worked while every animal stood still";

    // Shot, the wolf runs the whole way round the rocks and trees until it bites.
    auto* ai = wolf->get_component<game::AnimalAiCollider>();
    ai->hitted = true;
    const float start = glm::distance(wolf->transform().position(), player->transform().position());
    int frames = 0;
    while (!ai->attack && frames < 60 * 60) {
        e().frame(kFrame);
        ++frames;
    }
    EXPECT_TRUE(ai->attack) << "still " << glm::distance(wolf->transform().position(), player->transform().position())
                            << " m away of " << start;
    EXPECT_GT(nav->crowd_updates(), updates);
}

}  // namespace
