// An engine on the game's own data with an empty preference store, for tests that open
// the menu scenes as the game ships them.
#pragma once

#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "engine/ui/widgets.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class MenuTest : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        start_engine(HUNT_ASSETS);
    }

    // Loads a scene of the game's data and runs its first frame.
    void open(const std::string& scene) {
        engine_->load_scene(scene);
        engine_->frame(kFrame);
        ASSERT_EQ(engine_->active_scene_name(), scene) << engine_->last_load_error();
    }
    // Loads a scene built from JSON text and runs its first frame.
    void open_text(const std::string& text) {
        auto r = engine_->loader().load_text(text, "T", "t.json");
        ASSERT_TRUE(r.scene) << r.error;
        engine_->load_scene(std::move(r.scene));
        engine_->frame(kFrame);
    }
    void step(int n = 1, float dt = kFrame) {
        for (int k = 0; k < n; ++k) engine_->frame(dt);
    }
    engine::SceneObject& object(const std::string& name) {
        engine::SceneObject* o = engine_->scene().find(name, true);
        EXPECT_NE(o, nullptr) << "no object " << name;
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    bool active(const std::string& name) { return object(name).active_in_hierarchy(); }
    template <typename T>
    T& component() {
        T* c = engine_->scene().find_component<T>(true);
        if (!c) throw std::runtime_error("no such component in the scene");
        return *c;
    }
    engine::PrefStore& prefs() { return engine_->prefs(); }
    // A press and release on the named button object, as a finger would.
    void tap(const std::string& name) {
        auto* b = object(name).get_component<engine::Button>();
        ASSERT_NE(b, nullptr) << name << " is not a button";
        ASSERT_TRUE(b->is_enabled()) << name << " is not on screen";
        b->pointer_down();
        b->pointer_up(true);
    }
};
