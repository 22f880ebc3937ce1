// Worlds for the navigation tests: an engine whose mesh cache is a fresh temporary folder,
// flat or hilly ground, box obstacles and agents, and running frames at 60 fps.
#pragma once

#include "engine/log/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace nav_test {

inline constexpr float kFrame = 1.0f / 60.0f;

inline float distance_2d(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A temporary cache folder per test, removed afterwards.
class NavWorld : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        cache =
            std::filesystem::temp_directory_path() / ("hunt_nav_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::remove_all(cache);
        nav = start_engine(HUNT_TEST_DATA).service<engine::Navigation>();
        ASSERT_NE(nav, nullptr);
        nav->set_cache_dir(cache);
    }
    void TearDown() override {
        GameTest::TearDown();
        std::filesystem::remove_all(cache);
    }

    engine::Engine& e() { return *engine_; }

    // Loads the scene and runs the frame that starts it.
    void start(std::unique_ptr<engine::Scene> s) {
        e().load_scene(std::move(s));
        e().frame(kFrame);
    }

    // Runs frames until `done` holds or `seconds` pass; calls `each` after every frame.
    // The time taken, or a negative number when `done` never held.
    float run(float seconds, const std::function<bool()>& done, const std::function<void()>& each = {}) {
        const int frames = static_cast<int>(std::ceil(seconds / kFrame));
        for (int i = 1; i <= frames; ++i) {
            e().frame(kFrame);
            if (each) each();
            if (done && done()) return static_cast<float>(i) * kFrame;
        }
        return -1;
    }
    void run_for(float seconds, const std::function<void()>& each = {}) { run(seconds, {}, each); }

    engine::NavAgent& agent(const char* name = "Agent") {
        engine::SceneObject* o = e().scene().find(name, true);
        EXPECT_NE(o, nullptr) << name;
        return *o->get_component<engine::NavAgent>();
    }

    std::filesystem::path cache;
    engine::Navigation* nav = nullptr;

private:
};

// Flat ground from (0, 0, 0) to (size, 0, size).
inline engine::TerrainCollider& flat_ground(engine::Scene& s, float size = 60) {
    auto& t = s.create_object("Ground").add_component<engine::TerrainCollider>();
    t.size = {size, 1, size};
    t.resolution = 2;
    t.heights = {0, 0, 0, 0};
    return t;
}

// A box standing on the ground, its footprint centred on (x, z).
inline engine::SceneObject& box(engine::Scene& s, const std::string& name, float x, float z, glm::vec3 size) {
    auto& o = s.create_object(name);
    o.transform().set_position({x, size.y * 0.5f, z});
    o.add_component<engine::BoxCollider>().size = size;
    return o;
}

inline engine::NavAgent& add_agent(engine::Scene& s, glm::vec3 at, const char* name = "Agent") {
    auto& o = s.create_object(name);
    o.transform().set_position(at);
    return o.add_component<engine::NavAgent>();
}

// Flat 60 m ground with a wall 2 m thick and 20 m long across x = 30, z from 20 to 40,
// and an agent west of it at (20, 0, 30).
inline std::unique_ptr<engine::Scene> walled_field(float wall_x = 30) {
    auto s = std::make_unique<engine::Scene>("Walled");
    flat_ground(*s);
    box(*s, "Wall", wall_x, 30, {2, 3, 20});
    add_agent(*s, {20, 0, 30});
    return s;
}

inline bool inside_wall(glm::vec3 p) { return std::abs(p.x - 30) < 1 && std::abs(p.z - 30) < 10; }

}  // namespace nav_test
