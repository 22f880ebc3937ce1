// The hunt scene as the game ships it, for tests: from the shared state as a fresh process
// has it (tests/support/game_fixture.h), put back again when it goes, an engine on the
// repository's assets/ with an empty in-memory preference store, the game headless,
// "GamePlay" started at a chosen level, and
// frames run at a fixed frame time. The level's first frame has run when it is built, so
// the objective dialogue is up and game time stands still until confirm_objective().
#pragma once

#include "engine/app/application.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "kit/player/camera_rig.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

class HuntLevel {
public:
    static constexpr float kFrame = 1 / 60.f;

    // Starts `level` (1 to 10) with the shop's default gun and runs its first frame.
    explicit HuntLevel(int level, float frame_time = kFrame) : frame_(frame_time) {
        engine::app().headless = true;  // no opener windows, as the headless game runs
        game::Constants::level = level;
        engine_ = test_support::make_engine(HUNT_ASSETS, "GamePlay");
        frames(1);
        if (engine_->active_scene_name() != "GamePlay")
            throw std::runtime_error("GamePlay not started: " + engine_->last_load_error());
    }
    HuntLevel(const HuntLevel&) = delete;
    HuntLevel& operator=(const HuntLevel&) = delete;
    ~HuntLevel() { engine_.reset(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(frame_);
    }
    void seconds(float s) { frames(static_cast<int>(s / frame_ + 0.5f)); }
    // The objective dialogue's OK, as its button raises it; the next frame is the level's first running one.
    void confirm_objective() { game::EventManager::OK.raise(); }
    // The Restart button's event, then the reloaded level's first frame.
    void restart() {
        game::EventManager::Restart.raise();
        frames(1);
    }

    engine::Engine& engine() { return *engine_; }
    engine::Scene& scene() { return engine_->scene(); }
    engine::Time& time() { return engine_->time(); }
    // The first object of that name, active or not.
    engine::SceneObject& object(const std::string& name) {
        engine::SceneObject* o = scene().find(name, true);
        if (!o) throw std::runtime_error("the hunt scene has no object " + name);
        return *o;
    }
    template <typename T>
    T& component() {
        T* c = scene().find_component<T>(true);
        if (!c) throw std::runtime_error("the hunt scene has no such component");
        return *c;
    }
    // The first component of this type on an active object (of this name, when one is given).
    template <typename T>
    T* active(const std::string& name = {}) {
        for (const auto& o : scene().objects())
            if (auto* c = o->get_component<T>(); c && o->active_in_hierarchy() && (name.empty() || o->name() == name))
                return c;
        return nullptr;
    }
    // Game time moves on as if the session had run `s` seconds longer (a process that has
    // played a while), without running the frames.
    void age(double s) {
        time().time += s;
        time().fixed_time += s;
    }
    engine::SceneObject& player() { return object("FPS Player"); }
    engine::SceneObject& camera() { return object("Main Camera"); }
    // Where the player's eye is: above its origin by the rig's eye height.
    glm::vec3 eye() {
        const auto* rig = player().get_component_in_children<kit::CameraRig>(true);
        return player().transform().position() + player().transform().up() * (rig ? rig->eye_height() : 0.0f);
    }

private:
    test_support::SharedState state_;  // made before the engine, put back after it
    float frame_;
    std::unique_ptr<engine::Engine> engine_;
};
