// Ray queries against a hunting ground: 1,000 boxes, spheres and capsules scattered over
// a terrain, 10,000 rays a pass, through the engine's raycast and through Bullet's own
// rayTest with a ClosestRayResultCallback on the same world.
#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kColliders = 1'000;
constexpr int kRays = 10'000;
constexpr float kRayLength = 300;

// Gives seconds per item: the library scales the value by the iteration count and divides by the
// elapsed time, and kInvert turns that rate over. With 10,000 rays and a pass of 5 ms the counter
// reads 500 ns.
benchmark::Counter per_item(double items_per_iteration) {
    return benchmark::Counter(items_per_iteration,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Ray {
    glm::vec3 origin, direction;
};

// The engine with the ground in place, and the rays: from a few metres above the ground,
// mostly downwards and across, like shots and ground probes.
struct Ground {
    std::unique_ptr<engine::Engine> engine;
    std::vector<Ray> rays;
    // Adds up over every pass and is not cleared in between, so hit_share divides by iterations
    // times kRays.
    int hits = 0;

    Ground() {
        engine::log::set_terminal(false);
        engine = std::make_unique<engine::Engine>();
        auto scene = std::make_unique<engine::Scene>("Ground");
        auto& t = scene->create_object("Terrain").add_component<engine::TerrainCollider>();
        t.size = {400, 30, 400};
        t.resolution = 257;
        // The fixed seed gives each benchmark of a build the same colliders and rays, though each
        // makes its own Ground. One draw more or fewer shifts everything after it, and earlier
        // timings no longer compare.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> across(5, 395), unit(0, 1);
        for (int i = 0; i < kColliders; ++i) {
            engine::SceneObject& o = scene->create_object(fmt::format("Thing{}", i));
            o.transform().set_position({across(rng), 15 + 20 * unit(rng), across(rng)});
            o.transform().set_euler_angles({0, 360 * unit(rng), 0});
            switch (i % 3) {
                case 0:
                    o.add_component<engine::BoxCollider>().size =
                        glm::vec3(0.5f + 3 * unit(rng), 0.5f + 3 * unit(rng), 0.5f + 3 * unit(rng));
                    break;
                case 1: o.add_component<engine::SphereCollider>().radius = 0.3f + 1.5f * unit(rng); break;
                default: {
                    auto& c = o.add_component<engine::CapsuleCollider>();
                    c.radius = 0.3f + 0.5f * unit(rng);
                    c.height = 1 + 3 * unit(rng);
                    // Capsules fall on i = 2, 5, 8 and so on, whose parity flips each time, so the
                    // direction alternates 2, 1, 2.
                    c.direction = i % 2 ? 1 : 2;
                }
            }
        }
        engine->load_scene(std::move(scene));
        // Runs one frame before any ray is cast, so work the engine leaves to its first frame
        // after a load stays out of the timed passes.
        engine->frame(0.02f);
        for (int i = 0; i < kRays; ++i) {
            glm::vec3 origin(across(rng), 20 + 25 * unit(rng), across(rng));
            // Y is never positive, so no ray climbs. Normalising makes kRayLength a true distance
            // in direct(), which scales this vector to find the end point.
            glm::vec3 dir(unit(rng) * 2 - 1, -unit(rng), unit(rng) * 2 - 1);
            rays.push_back({origin, glm::normalize(dir)});
        }
    }

    engine::PhysicsWorld& world() { return *engine->service<engine::PhysicsWorld>(); }

    // The raycast is handed no world, while direct() takes the one of this Ground's engine; the
    // comparison holds only while both reach the same world.
    void ours() {
        engine::RaycastHit hit;
        for (const Ray& r : rays)
            if (engine::physics::raycast(r.origin, r.direction, kRayLength, engine::physics::kAllLayers, hit)) {
                ++hits;
                benchmark::DoNotOptimize(hit);
            }
    }

    void direct() {
        btDiscreteDynamicsWorld& w = world().bullet_world();
        for (const Ray& r : rays) {
            const glm::vec3 to = r.origin + r.direction * kRayLength;
            const btVector3 from(r.origin.x, r.origin.y, r.origin.z), end(to.x, to.y, to.z);
            // Must be new for each ray: the callback keeps the closest fraction found so far, and
            // a reused one would carry an earlier ray's hit into the next.
            btCollisionWorld::ClosestRayResultCallback cb(from, end);
            w.rayTest(from, end, cb);
            if (cb.hasHit()) {
                ++hits;
                benchmark::DoNotOptimize(cb.m_hitPointWorld);
            }
        }
    }
};

void BM_PhysicsRaycast10kRays(benchmark::State& state) {
    Ground g;
    for (auto _ : state) g.ours();
    state.counters["per_ray"] = per_item(kRays);
    // Three passes of 7,500 hits give 22,500 / 30,000 = 0.75. A gap between this and the direct
    // benchmark's share means the two paths do not find the same colliders.
    state.counters["hit_share"] = static_cast<double>(g.hits) / (static_cast<double>(state.iterations()) * kRays);
    state.SetLabel("engine::physics::raycast; target <= 1.3x BM_PhysicsDirectRayTest10kRays");
}
BENCHMARK(BM_PhysicsRaycast10kRays)->Unit(benchmark::kMillisecond);

void BM_PhysicsDirectRayTest10kRays(benchmark::State& state) {
    Ground g;
    for (auto _ : state) g.direct();
    state.counters["per_ray"] = per_item(kRays);
    state.counters["hit_share"] = static_cast<double>(g.hits) / (static_cast<double>(state.iterations()) * kRays);
    state.SetLabel("reference: btCollisionWorld::rayTest + ClosestRayResultCallback");
}
BENCHMARK(BM_PhysicsDirectRayTest10kRays)->Unit(benchmark::kMillisecond);

// Both in turn on one world, so that the ratio is not skewed by the machine's mood.
void BM_PhysicsRaycastOverDirectRatio(benchmark::State& state) {
    Ground g;
    using Clock = std::chrono::steady_clock;
    double ours = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        g.ours();
        auto t1 = Clock::now();
        g.direct();
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t2 - t1).count();
    }
    const double passes = static_cast<double>(state.iterations());
    // Total seconds to nanoseconds per ray: 0.02 s over 4 passes is 0.005 s a pass, or 500 ns for
    // each of 10,000 rays.
    state.counters["ours_ns_per_ray"] = ours / passes / kRays * 1e9;
    state.counters["direct_ns_per_ray"] = direct / passes / kRays * 1e9;
    // A ratio of totals, so passes and kRays cancel out; 0 stands for no measured direct time.
    state.counters["ratio"] = direct > 0 ? ours / direct : 0;
    state.SetLabel("target ratio <= 1.3");
}
BENCHMARK(BM_PhysicsRaycastOverDirectRatio)->Unit(benchmark::kMillisecond);

}  // namespace
