/*
 * Draws the settings panel with Dear ImGui and edits a PlayerSettings in place. Each frame draw
 * paints the opener, then, if the panel is open, binds a key taken since the last frame, lays out
 * the widgets and reports whether the settings differ from how they came in. Rebinding spans
 * frames: a key button sets waiting_, take_key stores the press in pending_key_, and the next draw
 * joins the two. apply_style changes ImGui's global style, so it needs an ImGui context.
 */
#include "display/settings_panel.h"

#include "display/ui_palette.h"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace display {

namespace {
ImVec4 im(glm::vec4 c) { return ImVec4(c.x, c.y, c.z, c.w); }

// A volume in percent, moved in the settings' steps; 0 reads "off".
void volume_slider(const char* label, int& volume) {
    // Works in whole steps: 60 percent is position 12 of 20. The volume is written only when the
    // slider moves, so merely showing an uneven value does not round it.
    int steps = volume / PlayerSettings::kVolumeStep;
    // ImGui takes this text as a printf format, hence the doubled percent sign: "60 %%" shows as
    // "60 %".
    if (ImGui::SliderInt(label, &steps, 0, 100 / PlayerSettings::kVolumeStep,
                         steps == 0 ? "off" : (std::to_string(steps * PlayerSettings::kVolumeStep) + " %%").c_str(),
                         ImGuiSliderFlags_AlwaysClamp))
        volume = steps * PlayerSettings::kVolumeStep;
}
}  // namespace

// StyleColorsDark fills the whole colour table, so it has to run before the palette's entries;
// colours not set below keep the dark theme's values.
void SettingsPanel::apply_style() {
    ImGuiStyle& st = ImGui::GetStyle();
    ImGui::StyleColorsDark(&st);
    st.WindowRounding = 12;
    st.FrameRounding = 8;
    st.GrabRounding = 8;
    st.WindowBorderSize = 0;
    ImVec4* c = st.Colors;
    c[ImGuiCol_WindowBg] = im(palette::kPanel);
    c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBgCollapsed] = im(palette::kPanel);
    c[ImGuiCol_Text] = im(palette::kInk);
    c[ImGuiCol_FrameBg] = im(palette::kTrack);
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = im(palette::kControlPressed);
    c[ImGuiCol_SliderGrab] = c[ImGuiCol_CheckMark] = im(palette::kAccent);
    c[ImGuiCol_SliderGrabActive] = im(palette::kAccentLight);
    c[ImGuiCol_Button] = im(palette::kButton);
    c[ImGuiCol_ButtonHovered] = im(palette::kControlPressed);
    c[ImGuiCol_ButtonActive] = im(palette::kAccent);
    c[ImGuiCol_Header] = im(palette::kButton);
    c[ImGuiCol_HeaderHovered] = c[ImGuiCol_HeaderActive] = im(palette::kControlPressed);
    c[ImGuiCol_Separator] = im(palette::kInkDim);
}

glm::vec4 SettingsPanel::opener_rect(glm::vec2 screen, bool left_handed) {
    // On a screen 720 pixels high the side is 39.6 and the margin 9.9. Below about 509 pixels of
    // height the side stays at 28, so the button remains large enough to hit.
    const float side = std::max(28.0f, screen.y * 0.055f);
    const float margin = side * 0.25f;
    // Mirrored with the controls: at the left edge it would sit on the reload button.
    return {left_handed ? screen.x - margin - side : margin, screen.y * 0.5f - side * 0.5f, side, side};
}

// The opener is only painted here, open or not; a press on it is not tested in this method.
bool SettingsPanel::draw(PlayerSettings& s, glm::vec2 screen, const std::string& save_file) {
    // The opener: three bars on a round dark face.
    const glm::vec4 r = opener_rect(screen, s.left_handed);
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    const ImVec2 c(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
    fg->AddCircleFilled(c, r.z * 0.5f,
                        ImGui::ColorConvertFloat4ToU32(im(open_ ? palette::kControlPressed : palette::kControl)), 32);
    // The bars sit at -0.18, 0 and 0.18 of the height from the centre, each 0.08 of it thick.
    for (int i = -1; i <= 1; ++i)
        fg->AddRectFilled(ImVec2(c.x - r.z * 0.25f, c.y + i * r.w * 0.18f - r.w * 0.04f),
                          ImVec2(c.x + r.z * 0.25f, c.y + i * r.w * 0.18f + r.w * 0.04f),
                          ImGui::ColorConvertFloat4ToU32(im(palette::kInk)));
    if (!open_) return false;

    // Copied before the pending key is bound, so that a new binding also counts as a change.
    const PlayerSettings before = s;
    if (pending_key_ != SDL_SCANCODE_UNKNOWN && waiting_ != KeyAction::Count) {
        // Escape cancels the wait, except for Pause, which may be bound to Escape itself.
        if (pending_key_ != SDL_SCANCODE_ESCAPE || waiting_ == KeyAction::Pause) s.keys.bind(waiting_, pending_key_);
        waiting_ = KeyAction::Count;
    }
    // Dropped even when no action was waiting; otherwise an old press would be bound to an action
    // chosen later in this frame.
    pending_key_ = SDL_SCANCODE_UNKNOWN;
    // Sizes grow with the height but never shrink: at 1080 pixels k is 1.5 and the panel 1140
    // wide, at 600 it is still 760 wide.
    const float k = std::max(1.0f, screen.y / 720.0f);
    ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // A height of 0 lets ImGui fit the window to its contents.
    ImGui::SetNextWindowSize(ImVec2(760 * k, 0), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.92f);
    // Cleared by the title bar's close button through Begin, or by the Close button below.
    bool keep = true;
    if (ImGui::Begin("Settings", &keep,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize)) {
        // A negative width leaves that much room at the right, here for the sliders' labels.
        ImGui::PushItemWidth(-280 * k);
        ImGui::SliderInt("Look sensitivity", &s.look_sensitivity, PlayerSettings::kMinSensitivity,
                         PlayerSettings::kMaxSensitivity, "%d %%", ImGuiSliderFlags_AlwaysClamp);
        ImGui::SliderInt("Zoomed sensitivity", &s.zoom_look_sensitivity, PlayerSettings::kMinSensitivity,
                         PlayerSettings::kMaxSensitivity, "%d %%", ImGuiSliderFlags_AlwaysClamp);
        volume_slider("Volume", s.volume);
        volume_slider("Menu music", s.music_volume);
        ImGui::PopItemWidth();
        if (ImGui::BeginTable("switches", 2)) {
            ImGui::TableNextColumn();
            ImGui::Checkbox("Invert look up and down", &s.invert_y);
            ImGui::TableNextColumn();
            ImGui::Checkbox("Left-handed controls", &s.left_handed);
            ImGui::TableNextColumn();
            ImGui::Checkbox("Fullscreen (F11)", &s.fullscreen);
            ImGui::TableNextColumn();
            ImGui::Checkbox("Fixed movement stick", &s.fixed_stick);
            ImGui::TableNextColumn();
            ImGui::Checkbox("Crosshair", &s.crosshair);
            ImGui::TableNextColumn();
            ImGui::Checkbox("Compass to the quarry", &s.compass);
            ImGui::EndTable();
        }

        ImGui::TextUnformatted("Quality");
        ImGui::SameLine();
        if (ImGui::RadioButton("Low", !s.high_quality)) s.high_quality = false;
        ImGui::SameLine();
        if (ImGui::RadioButton("High (shadows, grass, smooth edges)", s.high_quality)) s.high_quality = true;
        // Compares the chosen quality with how the window was opened; when the two agree, no note
        // appears.
        if (s.high_quality && edges_ == Edges::Plain)
            ImGui::TextDisabled("Smooth edges take effect when the game starts again");
        else if (s.high_quality && edges_ == Edges::Refused)
            ImGui::TextDisabled("Smooth edges are not offered by this display");
        else if (!s.high_quality && edges_ == Edges::Smoothed)
            ImGui::TextDisabled("Edges stay smooth until the game starts again");
        ImGui::Separator();
        ImGui::TextUnformatted("Keys");
        // Two columns of actions, each with a button naming its key on this keyboard.
        if (ImGui::BeginTable("keys", 4)) {
            // Names beginning with 'a' are the action columns, given slightly more width than the
            // key columns.
            for (const char* column : {"action 1", "key 1", "action 2", "key 2"})
                ImGui::TableSetupColumn(column, ImGuiTableColumnFlags_WidthStretch, column[0] == 'a' ? 1.15f : 1.0f);
            for (int i = 0; i < kKeyActionCount; ++i) {
                const auto a = static_cast<KeyAction>(i);
                ImGui::TableNextColumn();
                ImGui::AlignTextToFramePadding();
                // Without an end pointer ImGui reads up to the terminating zero, so the labels
                // must be zero-terminated.
                ImGui::TextUnformatted(key_action_label(a).data());
                ImGui::TableNextColumn();
                // ImGui hides what follows "##" but counts it in the button's ID, so two actions
                // showing the same text still have separate buttons.
                const std::string label = (waiting_ == a ? std::string("press a key") : key_name(s.keys[a])) + "##" +
                                          std::string(key_action_name(a));
                // Pressing the button that already waits cancels the wait.
                if (ImGui::Button(label.c_str(), ImVec2(-1, 0))) choose_key(waiting_ == a ? KeyAction::Count : a);
            }
            ImGui::EndTable();
        }
        if (ImGui::Button("Default keys")) {
            s.keys = KeyBindings{};
            // A wait left running would let the next key alter the defaults just restored.
            waiting_ = KeyAction::Count;
        }
        ImGui::Spacing();
        // Wraps at the window's edge, so that a long path does not run out of the panel.
        ImGui::PushTextWrapPos(0);
        ImGui::TextDisabled("Saved in %s", save_file.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
        if (ImGui::Button("Close", ImVec2(-1, 0))) keep = false;
    }
    // ImGui requires End after every Begin, even one that returned false.
    ImGui::End();
    // waiting_ may stay set here, but waiting_for_key also checks open_, and set_open clears it on
    // the next opening.
    open_ = keep;
    return !(s == before);
}

}  // namespace display
