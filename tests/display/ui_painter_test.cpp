#include "display/ui_painter.h"

#include "display/ui_palette.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/gui.h"
#include "tests/game/hunt_level.h"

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
    std::vector<display::UiShape> shapes() {
        std::vector<display::UiShape> out;
        display::collect_widgets(e.scene(), out);
        return out;
    }
};

TEST_F(UiPainterFixture, ActiveWidgetsComeBackToFrontInScreenPixels) {
    engine::Canvas::set_screen_size({1280, 720});
    auto s = shapes();
    using K = display::UiShape::Kind;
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
    std::vector<display::UiShape> out;
    display::collect_labels(gui, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].align, engine::TextAlign::UpperLeft);
    EXPECT_EQ(out[0].font_px, 14);
    EXPECT_EQ(out[0].color, glm::vec4(0, 0, 0.5f, 1));
}


// The level's buttons as they ship: each wears the icon of what it does, round, with its
// caption at its foot; the pause button's icon takes the place of its "II".
TEST(UiSkin, TheShippedLevelsButtonsWearTheirIcons) {
    HuntLevel level(1);
    level.confirm_objective();
    level.frames(2);
    engine::Canvas::set_screen_size({1280, 720});
    std::vector<display::UiShape> out;
    display::collect_widgets(level.scene(), out);
    using display::Icon;
    using K = display::UiShape::Kind;
    const struct {
        const char* button;
        Icon icon;
        const char* caption;  // nullptr: none drawn
    } cases[] = {{"FireButton", Icon::Fire, "FIRE"},        {"ZoomButton", Icon::Zoom, "ZOOM"},
                 {"ReloadButton", Icon::Reload, "RELOAD"},  {"JumpButton", Icon::Jump, "JUMP"},
                 {"RunButton", Icon::Run, "RUN"},           {"GunChangeButton", Icon::Gun, "GUN"},
                 {"PauseButton", Icon::Pause, nullptr}};
    for (const auto& c : cases) {
        const auto* b = level.object(c.button).get_component<engine::Button>();
        ASSERT_NE(b, nullptr) << c.button;
        const glm::vec4 r = display::screen_rect(*b);
        auto inside = [&](const glm::vec4& q) {
            return q.x >= r.x - 0.5f && q.y >= r.y - 0.5f && q.x + q.z <= r.x + r.z + 0.5f &&
                   q.y + q.w <= r.y + r.w + 0.5f;
        };
        int icons = 0;
        const display::UiShape* caption = nullptr;
        const display::UiShape* glyph = nullptr;
        for (const auto& s : out) {
            if (s.kind == K::Glyph && s.icon == c.icon && inside(s.rect)) ++icons, glyph = &s;
            if (s.kind == K::Text && inside(s.rect) && (s.text == "II" || (c.caption && s.text == c.caption)))
                caption = &s;
        }
        EXPECT_EQ(icons, 1) << c.button;
        if (!c.caption) {
            EXPECT_EQ(caption, nullptr) << c.button << ": the bars replace the caption";
            continue;
        }
        ASSERT_NE(caption, nullptr) << c.button;
        ASSERT_NE(glyph, nullptr);
        EXPECT_GE(caption->rect.y, glyph->rect.y + glyph->rect.w * 0.9f) << c.button << ": the caption sits below the icon";
    }
    engine::Canvas::set_screen_size(engine::Canvas::reference_size());
}

// A padlock marks what is locked: a "lock" image is the padlock itself, in its colour; a
// "locked" cover keeps its face and carries a padlock in its corner. A chosen entry of a
// list shows in the accent.
TEST(UiSkin, LocksAndTheChosenEntry) {
    engine::log::set_terminal(false);
    engine::Engine e;
    auto r = e.loader().load_text(R"({"objects": [
      {"id": "gun_lock", "name": "GunLock", "components": [{"type": "Image", "fields": {"size": [72, 72],
          "color": [0.9, 0.7, 0.2, 1], "sprite": "lock"}}]},
      {"id": "cover", "name": "Cover", "components": [{"type": "Image", "fields": {"offset": [300, 0],
          "size": [150, 110], "color": [0, 0, 0, 0.8], "sprite": "locked"}}]},
      {"id": "a", "name": "A", "components": [{"type": "Button", "fields": {"offset": [0, 200], "size": [200, 64]}}]},
      {"id": "b", "name": "B", "components": [{"type": "Button", "fields": {"offset": [0, -200], "size": [200, 64]}}]}
    ]})",
                                  "Locks", "locks.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    e.load_scene(std::move(r.scene));
    e.frame(1 / 60.f);
    engine::Canvas::set_screen_size({1280, 720});
    const auto* chosen = e.scene().find("B")->get_component<engine::Button>();
    std::vector<display::UiShape> s;
    display::collect_widgets(e.scene(), s, chosen);
    using K = display::UiShape::Kind;
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].kind, K::Glyph);
    EXPECT_EQ(s[0].icon, display::Icon::Lock);
    EXPECT_EQ(s[0].color, glm::vec4(0.9f, 0.7f, 0.2f, 1));
    EXPECT_EQ(s[0].rect, glm::vec4(604, 324, 72, 72));
    EXPECT_EQ(s[1].kind, K::Rect);  // the cover's face, then its padlock inside its top right quarter
    EXPECT_EQ(s[2].icon, display::Icon::Lock);
    EXPECT_GT(s[2].rect.x, s[1].rect.x + s[1].rect.z * 0.5f);
    EXPECT_LT(s[2].rect.y + s[2].rect.w, s[1].rect.y + s[1].rect.w * 0.5f);
    EXPECT_LE(s[2].rect.x + s[2].rect.z, s[1].rect.x + s[1].rect.z);
    EXPECT_NE(s[3].color, s[4].color);
    EXPECT_EQ(s[4].color, display::palette::kAccent);
    engine::Canvas::set_screen_size(engine::Canvas::reference_size());
}

}  // namespace
