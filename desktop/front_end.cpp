// The window's own loop around the game on a screen: each mode a frame at a time until it
// ends, a script shown at the game's own speed.
#include "desktop/front_end.h"

#include "display/window_app.h"

#include <SDL.h>

#include <cstdlib>

namespace desktop {

bool display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

int run(const frontend::Options& options, Autoplayer autoplay) {
    display::WindowApp app(options);
    if (const int code = app.start(); code != display::WindowApp::kGoOn) return code;
    if (!options.window.screenshot.empty()) return app.screenshot();
    if (options.window.bench_frames > 0) {
        if (const int code = app.begin_bench(); code != display::WindowApp::kGoOn) return code;
        while (app.bench_frame()) {
        }
        return app.bench_report();
    }
    app.begin_play();
    // The bot plays at the fixed frame time, every frame shown; only closing the window
    // reaches it from the player.
    if (autoplay)
        return autoplay(app.engine(), app.session().fixed_frame_time(), [&app] { return app.show_bot_frame(); });
    // A script plays in the window, then the game ends with its verdict; shown at the
    // game's own speed, never faster: a player (or a test's other X client) watching it
    // acts in the time the script waits.
    if (app.session().has_script()) {
        const auto frame_ms = static_cast<Uint64>(app.session().fixed_frame_time() * 1000.0f);
        app.begin_script();
        for (Uint64 last = SDL_GetTicks64(); app.script_frame(); last = SDL_GetTicks64())
            if (const Uint64 now = SDL_GetTicks64(); now < last + frame_ms)
                SDL_Delay(static_cast<Uint32>(last + frame_ms - now));
        return app.exit_code();
    }
    while (app.play_frame()) {
    }
    return app.exit_code();
}

}  // namespace desktop
