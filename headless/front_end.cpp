#include "headless/front_end.h"

#include "engine/ui/widgets.h"

#include "engine/app/application.h"
#include "engine/scene/engine.h"
#include "frontend/controls.h"
#include "frontend/harness.h"
#include "frontend/session.h"
#include "frontend/store_in_use.h"
#include "game/core/constants.h"
#include "headless/autoplay.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

namespace headless {
namespace {
constexpr long kFramesWithoutScript = 60L * 60 * 60;  // an hour of game at 60 fps, then stop
constexpr int kBenchWarmUp = 30;                      // frames before the timing starts

// --bench-frames headless: level 10 from its objective's OK, `frames` frames timed one by
// one at the fixed frame time; the game's own work, nothing drawn.
int bench(engine::Engine& engine, float frame_time, int frames, std::ostream& out) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(frames));
    bool started = false;
    for (int i = 0; i < kBenchWarmUp + frames; ++i) {
        const Clock::time_point t0 = Clock::now();
        engine.frame(frame_time);
        const double took = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        if (!engine.last_load_error().empty()) {
            out << "hunt: " << engine.last_load_error() << "\n";
            return 1;
        }
        // The level plays: the objective dialogue's OK, as a player taps it.
        if (!started)
            if (engine::Button* ok = frontend::button_bound_to(engine.scene(), "_GameUIController", "OK"))
                started = frontend::tap_where_shown(engine, *ok).empty();
        if (i >= kBenchWarmUp) us.push_back(took);
    }
    double sum = 0;
    for (double t : us) sum += t;
    std::sort(us.begin(), us.end());
    const double p95 = us[std::min(us.size() - 1, us.size() * 95 / 100)];
    out << "bench: headless " << frontend::bench_subject(engine) << ", " << us.size() << " frames of "
        << frame_time * 1000 << " ms: mean " << sum / static_cast<double>(us.size()) << " us a frame, 95th percentile "
        << p95 << " us" << (started ? "" : " (the level never started)") << "\n";
    return started ? 0 : 1;
}

}  // namespace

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
    const float frame_time = session.fixed_frame_time();
    if (options.window.bench_frames > 0) {
        game::Constants::level = frontend::kBenchLevel;
        session.load_first_scene("GamePlay");
        return bench(engine, frame_time, options.window.bench_frames, std::cout);
    }
    session.load_first_scene();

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
