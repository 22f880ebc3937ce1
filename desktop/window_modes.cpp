// The ways the window runs the game: play (the player's, the bot's or a script's), a
// screenshot off screen, and the frame-time benchmark.
#include "desktop/window_app.h"

#include "desktop/frame_stats.h"
#include "desktop/offscreen.h"
#include "desktop/png_file.h"
#include "engine/app/application.h"
#include "engine/scene/engine.h"
#include "frontend/harness.h"
#include "game/ads/networks.h"

#include <imgui.h>

#include <algorithm>
#include <iostream>

namespace desktop {
namespace {

constexpr int kBenchWarmUp = 30;  // frames before the timing starts

}  // namespace

// Runs the script (if any) at the fixed frame time; its exit code. In the window every
// frame of it is shown; off screen only the frames after it are drawn.
int WindowApp::run_script(float frame_time, bool shown) {
    if (!session_.has_script()) return frontend::kScriptPassed;
    drawing_ = shown;
    frontend::Harness harness(*engine_, frame_time, std::cout);
    if (!shown)
        harness.after_frame = [this] {
            // Undrawn, the feedback still follows the game, so a hit just before the
            // drawn frames shows its marker in them.
            feedback_.update(engine_->events(), engine_->scene(), engine_->time().unscaled_time);
        };
    else
        harness.after_frame = [this, frame_time, last = SDL_GetTicks64()]() mutable {
            after_engine_frame();
            game_window_.swap();
            // The script is the only input, but for what the window's surroundings do to
            // the game: losing or regaining the focus and going to the background count
            // as in play; the player's own events are dropped.
            const glm::vec2 win = game_window_.window_size();
            for (SDL_Event ev; SDL_PollEvent(&ev);)
                if (is_focus_event(ev)) {
                    focus_event(ev);
                    input_->handle(ev, win);
                }
            // Shown at the game's own speed, never faster: a player (or a test's other X
            // client) watching it acts in the time the script waits.
            const Uint64 due = last + static_cast<Uint64>(frame_time * 1000.0f);
            if (const Uint64 now = SDL_GetTicks64(); now < due) SDL_Delay(static_cast<Uint32>(due - now));
            last = SDL_GetTicks64();
        };
    const int code = harness.run(session_.script());
    drawing_ = true;
    return code;
}

int WindowApp::screenshot() {
    target_size_ = window_.size;
    Offscreen target;
    if (!target.create(target_size_, game_window_.samples())) {
        std::cout << "hunt: cannot make an off-screen framebuffer of " << target_size_.x << "x" << target_size_.y
                  << "\n";
        return 1;
    }
    target_fbo_ = target.fbo;
    show_panel_opener_ = true;
    engine::Canvas::set_screen_size(glm::vec2(target_size_));
    const float frame_time = session_.fixed_frame_time();
    if (const int code = run_script(frame_time, false); code != frontend::kScriptPassed) return code;
    for (int i = 0; i < std::max(window_.frames, 1); ++i) {
        frame(frame_time);
        if (load_failed()) return 1;
    }
    std::vector<uint8_t> pixels(static_cast<std::size_t>(target_size_.x) * target_size_.y * 4);
    target.bind_for_reading();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target_size_.x, target_size_.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // a screenshot is opaque
    target_fbo_ = 0;
    std::string error;
    if (!write_png(window_.screenshot, target_size_.x, target_size_.y, pixels, &error)) {
        std::cout << "hunt: " << error << "\n";
        return 1;
    }
    std::cout << "screenshot: " << window_.screenshot << " (" << target_size_.x << "x" << target_size_.y << ", "
              << engine_->active_scene_name() << ")\n";
    return 0;
}

int WindowApp::play() {
    show_panel_opener_ = true;
    target_fbo_ = 0;
    sound_ = true;
    if (settings_.sound_on()) set_sound(settings_.volume);
    if (settings_.fullscreen) game_window_.set_fullscreen(true);
    target_size_ = game_window_.drawable_size();
    engine::Canvas::set_screen_size(glm::vec2(target_size_));
    // The bot plays at the fixed frame time, every frame shown; only closing the window
    // reaches it from the player.
    if (autoplay_)
        return autoplay_(*engine_, session_.fixed_frame_time(), [this] {
            after_engine_frame();
            game_window_.swap();
            engine::app().poll();
            bool open = true;
            for (SDL_Event ev; SDL_PollEvent(&ev);)
                if (ev.type == SDL_QUIT) open = false;
            target_size_ = game_window_.drawable_size();
            engine::Canvas::set_screen_size(glm::vec2(target_size_));
            return open;
        });
    // A script plays in the window, then the game ends with its verdict.
    if (session_.has_script()) return run_script(session_.fixed_frame_time(), true);
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    float dt = 1.0f / 60.0f;
    while (!engine::app().quit_requested()) {
        if (!pump_events()) break;
        target_size_ = game_window_.drawable_size();
        frame(dt);
        if (load_failed()) return 1;
        game_window_.swap();
        engine::app().poll();
        const Uint64 now = SDL_GetPerformanceCounter();
        dt = static_cast<float>(static_cast<double>(now - last) / freq);
        last = now;
    }
    return 0;
}

int WindowApp::bench() {
    show_panel_opener_ = false;
    target_fbo_ = 0;
    target_size_ = game_window_.drawable_size();
    engine::Canvas::set_screen_size(glm::vec2(target_size_));
    if (const int code = run_script(session_.fixed_frame_time(), false); code != frontend::kScriptPassed) return code;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(window_.bench_frames));
    Uint64 last = SDL_GetPerformanceCounter();
    float dt = 1.0f / 60.0f;
    bool started = false;
    for (int i = 0; i < kBenchWarmUp + window_.bench_frames; ++i) {
        if (!pump_events()) break;
        target_size_ = game_window_.drawable_size();
        frame(dt);
        if (load_failed()) return 1;
        // The level plays: the objective dialogue's OK, as a player taps it.
        if (!started) {
            if (engine::Button* ok = input_->button_for(InputMapper::kOk)) {
                ok->pointer_down();
                ok->pointer_up(true);
                started = true;
            }
        }
        const Uint64 swap = SDL_GetPerformanceCounter();
        game_window_.swap();
        glFinish();
        const Uint64 now = SDL_GetPerformanceCounter();
        swap_ticks_ += now - swap;
        const double seconds = static_cast<double>(now - last) / freq;
        dt = static_cast<float>(seconds);
        last = now;
        if (i == kBenchWarmUp - 1) engine_ticks_ = world_ticks_ = ui_ticks_ = swap_ticks_ = 0;
        if (i >= kBenchWarmUp) times.push_back(seconds);
    }
    const FrameStats s = frame_stats(times);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::cout << "bench: level " << kBenchLevel << " at " << target_size_.x << "x" << target_size_.y << " on "
              << (renderer ? renderer : "?") << ", " << s.frames << " frames: mean " << s.mean_ms
              << " ms, 95th percentile " << s.p95_ms << " ms\n";
    if (s.frames > 0) {
        // Where the time goes: the game's frame (world drawing aside), the world, the UI.
        auto ms = [&](Uint64 ticks) { return static_cast<double>(ticks) / freq * 1000.0 / s.frames; };
        std::cout << "bench: per frame: game " << ms(engine_ticks_ - world_ticks_) << " ms, world drawing "
                  << ms(world_ticks_) << " ms, UI " << ms(ui_ticks_) << " ms, presenting " << ms(swap_ticks_)
                  << " ms\n";
        const WorldRenderer::FrameStats& w = world_->last_frame();
        std::cout << "bench: the world's last frame: " << w.draw_calls << " draw calls, " << w.triangles
                  << " triangles, " << w.instances << " instanced objects, " << w.posed << " posed ones (" << w.skinned
                  << " of them skinned)\n";
        if (const ImDrawData* ui = ImGui::GetDrawData())
            std::cout << "bench: the UI's last frame: " << ui->TotalVtxCount << " vertices, " << ui->TotalIdxCount / 3
                      << " triangles\n";
    }
    return 0;
}

}  // namespace desktop
