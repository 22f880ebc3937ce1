// The front end's own HUD shapes on the hunt scene as shipped: the aim mark and the
// compass strip's marks.
#include "display/hud_overlay.h"

#include "engine/ui/widgets.h"
#include "game/level/hunt_objective.h"
#include "kit/player/camera_rig.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = display::UiShape::Kind;

int count(const std::vector<display::UiShape>& shapes, K kind) {
    int n = 0;
    for (const auto& s : shapes) n += s.kind == kind;
    return n;
}

// Down the pistol's sights a small mark stays in the middle of the view.
TEST(HuntHud, APistolsSightsKeepASmallAimMark) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.seconds(2.5f);
    engine::Canvas::set_screen_size({1280, 720});
    const glm::vec2 screen{1280, 720};
    std::vector<display::UiShape> hip, sights;
    display::collect_crosshair(hunt.scene(), {}, screen, hip);
    ASSERT_EQ(count(hip, K::Crosshair), 1);
    hunt.component<kit::PlayerInput>().zoom_held = true;
    hunt.seconds(1);
    ASSERT_TRUE(hunt.component<kit::PlayerBody>().zoomed);
    display::collect_crosshair(hunt.scene(), {}, screen, sights);
    ASSERT_EQ(sights.size(), 1u);
    const display::UiShape& dot = sights[0];
    EXPECT_EQ(dot.kind, K::Circle);
    EXPECT_NEAR(dot.rect.x + dot.rect.z * 0.5f, 640, 1);
    EXPECT_NEAR(dot.rect.y + dot.rect.w * 0.5f, 360, 1);
    EXPECT_LT(dot.rect.z, 12);
}

// At level 1's start the deer is behind: its mark waits at an end of the strip, with an
// arrow outside that end and the deer's distance beside it; faced, it has neither.
TEST(HuntHud, AQuarryBeyondTheStripShowsAnArrowAndItsDistanceAtTheEndToTurnTo) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(2);
    engine::Canvas::set_screen_size({1280, 720});
    const auto& objective = hunt.component<game::HuntObjective>();
    std::size_t n = 0;
    const game::HuntObjective::Bearing* b = objective.bearings(n);
    ASSERT_GT(n, 0u);
    ASSERT_NE(b[0].side, 0) << "the deer is not behind at the start";
    const glm::vec4 strip = display::screen_rect(*objective.compass);
    std::vector<display::UiShape> out;
    display::collect_stick_and_compass(hunt.scene(), {}, out);
    const display::UiShape* arrow = nullptr;
    const display::UiShape* metres = nullptr;
    for (const auto& s : out) {
        if (s.kind == K::Arrow) arrow = &s;
        if (s.kind == K::Text && std::string(s.text) == b[0].distance) metres = &s;
    }
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(metres, nullptr);
    const bool left = b[0].side < 0;
    for (const display::UiShape* s : {arrow, metres}) {
        if (left) {
            EXPECT_LE(s->rect.x + s->rect.z, strip.x);
        } else {
            EXPECT_GE(s->rect.x, strip.x + strip.z);
        }
    }
    EXPECT_EQ(arrow->angle < 0, left) << "the arrow points the way to turn";

    // Faced, the deer's mark is on the strip: no arrow at that end any more.
    const float away = b[0].metres;
    auto& rig = hunt.component<kit::CameraRig>();
    rig.set_view(rig.yaw() + b[0].degrees, rig.pitch());
    hunt.frames(1);
    b = objective.bearings(n);
    ASSERT_NEAR(b[0].metres, away, 0.5f);
    EXPECT_EQ(b[0].side, 0);
    out.clear();
    display::collect_stick_and_compass(hunt.scene(), {}, out);
    for (const auto& s : out) {
        if (s.kind != K::Arrow) continue;
        EXPECT_NE(s.angle < 0, left) << "an arrow left at the faced deer's end";
    }
}

}  // namespace
