/*
 * Draws the opener button and, while open, a centred ImGui window whose widgets edit the caller's
 * settings directly. Each call compares the settings with a copy taken beforehand and returns
 * whether they differ; storing them is left to the caller. The opener is only painted here, so
 * presses on it must be matched against its rectangle elsewhere.
 */
#include "desktop/settings_panel.h"

#include <imgui.h>

#include <algorithm>

namespace desktop {

// At 720 pixels high the side is 39.6 and the margin 9.9; the floor of 28 keeps it pressable on
// low screens.
glm::vec4 SettingsPanel::opener_rect(glm::vec2 screen) {
    const float side = std::max(28.0f, screen.y * 0.055f);
    const float margin = side * 0.25f;
    return {margin, screen.y * 0.5f - side * 0.5f, side, side};
}

bool SettingsPanel::draw(PlayerSettings& s, glm::vec2 screen) {
    // The opener: three bars on a round dark face.
    const glm::vec4 r = opener_rect(screen);
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    const ImVec2 c(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
    fg->AddCircleFilled(c, r.z * 0.5f, open_ ? IM_COL32(60, 70, 80, 220) : IM_COL32(20, 24, 28, 150), 32);
    for (int i = -1; i <= 1; ++i)
        fg->AddRectFilled(ImVec2(c.x - r.z * 0.25f, c.y + i * r.w * 0.18f - r.w * 0.04f),
                          ImVec2(c.x + r.z * 0.25f, c.y + i * r.w * 0.18f + r.w * 0.04f), IM_COL32(235, 235, 235, 230));
    if (!open_) return false;

    const PlayerSettings before = s;
    // Grows with the height but never below 1: at 1080 it is 1.5, making the window 1020 wide.
    const float k = std::max(1.0f, screen.y / 720.0f);
    ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(680 * k, 0), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.92f);
    bool keep = true;
    if (ImGui::Begin("Settings", &keep, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize)) {
        // A negative width leaves that much room on the right, here for the labels.
        ImGui::PushItemWidth(-280 * k);
        ImGui::SliderInt("Look sensitivity", &s.look_sensitivity, PlayerSettings::kMinSensitivity,
                         PlayerSettings::kMaxSensitivity, "%d %%", ImGuiSliderFlags_AlwaysClamp);
        ImGui::SliderInt("Zoomed sensitivity", &s.zoom_look_sensitivity, PlayerSettings::kMinSensitivity,
                         PlayerSettings::kMaxSensitivity, "%d %%", ImGuiSliderFlags_AlwaysClamp);
        ImGui::PopItemWidth();
        ImGui::Checkbox("Invert look up and down", &s.invert_y);
        ImGui::Checkbox("Left-handed controls", &s.left_handed);
        ImGui::Checkbox("Sound", &s.sound_on);
        ImGui::Checkbox("Fixed movement stick", &s.fixed_stick);
        ImGui::Checkbox("Crosshair", &s.crosshair);
        ImGui::Checkbox("Compass to the quarry", &s.compass);
        ImGui::Spacing();
        if (ImGui::Button("Close", ImVec2(-1, 0))) keep = false;
    }
    // ImGui needs this even when Begin returned false.
    ImGui::End();
    open_ = keep;
    return !(s == before);
}

}  // namespace desktop
