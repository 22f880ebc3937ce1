// A small physics scene built in code for the physics tests: one engine, objects with
// colliders placed by name, one frame of one physics step to bring it to life.
#pragma once

#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace physics_test {

inline constexpr float kStep = 0.02f;  // one frame of exactly one physics step

class SceneBuilder {
public:
    SceneBuilder() { engine::log::set_terminal(false); }

    engine::SceneObject& object(const std::string& name, glm::vec3 position, int layer = 0) {
        engine::SceneObject& o = scene_->create_object(name);
        o.transform().set_position(position);
        o.set_layer(layer);
        return o;
    }
    engine::BoxCollider& box(const std::string& name, glm::vec3 position, glm::vec3 size, int layer = 0) {
        auto& b = object(name, position, layer).add_component<engine::BoxCollider>();
        b.size = size;
        return b;
    }
    engine::SphereCollider& sphere(const std::string& name, glm::vec3 position, float radius, int layer = 0) {
        auto& c = object(name, position, layer).add_component<engine::SphereCollider>();
        c.radius = radius;
        return c;
    }
    engine::Scene& scene() { return *scene_; }

    // Puts the scene in place and runs one physics step.
    void start() {
        engine_.load_scene(std::move(scene_));
        engine_.frame(kStep);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine_.frame(kStep);
    }

    engine::Engine& engine() { return engine_; }
    engine::PhysicsWorld& world() { return *engine_.service<engine::PhysicsWorld>(); }
    engine::SceneObject& find(const std::string& name) { return *engine_.scene().find(name, true); }

    // The name of the first collider's object on the ray, or "" for none.
    std::string first(glm::vec3 origin, glm::vec3 direction, float max_distance = 100,
                      uint32_t mask = engine::physics::kDefaultRaycastLayers, bool triggers = false,
                      float* distance = nullptr) {
        engine::RaycastHit hit;
        if (!engine::physics::raycast(origin, direction, max_distance, mask, hit, triggers)) return "";
        if (distance) *distance = hit.distance;
        return hit.object->name();
    }

private:
    engine::Engine engine_;
    std::unique_ptr<engine::Scene> scene_ = std::make_unique<engine::Scene>("T");
};

}  // namespace physics_test
