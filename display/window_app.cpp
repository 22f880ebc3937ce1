// The game on a screen, started: the engine and the window opened, a frame of the game,
// the player's settings put into effect, and everything closed again.
#include "display/window_app.h"

#include "display/gl.h"
#include "engine/app/application.h"
#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "frontend/session.h"
#include "frontend/store_in_use.h"
#include "game/ads/networks.h"
#include "game/core/constants.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <iostream>

namespace ads = game::ads;

namespace display {
namespace {

// Tells the front end when a new scene is live.
class SceneWatch : public engine::EngineService {
public:
    std::function<void(engine::Scene&)> started;
    void scene_started(engine::Scene& s) override {
        if (started) started(s);
    }
};

}  // namespace

int WindowApp::start() {
    if (!session_.open(std::cout)) return frontend::kScriptCannotRun;
    const bool offscreen = !window_.screenshot.empty();
    engine::app().headless = offscreen || window_.bench_frames > 0;  // no opener windows from a test run
    // The engine first: the stored quality decides whether the window multisamples.
    if (!start_engine()) return frontend::kGameAlreadyRunning;
    std::string error;
    if (!open_window(offscreen, settings_.high_quality, &error)) {
        std::cout << "hunt: no window: " << error << "\n";
        return 1;
    }
    // The window draws the ads and lets the player close them.
    ads::set_presenter(true);
    return kGoOn;
}

void WindowApp::set_link_opener(std::function<bool(const std::string&)> open) {
    engine::app().open_with = std::move(open);
}

bool WindowApp::open_window(bool hidden, bool multisample, std::string* error) {
    // Vertical sync for play; the benchmark measures what the frame costs.
    if (!game_window_.open(window_.size, hidden, multisample, window_.bench_frames == 0, error)) return false;
    // A software renderer is never multisampled (game_window.h): it offers no smooth edges.
    panel_.set_edges(game_window_.samples() > 0               ? SettingsPanel::Edges::Smoothed
                     : multisample || game_window_.software() ? SettingsPanel::Edges::Refused
                                                              : SettingsPanel::Edges::Plain);
    world_ = std::make_unique<WorldRenderer>();
    if (!world_->init(game_window_.software(), error)) return false;

    UiFonts fonts = game_window_.start_ui();
    panel_font_ = fonts.panel;
    game_fonts_ = std::move(fonts.sizes);
    SettingsPanel::apply_style();
    ImGui::GetStyle().ScaleAllSizes(2.0f);  // finger-sized sliders and switches
    return true;
}

// False when another game holds the store: the player is told so, in the window too.
bool WindowApp::start_engine() {
    engine_ = &session_.start_engine();
    if (const std::string busy = frontend::store_in_use_message(engine_->prefs()); !busy.empty()) {
        std::cout << busy << "\n";
        if (!engine::app().headless)
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Hunt", busy.c_str(), nullptr);
        return false;
    }
    settings_ = PlayerSettings::load(engine_->prefs());
    shop_stats_.load(engine_->data_dir());
    input_ = std::make_unique<InputMapper>(*engine_);
    input_->set_settings(&settings_);
    input_->set_capture = [](bool on) {
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
        engine::app().set_cursor_locked(on);
    };
    auto& watch = engine_->add_service<SceneWatch>();
    watch.started = [this](engine::Scene&) {
        feedback_.reset();
        // Read again at every scene, so a setting stored by a script or another run counts.
        const int volume_was = settings_.volume;
        settings_ = PlayerSettings::load(engine_->prefs());
        if (sound_ && settings_.volume != volume_was) set_sound(settings_.volume);
        world_->set_high_quality(settings_.high_quality);
    };
    engine_->draw = [this](engine::Scene& scene) {
        if (!drawing_) return;
        const Uint64 t0 = SDL_GetPerformanceCounter();
        glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
        update_gun_clearance();
        world_->draw(scene, target_size_);
        world_ticks_ += SDL_GetPerformanceCounter() - t0;
    };
    std::string scene;
    if (window_.bench_frames > 0) {
        scene = "GamePlay";
        game::Constants::level = frontend::kBenchLevel;
    }
    session_.load_first_scene(scene);
    return true;
}

// One frame of the game, drawn into the current target.
void WindowApp::frame(float dt) {
    engine::Canvas::set_screen_size(glm::vec2(target_size_));
    const Uint64 t0 = SDL_GetPerformanceCounter();
    engine_->frame(dt);
    const Uint64 t1 = SDL_GetPerformanceCounter();
    after_engine_frame();
    engine_ticks_ += t1 - t0;
    ui_ticks_ += SDL_GetPerformanceCounter() - t1;
}

// What follows each engine frame: feedback, input upkeep and the UI over the world.
void WindowApp::after_engine_frame() {
    const double now = engine_->time().unscaled_time;
    feedback_.update(engine_->events(), engine_->scene(), now);
    input_->after_frame();
    // Nothing reaches the game under an advertisement, and nothing stays held.
    input_->set_blocked(panel_.open() || ads::overlay().kind != ads::OverlayKind::None);
    draw_ui(now);
}

void WindowApp::apply(const PlayerSettings& edited) {
    const PlayerSettings before = settings_;
    settings_ = edited;
    settings_.save(engine_->prefs());
    if (before.left_handed != settings_.left_handed) frontend::mirror_controls(engine_->scene());
    if (before.volume != settings_.volume) set_sound(settings_.volume);
    set_music(settings_.music_volume);
    world_->set_high_quality(settings_.high_quality);
    if (before.fullscreen != settings_.fullscreen) game_window_.set_fullscreen(settings_.fullscreen);
}

void WindowApp::set_sound(int volume) {
    engine::Audio* audio = engine::Audio::current();
    if (!audio) return;
    audio->set_master_volume(static_cast<float>(volume) / 100.0f);
    if (volume <= 0) audio->close_device();
    else if (!audio->device_open()) audio->open_device();
}

void WindowApp::set_music(int volume) {
    if (engine::Audio* audio = engine::Audio::current()) audio->set_music_volume(static_cast<float>(volume) / 100.0f);
}

bool WindowApp::load_failed() {
    if (engine_->last_load_error().empty()) return false;
    std::cout << "hunt: " << engine_->last_load_error() << "\n";
    return true;
}

void WindowApp::shut_down() {
    input_.reset();
    session_.stop_engine();
    engine_ = nullptr;
    game_window_.stop_ui();
    world_.reset();  // its GL objects go while the context is still there
    game_window_.close();
}

}  // namespace display
