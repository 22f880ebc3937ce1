// The player's layout for the weapon tests, built in code: "FPS Player" (body, input,
// holder and its capsule, eyes inside it), "Camera Rig/Main Camera/Weapons" at eye height
// facing +z with the guns (tagged "gun", each with a "Mesh"), and whatever the test puts
// in front. The kit's hooks are kept aside and restored around every test.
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
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace weapon_test {

inline constexpr float kFrame = 1.0f / 60;
inline constexpr float kEyeHeight = 1.6f;

inline engine::AudioClip* clip(const std::string& name) { return engine::Assets::instance().find<engine::AudioClip>(name); }

class WeaponRig : public ::testing::Test {
protected:
    WeaponRig() {
        engine::log::set_terminal(false);
        kit::WeaponHooks::reload_begins = nullptr;
        kit::WeaponHooks::animal_hit = nullptr;
        kit::WeaponHooks::shot_fired = [this](kit::Weapon&) { ++shots_; };
        kit::WeaponHooks::impact = nullptr;
        kit::WeaponHooks::counts_for_target = nullptr;
        kit::WeaponHolderHooks::enabled = nullptr;
        kit::WeaponHolderHooks::starting = nullptr;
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
    ~WeaponRig() override {
        kit::WeaponHooks::reload_begins = saved_.reload_begins;
        kit::WeaponHooks::animal_hit = saved_.animal_hit;
        kit::WeaponHooks::shot_fired = saved_.shot_fired;
        kit::WeaponHooks::impact = saved_.impact;
        kit::WeaponHooks::counts_for_target = saved_.counts_for_target;
        kit::WeaponHolderHooks::enabled = saved_.enabled;
        kit::WeaponHolderHooks::starting = saved_.starting;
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
        e_.load_scene(std::move(scene_));
        e_.frame(kFrame);
    }
    void run_frames(int n) {
        for (int i = 0; i < n; ++i) e_.frame(kFrame);
    }
    void run_seconds(float s) { run_frames(static_cast<int>(s / kFrame + 0.5f)); }
    // Times a one-shot of this clip has started since the scene began.
    int heard(const std::string& name) const {
        int n = 0;
        for (const engine::Heard& h : engine::Audio::current()->heard())
            if (h.clip == name && h.one_shot) ++n;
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
    int shots_ = 0;

private:
    // The hooks as the game (or nobody) had set them.
    struct Saved {
        decltype(kit::WeaponHooks::reload_begins) reload_begins = kit::WeaponHooks::reload_begins;
        decltype(kit::WeaponHooks::animal_hit) animal_hit = kit::WeaponHooks::animal_hit;
        decltype(kit::WeaponHooks::shot_fired) shot_fired = kit::WeaponHooks::shot_fired;
        decltype(kit::WeaponHooks::impact) impact = kit::WeaponHooks::impact;
        decltype(kit::WeaponHooks::counts_for_target) counts_for_target = kit::WeaponHooks::counts_for_target;
        decltype(kit::WeaponHolderHooks::enabled) enabled = kit::WeaponHolderHooks::enabled;
        decltype(kit::WeaponHolderHooks::starting) starting = kit::WeaponHolderHooks::starting;
    } saved_;
};

}  // namespace weapon_test
