// The window front end's application: one run of the game in the window, in the mode its
// options ask for (play, a script, a screenshot, the benchmark). Its work lies in files by
// what it does: front_end.cpp starts the engine and the window and runs a frame,
// window_events.cpp routes the window's events (the settings panel, an advertisement, the
// focus), window_ui.cpp draws the UI over the world, and window_modes.cpp holds the modes.
#pragma once

#include "desktop/ad_overlay.h"
#include "desktop/feedback.h"
#include "desktop/front_end.h"
#include "desktop/game_window.h"
#include "desktop/gl.h"
#include "desktop/input_map.h"
#include "desktop/pause_hold.h"
#include "desktop/player_settings.h"
#include "desktop/settings_panel.h"
#include "desktop/shop_stats.h"
#include "desktop/ui_painter.h"
#include "desktop/world_renderer.h"
#include "frontend/session.h"

#include <SDL.h>
#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

struct ImFont;

namespace engine {
class Button;
class Engine;
}  // namespace engine

namespace desktop {

class WindowApp {
public:
    WindowApp(const frontend::Options& options, Autoplayer autoplay)
        : session_(options), options_(session_.options()), window_(options_.window), autoplay_(std::move(autoplay)) {}
    ~WindowApp() { shut_down(); }
    WindowApp(const WindowApp&) = delete;
    WindowApp& operator=(const WindowApp&) = delete;

    static constexpr int kBenchLevel = 10;  // the level the benchmark plays

    // The game in the mode the options ask for; the process's exit code.
    int run();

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

    // The modes (window_modes.cpp).
    // Runs the script (if any) at the fixed frame time; its exit code. In the window every
    // frame of it is shown; off screen only the frames after it are drawn.
    int run_script(float frame_time, bool shown);
    // The --screenshot mode: the script, then the frames drawn off screen and written as a PNG.
    int screenshot();
    // Play in the window until it closes (the bot's or a script's play when one is given).
    int play();
    // The --bench-frames mode: level 10 timed frame by frame, and where the time goes.
    int bench();

    frontend::Session session_;
    const frontend::Options& options_;
    const frontend::WindowOptions& window_;
    Autoplayer autoplay_;  // plays instead of the player when set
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
};

}  // namespace desktop
