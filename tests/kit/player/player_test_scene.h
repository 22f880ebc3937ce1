// A small world for the player tests: a flat ground box and the "FPS Player" template,
// with the player's parts at hand and frames of a 60 Hz display.
#pragma once

#include "engine/anim/animation.h"
#include "engine/audio/audio_listener.h"
#include "engine/log/log.h"
#include "engine/physics/character_body.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "kit/player/camera.h"
#include "kit/player/camera_rig.h"
#include "kit/player/head_bob.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/player/sights.h"
#include "kit/player/walker.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace player_test {

inline constexpr float kFrame = 1.0f / 60.0f;

class PlayerScene {
public:
    // The player's feet at `feet`; the ground's top at y = 0.
    explicit PlayerScene(glm::vec3 feet = {0, 0, 0}) : engine_(HUNT_TEST_DATA) {
        engine::log::set_terminal(false);
        engine::SceneObject& ground = scene_->create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<engine::BoxCollider>().size = {200, 1, 200};
        std::string error;
        player_ = engine_.loader().instantiate(*scene_, "kit/fps_player", nullptr, &error);
        if (!player_) {
            ADD_FAILURE() << "the player template did not load: " << error;
            player_ = &scene_->create_object("FPS Player");
        }
        player_->transform().set_position(feet);
    }

    // Puts the scene in place: the load and the first frame.
    void start() {
        engine_.load_scene(std::move(scene_));
        engine_.frame(kFrame);
    }
    void run(float seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) engine_.frame(kFrame);
    }
    // One frame with the flag set, one with it cleared: a press.
    void press(bool& flag) {
        flag = true;
        engine_.frame(kFrame);
        flag = false;
        engine_.frame(kFrame);
    }

    // The scene being built before start(), the live one after.
    engine::Scene& scene() { return scene_ ? *scene_ : engine_.scene(); }
    engine::Engine& engine() { return engine_; }
    engine::SceneObject& player() { return *player_; }
    engine::SceneObject& child(const std::string& path) {
        engine::SceneObject* o = player_->find_child(path);
        EXPECT_NE(o, nullptr) << "no '" << path << "' under the player";
        return o ? *o : *player_;
    }
    engine::SceneObject& lean() { return child("Lean"); }
    engine::SceneObject& rig_object() { return child("Camera Rig"); }
    engine::SceneObject& camera_object() { return child("Camera Rig/Main Camera"); }
    engine::SceneObject& weapons() { return child("Camera Rig/Main Camera/Weapons"); }

    kit::Walker& walker() { return *part<kit::Walker>(*player_); }
    kit::PlayerInput& input() { return *part<kit::PlayerInput>(*player_); }
    kit::PlayerBody& body() { return *part<kit::PlayerBody>(*player_); }
    kit::Sights& sights() { return *part<kit::Sights>(*player_); }
    kit::HeadBob& head_bob() { return *part<kit::HeadBob>(*player_); }
    kit::CameraRig& rig() { return *part<kit::CameraRig>(rig_object()); }
    kit::Camera& camera() { return *part<kit::Camera>(camera_object()); }

    glm::vec3 feet() const { return player_->transform().position(); }

private:
    template <typename T>
    T* part(engine::SceneObject& o) {
        T* t = o.get_component<T>();
        EXPECT_NE(t, nullptr) << "'" << o.name() << "' has no such component";
        return t;
    }

    engine::Engine engine_;
    std::unique_ptr<engine::Scene> scene_ = std::make_unique<engine::Scene>("PlayerTest");
    engine::SceneObject* player_ = nullptr;
};

}  // namespace player_test
