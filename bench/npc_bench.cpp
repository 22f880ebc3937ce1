// A hundred armed NPCs in one scene, all in their attack routines: each physics step every
// NPC checks its sight of the player (a sphere cast) and re-orders its search move. The
// figure is the resumption of those routines for one physics step.
#include "engine/log/log.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/routine/scheduler.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "game/core/constants.h"
#include "game/npc/ai.h"
#include "kit/npc/npc_registry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kNpcs = 100;

// Flat ground, the player in the middle, and a ring of poachers 20 to 26 m out: within
// their engagement range and outside their shooting range, held in place (speed 0) so
// that every physics step runs a full attack cycle.
struct Ring {
    engine::Engine e{HUNT_ASSETS};
    std::vector<game::AI*> npcs;
    int attacking = 0;

    Ring() {
        engine::log::set_terminal(false);
        game::Constants::reset_for_tests();
        if (auto* nav = e.service<engine::Navigation>()) {
            nav->set_cache_dir({});
            nav->set_walkable_layers(~(1u << 19));
        }
        auto scene = std::make_unique<engine::Scene>("NpcBench");
        auto& ground = scene->create_object("Ground");
        ground.set_layer(10);
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<engine::BoxCollider>().size = {120, 1, 120};
        scene->create_object(kit::NpcRegistry::kObjectName).add_component<kit::NpcRegistry>();
        e.loader().instantiate(*scene, "kit/fps_player");
        for (int i = 0; i < kNpcs; ++i) {
            engine::SceneObject* n = e.loader().instantiate(*scene, "npc/poacher");
            if (!n) return;
            const float a = 6.2831853f * static_cast<float>(i) / kNpcs;
            const float r = 20.0f + static_cast<float>(i % 4) * 2;
            n->transform().set_position({r * std::sin(a), 0, r * std::cos(a)});
            game::AI* ai = n->get_component<game::AI>();
            ai->runSpeed = ai->walkSpeed = 0;
            npcs.push_back(ai);
        }
        e.load_scene(std::move(scene));
        e.time().time_scale = 1;
        for (int i = 0; i < 180; ++i) e.frame(kFrame);
        for (game::AI* ai : npcs) attacking += ai->target != nullptr;
    }
};

// Each benchmark builds its own ring and lets it go before the next one starts: only one
// engine lives at a time.
void BM_NpcAttackRoutinesOnePhysicsStep(benchmark::State& state) {
    Ring r;
    if (r.attacking != kNpcs) {
        state.SkipWithError("not every NPC is attacking the player");
        return;
    }
    for (auto _ : state) r.e.scheduler().resume_physics_waiters();
    state.counters["npcs_attacking"] = r.attacking;
    state.SetLabel("the attack routines' resumption for one physics step; target <= 0.5 ms");
}
BENCHMARK(BM_NpcAttackRoutinesOnePhysicsStep)->Unit(benchmark::kMillisecond);

// The whole frame around it: a 20 ms frame, so one physics step, the world, the agents
// and the animators.
void BM_NpcRingFrameWithOnePhysicsStep(benchmark::State& state) {
    Ring r;
    const uint64_t steps_before = r.e.time().physics_step_count;
    for (auto _ : state) r.e.frame(0.02f);
    state.counters["npcs_attacking"] = r.attacking;
    state.counters["steps_per_frame"] =
        static_cast<double>(r.e.time().physics_step_count - steps_before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NpcRingFrameWithOnePhysicsStep)->Unit(benchmark::kMillisecond);

}  // namespace
