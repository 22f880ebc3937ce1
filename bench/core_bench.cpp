// Costs of the engine core that every frame pays: moment dispatch, hub raises, routine
// resumes and wake-ups, and loading a scene file. Each benchmark's label states its target.
#include "engine/log/log.h"
#include "engine/routine/routine.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"
#include "game/core/hub_event.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kComponents = 10'000;
constexpr int kRoutines = 10'000;
constexpr int kSceneObjects = 1'000;

// Seconds per item, shown by the library with an SI prefix ("3.1n" is 3.1 ns).
benchmark::Counter per_item(double items_per_iteration) {
    return benchmark::Counter(items_per_iteration,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An engine whose physics never steps, so a frame is only the moments and the routines.
std::unique_ptr<engine::Engine> quiet_engine() {
    engine::log::set_terminal(false);
    auto e = std::make_unique<engine::Engine>(HUNT_TEST_DATA);
    e->time().fixed_frame_time = 1e9f;
    return e;
}

class BenchTicker : public engine::Component {
public:
    void on_frame() override {
        ++ticks_;
        benchmark::DoNotOptimize(ticks_);
    }

private:
    uint64_t ticks_ = 0;
};

class BenchRoutineHost : public engine::Component {};

}  // namespace

// A scene component with numbers and an object reference, for the load benchmark.
class BenchMover : public engine::Component {
public:
    float speed = 1;
    float amplitude = 0.5f;
    int phase = 0;
    glm::vec3 axis{0, 1, 0};
    engine::SceneObject* target = nullptr;
};
HUNT_COMPONENT(BenchMover, HUNT_FIELD(speed), HUNT_FIELD(amplitude), HUNT_FIELD(phase), HUNT_FIELD(axis),
               HUNT_FIELD(target));

namespace {

// ---------------------------------------------------------------- frame dispatch

// 10,000 objects with one on_frame component each, live in the engine.
std::unique_ptr<engine::Engine> ticker_engine() {
    auto e = quiet_engine();
    auto s = std::make_unique<engine::Scene>("B");
    for (int i = 0; i < kComponents; ++i) s->create_object(fmt::format("T{}", i)).add_component<BenchTicker>();
    e->load_scene(std::move(s));
    e->frame(kFrame);  // starts the scene and runs the on_start pass once
    return e;
}

void BM_FrameWith10kOnFrameComponents(benchmark::State& state) {
    auto e = ticker_engine();
    for (auto _ : state) e->frame(kFrame);
    state.SetItemsProcessed(state.iterations() * kComponents);
    state.counters["per_component"] = per_item(kComponents);
    state.SetLabel("target <= 5 ns/component/moment");
}
BENCHMARK(BM_FrameWith10kOnFrameComponents)->Unit(benchmark::kMicrosecond);

void BM_DispatchFrameMomentTo10kComponents(benchmark::State& state) {
    auto e = ticker_engine();
    engine::Scene& scene = e->scene();
    if (scene.dispatch_size(engine::Moment::Frame) != kComponents)
        state.SkipWithError("dispatch list has the wrong size");
    for (auto _ : state) scene.dispatch(engine::Moment::Frame);
    state.SetItemsProcessed(state.iterations() * kComponents);
    state.counters["per_component"] = per_item(kComponents);
    state.SetLabel("target <= 5 ns/component/moment");
}
BENCHMARK(BM_DispatchFrameMomentTo10kComponents)->Unit(benchmark::kMicrosecond);

// The fixed cost of a frame with nothing in it, to set against the per-item figures.
void BM_EmptyFrame(benchmark::State& state) {
    auto e = quiet_engine();
    e->load_scene(std::make_unique<engine::Scene>("Empty"));
    e->frame(kFrame);
    for (auto _ : state) e->frame(kFrame);
    state.SetLabel("baseline");
}
BENCHMARK(BM_EmptyFrame);

// ---------------------------------------------------------------- hub events

struct BenchListener {
    uint64_t hits = 0;
    void on_raise() { ++hits; }
};

void BM_HubRaise(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<BenchListener> listeners(n);
    game::HubEvent event;
    for (auto& l : listeners) event.subscribe(&l, &BenchListener::on_raise);
    for (auto _ : state) {
        event.raise();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(listeners.data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    state.SetLabel(n == 1 ? "target <= 3x BM_DirectFunctionCall/1" : "compare BM_DirectFunctionCall/10");
}
BENCHMARK(BM_HubRaise)->Arg(1)->Arg(10);

// The same handlers called through std::function<void()>, one after another.
void BM_DirectFunctionCall(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<BenchListener> listeners(n);
    std::vector<std::function<void()>> calls;
    for (auto& l : listeners) calls.emplace_back([&l] { l.on_raise(); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(calls.data());  // the targets are not known to the optimiser
        for (const auto& f : calls) f();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(listeners.data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    state.SetLabel("reference");
}
BENCHMARK(BM_DirectFunctionCall)->Arg(1)->Arg(10);

// ---------------------------------------------------------------- routines

engine::Routine next_frame_loop(uint64_t* resumes) {
    for (;;) {
        ++*resumes;
        co_await engine::next_frame();
    }
}

engine::Routine wait_seconds_loop(uint64_t* wakes, float seconds) {
    for (;;) {
        ++*wakes;
        co_await engine::wait_seconds(seconds);
    }
}

// One host component on a live scene, carrying the routines `start` adds.
template <typename Start>
std::unique_ptr<engine::Engine> routine_engine(Start start) {
    auto e = quiet_engine();
    auto s = std::make_unique<engine::Scene>("B");
    auto& host = s->create_object("Host").add_component<BenchRoutineHost>();
    e->load_scene(std::move(s));
    e->frame(kFrame);
    for (int i = 0; i < kRoutines; ++i) start(host);
    e->frame(kFrame);  // every routine is now in its steady wait
    return e;
}

void BM_FrameResuming10kNextFrameRoutines(benchmark::State& state) {
    uint64_t resumes = 0;
    auto e = routine_engine([&](engine::Component& host) { host.start_routine(next_frame_loop(&resumes)); });
    const uint64_t before = resumes;
    for (auto _ : state) e->frame(kFrame);
    if (resumes - before != static_cast<uint64_t>(state.iterations()) * kRoutines)
        state.SkipWithError("not every routine resumed each frame");
    state.SetItemsProcessed(state.iterations() * kRoutines);
    state.counters["per_resume"] = per_item(kRoutines);
    state.SetLabel("target <= 20 ns/resume (includes BM_EmptyFrame / 10k)");
}
BENCHMARK(BM_FrameResuming10kNextFrameRoutines)->Unit(benchmark::kMicrosecond);

// wait_seconds(0) wakes on the next frame; a tiny wait (1 ms, under a 1/60 s frame) too,
// but its new wake time lies past this frame's time, which takes another path in the queue.
void BM_FrameWaking10kWaitSecondsRoutines(benchmark::State& state) {
    const float seconds = static_cast<float>(state.range(0)) * 1e-3f;
    uint64_t wakes = 0;
    auto e = routine_engine([&](engine::Component& host) { host.start_routine(wait_seconds_loop(&wakes, seconds)); });
    const uint64_t before = wakes;
    for (auto _ : state) e->frame(kFrame);
    if (wakes - before != static_cast<uint64_t>(state.iterations()) * kRoutines)
        state.SkipWithError("not every routine woke each frame");
    state.SetItemsProcessed(state.iterations() * kRoutines);
    state.counters["per_wake"] = per_item(kRoutines);
    state.SetLabel(fmt::format("wait_seconds({}) target <= 100 ns/wake-up", seconds));
}
BENCHMARK(BM_FrameWaking10kWaitSecondsRoutines)->ArgName("ms")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- scene loading

// 1,000 objects in groups of five (a root and four children, the last one a grandchild),
// each with one to three components: Text, Image and BenchMover with a reference.
std::string thousand_object_scene() {
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < kSceneObjects; ++i) {
        nlohmann::json o;
        o["id"] = fmt::format("o{}", i);
        o["name"] = fmt::format("Object {}", i);
        if (i % 5 != 0) o["parent"] = fmt::format("o{}", i % 5 == 4 ? i - 1 : i - i % 5);
        o["position"] = {i * 0.5, 1.0, -i * 0.25};
        if (i % 3 == 0) o["rotation"] = {0, i % 360, 0};
        nlohmann::json comps = nlohmann::json::array();
        comps.push_back(
            {{"type", "Text"}, {"fields", {{"text", fmt::format("Label {}", i)}, {"font_size", 18 + i % 12}}}});
        if (i % 2 == 0)
            comps.push_back({{"type", "Image"},
                             {"fields", {{"sprite", "panel"}, {"fill_amount", 0.5}, {"color", {1, 0.5, 0.25, 1}}}}});
        if (i % 3 != 2)
            comps.push_back({{"type", "BenchMover"},
                             {"fields",
                              {{"speed", 2.5},
                               {"amplitude", 0.1 * (i % 7)},
                               {"phase", i},
                               {"axis", {0, 1, 0}},
                               {"target", fmt::format("o{}", (i * 37) % kSceneObjects)}}}});
        o["components"] = std::move(comps);
        objects.push_back(std::move(o));
    }
    return nlohmann::json{{"objects", std::move(objects)}}.dump();
}

void BM_LoadThousandObjectSceneText(benchmark::State& state) {
    auto e = quiet_engine();
    const std::string text = thousand_object_scene();
    for (auto _ : state) {
        engine::SceneLoader::Result r = e->loader().load_text(text, "Bench", "bench.json");
        if (!r.scene) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        state.PauseTiming();  // freeing the scene is not part of loading it
        r.scene.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetLabel("target <= 20 ms");
}
BENCHMARK(BM_LoadThousandObjectSceneText)->Unit(benchmark::kMillisecond);

// The JSON parse alone, the share of the load the loader does not control.
void BM_ParseThousandObjectSceneJson(benchmark::State& state) {
    const std::string text = thousand_object_scene();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetLabel("part of the load");
}
BENCHMARK(BM_ParseThousandObjectSceneJson)->Unit(benchmark::kMillisecond);

// 16,000 objects at the root, or each the child of the one before.
std::string sixteen_thousand_objects(bool chained) {
    std::string text = R"({"objects": [{"id": "o0"})";
    for (int i = 1; i < 16000; ++i) {
        text += R"(, {"id": "o)" + std::to_string(i) + '"';
        if (chained) text += R"(, "parent": "o)" + std::to_string(i - 1) + '"';
        text += '}';
    }
    return text + "]}";
}

// A chain of 16,000 parented objects against as many without parents, loaded in turn in
// each iteration: the parent checks and the hierarchy cost at most twice the objects
// again (a ratio of at most 3).
void BM_LoadSixteenThousandObjectChainAgainstFlat(benchmark::State& state) {
    auto e = quiet_engine();
    const std::string flat = sixteen_thousand_objects(false), chain = sixteen_thousand_objects(true);
    double flat_s = 0, chain_s = 0;
    for (auto _ : state) {
        for (const bool chained : {false, true}) {
            const auto t0 = std::chrono::steady_clock::now();
            engine::SceneLoader::Result r = e->loader().load_text(chained ? chain : flat, "Bench", "bench.json");
            const auto t1 = std::chrono::steady_clock::now();
            if (!r.scene) {
                state.SkipWithError(r.error.c_str());
                return;
            }
            (chained ? chain_s : flat_s) += std::chrono::duration<double>(t1 - t0).count();
            state.PauseTiming();
            r.scene.reset();
            state.ResumeTiming();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["flat_ms"] = flat_s / n * 1e3;
    state.counters["chain_ms"] = chain_s / n * 1e3;
    state.counters["ratio"] = chain_s / flat_s;
    state.SetLabel("target ratio <= 3");
}
BENCHMARK(BM_LoadSixteenThousandObjectChainAgainstFlat)->Unit(benchmark::kMillisecond);

}  // namespace
