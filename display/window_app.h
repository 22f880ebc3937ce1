// The game on a screen, as the window and the browser front ends both run it: the session,
// the engine on its store, the SDL window (a canvas in the browser) with its GL context,
// the world and UI drawn on it, and its input. The modes (play, a script shown as it runs,
// the benchmark) go a frame a call, so a front end whose loop blocks (the window's) and one
// whose loop the browser drives run the same frames. Its work lies in files by what it
// does: window_app.cpp starts the engine and the window and runs a frame,
// window_events.cpp routes the window's events (the settings panel, an advertisement, the
// focus), window_ui.cpp draws the UI over the world, and window_modes.cpp holds the modes.
#pragma once

#include "display/ad_overlay.h"
#include "display/feedback.h"
#include "display/game_window.h"
#include "display/gl.h"
#include "display/input_map.h"
#include "display/pause_hold.h"
#include "display/player_settings.h"
#include "display/settings_panel.h"
#include "display/shop_stats.h"
#include "display/ui_painter.h"
#include "display/world_renderer.h"
#include "frontend/harness.h"
#include "frontend/session.h"

#include <SDL.h>
#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ImFont;

namespace engine {
class Button;
class Engine;
}  // namespace engine

namespace display {

class WindowApp {
public:
    explicit WindowApp(const frontend::Options& options)
        : session_(options), options_(session_.options()), window_(options_.window) {}
    ~WindowApp() { shut_down(); }
    WindowApp(const WindowApp&) = delete;
    WindowApp& operator=(const WindowApp&) = delete;

    static constexpr int kGoOn = -1;  // start's answer when the game can run

    // Opens the session, the engine on its store and the window; kGoOn when the game can
    // run, else the exit code to end with (a script that cannot be read, a store another
    // game holds, no window).
    int start();

    // Play: begin once, then a frame a call; false once the window was closed, the game
    // quit or a scene could not start (exit_code() then says how it ended).
    void begin_play();
    bool play_frame();
    // The script shown in the window as it runs, a frame a call, at the fixed frame time;
    // false once it has ended (exit_code() is its verdict).
    void begin_script();
    bool script_frame();
    // The benchmark: its script (if any) run undrawn, then a frame a call, false once its
    // frames are done (or the window closed); bench_report() prints the figures.
    int begin_bench();
    bool bench_frame();
    int bench_report();
    // The --screenshot mode: the script, then the frames drawn off screen and written as a PNG.
    int screenshot();
    // After a frame the bot ran: the frame shown and the window's events read; false once
    // the window was closed.
    bool show_bot_frame();
    int exit_code() const { return exit_code_; }

    // The page went to the background (true) or came back, as the window's focus does.
    void page_hidden(bool hidden);
    // Words that stay on screen while they are not empty (progress that cannot be saved).
    void set_standing_notice(std::string text) { standing_notice_ = std::move(text); }
    const std::string& standing_notice() const { return standing_notice_; }
    // The link opener of a front end that opens links itself; empty for the system's opener.
    void set_link_opener(std::function<bool(const std::string&)> open);

    engine::Engine& engine() { return *engine_; }
    const frontend::Session& session() const { return session_; }
    const GameWindow& game_window() const { return game_window_; }
    glm::ivec2 target_size() const { return target_size_; }
    // The settings panel: whether it is open, and where its opener shows (screen pixels
    // from the top left; nothing where the mode shows none).
    bool panel_open() const { return panel_.open(); }
    glm::vec4 panel_opener() const {
        return show_panel_opener_ ? SettingsPanel::opener_rect(glm::vec2(target_size_), settings_.left_handed)
                                  : glm::vec4(0);
    }

private:
    // Starting, a frame, the settings and closing (front_end.cpp).
    // The window, the world renderer and the UI on them; false, with the reason in `error`.
    bool open_window(bool hidden, bool multisample, std::string* error);
    // False when another game holds the store: the player is told so, in the window too.
    bool start_engine();
    // One frame of the game, drawn into the current target.
    void frame(float dt);
    // What follows each engine frame: feedback, input upkeep and the UI over the world.
    void after_engine_frame();
    // The player's edited settings stored and put into effect.
    void apply(const PlayerSettings& edited);
    // The master volume, the audio device closed at 0 and opened again above it.
    void set_sound(int volume);
    // The music's volume under it, in percent.
    void set_music(int volume);
    // True, saying why, when the last scene load failed.
    bool load_failed();
    // Everything closed in the order the GL objects need: the engine, the UI, the world
    // renderer, then the context and the window.
    void shut_down();

    // The window's events (window_events.cpp).
    // Drains the window's events; false when the window was closed.
    bool pump_events();
    // F11 and Alt+Enter flip fullscreen and keep the choice.
    static bool toggles_fullscreen(const SDL_Event& e);
    // The settings panel opened or closed: the game's input stops or comes back, and the
    // level pauses while the panel is open.
    void panel_changed();
    // Losing or regaining the focus, or going to or coming back from the background.
    static bool is_focus_event(const SDL_Event& e);
    // Losing the focus or going to the background pauses (the input mapper lets go of every
    // held control). A level in play opens its pause dialogue, as its pause button does, and
    // stays paused when the player comes back until they resume it; elsewhere (a menu, a
    // dialogue already up) game time holds while away and runs again on return.
    void focus_event(const SDL_Event& e);
    // Where a finger or the free mouse pressed or let go, in screen pixels; false for
    // other events (and for the mouse while it looks around).
    bool pointer_at(const SDL_Event& e, glm::vec2 win, glm::vec2* p) const;
    // A press or release on the advertisement covering the screen, which takes them all.
    bool to_ad(const SDL_Event& e, glm::vec2 win);
    // A press on the settings opener.
    bool opens_panel(const SDL_Event& e, glm::vec2 win) const;

    // The UI pass (window_ui.cpp).
    // The game's UI over the world: the aim, the stick and compass, the widgets, feedback,
    // the shop's figures, an advertisement, a notice and the settings panel.
    void draw_ui(double now);
    // The fire, zoom, run and jump buttons on screen, in pixels: the held gun keeps off them.
    void update_gun_clearance();
    // A frame around the button the controller's focus is on.
    void mark_focus(const engine::Button& b);
    // A short message over everything when a link could not be opened.
    void collect_notice(double now, glm::vec2 screen);
    // The standing notice at the top while there is one (progress that cannot be saved).
    void collect_standing_notice(glm::vec2 screen);
    // A notice's panel and words at `r` (screen pixels; `unit` pixels a reference unit).
    void add_notice(const std::string& text, glm::vec4 r, float unit);

    // The modes (window_modes.cpp).
    // Runs the script (if any) undrawn at the fixed frame time, before the frames that are
    // drawn (a screenshot's, the benchmark's); its exit code.
    int run_script_undrawn();
    // The frame time since the last call, in seconds (1/60 at the first).
    float measured_frame_time();
    // Makes the canvas follow the drawable size of the window, which a resize changes.
    void follow_drawable_size();

    frontend::Session session_;
    const frontend::Options& options_;
    const frontend::WindowOptions& window_;
    GameWindow game_window_;
    std::unique_ptr<WorldRenderer> world_;
    ImFont* panel_font_ = nullptr;
    std::vector<ImFont*> game_fonts_;   // smallest first
    engine::Engine* engine_ = nullptr;  // the session's
    std::unique_ptr<InputMapper> input_;
    PlayerSettings settings_;
    SettingsPanel panel_;
    PauseHold pause_;
    Feedback feedback_;
    ShopStats shop_stats_;
    AdOverlay ads_;
    int failed_links_ = 0;      // the application's count when last looked at
    double notice_until_ = -1;  // unscaled time the link message goes
    std::vector<UiShape> shapes_;
    GLuint target_fbo_ = 0;
    glm::ivec2 target_size_{1280, 720};
    bool drawing_ = true;
    std::vector<glm::vec4> gun_clearance_;                                       // this frame's, reused
    Uint64 engine_ticks_ = 0, world_ticks_ = 0, ui_ticks_ = 0, swap_ticks_ = 0;  // the benchmark's breakdown
    bool show_panel_opener_ = true;
    bool sound_ = false;  // this run plays sound (not a screenshot or the benchmark)
    int exit_code_ = 0;
    std::unique_ptr<frontend::Harness> harness_;  // the script shown as it runs
    Uint64 last_frame_ = 0;                       // performance counter at the last measured frame
    float last_dt_ = 1.0f / 60.0f;                // s, the benchmark's last frame
    // The benchmark's frames: how many, the times measured and whether the level was started.
    int bench_frame_ = 0;
    std::vector<double> bench_times_;
    bool bench_started_ = false;
    std::string standing_notice_;
};

}  // namespace display
