// The hunting ground at level 10: one physics step of the level's animal group with the
// player standing at the herd's centre, measured as a frame with the step minus a frame
// without. The counters say how many animals sense the player there (their detection
// volume holds the player, so they run off or chase) and how many stand idle.
#include "engine/log/log.h"
#include "engine/nav/navigation.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "game/animals/animal_ai_collider.h"
#include "game/core/constants.h"
#include "kit/player/player_body.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Runs level 10 with the player in the middle of its herd, timing whole frames; with
// `physics` false the frames hold no physics step, so the difference is the step's cost.
void run_level10_frames(benchmark::State& state, bool physics) {
    engine::log::set_terminal(false);
    game::Constants::reset_for_tests();
    game::Constants::level = 10;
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
    // The player at the herd's centre: the animals whose volumes reach it react, the others idle.
    glm::vec3 centre(0);
    int n = 0;
    for (engine::SceneObject* a : group->children()) {
        centre += a->transform().position();
        ++n;
    }
    if (n > 0) player->transform().set_position(centre / static_cast<float>(n));
    if (engine::Button* ok = frontend::button_bound_to(e.scene(), "_GameUIController", "OK")) {
        ok->pointer_down();  // the objective dialogue stops game time until it is waved away
        ok->pointer_up(true);
    }
    if (auto* body = e.scene().find_component<kit::PlayerBody>())
        body->invulnerable = true;  // bites would end the level
    e.frame(step);
    if (!physics) e.time().fixed_frame_time = 1e9f;  // no step comes due
    const uint64_t steps_before = e.time().physics_step_count;
    for (auto _ : state) e.frame(step);
    const auto steps = e.time().physics_step_count - steps_before;
    int sensing = 0;
    for (engine::SceneObject* a : group->children())
        if (auto* ai = a->get_component<game::AnimalAiCollider>()) sensing += ai->follow;
    state.counters["animals"] = n;
    state.counters["animals_sensing_player"] = sensing;
    state.counters["steps_per_frame"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}

void BM_HuntLevel10FrameWithOnePhysicsStep(benchmark::State& state) {
    run_level10_frames(state, true);
    state.SetLabel("minus the frame without a step gives the physics step; target <= 50 us for the step");
}
BENCHMARK(BM_HuntLevel10FrameWithOnePhysicsStep)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(12000);  // inside the countdown

void BM_HuntLevel10FrameWithoutPhysicsStep(benchmark::State& state) {
    run_level10_frames(state, false);
    state.SetLabel("the same frame with no physics step");
}
BENCHMARK(BM_HuntLevel10FrameWithoutPhysicsStep)->Unit(benchmark::kMicrosecond)->Iterations(12000);

}  // namespace
