// The UI pass over the world, on Dear ImGui's draw lists: the game's canvas and what the
// window adds to it (feedback, the shop's figures, advertisements, notices, the focus
// frame and the settings panel).
#include "display/window_app.h"

#include "display/hud_overlay.h"
#include "display/ui_palette.h"
#include "engine/app/application.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "game/ads/networks.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>

namespace ads = game::ads;

namespace display {
namespace {

constexpr double kNoticeTime = 3.0;  // s a short message to the player stays
constexpr const char* kLinkFailed = "The link could not be opened";

}  // namespace

void WindowApp::draw_ui(double now) {
    const glm::vec2 screen(target_size_);
    ImGuiIO& io = ImGui::GetIO();
    // The open settings panel takes the pad too. Only then: Dear ImGui's SDL back end
    // opens the first controller again at every frame it reads one, and never closes it.
    if (panel_.open()) io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplSDL2_NewFrame();
    // Everything is laid out in framebuffer pixels, the same as the canvas, so the pointer
    // (which the SDL back end gives in the window's units) is scaled to them too: on a
    // high-DPI screen (a phone's browser) a press would else land at 1/ratio of its place.
    io.DisplaySize = ImVec2(screen.x, screen.y);
    io.DisplayFramebufferScale = ImVec2(1, 1);
    if (ImGui::IsMousePosValid()) {
        const glm::vec2 ratio =
            glm::vec2(game_window_.drawable_size()) / glm::max(game_window_.window_size(), glm::vec2(1));
        io.MousePos = ImVec2(io.MousePos.x * ratio.x, io.MousePos.y * ratio.y);
    }
    ImGui::NewFrame();
    ImGui::PushFont(panel_font_);
    shapes_.clear();
    // Over the world and under the widgets: a dialogue covers the aim, the stick and the
    // compass as it covers the buttons.
    collect_crosshair(engine_->scene(), settings_, screen, shapes_);
    collect_stick_and_compass(engine_->scene(), settings_, shapes_);
    collect_widgets(engine_->scene(), shapes_, ShopStats::chosen_category(engine_->scene()));
    collect_hunt_note(engine_->scene(), settings_, shapes_);
    if (input_->mouse_in_use() && !input_->captured() && input_->in_play()) {
        // A click that did not capture the pointer (or none yet): say how mouse aim starts.
        UiShape hint;
        hint.kind = UiShape::Kind::Text;
        hint.text = "click to aim with the mouse";
        hint.font_px = 24 * engine::Canvas::scale();
        hint.rect = {0, screen.y * 0.5f + 60 * engine::Canvas::scale(), screen.x, 40 * engine::Canvas::scale()};
        hint.color = palette::with_alpha(palette::kInk, 0.9f);
        shapes_.push_back(hint);
    }
    collect_labels(engine_->gui(), shapes_);
    feedback_.collect(shapes_, screen, now);
    shop_stats_.collect(engine_->scene(), shapes_, screen);
    ads_.collect(screen, shapes_);
    collect_notice(now, screen);
    collect_standing_notice(screen);
    paint(shapes_, *ImGui::GetBackgroundDrawList(), game_fonts_);
    if (engine::Button* b = input_->focused()) mark_focus(*b);
    // Under an advertisement the opener would be a button that cannot be pressed.
    if (show_panel_opener_ && (panel_.open() || ads::overlay().kind == ads::OverlayKind::None)) {
        const bool was_open = panel_.open();
        PlayerSettings edited = settings_;
        if (panel_.draw(edited, screen, engine_->prefs().file().string())) apply(edited);
        if (was_open != panel_.open()) panel_changed();
    }
    ImGui::PopFont();
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
    game_window_.draw_ui(*ImGui::GetDrawData(), target_size_);
}

// The fire, zoom, run and jump buttons on screen, in pixels: the held gun keeps off them.
void WindowApp::update_gun_clearance() {
    gun_clearance_.clear();
    for (const InputMapper::Control* c :
         {&InputMapper::kFire, &InputMapper::kZoom, &InputMapper::kRun, &InputMapper::kJump})
        if (const engine::Button* b = input_->button_for(*c)) {
            const glm::vec4 r = b->rect();
            const glm::vec2 p = engine::Canvas::canvas_to_screen({r.x, r.y});
            const glm::vec2 q = engine::Canvas::canvas_to_screen({r.x + r.z, r.y + r.w});
            const glm::vec2 a = glm::min(p, q), z = glm::max(p, q);
            gun_clearance_.push_back({a.x, a.y, z.x, z.y});
        }
    world_->set_view_model_clearance(gun_clearance_);
}

// A frame around the button the controller's focus is on.
void WindowApp::mark_focus(const engine::Button& b) {
    const glm::vec4 r = b.rect();
    // The canvas's y grows upwards and the screen's downwards: corners by min and max.
    const glm::vec2 p = engine::Canvas::canvas_to_screen({r.x, r.y});
    const glm::vec2 q = engine::Canvas::canvas_to_screen({r.x + r.z, r.y + r.w});
    const glm::vec2 a = glm::min(p, q), z = glm::max(p, q);
    const float pad = std::max(3.0f, (z.y - a.y) * 0.06f);
    ImGui::GetForegroundDrawList()->AddRect(
        ImVec2(a.x - pad, a.y - pad), ImVec2(z.x + pad, z.y + pad),
        ImGui::ColorConvertFloat4ToU32(ImVec4(palette::kGold.x, palette::kGold.y, palette::kGold.z, 1)), pad * 1.5f, 0,
        pad);
}

// A short message over everything when a link could not be opened.
void WindowApp::collect_notice(double now, glm::vec2 screen) {
    if (const int failed = engine::app().failed_links(); failed != failed_links_) {
        failed_links_ = failed;
        notice_until_ = now + kNoticeTime;
    }
    if (now >= notice_until_) return;
    const float unit = screen.y / 720.0f;
    add_notice(kLinkFailed, {screen.x / 2 - 300 * unit, screen.y - 150 * unit, 600 * unit, 64 * unit}, unit);
}

void WindowApp::collect_standing_notice(glm::vec2 screen) {
    if (standing_notice_.empty()) return;
    const float unit = screen.y / 720.0f;
    add_notice(standing_notice_, {screen.x / 2 - 360 * unit, 12 * unit, 720 * unit, 48 * unit}, unit);
}

void WindowApp::add_notice(const std::string& text, glm::vec4 r, float unit) {
    UiShape face;
    face.rect = r;
    face.color = palette::kVeil;
    face.rounding = 12 * unit;
    shapes_.push_back(face);
    UiShape words;
    words.kind = UiShape::Kind::Text;
    words.rect = r;
    words.text = text;
    words.font_px = std::min(30.0f, r.w * 0.55f / unit) * unit;
    words.color = palette::kInk;
    shapes_.push_back(words);
}

}  // namespace display
