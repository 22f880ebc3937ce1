#include "game/diagnostics/fps_display.h"
#include "game/diagnostics/raycasttest.h"

#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

TEST(FPSDisplay, SettlesOnTheSteadyFrameTimeAndRate) {
    struct Case {
        float dt;
        const char* settled;
    } cases[] = {{1 / 60.f, "16.7 ms (60 fps)"}, {0.02f, "20.0 ms (50 fps)"}};
    for (const Case& c : cases) {
        engine::Engine e(HUNT_TEST_DATA);
        auto scene = std::make_unique<engine::Scene>("T");
        auto& o = scene->create_object("FPSDisplay");
        auto& text = o.add_component<engine::Text>();
        o.add_component<FPSDisplay>().fpsText = &text;
        e.load_scene(std::move(scene));
        e.frame(c.dt);
        // The average starts from 0: the first reading is a tenth of the frame time.
        EXPECT_EQ(text.text, FPSDisplay::format(c.dt * 100, 1 / (c.dt * 0.1f)));
        for (int i = 0; i < 200; ++i) e.frame(c.dt);
        EXPECT_EQ(text.text, c.settled);
        // Standing time: the average decays towards 0 a tenth per frame.
        e.time().time_scale = 0;
        for (int i = 0; i < 60; ++i) e.frame(c.dt);
        EXPECT_EQ(text.text.substr(0, 7), "0.0 ms ");
    }
}

TEST(FPSDisplay, AnEndlessRateReadsAsInfinity) {
    EXPECT_EQ(FPSDisplay::format(0, std::numeric_limits<float>::infinity()), "0.0 ms (∞ fps)");
    EXPECT_EQ(FPSDisplay::format(16.66f, 60.02f), "16.7 ms (60 fps)");
}

TEST(FPSDisplay, WithoutATextTheReadingGoesToTheTopLeftLabel) {
    engine::Engine e(HUNT_TEST_DATA);
    auto scene = std::make_unique<engine::Scene>("T");
    scene->create_object("FPSDisplay").add_component<FPSDisplay>();
    e.load_scene(std::move(scene));
    for (int i = 0; i < 200; ++i) e.frame(1 / 60.f);
    ASSERT_EQ(e.gui().labels().size(), 1u);
    const auto& label = e.gui().labels()[0];
    EXPECT_EQ(label.text, "16.7 ms (60 fps)");
    const glm::vec2 screen = engine::Canvas::screen_size();
    EXPECT_EQ(label.rect, glm::vec4(0, 0, screen.x, static_cast<int>(screen.y) * 2 / 100));
    EXPECT_EQ(label.color, glm::vec4(0, 0, 0.5f, 1));
}

TEST(raycasttest, LogsWhatIsWithinTwentyUnitsAheadAndNothingElse) {
    struct Case {
        float distance;
        bool logged;
    } cases[] = {{10, true}, {19, true}, {25, false}, {-10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        engine::log::set_terminal(false);
        engine::log::clear_capture();
        engine::Engine e(HUNT_TEST_DATA);
        auto scene = std::make_unique<engine::Scene>("T");
        auto& box = scene->create_object("Probe Target");
        box.transform().set_position({0, 1, c.distance});
        box.add_component<engine::BoxCollider>().size = {2, 2, 0.5f};
        auto& probe = scene->create_object("Probe");
        probe.transform().set_position({0, 1, 0});
        auto& ray = probe.add_component<raycasttest>();
        e.load_scene(std::move(scene));
        e.frame(1 / 60.f);
        e.frame(1 / 60.f);
        EXPECT_EQ(engine::log::was_logged("Probe Target"), c.logged);
        EXPECT_EQ(ray.debug_line().to, glm::vec3(0, 1, 20));
    }
}

}  // namespace
