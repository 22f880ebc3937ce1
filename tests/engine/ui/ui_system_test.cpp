#include "engine/ui/ui_system.h"

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/virtual_axes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UiTestTarget : public engine::Component {
public:
    std::vector<std::string> calls;
    void Pick(int n) { calls.push_back("pick " + std::to_string(n)); }
    void Zoom(float v) { calls.push_back("zoom " + std::to_string(v)); }
    void Back() { calls.push_back("back"); }
};
HUNT_COMPONENT(UiTestTarget, HUNT_HANDLER(Pick), HUNT_HANDLER(Zoom), HUNT_HANDLER(Back));

// Two overlapping buttons in the middle (the later one on top), a panel image that covers
// a third button, a button anchored to the right edge, and a drag area on the left.
const char* kScene = R"({"objects": [
  {"id": "t", "components": [{"type": "UiTestTarget"}]},
  {"id": "low", "components": [{"type": "Button", "fields": {"size": [300, 100],
      "on_click": [{"target": "t", "component": "UiTestTarget", "handler": "Pick", "arg": 1}]}}]},
  {"id": "high", "components": [{"type": "Button", "fields": {"size": [100, 100],
      "on_click": [{"target": "t", "component": "UiTestTarget", "handler": "Pick", "arg": 2}]}}]},
  {"id": "covered", "components": [{"type": "Button", "fields": {"offset": [0, 200], "size": [100, 100],
      "on_click": [{"target": "t", "component": "UiTestTarget", "handler": "Zoom", "arg": 2.5}]}}]},
  {"id": "panel", "components": [{"type": "Image", "fields": {"offset": [0, 200], "size": [400, 150]}}]},
  {"id": "right", "components": [{"type": "Button", "fields": {"anchor": [1, 0.5], "pivot": [1, 0.5],
      "offset": [-20, 0], "size": [100, 100],
      "on_click": [{"target": "t", "component": "UiTestTarget", "handler": "Back"}]}}]},
  {"id": "drag", "components": [{"type": "TouchAxisArea", "fields": {"anchor": [0, 0.5], "pivot": [0, 0.5],
      "size": [300, 300], "sensitivity": 0.01}}]}
]})";

struct UiFixture : ::testing::Test {
    engine::Engine e;
    engine::UiSystem* ui = nullptr;
    UiTestTarget* target = nullptr;

    void SetUp() override {
        engine::log::set_terminal(false);
        engine::Canvas::set_screen_size(engine::Canvas::reference_size());
        auto r = e.loader().load_text(kScene, "Ui", "ui.json");
        ASSERT_NE(r.scene, nullptr) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
        ui = e.service<engine::UiSystem>();
        ASSERT_NE(ui, nullptr);
        target = e.scene().find("t")->get_component<UiTestTarget>();
    }
    void TearDown() override { engine::Canvas::set_screen_size(engine::Canvas::reference_size()); }

    // A tap at a point given in canvas units.
    void tap(glm::vec2 canvas_point) {
        glm::vec2 px = engine::Canvas::canvas_to_screen(canvas_point);
        ui->pointer_down(0, px);
        ui->pointer_up(0, px);
    }
};

TEST_F(UiFixture, ATouchOnOverlappingWidgetsReachesTheTopOneOnly) {
    const glm::vec2 mid = engine::Canvas::size() * 0.5f;
    tap(mid);                      // both buttons are here: the later one is on top
    tap(mid + glm::vec2(120, 0));  // only the lower one reaches here
    tap(mid + glm::vec2(0, 200));  // the panel image covers this button
    EXPECT_EQ(target->calls, (std::vector<std::string>{"pick 2", "pick 1"}));
}

TEST_F(UiFixture, BindingsPassTheirIntegerAndFloatArguments) {
    e.scene().find("panel")->set_active(false);
    tap(engine::Canvas::size() * 0.5f + glm::vec2(0, 200));
    tap(engine::Canvas::size() * 0.5f);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"zoom 2.500000", "pick 2"}));
}

TEST_F(UiFixture, AWidgetAnchoredToTheRightEdgeFollowsItOnA19point5By9Phone) {
    const struct {
        glm::vec2 screen;
        glm::vec2 canvas;
    } phones[] = {{{1920, 1080}, {1280, 720}}, {{2340, 1080}, {1560, 720}}, {{1024, 768}, {1280, 960}}};
    for (const auto& p : phones) {
        SCOPED_TRACE(p.screen.x);
        engine::Canvas::set_screen_size(p.screen);
        EXPECT_NEAR(engine::Canvas::size().x, p.canvas.x, 0.5f);
        EXPECT_NEAR(engine::Canvas::size().y, p.canvas.y, 0.5f);
        glm::vec4 r = e.scene().find("right")->get_component<engine::Button>()->rect();
        EXPECT_NEAR(r.x + r.z, p.canvas.x - 20, 0.5f);  // 20 units in from the right edge
        target->calls.clear();
        // A tap 70 px in from the right edge of the real screen hits it.
        ui->pointer_down(0, {p.screen.x - 70 * engine::Canvas::scale(), p.screen.y * 0.5f});
        ui->pointer_up(0, {p.screen.x - 70 * engine::Canvas::scale(), p.screen.y * 0.5f});
        EXPECT_EQ(target->calls, (std::vector<std::string>{"back"}));
    }
}

TEST_F(UiFixture, ADragOnATouchAreaFeedsTheHorizontalAxisUntilReleased) {
    const float y = engine::Canvas::size().y * 0.5f;
    auto px = [&](float x) { return engine::Canvas::canvas_to_screen({x, y}); };
    ui->pointer_down(3, px(100));
    ui->pointer_move(3, px(150));
    e.frame(1 / 60.f);
    EXPECT_NEAR(engine::VirtualAxes::get("Horizontal"), 0.5f, 1e-4);
    e.frame(1 / 60.f);  // held still: no drag this frame
    EXPECT_NEAR(engine::VirtualAxes::get("Horizontal"), 0.0f, 1e-4);
    ui->pointer_move(3, px(120));
    ui->pointer_up(3, px(120));
    ui->pointer_move(3, px(250));  // after release: nothing
    e.frame(1 / 60.f);
    EXPECT_NEAR(engine::VirtualAxes::get("Horizontal"), -0.3f, 1e-4);
    e.frame(1 / 60.f);
    EXPECT_NEAR(engine::VirtualAxes::get("Horizontal"), 0.0f, 1e-4);
    // A held value (the harness's axis command) wins over the touch area.
    engine::VirtualAxes::hold("Horizontal", 1);
    e.frame(1 / 60.f);
    EXPECT_EQ(engine::VirtualAxes::get("Horizontal"), 1);
}

}  // namespace
