#include "display/settings_panel.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "frontend/control_layout.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Dear ImGui with no window behind it: frames are laid out and thrown away.
struct PanelFrames : ::testing::Test {
    display::SettingsPanel panel;
    display::PlayerSettings settings;

    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1 / 60.f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        panel.set_open(true);
    }
    void TearDown() override { ImGui::DestroyContext(); }
    // One frame of the panel; true when it changed a setting.
    bool draw() {
        ImGui::NewFrame();
        const bool changed = panel.draw(settings, glm::vec2(1280, 720), "/home/player/.local/share/hunt/prefs.sqlite");
        ImGui::EndFrame();
        return changed;
    }
};

TEST_F(PanelFrames, AKeyButtonBindsTheNextKeyPressedAndEscOrAReservedKeyLeavesItAsItWas) {
    using display::KeyAction;
    EXPECT_FALSE(draw());
    panel.choose_key(KeyAction::Forward);
    ASSERT_TRUE(panel.waiting_for_key());
    EXPECT_FALSE(draw()) << "waiting changes nothing yet";
    panel.take_key(SDL_SCANCODE_I);
    EXPECT_TRUE(draw());
    EXPECT_EQ(settings.keys[KeyAction::Forward], SDL_SCANCODE_I);
    EXPECT_FALSE(panel.waiting_for_key());

    for (SDL_Scancode keep : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F11}) {
        panel.choose_key(KeyAction::Jump);
        panel.take_key(keep);
        EXPECT_FALSE(draw()) << keep;
        EXPECT_EQ(settings.keys[KeyAction::Jump], SDL_SCANCODE_SPACE);
        EXPECT_FALSE(panel.waiting_for_key());
    }

    // Pause is the one action Esc can be given back to.
    settings.keys.bind(KeyAction::Pause, SDL_SCANCODE_P);
    panel.choose_key(KeyAction::Pause);
    panel.take_key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(draw());
    EXPECT_EQ(settings.keys[KeyAction::Pause], SDL_SCANCODE_ESCAPE);

    // Closing the panel gives up the wait.
    panel.choose_key(KeyAction::Run);
    panel.set_open(false);
    EXPECT_FALSE(panel.waiting_for_key());
}

}  // namespace

namespace {

// The shipped level's on-screen controls and texts, right- and left-handed, at the phone
// shapes: the opener (which takes a press before the game sees it) sits on none of them,
// nor closer than the 8 pixels touch targets keep between them against a thumb's miss.
TEST(SettingsOpener, SitsClearOfTheShippedLevelsControlsInEitherHandAtEveryScreenShape) {
    engine::log::set_terminal(false);
    for (const glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(1560, 720), glm::vec2(1024, 768)})
        for (const bool left : {false, true}) {
            engine::Canvas::set_screen_size(screen);
            engine::Engine e(HUNT_ASSETS);
            e.set_prefs(std::make_unique<engine::PrefStore>(":memory:"));
            e.prefs().set_int(std::string(frontend::kLeftHandedKey), left ? 1 : 0);
            frontend::lay_out_controls_by_hand(e);
            e.load_scene("GamePlay");
            e.frame(1 / 60.f);
            ASSERT_EQ(e.active_scene_name(), "GamePlay");
            constexpr float kGap = 8;  // px
            const glm::vec4 o = display::SettingsPanel::opener_rect(screen, left) + glm::vec4(-kGap, -kGap, 2 * kGap, 2 * kGap);
            std::vector<engine::Widget*> widgets;
            e.scene().find_components(widgets);
            int checked = 0;
            for (const engine::Widget* b : widgets) {
                const auto* text = dynamic_cast<const engine::Text*>(b);
                if (!b->object().active_in_hierarchy() || (!dynamic_cast<const engine::Button*>(b) && !text) ||
                    (text && text->text.empty()))
                    continue;
                const glm::vec4 r = b->rect();
                // The canvas's y grows upwards and the screen's downwards: corners by min and max.
                const glm::vec2 p = engine::Canvas::canvas_to_screen({r.x, r.y});
                const glm::vec2 q = engine::Canvas::canvas_to_screen({r.x + r.z, r.y + r.w});
                const glm::vec2 a = glm::min(p, q), z = glm::max(p, q);
                const bool overlaps = a.x < o.x + o.z && o.x < z.x && a.y < o.y + o.w && o.y < z.y;
                EXPECT_FALSE(overlaps) << b->object().name() << " by the opener at " << screen.x << "x" << screen.y
                                       << (left ? ", left-handed" : "");
                ++checked;
            }
            EXPECT_GT(checked, 5);
        }
    engine::Canvas::set_screen_size(engine::Canvas::reference_size());
}

}  // namespace
