// The window's input mapper on a small scene of gameplay controls, for the desktop's input
// tests: SDL events made by hand, frames run at 1/60 s, the mapper's pointer capture recorded.
#pragma once

#include "display/input_map.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/virtual_axes.h"
#include "engine/ui/widgets.h"
#include "game/core/constants.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include "tests/support/game_fixture.h"

#include <memory>
#include <vector>

// The gameplay controls as a phone player has them: the look area on the right half, the
// fire, jump and reload buttons over it, the pause button at the top right, and the player's input.
inline const char* kControls = R"({"objects": [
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
  {"id": "reload", "name": "ReloadButton", "components": [{"type": "Button", "fields": {"anchor": [1, 0],
      "pivot": [1, 0], "offset": [-420, 40], "size": [100, 100],
      "on_pointer_down": [{"target": "controls", "component": "_PlayerUIController", "handler": "Reload", "arg": 0}]}}]},
  {"id": "pause", "name": "PauseButton", "components": [{"type": "Button", "fields": {"anchor": [1, 1], "pivot": [1, 1],
      "offset": [-20, -20], "size": [90, 90],
      "on_click": [{"target": "screens", "component": "_GameUIController", "handler": "GamePaused"}]}}]},
  {"id": "hidden", "name": "HiddenButton", "components": [{"type": "Button", "fields": {"anchor": [0, 0],
      "pivot": [0, 0], "offset": [50, 50], "size": [60, 60]}}]},
  {"id": "cover", "name": "Cover", "components": [{"type": "Image", "fields": {"anchor": [0, 0], "pivot": [0, 0],
      "size": [200, 200]}}]}
]})";

// SDL reports fingers as fractions of the window, so pixels are divided by the fixture's 1280 by
// 720: (900, 300) becomes about (0.703, 0.417), and a drag of (64, -36) becomes (0.05, -0.05). Y
// grows downwards, so a negative dy is a drag up.
inline SDL_Event finger(Uint32 type, SDL_FingerID id, glm::vec2 screen_px, glm::vec2 delta_px = glm::vec2(0)) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = screen_px.x / 1280.0f;
    e.tfinger.y = screen_px.y / 720.0f;
    e.tfinger.dx = delta_px.x / 1280.0f;
    e.tfinger.dy = delta_px.y / 720.0f;
    return e;
}

// Unlike fingers, the mouse is placed in whole window pixels, with fractions cut off. Passing
// SDL_TOUCH_MOUSEID as which marks the event as one SDL made up from a touch.
inline SDL_Event mouse_button(Uint32 type, Uint8 button, glm::vec2 px, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = static_cast<Sint32>(px.x);
    e.button.y = static_cast<Sint32>(px.y);
    return e;
}

// Just the relative movement is filled in and the position is left unset, since a captured mouse
// is followed by its steps.
inline SDL_Event mouse_motion(glm::ivec2 rel, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.xrel = rel.x;
    e.motion.yrel = rel.y;
    return e;
}

// A key event as SDL sends it: the key's place on the board and what the layout calls it.
inline SDL_Event key(Uint32 type, SDL_Scancode place, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.scancode = place;
    // With no sym given, the key code is the scancode with SDL's mask bit set, so a test that
    // cares what the layout prints must pass it.
    e.key.keysym.sym = sym == SDLK_UNKNOWN ? SDL_SCANCODE_TO_KEYCODE(place) : sym;
    return e;
}

struct InputMapFixture : test_support::GameTest {
    engine::Engine e;
    std::unique_ptr<display::InputMapper> input;
    display::PlayerSettings settings;
    // Holds each capture request in order, so a test can tell one request from several.
    std::vector<bool> captures;
    const glm::vec2 window{1280, 720};

    void SetUp() override {
        GameTest::SetUp();
        // The mapper takes the mouse only while game time runs, so a scale of 0 would defeat the
        // capture tests.
        e.time().time_scale = 1;
        input = std::make_unique<display::InputMapper>(e);
        // The mapper gets a pointer, so a test may change settings or rebind keys midway and see
        // the effect on the next events.
        input->set_settings(&settings);
        input->set_capture = [this](bool on) { captures.push_back(on); };
        load();
    }
    void TearDown() override {
        // The mapper must go first: it has a pointer to settings and a callback into captures,
        // both declared after it and so destroyed before it if it were left to the destructor.
        input.reset();
        GameTest::TearDown();
    }

    // Also called in the middle of a test to change scenes, after which buttons and components
    // fetched earlier belong to the old scene. A failed assertion returns from this method alone,
    // not from a test that calls it.
    void load() {
        auto r = e.loader().load_text(kControls, "Controls", "controls.json");
        ASSERT_NE(r.scene, nullptr) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
    }
    void send(const SDL_Event& ev) { input->handle(ev, window); }
    // Events are sent before this call and results read after it. The engine's frame comes first,
    // then the mapper's after_frame, which load() does not run.
    void frame() {
        e.frame(1 / 60.f);
        input->after_frame();
    }
    // The name must be that of an object in kControls that has a Button.
    engine::Button& button(const char* name) { return *e.scene().find(name)->get_component<engine::Button>(); }
    glm::vec2 look() const { return {engine::VirtualAxes::get("Look X"), engine::VirtualAxes::get("Look Y")}; }
    // Screen pixels (top left) of a button's middle.
    glm::vec2 middle_of(const char* name) {
        // The rect is in canvas units with y upwards, the events in screen pixels with y
        // downwards. On a 1280 by 720 canvas the fire button's middle is (1150, 250), which is
        // (1150, 470) on the screen.
        glm::vec4 r = button(name).rect();
        return engine::Canvas::canvas_to_screen({r.x + r.z / 2, r.y + r.w / 2});
    }
};
