// The front end's own HUD shapes on the hunt scene as shipped: the aim mark and the
// compass strip's marks.
#include "display/hud_overlay.h"
#include "display/shop_stats.h"
#include "display/ui_painter.h"

#include "engine/ui/widgets.h"
#include "game/level/hunt_objective.h"
#include "game/player/player_ui_manager.h"
#include "kit/player/camera_rig.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "tests/game/hunt_level.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = display::UiShape::Kind;

// Each comparison adds 0 or 1, so an empty list or a kind nobody drew gives 0.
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
    // The view from the hip is the baseline: with one Crosshair found here, the lone Circle found
    // later must come from zooming.
    display::collect_crosshair(hunt.scene(), {}, screen, hip);
    ASSERT_EQ(count(hip, K::Crosshair), 1);
    hunt.component<kit::PlayerInput>().zoom_held = true;
    // Holding zoom is only an input. The body gets a second of game time to act on it, and its own
    // zoomed flag is asserted before the shapes are read, so sights that never came up fail there
    // and not as a wrong mark.
    hunt.seconds(1);
    ASSERT_TRUE(hunt.component<kit::PlayerBody>().zoomed);
    display::collect_crosshair(hunt.scene(), {}, screen, sights);
    ASSERT_EQ(sights.size(), 1u);
    const display::UiShape& dot = sights[0];
    EXPECT_EQ(dot.kind, K::Circle);
    // A rect is left, top, width and height, so its middle is x + z / 2 and y + w / 2; 640 and 360
    // are half of the 1280 by 720 screen.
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
    // The sign of side names the end of the strip, negative for left, and 0 means the mark is on
    // the strip. With 0 here the arrow checks below would have no end to look at, so the test
    // stops.
    ASSERT_NE(b[0].side, 0) << "the deer is not behind at the start";
    const glm::vec4 strip = display::screen_rect(*objective.compass);
    std::vector<display::UiShape> out;
    display::collect_stick_and_compass(hunt.scene(), {}, out);
    // Both point into out, so they hold only until it is cleared for the second collection.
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
        // Outside means wholly past the edge: for a strip at x 400 and 480 wide, a left-hand mark
        // must end at 400 or before, a right-hand one start at 880 or after.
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
    // The bearing's degrees are relative to the present view, so adding them to the yaw turns to
    // the deer; the pitch is handed back unchanged.
    rig.set_view(rig.yaw() + b[0].degrees, rig.pitch());
    hunt.frames(1);
    b = objective.bearings(n);
    ASSERT_NEAR(b[0].metres, away, 0.5f);
    EXPECT_EQ(b[0].side, 0);
    out.clear();
    display::collect_stick_and_compass(hunt.scene(), {}, out);
    for (const auto& s : out) {
        // Arrows at the other end are let through; one whose sign matches the deer's old side
        // fails.
        if (s.kind != K::Arrow) continue;
        EXPECT_NE(s.angle < 0, left) << "an arrow left at the faced deer's end";
    }
}

// The comparisons are strict, so rects that merely touch do not overlap: {0, 0, 10, 10} and {10,
// 0, 5, 5} fail on 10 < 10.
bool overlap(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// The HUD's texts straight over the world carry an outline; those on a panel need none.
TEST(HuntHud, TextsOverTheSkyHaveAnOutlineAndTextsOnAPanelNone) {
    HuntLevel hunt(1);
    engine::Canvas::set_screen_size({1280, 720});
    std::vector<display::UiShape> out;
    // The objective is not confirmed first, unlike in the tests around this one: the text on its
    // dialogue has to be drawn for its shadow to be read.
    display::collect_widgets(hunt.scene(), out);
    // Shapes are matched by the address of their characters, not by wording, so two widgets
    // showing the same text cannot be mixed up. This needs a shape's text to view the widget's own
    // string.
    auto shadow_of = [&](const std::string& object) {
        const auto* text = hunt.object(object).get_component<engine::Text>();
        for (const auto& s : out)
            if (s.kind == K::Text && s.text.data() == text->text.data()) return s.shadow;
        // Returning 0 here would let a text that is not drawn pass the panel check, which expects
        // 0.
        throw std::runtime_error(object + " is not drawn");
    };
    for (const char* over_the_world : {"TimerText", "TargetProgress", "MissionText"})
        EXPECT_GT(shadow_of(over_the_world), 0) << over_the_world;
    EXPECT_EQ(shadow_of("ObjectiveTargetText"), 0) << "on the objective dialogue's panel";
}

// At 16:9, 19.5:9 and 4:3 the sniper scope's clear circle keeps clear of every control.
TEST(HuntHud, TheScopesCircleKeepsClearOfTheControlsAtEveryScreenShape) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(2);
    // The scope image is switched on directly, so the test needs neither a sniper rifle nor a
    // zoom.
    hunt.component<game::PlayerUIManager>().ZoomImage->set_active(true);
    for (const glm::vec2 size : {glm::vec2(1280, 720), glm::vec2(1560, 720), glm::vec2(1024, 768)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        engine::Canvas::set_screen_size(size);
        std::vector<display::UiShape> out;
        display::collect_widgets(hunt.scene(), out);
        const display::UiShape* scope = nullptr;
        for (const auto& s : out)
            if (s.kind == K::Scope) scope = &s;
        ASSERT_NE(scope, nullptr);
        const glm::vec2 c(scope->rect.x + scope->rect.z * 0.5f, scope->rect.y + scope->rect.w * 0.5f);
        // The scope's rounding serves as the circle's radius; at 720 high it must exceed 180
        // pixels, or a tiny circle would clear the controls too easily.
        ASSERT_GT(scope->rounding, size.y * 0.25f) << "a circle to aim through";
        for (const auto& o : hunt.scene().objects()) {
            const auto* b = o->active_in_hierarchy() ? o->get_component<engine::Button>() : nullptr;
            if (!b) continue;
            const glm::vec4 q = display::screen_rect(*b);
            // Clamping the centre to the button's rect gives the button's closest point: from
            // (640, 360) to a button spanning x 1000 to 1100 and y 300 to 400 that is (1000, 360),
            // 360 pixels away. A button covering the centre gives distance 0 and fails.
            const glm::vec2 nearest = glm::clamp(c, glm::vec2(q.x, q.y), glm::vec2(q.x + q.z, q.y + q.w));
            EXPECT_GE(glm::distance(c, nearest), scope->rounding) << o->name();
        }
    }
}

// The gun shop's stats panel leaves the coins uncovered at every screen shape.
TEST(ShopHud, TheStatsPanelLeavesTheCoinsUncoveredAtEveryScreenShape) {
    // Declared before the engine, so it is destroyed after it.
    test_support::SharedState state;
    auto e = test_support::make_engine(HUNT_ASSETS, "GunSelection");
    e->frame(1 / 60.f);
    ASSERT_EQ(e->active_scene_name(), "GunSelection");
    display::ShopStats stats;
    stats.load(HUNT_ASSETS);
    const auto* coins = e->scene().find("TotalCoins")->get_component<engine::Text>();
    const auto* label = e->scene().find("CoinsLabel")->get_component<engine::Text>();
    for (const glm::vec2 size : {glm::vec2(1280, 720), glm::vec2(1560, 720), glm::vec2(1024, 768)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        engine::Canvas::set_screen_size(size);
        std::vector<display::UiShape> out;
        stats.collect(e->scene(), out, size);
        ASSERT_FALSE(out.empty());
        // The panel is taken to be the first shape collected, so ShopStats has to put its
        // background ahead of what lies on it.
        const glm::vec4 panel = out[0].rect;
        EXPECT_FALSE(overlap(panel, display::screen_rect(*coins)));
        EXPECT_FALSE(overlap(panel, display::screen_rect(*label)));
    }
}

}  // namespace
