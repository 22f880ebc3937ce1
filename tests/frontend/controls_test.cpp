// What a finger can reach on screen: a tap lands at a button's middle only when the
// top-most widget there is the button's own, and a widget is uncovered when nothing drawn
// after it overlaps it (its caption aside, but not a mark laid over it that takes fingers).
#include "frontend/controls.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/widgets.h"
#include "frontend/harness_probe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Buttons in the lower left of the reference canvas, with what may lie over them: a
// panel beneath all of them, a caption, a lock mark, a half-covering image, an empty text
// and a transparent image.
const char* kScreen = R"({"objects": [
  {"id": "probe", "name": "Probe", "components": [{"type": "HarnessProbe"}]},
  {"id": "panel", "name": "Panel", "components": [{"type": "Image", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "size": [1280, 720], "color": [0, 0, 0, 0.5]}}]},
  {"id": "plain", "name": "Plain", "components": [{"type": "Button", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "offset": [100, 100], "size": [100, 100],
      "on_click": [{"target": "probe", "component": "HarnessProbe", "handler": "Increment"}]}}]},
  {"id": "caption", "name": "Caption", "parent": "plain", "components": [{"type": "Text", "fields": {
      "size": [100, 100], "text": "GO", "raycast_target": false}}]},
  {"id": "locked", "name": "Locked", "components": [{"type": "Button", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "offset": [300, 100], "size": [100, 100],
      "on_click": [{"target": "probe", "component": "HarnessProbe", "handler": "Add", "arg": 5}]}}]},
  {"id": "lock", "name": "Lock", "parent": "locked", "components": [{"type": "Image", "fields": {"size": [100, 100]}}]},
  {"id": "edge", "name": "Edged", "components": [{"type": "Button", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "offset": [500, 100], "size": [100, 100],
      "on_click": [{"target": "probe", "component": "HarnessProbe", "handler": "Add", "arg": 10}]}}]},
  {"id": "corner", "name": "Corner", "components": [{"type": "Image", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "offset": [580, 180], "size": [60, 60]}}]},
  {"id": "ghosts", "name": "Ghosts", "components": [{"type": "Text", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "offset": [100, 100], "size": [100, 100], "text": ""}},
      {"type": "Image", "fields": {"anchor": [0, 0], "pivot": [0, 0], "offset": [100, 100], "size": [100, 100],
      "color": [1, 1, 1, 0], "raycast_target": false}}]}
]})";

struct ControlsTest : ::testing::Test {
    engine::Engine e;

    void SetUp() override {
        engine::log::set_terminal(false);
        engine::Canvas::set_screen_size(engine::Canvas::reference_size());
        auto r = e.loader().load_text(kScreen, "Controls", "controls.json");
        ASSERT_TRUE(r.scene) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
    }
    engine::Button& button(const char* name) { return *e.scene().find(name, true)->get_component<engine::Button>(); }
    std::string covered_by(const char* name) {
        const engine::Widget* w = frontend::covering_widget(e.scene(), button(name));
        return w ? w->object().name() : "";
    }
    int counter() { return e.scene().find("Probe")->get_component<frontend::HarnessProbe>()->counter; }
};

TEST_F(ControlsTest, ATapLandsOnlyWhereTheButtonShowsAndTakesTheFingerAtItsMiddle) {
    EXPECT_EQ(frontend::tap_where_shown(e, button("Plain")), "");
    EXPECT_EQ(counter(), 1) << "the tap went through the engine's pointer input and clicked";
    EXPECT_EQ(frontend::tap_where_shown(e, button("Locked")), "button 'Locked' is covered by 'Lock' on screen");
    EXPECT_EQ(frontend::tap_where_shown(e, button("Edged")), "") << "the corner image leaves its middle free";
    EXPECT_EQ(counter(), 11);
    button("Plain").offset = {-300, 100};
    EXPECT_EQ(frontend::tap_where_shown(e, button("Plain")), "button 'Plain' is off screen");
    EXPECT_EQ(counter(), 11);
}

TEST_F(ControlsTest, AWidgetIsUncoveredWhenNothingDrawnAfterItOverlapsIt) {
    EXPECT_EQ(covered_by("Plain"), "") << "the panel lies beneath, the caption is its own, the ghosts show nothing";
    EXPECT_EQ(covered_by("Locked"), "Lock");
    EXPECT_EQ(covered_by("Edged"), "Corner") << "a corner over it is enough";
    e.scene().find("Ghosts")->get_component<engine::Text>()->text = "now it shows";
    EXPECT_EQ(covered_by("Plain"), "Ghosts");
    EXPECT_TRUE(frontend::drawn(button("Plain")));
    button("Plain").offset = {-300, 100};
    EXPECT_FALSE(frontend::drawn(button("Plain"))) << "off the canvas";
    e.scene().find("Locked")->set_active(false);
    EXPECT_FALSE(frontend::drawn(button("Locked")));
}

}  // namespace
