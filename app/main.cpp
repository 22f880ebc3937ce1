// hunt: the game. With a display it opens a window, in a browser it plays in the page;
// headless it runs at a fixed frame time for tests, bots and benchmarks (see the README
// for the harness, the window and the browser build).
#ifdef __EMSCRIPTEN__
#include "web/front_end.h"
#else
#include "desktop/front_end.h"
#endif
#include "frontend/command_line.h"
#include "headless/autoplay.h"
#include "headless/front_end.h"

#include <iostream>

int main(int argc, char** argv) {
    frontend::Options options;
    if (const int code = frontend::read_command_line(argc, argv, options); code >= 0) return code;
#ifdef __EMSCRIPTEN__
    // The page's file system holds only the game's own files; under Node.js a named store
    // is a file of the machine's, as natively.
    options.files_all_ours = web::page_available();
    if (!options.headless && web::page_available()) return web::run(options);
#else
    if (!options.headless && desktop::display_available()) {
        if (!options.autoplay) return desktop::run(options);
        // The bot plays in the window, as it does headless, and the player watches.
        return desktop::run(
            options, [&options](engine::Engine& engine, float frame_time, const std::function<bool()>& after_frame) {
                headless::AutoplayOptions bot;
                bot.levels = options.autoplay_levels;
                bot.after_frame = after_frame;
                return headless::autoplay(engine, frame_time, bot, std::cout);
            });
    }
#endif
    // Headless, the benchmark times the game's own frames; a screenshot needs a window.
    if (options.window.draws() && !options.headless) {
        std::cerr << "hunt: no display found; --screenshot and --bench-frames need one (try xvfb-run, or "
                     "--headless --bench-frames for the game's frames without drawing)\n";
        return 1;
    }
    if (!options.headless) std::cerr << "hunt: no display found; running headless\n";
    options.headless = true;
    return headless::run(options);
}
