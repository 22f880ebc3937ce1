/*
 * Checks that controls swap sides for a left-handed player while the rest of the screen stays put.
 * One test mirrors a small JSON HUD directly; the others install a layout hook on the engine,
 * store the preference and let loading a scene do the mirroring. A frame is run after each load
 * before rectangles are read. The canvas size is shared state, so each test sets it before
 * loading.
 */
#include "frontend/control_layout.h"
#include "frontend/controls.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/widgets.h"
#include "game/core/constants.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// The fire button sits in a panel at the right edge; the stick at the lower left; the
// coin text (no control) at the top right.
const char* kHud = R"({"objects": [
  {"id": "controls", "components": [{"type": "_PlayerUIController"}]},
  {"id": "right", "name": "RightPanel", "components": [{"type": "Widget", "fields": {"anchor": [1, 0.5],
      "pivot": [1, 0.5], "size": [400, 720]}}]},
  {"id": "fire", "name": "Fire", "parent": "right", "components": [
      {"type": "Image", "fields": {"anchor": [1, 0], "pivot": [1, 0], "offset": [-50, 170], "size": [160, 160]}},
      {"type": "Button", "fields": {"anchor": [1, 0], "pivot": [1, 0], "offset": [-50, 170], "size": [160, 160],
          "on_pointer_down": [{"target": "controls", "component": "_PlayerUIController", "handler": "FirePressed"}]}}]},
  {"id": "stick", "name": "Stick", "components": [{"type": "TouchAxisArea", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "offset": [40, 40], "size": [300, 300], "horizontal_axis": "Move X", "vertical_axis": "Move Y"}}]},
  {"id": "coins", "name": "Coins", "components": [{"type": "Text", "fields": {"anchor": [1, 1], "pivot": [1, 1],
      "offset": [-20, -20], "size": [200, 40]}}]}
]})";

TEST(MirrorControls, ControlsLandMirroredAcrossTheScreenAndMirroringAgainRestoresThem) {
    engine::log::set_terminal(false);
    // The second screen is wider than the reference, so mirroring must use the current canvas
    // width and not a fixed 1280.
    for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(1560, 720)}) {
        engine::Engine e;
        engine::Canvas::set_screen_size(screen);
        auto r = e.loader().load_text(kHud, "Hud", "hud.json");
        ASSERT_NE(r.scene, nullptr) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
        // Looks the widget up afresh on each call, so it gives the rectangle as it is now: x and
        // y, then width in z and height in w.
        auto rect_of = [&](const char* path) { return e.scene().find(path)->get_component<engine::Widget>()->rect(); };
        const glm::vec4 fire = rect_of("RightPanel/Fire"), stick = rect_of("Stick"), coins = rect_of("Coins");
        const float w = engine::Canvas::size().x;

        frontend::mirror_controls(e.scene());
        // A mirrored left edge is the canvas width less the old right edge. At 1280 the fire
        // button starts at 1280 - 50 - 160 = 1070, so it lands at 1280 - 1070 - 160 = 50; height
        // and size don't change.
        EXPECT_EQ(rect_of("RightPanel/Fire"), glm::vec4(w - fire.x - fire.z, fire.y, fire.z, fire.w)) << screen.x;
        // Fire holds an Image and a Button, each with its own anchor and offset. Moving only one
        // would part the picture from the area that takes the finger.
        EXPECT_EQ(e.scene().find("RightPanel/Fire")->get_component<engine::Button>()->rect(),
                  rect_of("RightPanel/Fire"));  // the button moves with its face
        EXPECT_EQ(rect_of("Stick"), glm::vec4(w - stick.x - stick.z, stick.y, stick.z, stick.w));
        EXPECT_EQ(rect_of("Coins"), coins);

        frontend::mirror_controls(e.scene());
        EXPECT_EQ(rect_of("RightPanel/Fire"), fire);
        EXPECT_EQ(rect_of("Stick"), stick);
    }
    engine::Canvas::set_screen_size(engine::Canvas::reference_size());
}

// With the setting stored, every scene the engine starts comes up mirrored; without it, as built.
TEST(MirrorControls, TheEngineLaysOutEachNewSceneByTheStoredHand) {
    engine::log::set_terminal(false);
    engine::Canvas::set_screen_size(engine::Canvas::reference_size());
    for (int left : {0, 1}) {
        engine::Engine e;
        // The preference is stored after the hook is installed, so the hook must read it when a
        // scene starts and not at this call.
        frontend::lay_out_controls_by_hand(e);
        e.prefs().set_int(std::string(frontend::kLeftHandedKey), left);
        // The second load shows that the hook acts on each scene and not just on the first.
        for (int i = 0; i < 2; ++i) {
            auto r = e.loader().load_text(kHud, "Hud", "hud.json");
            ASSERT_NE(r.scene, nullptr) << r.error;
            e.load_scene(std::move(r.scene));
            e.frame(1 / 60.f);
            const glm::vec4 stick = e.scene().find("Stick")->get_component<engine::Widget>()->rect();
            // The stick is 300 wide and 40 from the left edge, so mirrored it starts at 940.
            EXPECT_EQ(stick.x, left ? 1280 - 40 - 300 : 40) << "left-handed " << left << ", scene " << i;
        }
    }
}

// On the shipped level the ammunition count changes sides with the fire and reload buttons
// and keeps to the edge it faces; the coins, the timer and the pause button stay put.
TEST(MirrorControls, OnTheShippedLevelTheAmmunitionCountGoesWithTheFireButton) {
    engine::log::set_terminal(false);
    engine::Canvas::set_screen_size(engine::Canvas::reference_size());
    // Filled by the right-handed pass and read by the left-handed one, so 0 must come before 1;
    // operator[] would otherwise insert empty rectangles without complaint.
    std::map<std::string, glm::vec4> right;
    for (int left : {0, 1}) {
        engine::Engine e(HUNT_ASSETS);
        // An in-memory store starts each pass empty and leaves no file behind. It has to be set
        // before the preference is written, or the value would go to the store it replaces.
        e.set_prefs(std::make_unique<engine::PrefStore>(":memory:"));
        e.prefs().set_int(std::string(frontend::kLeftHandedKey), left);
        frontend::lay_out_controls_by_hand(e);
        e.load_scene("GamePlay");
        e.frame(1 / 60.f);
        ASSERT_EQ(e.active_scene_name(), "GamePlay");
        auto* ammo = frontend::field_object(e.scene(), "_PlayerUIManager", "ammoText");
        ASSERT_NE(ammo, nullptr);
        const auto& text = *ammo->get_component<engine::Text>();
        // The alignment must flip along with the box, or the digits would sit against its inner
        // side, away from the screen edge.
        EXPECT_EQ(text.alignment, left ? engine::TextAlign::MiddleLeft : engine::TextAlign::MiddleRight);
        for (const char* name : {"AmmoText", "FireButton", "CashText", "TimerText", "PauseButton"}) {
            engine::SceneObject* o = e.scene().find(name);
            ASSERT_NE(o, nullptr) << name;
            const glm::vec4 r = o->get_component<engine::Widget>()->rect();
            if (!left) {
                right[name] = r;
                continue;
            }
            const glm::vec4 was = right[name];
            const bool moves = std::string(name) == "AmmoText" || std::string(name) == "FireButton";
            // Whole rectangles are compared, so a control that moves must also keep its height on
            // screen and its size.
            const glm::vec4 expected = moves ? glm::vec4(1280 - was.x - was.z, was.y, was.z, was.w) : was;
            EXPECT_EQ(r, expected) << name;
        }
    }
}

}  // namespace
