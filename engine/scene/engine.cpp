#include "engine/scene/engine.h"

#include "engine/assets/assets.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/virtual_axes.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
Engine* g_engine = nullptr;
constexpr int kMaxPhysicsStepsPerFrame = 20;  // a long stall does not spiral
constexpr float kSmoothing = 0.1f;            // weight of the newest frame in the smoothed time
struct ServiceFactory {
    int order;
    std::function<std::unique_ptr<EngineService>()> make;
};
std::vector<ServiceFactory>& service_factories() {
    static std::vector<ServiceFactory> list;
    return list;
}
}  // namespace

bool Engine::register_service(int order, std::function<std::unique_ptr<EngineService>()> make) {
    service_factories().push_back({order, std::move(make)});
    return true;
}

Time& time() {
    assert(g_engine && "engine::time() needs a running engine");
    return g_engine->time();
}

void load_scene(std::string name) { Engine::current().load_scene(std::move(name)); }

Engine::Engine(std::filesystem::path data_dir)
    : data_dir_(std::move(data_dir)),
      loader_(std::make_unique<SceneLoader>(data_dir_)),
      prefs_(std::make_unique<PrefStore>(":memory:")),
      scene_(std::make_unique<Scene>("")) {
    // Checked in every build: a second engine would share the one physics world, clock and
    // scheduler with the first, and both would tear each other's state down at exit.
    if (g_engine) {
        std::fputs("engine: only one engine runs at a time; a second one was made while the first lives\n", stderr);
        std::abort();
    }
    g_engine = this;
    Scheduler::set_current(&scheduler_);
    Assets::instance().load(data_dir_);
    VirtualAxes::clear();
    auto factories = service_factories();
    std::stable_sort(factories.begin(), factories.end(), [](auto& a, auto& b) { return a.order < b.order; });
    for (auto& f : factories) services_.push_back(f.make());
    found_services_.clear();
    scene_->start();
}

std::size_t Engine::next_service_slot() {
    static std::size_t next = 0;
    return next++;
}

Engine::~Engine() {
    scene_->end();
    if (pending_scene_) pending_scene_.reset();
    scene_.reset();
    found_services_.clear();
    services_.clear();
    Scheduler::set_current(nullptr);
    g_engine = nullptr;
}

Engine& Engine::current() {
    assert(g_engine && "no engine is running");
    return *g_engine;
}

bool Engine::exists() { return g_engine != nullptr; }

void Engine::set_prefs(std::unique_ptr<PrefStore> prefs) {
    assert(prefs && "set_prefs needs a store");
    prefs_ = std::move(prefs);
}

void Engine::load_scene(std::string name) {
    assert(!loading_ && "a scene load was asked for while a scene was being loaded");
    pending_scene_.reset();
    pending_name_ = std::move(name);
}

void Engine::load_scene(std::unique_ptr<Scene> scene) {
    assert(!loading_ && "a scene load was asked for while a scene was being loaded");
    assert(scene && !scene->live() && "load_scene needs a scene that has not started");
    pending_name_.reset();
    pending_scene_ = std::move(scene);
}

void Engine::apply_pending_load() {
    if (pending_name_) {
        std::string name = std::move(*pending_name_);
        pending_name_.reset();
        SceneLoader::Result result = loader_->load_scene(name);
        if (!result.scene) {
            // Never a half-loaded scene: the old one stays, and the log says why.
            last_load_error_ = result.error;
            log::error("scene '{}' not started: {}", name, result.error);
            return;
        }
        last_load_error_.clear();
        switch_to(std::move(result.scene));
    } else if (pending_scene_) {
        last_load_error_.clear();
        switch_to(std::move(pending_scene_));
    }
}

void Engine::switch_to(std::unique_ptr<Scene> next) {
    loading_ = true;
    for (auto& s : services_) s->scene_ending(*scene_);
    scene_->end();
    scene_.reset();
    // The events named the old scene's objects, which are gone now.
    events_.scene_replaced();
    scene_ = std::move(next);
    accumulator_ = 0;
    time_.scene_load_time = time_.time;
    scene_->start();
    for (auto& s : services_) s->scene_started(*scene_);
    loading_ = false;
}

void Engine::physics_step() {
    const float fixed = time_.fixed_frame_time;
    const float frame_time = time_.frame_time;
    const double frame_clock = time_.time;
    time_.in_physics_step = true;
    time_.frame_time = fixed;
    time_.fixed_time += fixed;
    // Inside a physics step the game time is the step's own, as physics code expects.
    time_.time = time_.fixed_time;
    scene_->dispatch(Moment::PhysicsStep);
    for (auto& s : services_) s->physics_step(*scene_, fixed);
    for (auto& s : services_) s->trigger_reports(*scene_);
    scheduler_.resume_physics_waiters();
    ++time_.physics_step_count;
    time_.in_physics_step = false;
    time_.frame_time = frame_time;
    time_.time = frame_clock;
}

void Engine::scale_frame_time(double clock_before, float smooth_before) {
    time_.frame_time = time_.unscaled_frame_time * std::max(0.0f, time_.time_scale);
    time_.time = clock_before + time_.frame_time;
    time_.smooth_frame_time =
        time_.frame_count == 1 ? time_.frame_time : smooth_before + (time_.frame_time - smooth_before) * kSmoothing;
}

void Engine::frame(float unscaled_frame_time) {
    // 0. The last frame's own events go: front ends and scripts have read them after it.
    // What happened since it ended stays, as this frame's.
    events_.frame_begins();

    ++time_.frame_count;
    scheduler_.set_frame(time_.frame_count);

    // 1. Scene load.
    apply_pending_load();

    // 2. Input.
    input_swap_.clear();
    std::swap(input_swap_, input_queue_);
    for (auto& event : input_swap_) event();

    // 3. Time.
    const float real = std::max(0.0f, unscaled_frame_time);
    time_.unscaled_time += real;
    time_.unscaled_frame_time = std::min(real, time_.max_frame_time);
    const double clock = time_.time;
    const float smooth = time_.smooth_frame_time;
    const float scale = time_.time_scale;
    scale_frame_time(clock, smooth);

    // 4. Starts.
    scene_->run_starts();
    // Nothing has spent the frame's time yet: a start-up that sets the time scale (a level
    // that opens behind a dialogue at 0) sets it for its own first frame too.
    if (time_.time_scale != scale) scale_frame_time(clock, smooth);

    // 5. Physics steps.
    accumulator_ += time_.frame_time;
    const double fixed = time_.fixed_frame_time;
    int steps = 0;
    while (fixed > 0 && accumulator_ + 1e-9 >= fixed) {
        if (++steps > kMaxPhysicsStepsPerFrame) {
            accumulator_ = 0;
            break;
        }
        accumulator_ -= fixed;
        physics_step();
    }

    // 6. Frame moments.
    scene_->dispatch(Moment::Frame);

    // 7. Routines.
    scheduler_.resume_frame_waiters(time_.time);

    // 8. Navigation.
    for (auto& s : services_) s->navigation_step(*scene_, time_.frame_time);

    // 9. After-frame moments.
    scene_->dispatch(Moment::AfterFrame);

    // 10. Drawing, then the immediate-mode GUI pass.
    for (auto& s : services_) s->before_draw(*scene_);
    if (draw) draw(*scene_);
    gui_.begin_frame();
    scene_->dispatch(Moment::GuiPass, &gui_);

    // 11. Due destructions.
    scene_->run_due_destructions(time_.time);
    scene_->compact();
    events_.frame_ended();
}

}  // namespace engine
