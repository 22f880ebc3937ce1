// Small hunting scenes built in code for the animal behaviour tests: flat ground, the
// "FPS Player" with a player body and a collider tagged "Player", and one animal with
// its clip player and navigation agent.
#pragma once

#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/assets/assets.h"
#include "engine/log/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "kit/player/player_body.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace animal_test {

inline constexpr float kStep = 0.02f;  // one physics step per frame

inline engine::AnimationClip* clip(const std::string& name) {
    auto* c = engine::Assets::instance().find<engine::AnimationClip>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class AnimalScene : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        start_engine(HUNT_TEST_DATA).service<engine::Navigation>()->set_cache_dir({});
        scene_ = std::make_unique<engine::Scene>("AnimalTest");
    }

    engine::Scene& scene() { return *scene_; }

    void ground() {
        auto& g = scene_->create_object("Ground");
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<engine::BoxCollider>().size = {200, 1, 200};
    }

    // The player, far from everything unless placed.
    engine::SceneObject& add_player(glm::vec3 at = {80, 0, 80}) {
        auto& p = scene_->create_object("FPS Player");
        p.set_tag("Player");
        p.transform().set_position(at);
        body_ = &p.add_component<kit::PlayerBody>();
        auto& c = p.add_component<engine::CapsuleCollider>();
        c.center = {0, 1, 0};
        player_ = &p;
        return p;
    }

    // An animal at `at` facing +z with the four clips of `kind` ("wolf", "deer").
    engine::SceneObject& add_animal(const std::string& kind, glm::vec3 at = {0, 0, 0}) {
        auto& a = scene_->create_object("Animal");
        a.set_tag("Animal");
        a.transform().set_position(at);
        anim_ = &a.add_component<engine::Animation>();
        anim_->play_automatically = false;
        for (const char* suffix : {"_idle", "_run", "_attack", "_death"}) anim_->clips.push_back(clip(kind + suffix));
        agent_ = &a.add_component<engine::NavAgent>();
        animal_ = &a;
        return a;
    }

    // A trigger sphere below `parent` with the given tag.
    engine::SphereCollider& add_volume(engine::SceneObject& parent, const std::string& name, float radius,
                                       const std::string& tag = "Untagged") {
        auto& v = scene_->create_object(name, &parent);
        v.set_tag(tag);
        auto& s = v.add_component<engine::SphereCollider>();
        s.radius = radius;
        s.is_trigger = true;
        return s;
    }

    void start() {
        engine_->load_scene(std::move(scene_));
        engine_->frame(kStep);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine_->frame(kStep);
    }
    // Moves game time on by `seconds` without running the steps in between.
    void jump_time(double seconds) {
        engine::time().time += seconds;
        engine::time().fixed_time += seconds;
    }
    void move_player(glm::vec3 to) { player_->transform().set_position(to); }

    float hp() const { return body_->hit_points; }
    bool playing(const std::string& name) const { return anim_->is_playing(name); }

    std::unique_ptr<engine::Scene> scene_;
    engine::SceneObject* player_ = nullptr;
    engine::SceneObject* animal_ = nullptr;
    kit::PlayerBody* body_ = nullptr;
    engine::Animation* anim_ = nullptr;
    engine::NavAgent* agent_ = nullptr;
};

}  // namespace animal_test
