#include "headless/front_end.h"

#include "engine/ui/widgets.h"

#include "engine/app/application.h"
#include "engine/scene/engine.h"
#include "frontend/harness.h"
#include "frontend/session.h"
#include "frontend/store_in_use.h"
#include "headless/autoplay.h"

#include <iostream>

namespace headless {
namespace {
constexpr long kFramesWithoutScript = 60L * 60 * 60;  // an hour of game at 60 fps, then stop
}

int run(const frontend::Options& options) {
    frontend::Session session(options);
    engine::app().headless = true;  // no opener windows from a headless run
    if (!session.open(std::cout)) return frontend::kScriptCannotRun;
    engine::Engine& engine = session.start_engine();
    if (const std::string busy = frontend::store_in_use_message(engine.prefs()); !busy.empty()) {
        std::cout << busy << "\n";
        return frontend::kGameAlreadyRunning;
    }
    // The canvas takes the shape of the screen asked for, as the window's would.
    engine::Canvas::set_screen_size(glm::vec2(options.window.size));
    session.load_first_scene();
    const float frame_time = session.fixed_frame_time();

    if (options.autoplay) {
        AutoplayOptions bot;
        bot.levels = options.autoplay_levels;
        return autoplay(engine, frame_time, bot, std::cout);
    }
    if (session.has_script()) {
        frontend::Harness harness(engine, frame_time, std::cout);
        return harness.run(session.script());
    }

    // No script: run the game until it asks to quit.
    for (long i = 0; i < kFramesWithoutScript && !engine::app().quit_requested(); ++i) {
        engine.frame(frame_time);
        if (!engine.last_load_error().empty()) {
            std::cout << "hunt: " << engine.last_load_error() << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace headless
