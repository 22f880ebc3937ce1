// A game controller driving the game through the input mapper: a virtual pad that SDL's
// game-controller API sees as any plugged-in one (no window needed), its events pumped
// from SDL's queue into the mapper as the window does.
#include "display/input_map.h"

#include "kit/player/player_input.h"
#include "tests/display/input_fixture.h"
#include "tests/game/hunt_level.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A pad SDL maps as a game controller: its axes and buttons in SDL's controller order.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "Test pad";
        device_ = SDL_JoystickAttachVirtualEx(&d);
        if (device_ >= 0) joystick_ = SDL_JoystickOpen(device_);
    }
    ~VirtualPad() { unplug(); }
    bool ok() const { return joystick_ != nullptr; }
    SDL_JoystickID id() const { return SDL_JoystickInstanceID(joystick_); }
    void unplug() {
        if (!joystick_) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // Its index may have moved since it was attached: look it up by its instance.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    // value in [-1, 1] for a stick; [0, 1] for a trigger (at rest at its low end).
    void axis(SDL_GameControllerAxis a, float value) {
        const bool trigger = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        const float raw = trigger ? value * 2 - 1 : value;
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(std::clamp(raw, -1.0f, 1.0f) * 32767));
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }

private:
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// SDL's game-controller subsystem for one test, without a window.
struct ControllerSdl {
    bool ok = false;
    ControllerSdl() {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");  // only the virtual pad: no real device's events
        ok = SDL_Init(SDL_INIT_GAMECONTROLLER) == 0;
    }
    ~ControllerSdl() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
};

// Moves the pad's state into SDL's queue and the queue into the mapper.
void pump(display::InputMapper& input) {
    SDL_PumpEvents();
    for (SDL_Event e; SDL_PollEvent(&e);) input.handle(e, glm::vec2(1280, 720));
}

struct GameControllerFixture : InputMapFixture {
    ControllerSdl sdl;

    void SetUp() override {
        if (!sdl.ok) GTEST_SKIP() << "no game-controller subsystem: " << SDL_GetError();
        InputMapFixture::SetUp();
    }
    // As the window does: SDL's queue into the mapper, then the frame.
    void frame() {
        pump(*input);
        InputMapFixture::frame();
    }
};

TEST_F(GameControllerFixture, APluggedInPadMovesLooksAtItsSensitivityFiresAndLetsGoWhenUnplugged) {
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->ok()) << SDL_GetError();
    pad->axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frame();  // plugged in while the game runs
    auto* player = e.scene().find("Player")->get_component<kit::PlayerInput>();

    // Left stick fully up walks forward; a touch inside the dead zone does nothing.
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -1);
    frame();
    EXPECT_NEAR(player->move.x, 0, 1e-3f);
    EXPECT_NEAR(player->move.y, 1, 1e-3f);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -0.1f);
    frame();
    EXPECT_EQ(player->move, glm::vec2(0));
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 0);

    // The right stick fully right drags the look area at its steady speed times the look
    // sensitivity: one frame's drag, at the area's 0.2 axis units per canvas unit.
    struct Case {
        int sensitivity;
        float per_frame;
    };
    for (const Case& c : {Case{100, display::InputMapper::kPadLookSpeed / 60 * 0.2f},
                          Case{200, display::InputMapper::kPadLookSpeed / 60 * 0.4f}}) {
        settings.look_sensitivity = c.sensitivity;
        pad->axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
        frame();  // the stick is seen
        frame();  // the frame it drags in
        EXPECT_NEAR(look().x, c.per_frame, c.per_frame * 0.02f) << c.sensitivity;
        EXPECT_NEAR(look().y, 0, 1e-3f);
        pad->axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
        frame();
        frame();
        EXPECT_EQ(look(), glm::vec2(0));
    }

    // The right trigger holds fire past half its travel; X presses reload.
    pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f);
    pad->button(SDL_CONTROLLER_BUTTON_X, true);
    frame();
    EXPECT_TRUE(button("FireButton").pressed());
    EXPECT_TRUE(button("ReloadButton").pressed());
    pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.4f);  // between let-go and press: still held
    frame();
    EXPECT_TRUE(button("FireButton").pressed());

    // Unplugged with the trigger, X and the stick held: all of it lets go.
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 1);
    frame();
    ASSERT_NEAR(player->move.x, 1, 1e-3f);
    pad.reset();
    frame();
    frame();
    EXPECT_FALSE(button("FireButton").pressed());
    EXPECT_FALSE(button("ReloadButton").pressed());
    EXPECT_EQ(player->move, glm::vec2(0));

    // Plugged in again, it works again.
    pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->ok());
    pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frame();
    pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    frame();
    EXPECT_TRUE(button("FireButton").pressed());
    pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frame();
    ASSERT_FALSE(button("FireButton").pressed());

    // Pulled out the moment the trigger goes down: the press and the unplugging reach the
    // game in the same frame, and fire is not left held.
    SDL_Event pull{};
    pull.type = SDL_CONTROLLERAXISMOTION;
    pull.caxis.type = SDL_CONTROLLERAXISMOTION;
    pull.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    pull.caxis.value = 32767;
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = pad->id();
    send(pull);
    send(removed);
    frame();
    pad.reset();
    frame();
    EXPECT_FALSE(button("FireButton").pressed());
}

TEST_F(GameControllerFixture, OutOfPlayTheDPadMovesAFocusBetweenTheButtonsAFingerCouldPress) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    frame();
    e.time().time_scale = 0;  // a dialogue holds the game
    auto press = [&](SDL_GameControllerButton b) {
        pad.button(b, true);
        frame();
        pad.button(b, false);
        frame();
        return input->focused();
    };
    ASSERT_EQ(input->focused(), nullptr) << "no focus shows before the pad is used";
    // The first press shows the focus where it starts (no OK button: the first one);
    // then each press goes to the nearest button that way.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), &button("FireButton"));
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), &button("JumpButton"));
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), &button("ReloadButton"));
    // Further left is only a button under an image: a finger cannot press it, nor can the pad.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), &button("ReloadButton"));
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_UP), &button("FireButton"));
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_UP), &button("PauseButton"));
    // In play the D-pad has no focus to move.
    e.time().time_scale = 1;
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_DOWN), nullptr);
}

// The shipped level 1: the pad confirms the objective dialogue, then walks, turns and
// shoots, all through the on-screen controls.
TEST(GameController, OnTheShippedLevelThePadConfirmsTheObjectiveWalksTurnsAndShoots) {
    ControllerSdl sdl;
    if (!sdl.ok) GTEST_SKIP() << "no game-controller subsystem: " << SDL_GetError();
    HuntLevel level(1);
    engine::Canvas::set_screen_size(engine::Canvas::reference_size());
    display::PlayerSettings settings;
    display::InputMapper input(level.engine());
    input.set_settings(&settings);
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            pump(input);
            level.frames(1);
            input.after_frame();
        }
    };
    frames(2);
    ASSERT_EQ(level.time().time_scale, 0) << "the objective dialogue holds the level";

    // Out of play the pad's focus starts on the dialogue's OK; A taps it where it shows.
    ASSERT_EQ(input.focused(), nullptr) << "no focus is shown before the pad drives the menu";
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    frames(1);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    frames(3);
    ASSERT_GT(level.time().time_scale, 0) << "the pad's A did not confirm the objective";
    EXPECT_EQ(input.focused(), nullptr) << "in play there is no menu focus";

    // The left stick walks the player forward.
    engine::SceneObject& player = level.player();
    const glm::vec3 start = player.transform().position();
    const glm::vec3 ahead = player.transform().forward();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -1);
    frames(60);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    const glm::vec3 walked = player.transform().position() - start;
    EXPECT_GT(glm::dot(glm::vec3(walked.x, 0, walked.z), glm::vec3(ahead.x, 0, ahead.z)), 1.0f);

    // The right stick turns the view to the right.
    const glm::vec3 facing = player.transform().forward();
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
    frames(30);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    frames(2);
    const glm::vec3 now = player.transform().forward();
    EXPECT_LT(glm::dot(glm::normalize(glm::vec2(now.x, now.z)), glm::normalize(glm::vec2(facing.x, facing.z))), 0.99f)
        << "the view did not turn";

    // The right trigger fires the gun.
    bool shot = false;
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    for (int i = 0; i < 30 && !shot; ++i) {
        frames(1);
        shot = !level.engine().events().shots().empty();
    }
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frames(1);
    EXPECT_TRUE(shot) << "the right trigger fired no shot";
}

}  // namespace
