#include "web/front_end.h"

#include "display/window_app.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "frontend/store_in_use.h"
#include "web/page.h"
#include "web/page_state.h"

#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string>

namespace web {
namespace {

constexpr const char* kOpenElsewhere =
    "hunt: the game is already open in another tab or window of this browser; this one stops without playing, so "
    "that neither loses progress. Close the other one to play here.";

// The running game, between the browser's frames; gone once it has ended.
struct Game {
    explicit Game(const frontend::Options& options) : app(options) {}
    display::WindowApp app;
    enum class Mode { Play, Script, Bench } mode = Mode::Play;
    bool first_frame_shown = false;
};
std::unique_ptr<Game> game;

// Ends the game with `code`: the loop stops, everything is closed, and the page is told
// (it reports the code once the store's last copy has reached IndexedDB).
void end(int code) {
    emscripten_cancel_main_loop();
    game.reset();
    page::ended(code);
}

// One of the browser's frames.
void frame() {
    Game& g = *game;
    // A commit still being copied to IndexedDB holds the game where it is: what the
    // player was shown as bought or unlocked is saved before anything else happens.
    if (page::sync_pending()) return;
    if (const std::string& problem = page::storage_problem(); problem != g.app.standing_notice())
        g.app.set_standing_notice(problem);
    bool going = true;
    switch (g.mode) {
        case Game::Mode::Play: going = g.app.play_frame(); break;
        case Game::Mode::Script: going = g.app.script_frame(); break;
        case Game::Mode::Bench: going = g.app.bench_frame(); break;
    }
    if (!g.first_frame_shown) {
        g.first_frame_shown = true;
        page::first_frame();
    }
    if (going) return;
    end(g.mode == Game::Mode::Bench ? g.app.bench_report() : g.app.exit_code());
}

}  // namespace

bool page_available() { return page::present(); }

int run(const frontend::Options& options) {
    if (!options.window.screenshot.empty()) {
        std::cout << "hunt: --screenshot writes a file; the page has none to write to\n";
        return frontend::kScriptCannotRun;
    }
    if (options.autoplay) {
        std::cout << "hunt: the bot plays headless in the page (--headless --autoplay)\n";
        return frontend::kScriptCannotRun;
    }
    // Another tab holds the store (the page asked the browser's lock for it): this one
    // stops before it opens anything, as a second game on one store does natively.
    if (page::store_busy()) {
        std::cout << kOpenElsewhere << "\n";
        return frontend::kGameAlreadyRunning;
    }
    game = std::make_unique<Game>(options);
    if (const int code = game->app.start(); code != display::WindowApp::kGoOn) {
        game.reset();
        return code;
    }
    display::WindowApp& app = game->app;
    app.set_link_opener(page::open_link);
    app.engine().prefs().on_committed = page::persist;
    if (options.window.bench_frames > 0) {
        if (const int code = app.begin_bench(); code != display::WindowApp::kGoOn) {
            game.reset();
            return code;
        }
        game->mode = Game::Mode::Bench;
    } else {
        app.begin_play();
        if (app.session().has_script()) {
            app.begin_script();
            game->mode = Game::Mode::Script;
        }
    }
    // The browser calls frame() before each repaint; main's stack is left here, once, and
    // the game lives on the heap between frames.
    emscripten_set_main_loop(frame, 0, true);
    return 0;
}

}  // namespace web

// The page went to the background (1) or came back (0).
extern "C" EMSCRIPTEN_KEEPALIVE void hunt_web_page_hidden(int hidden) {
    if (web::game) web::game->app.page_hidden(hidden != 0);
}

// What is on screen, as JSON, for the page's tests (web/page_state.h); the text stays the
// game's until the next call. Null while no game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hunt_web_state() {
    static std::string state;
    if (!web::game) return nullptr;
    state = web::page_state(web::game->app);
    return state.c_str();
}
