// The window's events, routed: fullscreen keys, the settings panel and its key capture, a
// press on an advertisement or the panel's opener, the focus and the background, and the
// rest to the input mapper.
#include "display/window_app.h"

#include "engine/scene/engine.h"
#include "frontend/controls.h"
#include "game/ads/networks.h"

#include <imgui_impl_sdl.h>

namespace ads = game::ads;

namespace display {

// F11 and Alt+Enter flip fullscreen and keep the choice.
bool WindowApp::toggles_fullscreen(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
    const SDL_Scancode sc = e.key.keysym.scancode;
    return sc == SDL_SCANCODE_F11 ||
           ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT));
}

// Drains the window's events; false when the window was closed.
bool WindowApp::pump_events() {
    SDL_Event e;
    const glm::vec2 win = game_window_.window_size();
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) return false;
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (toggles_fullscreen(e)) {
            PlayerSettings edited = settings_;
            edited.fullscreen = !edited.fullscreen;
            apply(edited);
            continue;
        }
        if (panel_.waiting_for_key() && e.type == SDL_KEYDOWN) {
            if (!e.key.repeat) panel_.take_key(e.key.keysym.scancode);
            continue;
        }
        const bool pad_back = e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK;
        if (pad_back || (e.type == SDL_KEYDOWN && !e.key.repeat &&
                         (e.key.keysym.scancode == SDL_SCANCODE_F1 ||
                          (panel_.open() && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)))) {
            panel_.toggle();
            panel_changed();
            continue;
        }
        if (to_ad(e, win)) continue;
        if (!panel_.open() && opens_panel(e, win)) {
            panel_.set_open(true);
            panel_changed();
            continue;
        }
        focus_event(e);
        // While the panel is open only releases reach the game, so nothing stays held; the
        // controllers' sticks and plugging too (the mapper keeps them from acting).
        const bool letting_go = e.type == SDL_KEYUP || e.type == SDL_FINGERUP || e.type == SDL_MOUSEBUTTONUP ||
                                e.type == SDL_WINDOWEVENT || e.type == SDL_APP_WILLENTERBACKGROUND ||
                                e.type == SDL_APP_DIDENTERBACKGROUND || e.type == SDL_CONTROLLERBUTTONUP ||
                                e.type == SDL_CONTROLLERAXISMOTION || e.type == SDL_CONTROLLERDEVICEADDED ||
                                e.type == SDL_CONTROLLERDEVICEREMOVED;
        if (panel_.open() && !letting_go) continue;
        input_->handle(e, win);
    }
    return true;
}

// The settings panel opened or closed: the game's input stops or comes back, and the
// level pauses while the panel is open.
void WindowApp::panel_changed() {
    input_->set_blocked(panel_.open());
    pause_.set(engine_->time(), PauseHold::Panel, panel_.open());
}

bool WindowApp::is_focus_event(const SDL_Event& e) {
    return (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) ||
           e.type == SDL_APP_WILLENTERBACKGROUND || e.type == SDL_APP_DIDENTERBACKGROUND ||
           e.type == SDL_APP_DIDENTERFOREGROUND;
}

// Losing the focus or going to the background pauses (the input mapper lets go of every
// held control). A level in play opens its pause dialogue, as its pause button does, and
// stays paused when the player comes back until they resume it; elsewhere (a menu, a
// dialogue already up) game time holds while away and runs again on return.
void WindowApp::focus_event(const SDL_Event& e) {
    if (!is_focus_event(e)) return;
    const bool lost =
        e.type == SDL_WINDOWEVENT ? e.window.event == SDL_WINDOWEVENT_FOCUS_LOST : e.type != SDL_APP_DIDENTERFOREGROUND;
    if (lost && input_->in_play())
        if (engine::Button* pause = input_->button_for(InputMapper::kPauseLevel))
            frontend::tap_where_shown(*engine_, *pause);
    pause_.set(engine_->time(), e.type == SDL_WINDOWEVENT ? PauseHold::Focus : PauseHold::Background, lost);
}

void WindowApp::page_hidden(bool hidden) {
    SDL_Event e{};
    e.type = hidden ? SDL_APP_DIDENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    focus_event(e);
    input_->handle(e, game_window_.window_size());
}

// Where a finger or the free mouse pressed or let go, in screen pixels; false for
// other events (and for the mouse while it looks around).
bool WindowApp::pointer_at(const SDL_Event& e, glm::vec2 win, glm::vec2* p) const {
    const glm::vec2 screen(target_size_);
    if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP) {
        *p = glm::vec2(e.tfinger.x, e.tfinger.y) * screen;
    } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.which != SDL_TOUCH_MOUSEID &&
               !input_->captured()) {
        *p = glm::vec2(e.button.x, e.button.y) * (screen / glm::max(win, glm::vec2(1)));
    } else {
        return false;
    }
    return true;
}

// A press or release on the advertisement covering the screen, which takes them all.
bool WindowApp::to_ad(const SDL_Event& e, glm::vec2 win) {
    glm::vec2 p;
    if (ads::overlay().kind == ads::OverlayKind::None || !pointer_at(e, win, &p)) return false;
    const glm::vec2 screen(target_size_);
    const bool finger = e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP;
    const ads::PointerId pointer = finger ? ads::PointerId{e.tfinger.fingerId} : ads::kMousePointer;
    if (e.type == SDL_FINGERDOWN || e.type == SDL_MOUSEBUTTONDOWN) return ads::overlay_pointer_down(pointer, p, screen);
    ads::overlay_pointer_up(pointer, p, screen);
    return false;  // the game still hears the release, so nothing stays held
}

// A press on the settings opener.
bool WindowApp::opens_panel(const SDL_Event& e, glm::vec2 win) const {
    glm::vec2 p;
    if ((e.type != SDL_FINGERDOWN && e.type != SDL_MOUSEBUTTONDOWN) || !pointer_at(e, win, &p)) return false;
    const glm::vec2 screen(target_size_);
    const glm::vec4 r = SettingsPanel::opener_rect(screen, settings_.left_handed);
    return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
}

}  // namespace display
