#include "desktop/ui_painter.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/gui.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A dialogue panel with its title, a pressed button with an image face, a plain button, a
// half-full health bar, a slider, and a hidden panel with a text.
const char* kScreen = R"({"objects": [
  {"id": "panel", "name": "Panel", "components": [{"type": "Image", "fields": {"size": [400, 300],
      "color": [0.1, 0.1, 0.1, 0.8]}}]},
  {"id": "title", "name": "Title", "parent": "panel", "components": [{"type": "Text", "fields": {
      "anchor": [0.5, 1], "pivot": [0.5, 1], "size": [400, 50], "text": "Objective", "font_size": 40}}]},
  {"id": "ok", "name": "Ok", "parent": "panel", "components": [
      {"type": "Image", "fields": {"size": [200, 60], "color": [1, 0.5, 0, 1]}},
      {"type": "Button", "fields": {"size": [200, 60]}}]},
  {"id": "plain", "name": "Plain", "components": [{"type": "Button", "fields": {"anchor": [1, 0], "pivot": [1, 0],
      "size": [100, 100]}}]},
  {"id": "health", "name": "Health", "components": [{"type": "Image", "fields": {"anchor": [0, 1], "pivot": [0, 1],
      "size": [300, 20], "fill_amount": 0.5, "color": [0, 1, 0, 1]}}]},
  {"id": "zoom", "name": "Zoom", "components": [{"type": "Slider", "fields": {"size": [200, 20], "offset": [0, -200],
      "min_value": 10, "max_value": 60, "value": 35}}]},
  {"id": "hidden", "name": "Hidden", "active": false, "components": [{"type": "Image", "fields": {"size": [50, 50]}}]},
  {"id": "hidden_text", "name": "HiddenText", "parent": "hidden", "components": [{"type": "Text", "fields": {"text": "no"}}]}
]})";

struct UiPainterFixture : ::testing::Test {
    engine::Engine e;
    void SetUp() override {
        engine::log::set_terminal(false);
        auto r = e.loader().load_text(kScreen, "Screen", "screen.json");
        ASSERT_NE(r.scene, nullptr) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
    }
    void TearDown() override { engine::Canvas::set_screen_size(engine::Canvas::reference_size()); }
    std::vector<desktop::UiShape> shapes() {
        std::vector<desktop::UiShape> out;
        desktop::collect_widgets(e.scene(), out);
        return out;
    }
};

TEST_F(UiPainterFixture, ActiveWidgetsComeBackToFrontInScreenPixels) {
    engine::Canvas::set_screen_size({1280, 720});
    auto s = shapes();
    using K = desktop::UiShape::Kind;
    // Panel, title, button face, plain button, health bar, slider track, fill and knob.
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0].kind, K::Rect);
    EXPECT_EQ(s[0].rect, glm::vec4(440, 210, 400, 300));  // the middle of the screen, from the top left
    EXPECT_EQ(s[1].kind, K::Text);
    EXPECT_EQ(s[1].text, "Objective");
    EXPECT_EQ(s[1].rect, glm::vec4(440, 210, 400, 50));  // the panel's top edge
    EXPECT_EQ(s[1].font_px, 40);
    EXPECT_EQ(s[2].color, glm::vec4(1, 0.5f, 0, 1));
    EXPECT_EQ(s[3].rect, glm::vec4(1180, 620, 100, 100));  // anchored to the lower right
    EXPECT_EQ(s[4].rect, glm::vec4(0, 0, 150, 20));        // half the bar's width
    EXPECT_EQ(s[5].rect, glm::vec4(540, 550, 200, 20));
    EXPECT_EQ(s[6].rect.z, 100);  // the fill reaches half way: 35 of 10..60
    EXPECT_EQ(s[7].kind, K::Circle);
    for (const auto& shape : s) EXPECT_NE(shape.text, "no");
}

TEST_F(UiPainterFixture, APressedButtonDarkensItsFace) {
    engine::SceneObject* ok = e.scene().find("Panel/Ok");
    ASSERT_NE(ok, nullptr);
    ok->get_component<engine::Button>()->pointer_down();
    const glm::vec4 face = shapes()[2].color;
    EXPECT_LT(face.x, 1);
    EXPECT_LT(face.y, 0.5f);
    EXPECT_EQ(face.w, 1);
    ok->get_component<engine::Button>()->interactable = false;
    EXPECT_LT(shapes()[2].color.w, 1);  // a button that takes no taps shows faded
}

TEST_F(UiPainterFixture, OnAPhoneScreenTheCanvasWidensAndScalesToPixels) {
    // 19.5:9 at twice the pixels: the canvas is 1560 x 720 units at 2 pixels each.
    engine::Canvas::set_screen_size({3120, 1440});
    auto s = shapes();
    EXPECT_EQ(s[0].rect, glm::vec4(1160, 420, 800, 600));
    EXPECT_EQ(s[1].font_px, 80);
    EXPECT_EQ(s[3].rect, glm::vec4(2920, 1240, 200, 200));  // still at the right edge
}

TEST_F(UiPainterFixture, LabelsOfTheGuiPassAreDrawnUpperLeftAndEmptyOnesNot) {
    engine::Gui gui;
    gui.label({0, 0, 1280, 14}, "16.7 ms", {0, 0, 0.5f, 1}, 14);
    gui.label({0, 0, 1280, 14}, "", {0, 0, 0.5f, 1}, 14);
    std::vector<desktop::UiShape> out;
    desktop::collect_labels(gui, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].align, engine::TextAlign::UpperLeft);
    EXPECT_EQ(out[0].font_px, 14);
    EXPECT_EQ(out[0].color, glm::vec4(0, 0, 0.5f, 1));
}

}  // namespace
