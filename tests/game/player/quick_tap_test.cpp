// Quick taps on the hunt scene as shipped: a press and its release that both come before
// the next frame, as a tap between two frames does and as a window's batch of events does
// at a low frame rate, still reach the kit once.
#include "game/core/event_manager.h"
#include "game/player/player_ui_manager.h"
#include "tests/game/hunt_level.h"

#include "kit/player/camera.h"
#include "kit/player/player_input.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using game::EventManager;

namespace {

// Level 1 running, with the gun change the level's start makes over (it holds the wheel
// for two seconds) and a second gun carried to change to.
struct TappedLevel {
    explicit TappedLevel(float frame_time) : hunt(1, frame_time) {
        hunt.confirm_objective();
        hunt.seconds(2.5f);
        auto& holder = hunt.component<kit::WeaponHolder>();
        for (engine::SceneObject* o : holder.weapon_order)
            if (auto* w = o ? o->get_component<kit::Weapon>() : nullptr; w && w != holder.current()) {
                w->carried = true;
                break;
            }
    }
    float height() { return hunt.player().transform().position().y; }
    float fov() { return hunt.camera().get_component<kit::Camera>()->fov; }
    HuntLevel hunt;
};

TEST(HuntSceneQuickTap, EveryHeldButtonCountsATapBetweenTwoFramesOnceAtAnyFrameRate) {
    struct Button {
        const char* name;
        game::HubEvent& press;
        game::HubEvent& release;
        // Taps once and checks what the tap did.
        std::function<void(TappedLevel&, const std::function<void()>& tap)> check;
    };
    const std::vector<Button> buttons = {
        {"fire", EventManager::FirePressed, EventManager::FireReleased,
         [](TappedLevel& l, const std::function<void()>& tap) {
             const kit::Weapon* gun = l.hunt.component<kit::WeaponHolder>().current();
             const int rounds = gun->bullets_left;
             tap();
             l.hunt.seconds(1);
             EXPECT_EQ(gun->bullets_left, rounds - 1);
         }},
        {"jump", EventManager::JumpPressed, EventManager::JumpUnPressed,
         [](TappedLevel& l, const std::function<void()>& tap) {
             const float ground = l.height();
             tap();
             float top = ground;
             for (int i = 0; i < 20; ++i) {
                 l.hunt.seconds(0.05f);
                 top = std::max(top, l.height());
             }
             EXPECT_GT(top, ground + 0.5f);
             EXPECT_NEAR(l.height(), ground, 0.05f);  // down again, and no second jump
         }},
        {"zoom", EventManager::ZoomPressed, EventManager::ZoomReleased,
         [](TappedLevel& l, const std::function<void()>& tap) {
             const float base = l.fov();
             tap();
             l.hunt.frames(1);
             EXPECT_LT(l.fov(), base);
             l.hunt.seconds(1);
             EXPECT_EQ(l.fov(), base);
         }},
        {"gun change", EventManager::GunChangePressed, EventManager::GunChangeReleased,
         [](TappedLevel& l, const std::function<void()>& tap) {
             auto& holder = l.hunt.component<kit::WeaponHolder>();
             const int first = holder.current_weapon;
             tap();
             l.hunt.seconds(2);
             EXPECT_NE(holder.current_weapon, first);
         }},
    };
    // At 100 frames a second a physics step runs every other frame: the tap comes before a
    // frame with one and before a frame without.
    for (const float fps : {10.0f, 100.0f})
        for (int phase = 0; phase < 2; ++phase)
            for (const Button& b : buttons) {
                SCOPED_TRACE(std::string(b.name) + " at " + std::to_string(static_cast<int>(fps)) + " fps, phase " +
                             std::to_string(phase));
                TappedLevel level(1 / fps);
                level.hunt.frames(phase);
                b.check(level, [&] {
                    b.press.raise();
                    b.release.raise();
                });
                const kit::PlayerInput& in = level.hunt.component<kit::PlayerInput>();
                EXPECT_FALSE(in.fire_held || in.jump_pressed || in.zoom_held || in.wheel != 0);
            }
}

}  // namespace
