#include "tests/display/input_fixture.h"

#include "engine/prefs/pref_store.h"
#include "frontend/harness.h"
#include "kit/player/player_input.h"

#include <sstream>

namespace {

TEST_F(InputMapFixture, FingersHoldTheFireButtonAndDragTheLookAreaTogether) {
    send(finger(SDL_FINGERDOWN, 1, middle_of("FireButton")));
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
    for (const Case& c :
         {Case{100, false, {12.8f, 7.2f}}, Case{200, false, {25.6f, 14.4f}}, Case{50, true, {6.4f, -3.6f}}}) {
        settings.look_sensitivity = c.sensitivity;
        settings.invert_y = c.invert;
        send(finger(SDL_FINGERDOWN, 5, {900, 300}));
        frame();
        send(finger(SDL_FINGERMOTION, 5, {964, 264}, {64, -36}));
        frame();
        EXPECT_NEAR(look().x, c.expected.x, 1e-3f) << c.sensitivity;
        EXPECT_NEAR(look().y, c.expected.y, 1e-3f) << c.sensitivity << (c.invert ? " inverted" : "");
        send(finger(SDL_FINGERUP, 5, {964, 264}));
        frame();
    }
}

TEST_F(InputMapFixture, AClickInTheViewCapturesTheMouseWithoutFiringThenButtonsFireAndEscLetsGo) {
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
    send(mouse_motion({30, 10}));
    send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {0, 0}));
    frame();
    EXPECT_TRUE(button("FireButton").pressed());
    EXPECT_NEAR(look().x, 30 * 0.2f, 1e-3f);
    EXPECT_NEAR(look().y, -10 * 0.2f, 1e-3f);

    send(key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    frame();
    EXPECT_FALSE(input->captured());
    EXPECT_FALSE(button("FireButton").pressed());
    EXPECT_TRUE(button("PauseButton").pressed());
}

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
    send(mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, {900, 300}));
    send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {900, 300}));
    frame();
    ASSERT_TRUE(input->captured());
    e.time().time_scale = 0;  // the level ended: the pointer is the player's again
    frame();
    EXPECT_FALSE(input->captured());
}

TEST_F(InputMapFixture, KeysHoldTheButtonsBoundToTheirControlsAndMoveThePlayer) {
    send(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    send(key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w));
    send(key(SDL_KEYDOWN, SDL_SCANCODE_D, SDLK_d));
    frame();
    EXPECT_TRUE(button("JumpButton").pressed());
    auto* player = e.scene().find("Player")->get_component<kit::PlayerInput>();
    EXPECT_NEAR(player->move.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(player->move.y, 0.7071f, 1e-3f);

    send(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    send(key(SDL_KEYUP, SDL_SCANCODE_D, SDLK_d));
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    EXPECT_EQ(player->move, glm::vec2(0, 1));
    send(key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_w));
    frame();
    EXPECT_EQ(player->move, glm::vec2(0));
}

TEST_F(InputMapFixture, KeysWorkByTheirPlaceOnTheBoardWhateverTheLayoutCallsThem) {
    auto* player = e.scene().find("Player")->get_component<kit::PlayerInput>();
    // On a French board the key where QWERTY has W prints Z, and the key printing W sits
    // where QWERTY has Z.
    send(key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_z));
    frame();
    EXPECT_EQ(player->move, glm::vec2(0, 1));
    send(key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_z));
    send(key(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_w));
    send(key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_q));  // prints Q where QWERTY has A: left
    frame();
    EXPECT_EQ(player->move, glm::vec2(-1, 0));
    send(key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_q));
    send(key(SDL_KEYUP, SDL_SCANCODE_Z, SDLK_w));

    // Rebound, jump is on J and Space does nothing; the old key of the action J had (none) is free.
    ASSERT_TRUE(settings.keys.bind(display::KeyAction::Jump, SDL_SCANCODE_J));
    send(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    send(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    send(key(SDL_KEYDOWN, SDL_SCANCODE_J));
    frame();
    EXPECT_TRUE(button("JumpButton").pressed());
    send(key(SDL_KEYUP, SDL_SCANCODE_J));
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    EXPECT_EQ(player->move, glm::vec2(0));
}

TEST_F(InputMapFixture, AKeyHeldAcrossASceneChangeLetsGoOfNothingInTheNewScene) {
    send(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    frame();
    ASSERT_TRUE(button("JumpButton").pressed());
    // The key comes up in the very frame the next scene starts: the old button is gone.
    load();
    send(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    send(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    frame();
    EXPECT_TRUE(button("JumpButton").pressed());
}

TEST_F(InputMapFixture, OpeningTheSettingsLetsGoOfHeldKeysAndLaterLiftsStillReachTheGame) {
    send(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    send(finger(SDL_FINGERDOWN, 3, middle_of("FireButton")));
    frame();
    ASSERT_TRUE(button("JumpButton").pressed());
    ASSERT_TRUE(button("FireButton").pressed());

    input->set_blocked(true);
    frame();
    EXPECT_FALSE(button("JumpButton").pressed());
    send(finger(SDL_FINGERDOWN, 4, middle_of("JumpButton")));  // taps on the panel reach nothing
    send(finger(SDL_FINGERUP, 3, middle_of("FireButton")));
    frame();
    EXPECT_FALSE(button("FireButton").pressed());
    EXPECT_FALSE(button("JumpButton").pressed());
}

}  // namespace

namespace {

// Runs harness lines on the engine; the exit code.
int play(engine::Engine& e, const std::string& lines) {
    std::vector<frontend::Command> commands;
    std::string error;
    EXPECT_TRUE(frontend::parse_script(lines, commands, error)) << error;
    std::ostringstream out;
    const int code = frontend::Harness(e, 1 / 60.f, out).run(commands);
    EXPECT_EQ(code, frontend::kScriptPassed) << out.str();
    return code;
}

// On the shipped level: Esc opens the pause dialogue while the level runs, but under the
// failure dialogue the pause button is out of a finger's reach, and so out of the key's.
TEST(KeysOnTheShippedLevel, EscPausesInPlayButNeverReachesThePauseButtonUnderTheFailureDialogue) {
    test_support::SharedState state;
    engine::Engine e(HUNT_ASSETS);
    e.set_prefs(std::make_unique<engine::PrefStore>(":memory:"));
    display::InputMapper input(e);
    e.load_scene("GamePlay");
    auto esc = [&](const char* after) {
        input.handle(key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), {1280, 720});
        input.handle(key(SDL_KEYUP, SDL_SCANCODE_ESCAPE), {1280, 720});
        return play(e, std::string("frames 2\n") + after);
    };
    ASSERT_EQ(play(e, "set _Constants.level 2\npref LastLevelUnLock 2\nframes 2\ntap _GameUIController.OK\nframes 2\n"),
              0);
    ASSERT_EQ(e.active_scene_name(), "GamePlay");
    EXPECT_EQ(esc("expect active _GameUIManager.GamePausedDialogue true\nexpect value timescale 0\n"), 0);
    // Esc again: the dialogue's own Resume is the pause key's first choice.
    EXPECT_EQ(esc("expect active _GameUIManager.GamePausedDialogue false\nexpect value timescale 1\n"), 0);

    ASSERT_EQ(play(e, "damage 1000\nwait 4.2\nexpect active _GameUIManager.GameFailedDialogue true\n"), 0);
    EXPECT_EQ(input.button_for(display::InputMapper::kPause), nullptr);
    EXPECT_EQ(esc("expect active _GameUIManager.GamePausedDialogue false\n"
                  "expect active _GameUIManager.GameFailedDialogue true\n"),
              0);
}

}  // namespace
