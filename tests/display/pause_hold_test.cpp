// Pausing from outside the game on the shipped level 1: the settings panel, the window's
// focus and the background stop game time and give it back as it was; losing the focus
// lets go of a thumb on the movement stick so the player does not walk on.
#include "display/pause_hold.h"
#include "display/input_map.h"

#include "engine/ui/ui_system.h"
#include "game/player/touch_controls.h"
#include "kit/player/player_input.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

namespace {

using display::PauseHold;

TEST(PauseHold, TimeStandsStillWhileAnyReasonHoldsAndComesBackAsItWas) {
    struct Step {
        PauseHold::Reason reason;
        bool on;
        float scale_after;
    };
    struct Case {
        const char* what;
        float scale_before;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"the panel over a running level", 1, {{PauseHold::Panel, true, 0}, {PauseHold::Panel, false, 1}}},
        {"the panel over a paused level", 0, {{PauseHold::Panel, true, 0}, {PauseHold::Panel, false, 0}}},
        {"focus lost, then the panel, then both gone",
         1,
         {{PauseHold::Focus, true, 0},
          {PauseHold::Panel, true, 0},
          {PauseHold::Focus, false, 0},
          {PauseHold::Panel, false, 1}}},
        {"the background twice, then the foreground",
         1,
         {{PauseHold::Background, true, 0}, {PauseHold::Background, true, 0}, {PauseHold::Background, false, 1}}},
        {"an end with nothing begun", 1, {{PauseHold::Focus, false, 1}}},
    };
    for (const Case& c : cases) {
        engine::Time time;
        time.time_scale = c.scale_before;
        PauseHold hold;
        for (const Step& s : c.steps) {
            hold.set(time, s.reason, s.on);
            EXPECT_EQ(time.time_scale, s.scale_after) << c.what;
        }
        EXPECT_FALSE(hold.held()) << c.what;
    }
}

TEST(PauseHold, LosingTheFocusLetsGoOfTheThumbOnTheStick) {
    HuntLevel level(1);
    level.confirm_objective();
    level.frames(2);
    engine::Engine& e = level.engine();
    engine::Canvas::set_screen_size({1280, 720});
    display::InputMapper input(e);
    auto* controls = e.scene().find("PlayerControls")->get_component<game::TouchControls>();
    auto* move = e.scene().find("FPS Player")->get_component<kit::PlayerInput>();
    SDL_Event down{};
    down.type = SDL_FINGERDOWN;
    down.tfinger.fingerId = 7;
    down.tfinger.x = 190 / 1280.f;
    down.tfinger.y = 530 / 720.f;
    input.handle(down, {1280, 720});
    SDL_Event drag = down;
    drag.type = SDL_FINGERMOTION;
    drag.tfinger.y = 430 / 720.f;
    input.handle(drag, {1280, 720});
    level.frames(2);
    ASSERT_GT(move->move.y, 0.9f);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input.handle(lost, {1280, 720});
    level.frames(1);
    EXPECT_EQ(controls->stick(), glm::vec2(0));
    EXPECT_EQ(move->move, glm::vec2(0));
    // The finger's later moves, from before the focus went, steer nothing.
    drag.tfinger.y = 400 / 720.f;
    input.handle(drag, {1280, 720});
    level.frames(2);
    EXPECT_EQ(move->move, glm::vec2(0));
}

}  // namespace
