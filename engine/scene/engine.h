// The engine: the current scene, time, the routine scheduler, the services and the list
// of what happened this frame, and the frame that runs them in a fixed order:
//
//   0. the list of events drops the last frame's (see frame_events.h);
//   1. a scene load asked for during the last frame happens;
//   2. input queued by the front end reaches the UI and the kit's input state;
//   3. time advances by the real frame time (capped) times the time scale;
//   4. on_start for every enabled component that has not started (a start that changes
//      the time scale changes this frame's scaled time with it);
//   5. physics steps of the fixed duration while scaled time has accumulated: each runs
//      on_physics_step, the physics world, trigger reports, then physics-step routines;
//   6. on_frame;
//   7. routines waiting for the next frame, for seconds, or for another routine;
//   8. navigation agents move;
//   9. on_after_frame;
//  10. the front end draws, then the immediate-mode GUI pass;
//  11. destructions that are due.
#pragma once

#include "engine/routine/scheduler.h"
#include "engine/scene/frame_events.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/gui.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class PrefStore;
class SceneLoader;

// A service that takes part in the frame (physics, navigation, audio, UI input).
class EngineService {
public:
    virtual ~EngineService() = default;
    // A new scene is live / the current one is about to end (its components still exist).
    virtual void scene_started(Scene&) {}
    virtual void scene_ending(Scene&) {}
    // Step 5, after on_physics_step: advance the world by dt, then report triggers.
    virtual void physics_step(Scene&, float) {}
    virtual void trigger_reports(Scene&) {}
    // Step 8.
    virtual void navigation_step(Scene&, float) {}
    // Step 10, before the front end draws.
    virtual void before_draw(Scene&) {}
};

class Engine {
public:
    // Becomes the current engine; `data_dir` holds scenes/ and templates/.
    explicit Engine(std::filesystem::path data_dir = {});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    static Engine& current();
    static bool exists();

    Time& time() { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    Gui& gui() { return gui_; }
    // What happened in the last frame (or this one, while it runs).
    FrameEvents& events() { return events_; }
    SceneLoader& loader() { return *loader_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }

    // The preference store; an in-memory one until the front end gives a file.
    PrefStore& prefs() { return *prefs_; }
    void set_prefs(std::unique_ptr<PrefStore> prefs);

    Scene& scene() { return *scene_; }
    const std::string& active_scene_name() const { return scene_->name(); }

    // Loads the named scene from its file at the start of the next frame, replacing the
    // current one entirely. A file that cannot be loaded leaves the current scene running.
    void load_scene(std::string name);
    // Puts a scene built in code in place at the start of the next frame.
    void load_scene(std::unique_ptr<Scene> scene);
    bool load_pending() const { return pending_name_.has_value() || pending_scene_ != nullptr; }
    // The message of the last scene that could not be loaded, empty when the last load worked.
    const std::string& last_load_error() const { return last_load_error_; }
    // Runs step 1 alone: used before the first frame so that start-up can be inspected.
    void apply_pending_load();

    // One frame of `unscaled_frame_time` real seconds.
    void frame(float unscaled_frame_time);

    // Front ends queue their input here; it is delivered at step 2 of the next frame.
    void queue_input(std::function<void()> event) { input_queue_.push_back(std::move(event)); }
    // The front end's drawing at step 10.
    std::function<void(Scene&)> draw;

    template <typename S, typename... Args>
    S& add_service(Args&&... args) {
        services_.push_back(std::make_unique<S>(std::forward<Args>(args)...));
        found_services_.clear();
        return static_cast<S&>(*services_.back());
    }
    // A service every engine starts with, in `order` (physics 100, navigation 200, audio 300);
    // the module that defines it registers it with HUNT_SERVICE.
    static bool register_service(int order, std::function<std::unique_ptr<EngineService>()> make);

    // Components ask for their services every step: the answer for each type is looked
    // for once and kept until a service is added.
    template <typename S>
    S* service() {
        static const std::size_t slot = next_service_slot();
        if (slot >= found_services_.size()) found_services_.resize(slot + 1);
        FoundService& found = found_services_[slot];
        if (!found.looked) {
            found.looked = true;
            for (auto& s : services_)
                if (auto* t = dynamic_cast<S*>(s.get())) {
                    found.service = t;
                    break;
                }
        }
        return static_cast<S*>(found.service);
    }

private:
    struct FoundService {
        bool looked = false;
        void* service = nullptr;
    };
    // A number of its own for each type service() is asked for.
    static std::size_t next_service_slot();

    void switch_to(std::unique_ptr<Scene> next);
    void physics_step();
    // Step 3: the frame's scaled time from its unscaled time and the time scale now.
    void scale_frame_time(double clock_before, float smooth_before);

    std::filesystem::path data_dir_;
    Time time_;
    Scheduler scheduler_;
    Gui gui_;
    FrameEvents events_;
    std::unique_ptr<SceneLoader> loader_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<Scene> scene_;
    std::optional<std::string> pending_name_;
    std::unique_ptr<Scene> pending_scene_;
    std::string last_load_error_;
    bool loading_ = false;
    double accumulator_ = 0;
    std::vector<std::function<void()>> input_queue_, input_swap_;
    std::vector<std::unique_ptr<EngineService>> services_;
    std::vector<FoundService> found_services_;  // by the type's slot
};

#define HUNT_SERVICE(Type, Order)                                               \
    inline const bool hunt_service_##Type = ::engine::Engine::register_service( \
        Order, []() -> std::unique_ptr<::engine::EngineService> { return std::make_unique<Type>(); })

// Short forms for components and routines.
inline Scene& active_scene() { return Engine::current().scene(); }
void load_scene(std::string name);

}  // namespace engine
