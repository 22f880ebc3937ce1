// The player's layout for the weapon tests, built in code: "FPS Player" (body, input,
// holder and its capsule, eyes inside it), "Camera Rig/Main Camera/Weapons" at eye height
// facing +z with the guns (tagged "gun", each with a "Mesh"), and whatever the test puts
// in front. The rig's engine follows the rig's own rules (the kit's defaults unless a test
// sets a step), and the rig gathers the shots and hits of every frame it runs.
#pragma once

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/weapons/effects.h"
#include "kit/weapons/game_rules.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace weapon_test {

inline constexpr float kFrame = 1.0f / 60;
inline constexpr float kEyeHeight = 1.6f;

inline engine::AudioClip* clip(const std::string& name) {
    return engine::Assets::instance().find<engine::AudioClip>(name);
}

// The kit's default rules, with any step a test sets in their place.
struct TestRules : kit::GameRules {
    std::function<bool(engine::SceneObject&, const engine::RaycastHit&)> on_animal_hit;
    std::function<bool(engine::SceneObject&)> on_counts_for_target;
    std::function<void(kit::Weapon&)> on_reload_begins;
    std::function<void(kit::WeaponHolder&)> on_holder_enabled, on_holder_starting;

    bool animal_hit(engine::SceneObject& a, const engine::RaycastHit& h) override {
        return on_animal_hit ? on_animal_hit(a, h) : GameRules::animal_hit(a, h);
    }
    bool counts_for_target(engine::SceneObject& a) override {
        return on_counts_for_target ? on_counts_for_target(a) : GameRules::counts_for_target(a);
    }
    void reload_begins(kit::Weapon& g) override {
        if (on_reload_begins) on_reload_begins(g);
    }
    void holder_enabled(kit::WeaponHolder& h) override {
        if (on_holder_enabled) on_holder_enabled(h);
    }
    void holder_starting(kit::WeaponHolder& h) override {
        if (on_holder_starting) on_holder_starting(h);
    }
};

class WeaponRig : public ::testing::Test {
protected:
    WeaponRig() {
        engine::log::set_terminal(false);
        auto rules = std::make_unique<TestRules>();
        rules_ = rules.get();
        kit::set_game_rules(std::move(rules));
        kit::Effects::instance().clear();
        new_scene();
    }
    // A fresh layout in place of the one being built (the running scene is replaced by start()).
    void new_scene() {
        scene_ = std::make_unique<engine::Scene>("WeaponTest");
        player_ = &scene_->create_object("FPS Player");
        body_ = &player_->add_component<kit::PlayerBody>();
        input_ = &player_->add_component<kit::PlayerInput>();
        auto& capsule = player_->add_component<engine::CapsuleCollider>();
        capsule.center = {0, 1, 0};
        capsule.radius = 0.4f;
        capsule.height = 2;
        holder_ = &player_->add_component<kit::WeaponHolder>();
        holder_->switch_time = 0.4f;
        auto& rig = scene_->create_object("Camera Rig");
        rig.transform().set_position({0, kEyeHeight, 0});
        camera_ = &scene_->create_object("Main Camera", &rig);
        weapons_ = &scene_->create_object("Weapons", camera_);
    }
    // A gun at the next position of the weapon order; carried unless told otherwise.
    kit::Weapon& gun(const std::string& name, bool carried = true) {
        engine::SceneObject& o = scene_->create_object(name, weapons_);
        o.set_tag("gun");
        scene_->create_object("Mesh", &o).transform().set_local_position({0.2f, -0.2f, 0.4f});
        auto& w = o.add_component<kit::Weapon>();
        w.carried = carried;
        w.spread = w.zoom_spread = 0;
        w.fire_sound = clip("shot_rifle");
        w.reload_sound = clip("reload");
        w.empty_sound = clip("empty_click");
        holder_->weapon_order.push_back(&o);
        return w;
    }
    // A box `distance` metres ahead of the eyes, across the line of fire.
    engine::SceneObject& ahead(const std::string& name, float distance, const std::string& tag = "Untagged") {
        engine::SceneObject& o = scene_->create_object(name);
        o.transform().set_position({0, kEyeHeight, distance});
        o.set_tag(tag);
        o.add_component<engine::BoxCollider>().size = {6, 6, 0.5f};
        return o;
    }

    // Puts the scene in place (one frame).
    void start() {
        e_.events().keep_sounds(true);
        e_.load_scene(std::move(scene_));
        frame();
    }
    void run_frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // One frame; its shots and hits are added to shots_ and hits_.
    void frame() {
        e_.frame(kFrame);
        shots_ += static_cast<int>(e_.events().shots().size());
        hits_.insert(hits_.end(), e_.events().hits().begin(), e_.events().hits().end());
    }
    void run_seconds(float s) { run_frames(static_cast<int>(s / kFrame + 0.5f)); }
    // Times this clip has started since the scene began (or the kept sounds were cleared).
    int heard(const std::string& name) {
        int n = 0;
        for (const engine::KeptSound& s : e_.events().kept_sounds())
            if (s.clip == name) n += s.count;
        return n;
    }

    engine::Engine e_{HUNT_TEST_DATA};
    std::unique_ptr<engine::Scene> scene_;
    engine::SceneObject* player_ = nullptr;
    engine::SceneObject* camera_ = nullptr;
    engine::SceneObject* weapons_ = nullptr;
    kit::PlayerBody* body_ = nullptr;
    kit::PlayerInput* input_ = nullptr;
    kit::WeaponHolder* holder_ = nullptr;
    TestRules* rules_ = nullptr;  // the engine's
    int shots_ = 0;
    std::vector<engine::BulletHit> hits_;
};

}  // namespace weapon_test
