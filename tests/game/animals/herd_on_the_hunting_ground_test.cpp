// The shipped hunting ground with a herd larger than a fixed crowd could hold: idle
// animals stay out of the navigation crowd, and every shot one still gets a path to the
// player.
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
#include "game/core/_constants.h"
#include "kit/player/player_body.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(HerdOnTheHuntingGround, IdleAnimalsLeaveTheCrowdAndEveryShotOneOfMoreThanAThousandHeadsForThePlayer) {
    engine::log::set_terminal(false);
    const auto cache = std::filesystem::temp_directory_path() / ("hunt_herd_" + std::to_string(::getpid()));
    _Constants::reset_for_tests();
    _Constants::level = 10;
    {
        engine::Engine e(HUNT_ASSETS);
        auto* nav = e.service<engine::Navigation>();
        nav->set_cache_dir(cache);
        e.load_scene("GamePlay");
        e.frame(kFrame);
        engine::Scene& scene = e.scene();
        scene.find("Level10Animals")->set_active(false);
        scene.find_component<kit::PlayerBody>()->invulnerable = true;
        e.time().time_scale = 1;  // past the objective dialogue
        const glm::vec3 player = scene.find("FPS Player")->transform().position();
        auto* ground = scene.find_component<engine::TerrainCollider>();

        // 1,100 deer within 60 to 150 m of the player, out of reach of its senses.
        engine::Random rng(5);
        std::vector<engine::SceneObject*> herd;
        while (herd.size() < 1100) {
            // Inside the boundary walls at 190 m, where the ground is one piece.
            const float x = rng.range(-185.0f, 185.0f), z = rng.range(-185.0f, 185.0f);
            const float d = glm::distance(glm::vec2(x, z), glm::vec2(player.x, player.z));
            if (d < 60 || d > 150) continue;
            engine::SceneObject* deer = e.loader().instantiate(scene, "animals/deer");
            ASSERT_NE(deer, nullptr);
            deer->transform().set_position({x, ground->height_at({x, 0, z}), z});
            herd.push_back(deer);
        }
        for (int i = 0; i < 10; ++i) e.frame(kFrame);
        int on_mesh = 0;
        for (engine::SceneObject* d : herd) on_mesh += d->get_component<engine::NavAgent>()->is_on_nav_mesh();
        EXPECT_GT(on_mesh, 1050);                 // a few stand on rocks, off the mesh
        EXPECT_LT(nav->crowd_agent_count(), 20);  // the herd stands idle, out of the crowd

        // Every deer shot: each one that stands on the mesh heads for the player.
        std::vector<float> before;
        for (engine::SceneObject* d : herd) {
            d->get_component<AnimalAiCollider>()->hitted = true;
            before.push_back(glm::distance(d->transform().position(), player));
        }
        for (int i = 0; i < 120; ++i) e.frame(kFrame);
        EXPECT_GE(nav->crowd_agent_count(), on_mesh);
        EXPECT_GE(nav->crowd_capacity(), 1100);
        int closer = 0;
        for (std::size_t i = 0; i < herd.size(); ++i)
            closer += glm::distance(herd[i]->transform().position(), player) < before[i] - 1.5f;
        EXPECT_GE(closer, on_mesh * 9 / 10)
            << closer << " of " << on_mesh << " came closer";  // some go round rocks or are held up by the others
        // Most follow the path's moved end instead of a new path every step.
        EXPECT_GT(nav->paths_adjusted(), 10 * nav->paths_planned());
    }
    std::filesystem::remove_all(cache);
}

}  // namespace
