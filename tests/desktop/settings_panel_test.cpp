#include "desktop/settings_panel.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace {

// Dear ImGui with no window behind it: frames are laid out and thrown away.
struct PanelFrames : ::testing::Test {
    desktop::SettingsPanel panel;
    desktop::PlayerSettings settings;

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
    using desktop::KeyAction;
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
