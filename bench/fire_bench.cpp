// One shot's hit step in a hunting ground (a 400 × 400 m terrain with 1,000 rocks, trees,
// bushes and animals on it): the camera ray through the engine's raycast on the shot's
// layers, then the gun's hit step (the tag test, the component lookups, the impact mark),
// against Bullet's own rayTest with a ClosestRayResultCallback on the same world and rays.
//
// Shots from eye height that go nearly level run far over the ground, and the terrain is
// most of their cost; the second half compares Bullet's ways of holding that terrain for
// the same long rays, in a Bullet world of the terrain alone: the height field walked cell
// by cell, the height field with its chunk accelerator (the engine builds it in chunks of
// 4 cells), and a triangle mesh under a bounding-volume tree.
#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "kit/weapons/game_rules.h"
#include "kit/weapons/weapon.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kColliders = 1'000;
constexpr int kRays = 4'096;
constexpr float kRange = 500;    // m, a rifle's
constexpr float kEye = 1.7f;     // m above the ground
constexpr int kPlayerLayer = 8;  // left out of the shot's layers
constexpr float kGround = 400;   // m a side

benchmark::Counter per_ray() {
    return benchmark::Counter(kRays, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

btVector3 bt(glm::vec3 v) { return {v.x, v.y, v.z}; }

struct Ray {
    glm::vec3 origin, direction;
};

// Every animal takes the hit, and it is counted.
class CountingRules : public kit::GameRules {
public:
    explicit CountingRules(long& count) : count_(count) {}
    bool animal_hit(engine::SceneObject&, const engine::RaycastHit&) override {
        ++count_;
        return true;
    }

private:
    long& count_;
};

// The hunting ground in an engine, a gun to hit with, and the shots: from eye height at
// random places, any heading, from 8 degrees down to 3 up.
struct HuntingGround {
    std::unique_ptr<engine::Engine> engine;
    engine::TerrainCollider* terrain = nullptr;
    kit::Weapon* gun = nullptr;
    std::vector<Ray> rays;
    uint32_t mask = engine::physics::kDefaultRaycastLayers & ~(1u << kPlayerLayer);
    long hits = 0, animal_hits = 0;

    explicit HuntingGround(int resolution = 257) {
        engine::log::set_terminal(false);
        engine = std::make_unique<engine::Engine>();
        auto scene = std::make_unique<engine::Scene>("Ground");
        terrain = &scene->create_object("Terrain").add_component<engine::TerrainCollider>();
        terrain->size = {kGround, 30, kGround};
        terrain->resolution = resolution;
        terrain->rebuild();  // heights now, to stand things on
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> across(5, kGround - 5), unit(0, 1);
        auto ground = [&](float x, float z) { return terrain->height_at({x, 0, z}); };
        for (int i = 0; i < kColliders; ++i) {
            const float x = across(rng), z = across(rng), y = ground(x, z);
            engine::SceneObject& o = scene->create_object(fmt::format("Thing{}", i));
            o.transform().set_euler_angles({0, 360 * unit(rng), 0});
            switch (i % 10) {
                case 0: {  // an animal
                    o.set_tag("Animal");
                    auto& b = o.add_component<engine::BoxCollider>();
                    b.size = {0.6f, 1.2f, 1.6f};
                    o.transform().set_position({x, y + 0.6f, z});
                    break;
                }
                case 1:
                case 2:
                case 3:
                case 4: {  // a tree
                    auto& c = o.add_component<engine::CapsuleCollider>();
                    c.radius = 0.3f + 0.3f * unit(rng);
                    c.height = 6 + 6 * unit(rng);
                    o.transform().set_position({x, y + c.height * 0.5f, z});
                    break;
                }
                case 5:
                case 6:
                case 7: {  // a rock
                    auto& b = o.add_component<engine::BoxCollider>();
                    b.size = glm::vec3(0.5f + 2 * unit(rng), 0.4f + 1.5f * unit(rng), 0.5f + 2 * unit(rng));
                    o.transform().set_position({x, y + b.size.y * 0.4f, z});
                    break;
                }
                default: {  // a bush
                    auto& s = o.add_component<engine::SphereCollider>();
                    s.radius = 0.4f + 0.8f * unit(rng);
                    o.transform().set_position({x, y + s.radius * 0.6f, z});
                }
            }
        }
        engine::SceneObject& g = scene->create_object("Rifle");
        g.set_tag("gun");
        gun = &g.add_component<kit::Weapon>();
        engine->load_scene(std::move(scene));
        engine->frame(0.02f);
        terrain = engine->scene().find("Terrain")->get_component<engine::TerrainCollider>();

        for (int i = 0; i < kRays; ++i) {
            const float x = across(rng), z = across(rng);
            const float yaw = glm::radians(360 * unit(rng)), pitch = glm::radians(-8 + 11 * unit(rng));
            rays.push_back({{x, ground(x, z) + kEye, z},
                            {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)}});
        }
        kit::set_game_rules(std::make_unique<CountingRules>(animal_hits));
    }

    engine::PhysicsWorld& world() { return *engine->service<engine::PhysicsWorld>(); }

    // The shot's hit step for every ray; the hits' events go as a frame would empty them.
    void shots() {
        engine::RaycastHit hit;
        for (const Ray& r : rays)
            if (engine::physics::raycast(r.origin, r.direction, kRange, mask, hit)) {
                ++hits;
                gun->handle_hit(hit, r.direction);
            }
        engine->events().clear();
    }
    // Bullet's ray test alone on the same world.
    void bullet_rays() {
        btDiscreteDynamicsWorld& w = world().bullet_world();
        for (const Ray& r : rays) {
            const btVector3 from = bt(r.origin), to = bt(r.origin + r.direction * kRange);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            w.rayTest(from, to, cb);
            if (cb.hasHit()) {
                ++hits;
                benchmark::DoNotOptimize(cb.m_hitPointWorld);
            }
        }
    }
};

void BM_FireHitStep(benchmark::State& state) {
    HuntingGround g;
    for (auto _ : state) g.shots();
    state.counters["per_ray"] = per_ray();
    state.counters["hit_share"] = static_cast<double>(g.hits) / (static_cast<double>(state.iterations()) * kRays);
    state.counters["animal_share"] = static_cast<double>(g.animal_hits) / static_cast<double>(std::max(1L, g.hits));
    state.SetLabel("engine raycast + Weapon::handle_hit; target <= 1.2x BM_FireBulletRayTest");
}
BENCHMARK(BM_FireHitStep)->Unit(benchmark::kMillisecond);

void BM_FireBulletRayTest(benchmark::State& state) {
    HuntingGround g;
    for (auto _ : state) g.bullet_rays();
    state.counters["per_ray"] = per_ray();
    state.counters["hit_share"] = static_cast<double>(g.hits) / (static_cast<double>(state.iterations()) * kRays);
    state.SetLabel("reference: btCollisionWorld::rayTest + ClosestRayResultCallback");
}
BENCHMARK(BM_FireBulletRayTest)->Unit(benchmark::kMillisecond);

// Both in turn on one world, so that the ratio is not skewed by the machine's mood.
void BM_FireHitStepOverRayTestRatio(benchmark::State& state) {
    HuntingGround g;
    using Clock = std::chrono::steady_clock;
    double ours = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        g.shots();
        auto t1 = Clock::now();
        g.bullet_rays();
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t2 - t1).count();
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["hit_step_ns_per_ray"] = ours / passes / kRays * 1e9;
    state.counters["ray_test_ns_per_ray"] = direct / passes / kRays * 1e9;
    state.counters["ratio"] = direct > 0 ? ours / direct : 0;
    state.SetLabel("target ratio <= 1.2");
}
BENCHMARK(BM_FireHitStepOverRayTestRatio)->Unit(benchmark::kMillisecond);

// The hit step once more with the terrain's accelerator rebuilt in Bullet's default chunks
// of 16 × 16 cells instead of the engine's 4, to see what the engine's choice gives a shot.
void BM_FireHitStepTerrainBulletDefaultChunk16(benchmark::State& state) {
    HuntingGround g;
    btCollisionObject* o = g.world().bullet_object(*g.terrain);
    auto* field = o ? dynamic_cast<btHeightfieldTerrainShape*>(o->getCollisionShape()) : nullptr;
    if (!field) {
        state.SkipWithError("the engine's terrain is not a Bullet height field");
        return;
    }
    field->clearAccelerator();
    field->buildAccelerator(16);
    for (auto _ : state) g.shots();
    state.counters["per_ray"] = per_ray();
    state.counters["hit_share"] = static_cast<double>(g.hits) / (static_cast<double>(state.iterations()) * kRays);
    state.SetLabel("as BM_FireHitStep, terrain accelerator chunk 16 (Bullet's default; the engine builds 4)");
}
BENCHMARK(BM_FireHitStepTerrainBulletDefaultChunk16)->Unit(benchmark::kMillisecond);

// --- the terrain alone, three ways --------------------------------------------------------

enum TerrainKind { kHeightField = 0, kHeightFieldAccelerated = 1, kTriangleTree = 2 };

// A Bullet world holding only the engine's terrain, in one of the three shapes; the rays
// are the long shots above.
struct TerrainWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<float> heights;
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;
    double build_ms = 0;

    TerrainWorld(const engine::TerrainCollider& t, TerrainKind kind, int chunk = 16) {
        using Clock = std::chrono::steady_clock;
        auto t0 = Clock::now();
        const int n = t.resolution;
        if (kind == kTriangleTree) {
            std::vector<glm::vec3> v;
            t.append_triangles(v, indices);
            for (const glm::vec3& p : v) vertices.insert(vertices.end(), {p.x, p.y, p.z});
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(v.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
            part.m_vertexStride = 3 * sizeof(float);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            mesh = std::make_unique<btTriangleIndexVertexArray>();
            mesh->addIndexedMesh(part, PHY_INTEGER);
            shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            object.setWorldTransform(btTransform::getIdentity());
        } else {
            // As the engine's physics world builds it, with the accelerator's chunk as given.
            heights = t.samples();
            auto [lo_it, hi_it] = std::minmax_element(heights.begin(), heights.end());
            const float lo = *lo_it, hi = std::max(*hi_it, lo + 1e-3f);
            auto field = std::make_unique<btHeightfieldTerrainShape>(n, n, heights.data(), lo, hi, 1, false);
            field->setLocalScaling(
                btVector3(t.size.x / static_cast<float>(n - 1), 1, t.size.z / static_cast<float>(n - 1)));
            if (kind == kHeightFieldAccelerated) field->buildAccelerator(chunk);
            shape = std::move(field);
            object.setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                                 btVector3(t.size.x * 0.5f, (lo + hi) * 0.5f, t.size.z * 0.5f)));
        }
        build_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        object.setCollisionShape(shape.get());
        world.addCollisionObject(&object);
        world.updateAabbs();
    }

    // The nearest hit's fraction of the ray, 2 for none.
    float cast(const Ray& r) {
        const btVector3 from = bt(r.origin), to = bt(r.origin + r.direction * kRange);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        return cb.hasHit() ? cb.m_closestHitFraction : 2;
    }
};

const char* kKindNames[] = {"height field, cell walk", "height field + buildAccelerator", "btBvhTriangleMeshShape"};

// Arguments: the kind, the terrain's samples a side, the accelerator's chunk size.
void BM_TerrainLongRays(benchmark::State& state) {
    const auto kind = static_cast<TerrainKind>(state.range(0));
    const int resolution = static_cast<int>(state.range(1)), chunk = static_cast<int>(state.range(2));
    HuntingGround g(resolution);
    TerrainWorld w(*g.terrain, kind, chunk);
    TerrainWorld reference(*g.terrain, kHeightField);
    // The same ground: every shape's nearest hit agrees with the plain height field's.
    int disagree = 0;
    long hits = 0;
    for (const Ray& r : g.rays) {
        const float a = w.cast(r), b = reference.cast(r);
        hits += a <= 1;
        if (std::fabs(a - b) * kRange > 0.01f) ++disagree;
    }
    for (auto _ : state)
        for (const Ray& r : g.rays) benchmark::DoNotOptimize(w.cast(r));
    state.counters["per_ray"] = per_ray();
    state.counters["build_ms"] = w.build_ms;
    state.counters["hit_share"] = static_cast<double>(hits) / kRays;
    state.counters["disagree"] = disagree;
    state.SetLabel(fmt::format("{}, {}² samples{}", kKindNames[kind], resolution,
                               kind == kHeightFieldAccelerated ? fmt::format(", chunk {}", chunk) : ""));
}
BENCHMARK(BM_TerrainLongRays)
    ->Args({kHeightField, 257, 0})
    ->Args({kHeightFieldAccelerated, 257, 2})
    ->Args({kHeightFieldAccelerated, 257, 4})
    ->Args({kHeightFieldAccelerated, 257, 8})
    ->Args({kHeightFieldAccelerated, 257, 16})
    ->Args({kHeightFieldAccelerated, 257, 32})
    ->Args({kTriangleTree, 257, 0})
    ->Args({kHeightField, 513, 0})
    ->Args({kHeightFieldAccelerated, 513, 2})
    ->Args({kHeightFieldAccelerated, 513, 4})
    ->Args({kHeightFieldAccelerated, 513, 8})
    ->Args({kHeightFieldAccelerated, 513, 16})
    ->Args({kTriangleTree, 513, 0})
    ->Unit(benchmark::kMillisecond);

// The three in turn on the same rays, for ratios that hold within one run. Arguments: the
// terrain's samples a side, the accelerator's chunk size (the engine's is 4, Bullet's default 16).
void BM_TerrainLongRaysRatio(benchmark::State& state) {
    const int resolution = static_cast<int>(state.range(0)), chunk = static_cast<int>(state.range(1));
    HuntingGround g(resolution);
    TerrainWorld field(*g.terrain, kHeightField), accelerated(*g.terrain, kHeightFieldAccelerated, chunk),
        tree(*g.terrain, kTriangleTree);
    TerrainWorld* worlds[] = {&field, &accelerated, &tree};
    using Clock = std::chrono::steady_clock;
    double spent[3] = {0, 0, 0};
    for (auto _ : state)
        for (int k = 0; k < 3; ++k) {
            auto t0 = Clock::now();
            for (const Ray& r : g.rays) benchmark::DoNotOptimize(worlds[k]->cast(r));
            spent[k] += std::chrono::duration<double>(Clock::now() - t0).count();
        }
    const double rays = static_cast<double>(state.iterations()) * kRays;
    state.counters["cell_walk_ns"] = spent[0] / rays * 1e9;
    state.counters["accelerated_ns"] = spent[1] / rays * 1e9;
    state.counters["tree_ns"] = spent[2] / rays * 1e9;
    state.counters["accelerated_over_tree"] = spent[1] / spent[2];
    state.counters["cell_walk_over_tree"] = spent[0] / spent[2];
    state.SetLabel(fmt::format("{}² samples, accelerator chunk {}", resolution, chunk));
}
BENCHMARK(BM_TerrainLongRaysRatio)
    ->Args({257, 16})
    ->Args({257, 4})
    ->Args({513, 16})
    ->Args({513, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
