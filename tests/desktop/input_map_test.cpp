/*
 * Feeds made-up SDL events to desktop::InputMapper and checks what comes out the other side: which
 * buttons are held, the look axes, the player's move vector and the mouse capture. SetUp loads a
 * small scene of controls and connects the mapper to settings and a capture callback owned by the
 * fixture. A test then queues events with send, runs frame so that the engine and the mapper take
 * their steps, and only then reads the results. The look axes and the canvas size are static state
 * shared by the whole process, so SetUp resets them before the mapper is built.
 */
#include "desktop/input_map.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/virtual_axes.h"
#include "engine/ui/widgets.h"
#include "game/core/_constants.h"
#include "kit/player/player_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The gameplay controls as a phone player has them: the look area on the right half, the
// fire and jump buttons over it, the pause button at the top right, and the player's input.
const char* kControls = R"({"objects": [
  {"id": "controls", "name": "Controls", "components": [{"type": "_PlayerUIController"}]},
  {"id": "screens", "name": "Screens", "components": [{"type": "_GameUIController"}]},
  {"id": "player", "name": "Player", "components": [{"type": "PlayerInput"}]},
  {"id": "look", "name": "LookArea", "components": [{"type": "TouchAxisArea", "fields": {"anchor": [1, 0.5],
      "pivot": [1, 0.5], "size": [640, 720], "horizontal_axis": "Look X", "vertical_axis": "Look Y", "sensitivity": 0.2}}]},
  {"id": "fire", "name": "FireButton", "components": [{"type": "Button", "fields": {"anchor": [1, 0], "pivot": [1, 0],
      "offset": [-50, 170], "size": [160, 160],
      "on_pointer_down": [{"target": "controls", "component": "_PlayerUIController", "handler": "FirePressed"}],
      "on_pointer_up": [{"target": "controls", "component": "_PlayerUIController", "handler": "FireReleased"}]}}]},
  {"id": "jump", "name": "JumpButton", "components": [{"type": "Button", "fields": {"anchor": [1, 0], "pivot": [1, 0],
      "offset": [-250, 40], "size": [100, 100],
      "on_pointer_down": [{"target": "controls", "component": "_PlayerUIController", "handler": "JumpPressed"}],
      "on_pointer_up": [{"target": "controls", "component": "_PlayerUIController", "handler": "JumpUnPressed"}]}}]},
  {"id": "pause", "name": "PauseButton", "components": [{"type": "Button", "fields": {"anchor": [1, 1], "pivot": [1, 1],
      "offset": [-20, -20], "size": [90, 90],
      "on_click": [{"target": "screens", "component": "_GameUIController", "handler": "GamePaused"}]}}]},
  {"id": "hidden", "name": "HiddenButton", "components": [{"type": "Button", "fields": {"anchor": [0, 0],
      "pivot": [0, 0], "offset": [50, 50], "size": [60, 60]}}]},
  {"id": "cover", "name": "Cover", "components": [{"type": "Image", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "size": [200, 200]}}]}
]})";

// SDL gives touch positions and movements as fractions of the window, so pixels are divided by its
// size: (964, 264) becomes about (0.753, 0.367). The divisors must match the fixture's window, or
// touches land beside the buttons they aim at.
SDL_Event finger(Uint32 type, SDL_FingerID id, glm::vec2 screen_px, glm::vec2 delta_px = glm::vec2(0)) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = screen_px.x / 1280.0f;
    e.tfinger.y = screen_px.y / 720.0f;
    e.tfinger.dx = delta_px.x / 1280.0f;
    e.tfinger.dy = delta_px.y / 720.0f;
    return e;
}

// Mouse events carry whole window pixels, unlike touches, so fractions are cut off here. `which`
// names the device; SDL_TOUCH_MOUSEID there marks a mouse event SDL made from a touch.
SDL_Event mouse_button(Uint32 type, Uint8 button, glm::vec2 px, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = static_cast<Sint32>(px.x);
    e.button.y = static_cast<Sint32>(px.y);
    return e;
}

// Only the relative movement is filled in, the part that still has meaning while the mouse is
// captured; the position stays 0.
SDL_Event mouse_motion(glm::ivec2 rel, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.xrel = rel.x;
    e.motion.yrel = rel.y;
    return e;
}

// Only the key code is set; scancode, modifiers and repeat stay 0, so each event looks like a
// first press or a plain release.
SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}

struct InputMapFixture : ::testing::Test {
    engine::Engine e;
    std::unique_ptr<desktop::InputMapper> input;
    desktop::PlayerSettings settings;
    std::vector<bool> captures;
    const glm::vec2 window{1280, 720};

    void SetUp() override {
        engine::log::set_terminal(false);
        _Constants::reset_for_tests();
        engine::VirtualAxes::clear();
        engine::Canvas::set_screen_size(engine::Canvas::reference_size());
        e.time().time_scale = 1;
        input = std::make_unique<desktop::InputMapper>(e);
        input->set_settings(&settings);
        // Keeps each request in order, so a test can tell one capture from a repeated one.
        input->set_capture = [this](bool on) { captures.push_back(on); };
        load();
    }
    // The mapper goes first, while the settings it points to and the list its callback writes to
    // still exist. Left to the members' own order of destruction, both would be gone before it, as
    // they are declared after it.
    void TearDown() override { input.reset(); }

    // Also called in mid-test to change scenes. It runs the engine's frame without after_frame, so
    // the mapper's own step first meets the new scene at the next frame().
    void load() {
        auto r = e.loader().load_text(kControls, "Controls", "controls.json");
        ASSERT_NE(r.scene, nullptr) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
    }
    void send(const SDL_Event& ev) { input->handle(ev, window); }
    // Events sent beforehand are in place when the engine's frame runs; after_frame must follow
    // it, and expectations read the state after both.
    void frame() {
        e.frame(1 / 60.f);
        input->after_frame();
    }
    // Looks the button up anew on each call, so after load() it gives the new scene's button. The
    // name must belong to an object that has a Button.
    engine::Button& button(const char* name) { return *e.scene().find(name)->get_component<engine::Button>(); }
    glm::vec2 look() const { return {engine::VirtualAxes::get("Look X"), engine::VirtualAxes::get("Look Y")}; }
    // Screen pixels (top left) of a button's middle.
    glm::vec2 middle_of(const char* name) {
        // The rect is x, y, width, height with y upwards. On a 1280 x 720 canvas FireButton spans
        // x 1070 to 1230 and y 170 to 330, so its middle (1150, 250) is screen pixel (1150, 470).
        glm::vec4 r = button(name).rect();
        return engine::Canvas::canvas_to_screen({r.x + r.z / 2, r.y + r.w / 2});
    }
};

TEST_F(InputMapFixture, FingersHoldTheFireButtonAndDragTheLookAreaTogether) {
    send(finger(SDL_FINGERDOWN, 1, middle_of("FireButton")));
    // This point is in the right half but left of the fire button, so the finger lands on the look
    // area alone.
    send(finger(SDL_FINGERDOWN, 2, {900, 300}));
    frame();
    EXPECT_TRUE(button("FireButton").pressed());
    send(finger(SDL_FINGERMOTION, 2, {964, 264}, {64, -36}));
    frame();
    EXPECT_NEAR(look().x, 64 * 0.2f, 1e-3f);
    EXPECT_NEAR(look().y, 36 * 0.2f, 1e-3f);  // dragging up looks up
    EXPECT_TRUE(button("FireButton").pressed());

    // Lifting the drag finger leaves fire held; lifting the fire finger lets it go.
    send(finger(SDL_FINGERUP, 2, {964, 264}));
    frame();
    EXPECT_TRUE(button("FireButton").pressed());
    send(finger(SDL_FINGERUP, 1, middle_of("FireButton")));
    frame();
    EXPECT_FALSE(button("FireButton").pressed());
}

// The fire button lies over the look area, so a slide that leaked through would turn the view by
// (2.4, 1.6). The finger stays inside the 160 px button throughout.
TEST_F(InputMapFixture, ATapOnFireNeverMovesTheAim) {
    const glm::vec2 at = middle_of("FireButton");
    send(finger(SDL_FINGERDOWN, 1, at));
    frame();
    // The finger slides a little while it presses, as thumbs do.
    send(finger(SDL_FINGERMOTION, 1, at + glm::vec2(12, -8), {12, -8}));
    frame();
    EXPECT_EQ(look(), glm::vec2(0));
    send(finger(SDL_FINGERUP, 1, at + glm::vec2(12, -8)));
    frame();
    EXPECT_EQ(look(), glm::vec2(0));
    EXPECT_FALSE(button("FireButton").pressed());
}

TEST_F(InputMapFixture, TheLookDragFollowsTheSensitivityOfTheViewAndInvertedLook) {
    struct Case {
        int sensitivity;
        bool invert;
        glm::vec2 expected;  // 64 px right and 36 px up at axis sensitivity 0.2
    };
    // Sensitivity works as a percentage on top of the axis's 0.2: 64 px gives 12.8 at 100, 25.6 at
    // 200 and 6.4 at 50. Inverting flips only the vertical part, 36 * 0.2 * 0.5 = 3.6, to -3.6.
    for (const Case& c : {Case{100, false, {12.8f, 7.2f}}, Case{200, false, {25.6f, 14.4f}},
                          Case{50, true, {6.4f, -3.6f}}}) {
        // Changed in place, without another set_settings: the mapper has to read the values
        // through its pointer.
        settings.look_sensitivity = c.sensitivity;
        settings.invert_y = c.invert;
        send(finger(SDL_FINGERDOWN, 5, {900, 300}));
        frame();
        send(finger(SDL_FINGERMOTION, 5, {964, 264}, {64, -36}));
        frame();
        EXPECT_NEAR(look().x, c.expected.x, 1e-3f) << c.sensitivity;
        EXPECT_NEAR(look().y, c.expected.y, 1e-3f) << c.sensitivity << (c.invert ? " inverted" : "");
        // Ends the drag, so the next case can start a new one with the same finger id.
        send(finger(SDL_FINGERUP, 5, {964, 264}));
        frame();
    }
}

TEST_F(InputMapFixture, AClickInTheViewCapturesTheMouseWithoutFiringThenButtonsFireAndEscLetsGo) {
    // Press and release both arrive before the frame, so capture has to outlast the release of the
    // click that began it.
    send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {900, 300}));
    send(mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, {900, 300}));
    frame();
    ASSERT_TRUE(input->captured());
    EXPECT_EQ(captures, std::vector<bool>{true});
    EXPECT_FALSE(button("FireButton").pressed());

    send(mouse_motion({40, 0}));  // the pointer's warp as it is captured
    send(mouse_motion({40, 0}));
    frame();
    EXPECT_EQ(look(), glm::vec2(0));
    // Mouse y grows downwards, so 10 px down gives -2 on the vertical axis while 30 px right gives
    // 6.
    send(mouse_motion({30, 10}));
    // Once captured, the left button fires wherever the pointer is; (0, 0) is far from the fire
    // button.
    send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {0, 0}));
    frame();
    EXPECT_TRUE(button("FireButton").pressed());
    EXPECT_NEAR(look().x, 30 * 0.2f, 1e-3f);
    EXPECT_NEAR(look().y, -10 * 0.2f, 1e-3f);

    // No button release is sent: Escape alone must end the capture, let go of fire and hold the
    // pause button.
    send(key(SDL_KEYDOWN, SDLK_ESCAPE));
    frame();
    EXPECT_FALSE(input->captured());
    EXPECT_FALSE(button("FireButton").pressed());
    EXPECT_TRUE(button("PauseButton").pressed());
}

// The touch itself already arrives as a finger event, so acting on its mouse copy as well would
// press a button twice or capture the mouse.
TEST_F(InputMapFixture, MouseEventsMadeUpFromTouchesAreIgnored) {
    send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, middle_of("JumpButton"), SDL_TOUCH_MOUSEID));
    send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {900, 300}, SDL_TOUCH_MOUSEID));
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    EXPECT_FALSE(input->captured());
}

TEST_F(InputMapFixture, NoMouseCaptureWhileGameTimeStands) {
    e.time().time_scale = 0;  // a dialogue is open
    send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {900, 300}));
    frame();
    EXPECT_FALSE(input->captured());

    e.time().time_scale = 1;
    // The refused press is released first, so that the next one is a new click.
    send(mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, {900, 300}));
    send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {900, 300}));
    frame();
    ASSERT_TRUE(input->captured());
    e.time().time_scale = 0;  // the level ended: the pointer is the player's again
    // No event is sent here; the frame itself has to notice that time stands still.
    frame();
    EXPECT_FALSE(input->captured());
}

TEST_F(InputMapFixture, KeysHoldTheButtonsBoundToTheirControlsAndMoveThePlayer) {
    send(key(SDL_KEYDOWN, SDLK_SPACE));
    send(key(SDL_KEYDOWN, SDLK_w));
    send(key(SDL_KEYDOWN, SDLK_d));
    frame();
    EXPECT_TRUE(button("JumpButton").pressed());
    auto* player = e.scene().find("Player")->get_component<kit::PlayerInput>();
    // Two keys at once give a direction of length 1, not (1, 1): each part is 1/√2, about 0.7071,
    // so diagonal movement is no faster.
    EXPECT_NEAR(player->move.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(player->move.y, 0.7071f, 1e-3f);

    send(key(SDL_KEYUP, SDLK_SPACE));
    send(key(SDL_KEYUP, SDLK_d));
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    EXPECT_EQ(player->move, glm::vec2(0, 1));
    send(key(SDL_KEYUP, SDLK_w));
    frame();
    EXPECT_EQ(player->move, glm::vec2(0));
}

TEST_F(InputMapFixture, AKeyHeldAcrossASceneChangeLetsGoOfNothingInTheNewScene) {
    send(key(SDL_KEYDOWN, SDLK_SPACE));
    frame();
    ASSERT_TRUE(button("JumpButton").pressed());
    // The key comes up in the very frame the next scene starts: the old button is gone.
    load();
    send(key(SDL_KEYUP, SDLK_SPACE));
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    // A fresh press must work in the new scene, which shows that the key did not stay marked as
    // held.
    send(key(SDL_KEYDOWN, SDLK_SPACE));
    frame();
    EXPECT_TRUE(button("JumpButton").pressed());
}

TEST_F(InputMapFixture, OpeningTheSettingsLetsGoOfHeldKeysAndLaterLiftsStillReachTheGame) {
    send(key(SDL_KEYDOWN, SDLK_SPACE));
    send(finger(SDL_FINGERDOWN, 3, middle_of("FireButton")));
    frame();
    ASSERT_TRUE(button("JumpButton").pressed());
    ASSERT_TRUE(button("FireButton").pressed());

    // Space is still down and gets no key-up event, so blocking itself must release the jump
    // button.
    input->set_blocked(true);
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    send(finger(SDL_FINGERDOWN, 4, middle_of("JumpButton")));  // taps on the panel reach nothing
    // This finger went down before the block, so its lift must still get through, or fire would
    // stay held behind the panel.
    send(finger(SDL_FINGERUP, 3, middle_of("FireButton")));
    frame();
    EXPECT_FALSE(button("FireButton").pressed());
    EXPECT_FALSE(button("JumpButton").pressed());
}

}  // namespace
