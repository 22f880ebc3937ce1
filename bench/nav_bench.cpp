// Costs of navigation: a crowd of animals moving each frame, building the mesh of a full
// hunting ground, and reading it back from the cache. Each benchmark's label states its target.
#include "engine/log/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kObstacles = 300;
constexpr int kCrowd = 200;

// A 400 × 400 m ground of generated hills (up to 30 m) with boxes standing on it: rocks,
// huts and fallen trunks, 1 to 8 m across and 1.5 to 6 m tall, some turned.
struct World {
    std::unique_ptr<engine::Engine> engine;
    engine::Navigation* nav = nullptr;
    engine::TerrainCollider* ground = nullptr;
    std::filesystem::path cache;

    World() {
        engine::log::set_terminal(false);
        engine = std::make_unique<engine::Engine>(HUNT_TEST_DATA);
        engine->time().fixed_frame_time = 1e9f;  // no physics steps
        nav = engine->service<engine::Navigation>();
        cache = std::filesystem::temp_directory_path() / fmt::format("hunt_nav_bench_{}", ::getpid());
        std::filesystem::remove_all(cache);
        nav->set_cache_dir({});
        auto s = std::make_unique<engine::Scene>("Hunting ground");
        ground = &s->create_object("Ground").add_component<engine::TerrainCollider>();
        engine->load_scene(std::move(s));
        engine->frame(kFrame);  // live, and the terrain made; no agents yet, so no mesh

        engine::Random rng(7);
        engine::Scene& scene = engine->scene();
        for (int i = 0; i < kObstacles; ++i) {
            const glm::vec3 size(rng.range(1.0f, 8.0f), rng.range(1.5f, 6.0f), rng.range(1.0f, 8.0f));
            const float x = rng.range(10.0f, 390.0f), z = rng.range(10.0f, 390.0f);
            auto& o = scene.create_object(fmt::format("Rock{}", i));
            // Sunk half a metre so that no gap is left under it on a slope.
            o.transform().set_position({x, ground->height_at({x, 0, z}) + size.y * 0.5f - 0.5f, z});
            o.transform().set_euler_angles({0, rng.range(0.0f, 90.0f), 0});
            o.add_component<engine::BoxCollider>().size = size;
        }
    }
    ~World() {
        engine.reset();
        std::filesystem::remove_all(cache);
    }
};

void report(benchmark::State& state, const engine::NavBuildReport& r) {
    state.counters["tiles"] = r.tiles;
    state.counters["polygons"] = r.polygons;
    state.counters["MB"] = static_cast<double>(r.bytes) / 1e6;
    state.counters["gather_ms"] = r.gather_seconds * 1e3;
}

void BM_NavMeshBuild400mTerrain300Obstacles(benchmark::State& state) {
    World w;
    for (auto _ : state)
        if (!w.nav->build(w.engine->scene())) state.SkipWithError("no mesh built");
    report(state, w.nav->last_build());
    state.counters["build_ms"] = w.nav->last_build().build_seconds * 1e3;
    state.SetLabel("target <= 1 s (single thread)");
}
BENCHMARK(BM_NavMeshBuild400mTerrain300Obstacles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NavMeshLoadFromCache400mTerrain300Obstacles(benchmark::State& state) {
    World w;
    w.nav->set_cache_dir(w.cache);
    w.nav->build(w.engine->scene());  // writes the file
    for (auto _ : state) {
        w.nav->build(w.engine->scene());
        if (!w.nav->last_load_from_cache()) state.SkipWithError("not read from the cache");
    }
    report(state, w.nav->last_build());
    state.counters["read_ms"] = w.nav->last_build().load_seconds * 1e3;
    state.SetLabel("target <= 20 ms (gathering and hashing the geometry included)");
}
BENCHMARK(BM_NavMeshLoadFromCache400mTerrain300Obstacles)->Unit(benchmark::kMillisecond);

// 200 agents spread over the ground, each heading for a point 60 to 200 m away and given
// a new one on arrival; one iteration is the navigation step of one frame.
void BM_NavigationStep200Agents(benchmark::State& state) {
    World w;
    w.nav->set_cache_dir(w.cache);
    engine::Scene& scene = w.engine->scene();
    engine::Random rng(11);
    std::vector<engine::NavAgent*> agents;
    auto far_point = [&](glm::vec3 from) {
        for (;;) {
            const glm::vec3 p(rng.range(5.0f, 395.0f), 0, rng.range(5.0f, 395.0f));
            const float d = glm::distance(glm::vec2(p.x, p.z), glm::vec2(from.x, from.z));
            if (d > 60 && d < 200) return glm::vec3(p.x, w.ground->height_at(p), p.z);
        }
    };
    for (int i = 0; i < kCrowd; ++i) {
        auto& o = scene.create_object(fmt::format("Deer{}", i));
        const float x = rng.range(20.0f, 380.0f), z = rng.range(20.0f, 380.0f);
        o.transform().set_position({x, w.ground->height_at({x, 0, z}), z});
        agents.push_back(&o.add_component<engine::NavAgent>());  // the first one builds the mesh
    }
    int placed = 0;
    for (auto* a : agents) {
        placed += a->is_on_nav_mesh() ? 1 : 0;
        a->set_destination(far_point(a->transform().position()));
    }
    if (placed < kCrowd * 9 / 10) state.SkipWithError("most agents are not on the mesh");
    for (int i = 0; i < 120; ++i) w.nav->navigation_step(scene, kFrame);  // paths planned, under way

    int64_t retargets = 0;
    for (auto _ : state) {
        w.nav->navigation_step(scene, kFrame);
        for (auto* a : agents)
            if (!a->has_path()) {
                a->set_destination(far_point(a->transform().position()));
                ++retargets;
            }
    }
    int moving = 0;
    for (auto* a : agents) moving += glm::length(a->velocity()) > 0.5f ? 1 : 0;
    state.counters["agents"] = placed;
    state.counters["moving_at_end"] = moving;
    state.counters["retargets"] = static_cast<double>(retargets);
    state.SetItemsProcessed(state.iterations() * kCrowd);
    state.SetLabel("target <= 1 ms per frame");
}
BENCHMARK(BM_NavigationStep200Agents)->Unit(benchmark::kMicrosecond);

}  // namespace
