// The hunting ground at level 10: one physics step of the level's animal group with the
// player standing among them.
#include "engine/log/log.h"
#include "engine/nav/navigation.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "game/core/_constants.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_HuntLevel10PhysicsStepWithThePlayerAmongTheAnimals(benchmark::State& state) {
    engine::log::set_terminal(false);
    _Constants::reset_for_tests();
    _Constants::level = 10;
    engine::Engine e(HUNT_ASSETS);
    if (auto* nav = e.service<engine::Navigation>())
        nav->set_cache_dir(std::filesystem::temp_directory_path() / "hunt-bench-navmesh");
    e.load_scene("GamePlay");
    const float step = e.time().fixed_frame_time;
    for (int i = 0; i < 30; ++i) e.frame(step);  // start-up, agents placed on the mesh
    engine::SceneObject* group = e.scene().find("Level10Animals");
    engine::SceneObject* player = e.scene().find("FPS Player");
    if (!group || !player) {
        state.SkipWithError("GamePlay has no Level10Animals or FPS Player");
        return;
    }
    // The player in the middle of the herd: every detection volume has something to report.
    glm::vec3 centre(0);
    int n = 0;
    for (engine::SceneObject* a : group->children()) {
        centre += a->transform().position();
        ++n;
    }
    if (n > 0) player->transform().set_position(centre / static_cast<float>(n));
    e.frame(step);
    const uint64_t steps_before = e.time().physics_step_count;
    for (auto _ : state) e.frame(step);  // one frame of one physics step
    const auto steps = e.time().physics_step_count - steps_before;
    state.counters["animals"] = n;
    state.counters["steps_per_frame"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.SetLabel("a whole frame holding one physics step; target <= 50 us for the physics step");
}
BENCHMARK(BM_HuntLevel10PhysicsStepWithThePlayerAmongTheAnimals)->Unit(benchmark::kMicrosecond);

}  // namespace
