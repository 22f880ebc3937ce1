#include "game/diagnostics/fps_display.h"
#include "game/diagnostics/raycasttest.h"

#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include <limits>
#include <memory>

using game::FPSDisplay;

namespace {

// A scene of one FPSDisplay showing its reading in a text, asked for; the text.
engine::Text& reading_in(engine::Engine& e) {
    auto scene = std::make_unique<engine::Scene>("T");
    auto& o = scene->create_object("FPSDisplay");
    auto& text = o.add_component<engine::Text>();
    o.add_component<FPSDisplay>().fpsText = &text;
    e.load_scene(std::move(scene));
    return text;
}

TEST(FPSDisplay, SettlesOnTheSteadyFrameTimeAndRate) {
    struct Case {
        float dt;
        const char* settled;
    } cases[] = {{1 / 60.f, "16.7 ms (60 fps)"}, {0.02f, "20.0 ms (50 fps)"}};
    for (const Case& c : cases) {
        engine::Engine e(HUNT_TEST_DATA);
        engine::Text& text = reading_in(e);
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
        auto& ray = probe.add_component<game::raycasttest>();
        e.load_scene(std::move(scene));
        e.frame(1 / 60.f);
        e.frame(1 / 60.f);
        EXPECT_EQ(engine::log::was_logged("Probe Target"), c.logged);
        EXPECT_EQ(ray.debug_line().to, glm::vec3(0, 1, 20));
    }
}

}  // namespace

namespace {

// Glyphs in a UTF-8 text.
std::size_t glyphs(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

// The shipped reading's box: a pause of a minute drives the average through tiny and
// denormal values to 0 and the rate to infinity; every reading on the way stays on one
// line of the box the HUD gives it (the font's widest glyphs, the digits, are about 0.7 em).
TEST(FPSDisplay, ALongPauseNeverGrowsTheReadingPastItsShippedBox) {
    std::ifstream in(std::string(HUNT_ASSETS) + "/templates/player/hud.json");
    const auto hud = nlohmann::json::parse(in);
    glm::vec2 box(0);
    float font = 0;
    for (const auto& o : hud["objects"])
        if (o["name"] == "FPSDisplay")
            for (const auto& c : o["components"])
                if (c["type"] == "Text") {
                    box = {c["fields"]["size"][0].get<float>(), c["fields"]["size"][1].get<float>()};
                    font = c["fields"]["font_size"].get<float>();
                }
    ASSERT_GT(font, 0) << "no FPSDisplay text in the HUD";
    const auto fits = static_cast<std::size_t>(box.x / (0.7f * font));

    engine::Engine e(HUNT_TEST_DATA);
    engine::Text& text = reading_in(e);
    for (int i = 0; i < 100; ++i) e.frame(1 / 3.f);  // the longest frame the engine lets through
    EXPECT_EQ(text.text, "333.3 ms (3 fps)");
    e.time().time_scale = 0;
    std::set<std::string> seen;
    for (int i = 0; i < 3600; ++i) {
        e.frame(1 / 60.f);
        EXPECT_LE(glyphs(text.text), fits) << text.text;
        seen.insert(text.text);
    }
    // The way down keeps its numbers until they pass four digits, then the bound, then infinity.
    EXPECT_TRUE(seen.count("0.0 ms (>9999 fps)")) << "no reading past four digits";
    EXPECT_EQ(text.text, "0.0 ms (∞ fps)");
}

TEST(FPSDisplay, RatesPastFourDigitsReadAsTheBound) {
    struct Case {
        float msec, fps;
        const char* shown;
    } cases[] = {{0.1f, 9999.4f, "0.1 ms (9999 fps)"},
                 {0.1f, 9999.6f, "0.1 ms (>9999 fps)"},
                 {0, 3.4e38f, "0.0 ms (>9999 fps)"}};
    for (const Case& c : cases) EXPECT_EQ(FPSDisplay::format(c.msec, c.fps), c.shown);
}

}  // namespace
