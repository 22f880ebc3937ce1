/*
 * Builds a small scene of ground, player and HUD from the project's templates and feeds pointer
 * presses, moves and releases to the UI system, as fingers would. The results are read from the
 * player input for fire, reload and movement, and from the camera rig for the view. Drags are
 * checked after frames have run, button presses at once. Each test gets its own engine, and the
 * canvas is set to its reference size so that pixel offsets and canvas units agree.
 */
#include "game/player/touch_controls.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "kit/player/camera_rig.h"
#include "kit/player/player_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float kFrame = 1 / 60.f;

// The hunt scene's player with the gameplay screen's controls over it.
class TouchLayout : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_terminal(false);
        engine::Canvas::set_screen_size(engine::Canvas::reference_size());
        auto loaded = e.loader().load_text(
            R"({"objects": [
              {"id": "ground", "name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [50, 1, 50]}}]},
              {"id": "player", "template": "player/fps_player", "position": [0, 0.01, 0], "components": [{"type": "WeaponHolder"}]},
              {"id": "hud", "template": "player/hud", "overrides": {"_PlayerUIManager": {"playerInputObject": "player"}, "TouchControls": {"player": "player"}}}
            ]})",
            "T", "t.json");
        ASSERT_TRUE(loaded.scene) << loaded.error;
        e.load_scene(std::move(loaded.scene));
        e.frame(kFrame);
        ui = e.service<engine::UiSystem>();
        input = e.scene().find("FPS Player")->get_component<kit::PlayerInput>();
        rig = e.scene().find("FPS Player")->get_component_in_children<kit::CameraRig>();
        ASSERT_TRUE(ui && input && rig);
    }
    // The screen point (pixels from the top left) at the centre of a widget.
    glm::vec2 centre_of(const char* name) {
        // rect() gives x, y, width and height in canvas units, while the pointer calls take
        // pixels, so the centre is converted before it is returned.
        const glm::vec4 r = e.scene().find(name)->get_component<engine::Widget>()->rect();
        return engine::Canvas::canvas_to_screen({r.x + r.z / 2, r.y + r.w / 2});
    }
    std::vector<engine::Button*> buttons() {
        std::vector<engine::Button*> out;
        e.scene().find_components(out);
        return out;
    }

    engine::Engine e{HUNT_ASSETS};
    // Borrowed from the engine above. They are set once SetUp has loaded the scene, and the two
    // components are valid only while that scene stays loaded.
    engine::UiSystem* ui = nullptr;
    kit::PlayerInput* input = nullptr;
    kit::CameraRig* rig = nullptr;
};

TEST_F(TouchLayout, EveryButtonIsAtLeastNineMillimetresOnScreenAndTakesThePointerOverTheLookArea) {
    const auto all = buttons();
    // Guards the loop: with an empty list it would check nothing and the test would still pass.
    ASSERT_EQ(all.size(), 6u);
    for (engine::Button* b : all) {
        SCOPED_TRACE(b->object().name());
        const glm::vec4 r = b->rect();
        EXPECT_GE(r.z, 96);  // 9 mm of a 6-inch phone's 68 mm height is 95 units
        EXPECT_GE(r.w, 96);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.z, engine::Canvas::size().x);
        EXPECT_LE(r.y + r.w, engine::Canvas::size().y);
        const glm::vec2 c(r.x + r.z / 2, r.y + r.w / 2);
        EXPECT_EQ(engine::UiInput::hit(e.scene(), c), b);
        for (engine::Button* o : all) {
            if (o == b) continue;
            const glm::vec4 q = o->rect();
            // Two rects are apart when, on either axis, one ends before or exactly where the other
            // begins. Spans 0 to 96 and 96 to 192 share an edge and still count as apart.
            const bool apart = r.x + r.z <= q.x || q.x + q.z <= r.x || r.y + r.w <= q.y || q.y + q.w <= r.y;
            EXPECT_TRUE(apart) << "overlaps " << o->object().name();
        }
    }
}

TEST_F(TouchLayout, ATapOnFireFiresWithoutTurningTheView) {
    const float yaw = rig->yaw();
    const glm::vec2 p = centre_of("FireButton");
    ASSERT_TRUE(ui->pointer_down(0, p));
    EXPECT_TRUE(input->fire_held);
    ui->pointer_move(0, p + glm::vec2(30, -20));  // a finger rolls on the button
    e.frame(kFrame);
    e.frame(kFrame);
    ui->pointer_up(0, p + glm::vec2(30, -20));
    e.frame(kFrame);
    EXPECT_FALSE(input->fire_held);
    // Exact equality is meant: the pointer went down on the button, so none of its later drift may
    // reach the look area.
    EXPECT_EQ(rig->yaw(), yaw);
}

TEST_F(TouchLayout, TheReloadButtonAsksTheGunToReload) {
    const glm::vec2 p = centre_of("ReloadButton");
    ui->pointer_down(0, p);
    EXPECT_FALSE(input->reload_requested);  // on the release over the button
    ui->pointer_up(0, p);
    EXPECT_TRUE(input->reload_requested);
}

TEST_F(TouchLayout, DraggingTheLookAreaTurnsTheViewAndTheStickMovesThePlayer) {
    const float yaw = rig->yaw();
    const glm::vec2 look = centre_of("LookArea") + glm::vec2(0, -200);  // above the buttons
    ASSERT_EQ(engine::UiInput::hit(e.scene(), engine::Canvas::screen_to_canvas(look)),
              e.scene().find("LookArea")->get_component<engine::Widget>());
    ui->pointer_down(1, look);
    ui->pointer_move(1, look + glm::vec2(50, 0));  // 50 units right at 0.2 degrees a unit
    e.frame(kFrame);
    e.frame(kFrame);
    ui->pointer_up(1, look + glm::vec2(50, 0));
    EXPECT_NEAR(rig->yaw(), yaw + 10, 1e-3);

    const glm::vec2 stick = centre_of("MoveStick");
    auto* controls = e.scene().find("PlayerControls")->get_component<game::TouchControls>();
    const float zone = controls->dead_zone;
    ui->pointer_down(2, stick);
    // Each offset is taken from the stick's centre, not from the previous move, and 100 units is
    // full deflection.
    ui->pointer_move(2, stick + glm::vec2(0, -100 * zone * 0.9f));  // a twitch inside the dead zone
    e.frame(kFrame);
    EXPECT_EQ(input->move, glm::vec2(0));
    ui->pointer_move(2, stick + glm::vec2(0, -60));  // up the screen: forward
    e.frame(kFrame);
    // Deflection is rescaled from the edge of the dead zone, so movement starts from 0 there
    // instead of with a jump. With a dead zone of 0.2, a push of 60 units would give (0.6 - 0.2) /
    // (1 - 0.2) = 0.5.
    EXPECT_NEAR(controls->stick().y, (0.6f - zone) / (1 - zone), 1e-4);
    EXPECT_NEAR(input->move.y, (0.6f - zone) / (1 - zone), 1e-4);
    ui->pointer_move(2, stick + glm::vec2(0, -400));  // past the rim: full deflection
    e.frame(kFrame);
    EXPECT_NEAR(input->move.y, 1, 1e-4);
    // Lifted: back to the centre in the very next frame, and the player stops.
    ui->pointer_up(2, stick + glm::vec2(0, -400));
    e.frame(kFrame);
    EXPECT_EQ(controls->stick(), glm::vec2(0));
    EXPECT_EQ(input->move, glm::vec2(0));
}

}  // namespace
