// The ways the game runs on a screen, a frame a call: play (the player's, or the bot's
// frames shown), a script shown as it runs, the frame-time benchmark; and a screenshot off
// screen, whole.
#include "display/window_app.h"

#include "display/frame_stats.h"
#include "display/gl_renderer.h"
#include "display/offscreen.h"
#include "display/png_file.h"
#include "engine/app/application.h"
#include "engine/scene/engine.h"
#include "frontend/harness.h"
#include "game/ads/networks.h"

#include <imgui.h>

#include <algorithm>
#include <iostream>

namespace display {
namespace {

constexpr int kBenchWarmUp = 30;  // frames before the timing starts

}  // namespace

// Plays the session's script to its end before any frame is drawn, to bring the game to the state
// wanted. With no script it reports a pass, so callers need only compare the result with
// kScriptPassed.
int WindowApp::run_script_undrawn() {
    if (!session_.has_script()) return frontend::kScriptPassed;
    drawing_ = false;
    frontend::Harness harness(*engine_, session_.fixed_frame_time(), std::cout);
    harness.after_frame = [this] {
        // Undrawn, the feedback still follows the game, so a hit just before the drawn
        // frames shows its marker in them.
        feedback_.update(engine_->events(), engine_->scene(), engine_->time().unscaled_time);
    };
    const int code = harness.run(session_.script());
    drawing_ = true;
    return code;
}

// Seconds since the previous call. A last_frame_ of 0 means there was none and gives 1/60 s, so a
// mode that starts resets it to keep its loading time out of the first step. With a counter of
// 10,000,000 ticks a second, 200,000 ticks give 0.02 s.
float WindowApp::measured_frame_time() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const float dt = last_frame_ == 0 ? 1.0f / 60.0f
                                      : static_cast<float>(static_cast<double>(now - last_frame_) /
                                                           static_cast<double>(SDL_GetPerformanceFrequency()));
    last_frame_ = now;
    return dt;
}

// The target and the canvas must agree on the size, since the UI is laid out in the target's
// pixels.
void WindowApp::follow_drawable_size() {
    target_size_ = game_window_.drawable_size();
    engine::Canvas::set_screen_size(glm::vec2(target_size_));
}

// Takes its size from the window options, not from the window. The canvas gets that size before
// the script runs, so the script meets the same layout as the picture. Returns 0, 1 on a failure
// here, or the script's own code.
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
    if (const int code = run_script_undrawn(); code != frontend::kScriptPassed) return code;
    const float frame_time = session_.fixed_frame_time();
    // At least one frame is drawn, even when none is asked for, or there would be nothing to read.
    for (int i = 0; i < std::max(window_.frames, 1); ++i) {
        frame(frame_time);
        if (load_failed()) return 1;
    }
    // Four bytes a pixel, widened before multiplying so that a large size does not overflow int:
    // 1280 × 720 takes 3,686,400 bytes.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(target_size_.x) * target_size_.y * 4);
    target.bind_for_reading();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL gives the bottom row first, and the pixels go to write_png in that order.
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

void WindowApp::begin_play() {
    show_panel_opener_ = true;
    target_fbo_ = 0;
    sound_ = true;
    if (settings_.sound_on()) set_sound(settings_.volume);
    set_music(settings_.music_volume);
    if (settings_.fullscreen) game_window_.set_fullscreen(true);
    follow_drawable_size();
    last_frame_ = 0;
    exit_code_ = 0;
}

// False ends play: exit_code_ stays 0 after a quit or a closed window and becomes 1 when loading
// failed. Events are taken before the frame, so a press acts in the frame that follows it.
bool WindowApp::play_frame() {
    if (engine::app().quit_requested() || !pump_events()) return false;
    // Read again at every frame, as the window can be resized or change to fullscreen.
    target_size_ = game_window_.drawable_size();
    frame(measured_frame_time());
    if (load_failed()) {
        exit_code_ = 1;
        return false;
    }
    game_window_.swap();
    engine::app().poll();
    return true;
}

// Presents a frame the engine has already run, so only the drawing after it is left to do. The
// queue is drained even after a quit event, and other events are dropped.
bool WindowApp::show_bot_frame() {
    after_engine_frame();
    game_window_.swap();
    engine::app().poll();
    bool open = true;
    for (SDL_Event ev; SDL_PollEvent(&ev);)
        if (ev.type == SDL_QUIT) open = false;
    follow_drawable_size();
    return open;
}

// Only prepares the run: script_frame advances it, and the hook set here presents each frame as
// the harness finishes it.
void WindowApp::begin_script() {
    harness_ = std::make_unique<frontend::Harness>(*engine_, session_.fixed_frame_time(), std::cout);
    harness_->after_frame = [this] {
        after_engine_frame();
        game_window_.swap();
        // The script is the only input, but for what the window's surroundings do to the
        // game: losing or regaining the focus and going to the background count as in
        // play; the player's own events are dropped.
        const glm::vec2 win = game_window_.window_size();
        for (SDL_Event ev; SDL_PollEvent(&ev);)
            if (is_focus_event(ev)) {
                focus_event(ev);
                input_->handle(ev, win);
            }
    };
    harness_->begin(session_.script());
}

// True while the script has more to do; at its end the harness's code becomes the exit code.
bool WindowApp::script_frame() {
    if (harness_->step()) return true;
    exit_code_ = harness_->code();
    return false;
}

// kGoOn means bench_frame may be called; any other value is the failed script's code, to exit
// with.
int WindowApp::begin_bench() {
    show_panel_opener_ = false;
    target_fbo_ = 0;
    follow_drawable_size();
    if (const int code = run_script_undrawn(); code != frontend::kScriptPassed) return code;
    bench_times_.clear();
    bench_times_.reserve(static_cast<std::size_t>(window_.bench_frames));
    bench_frame_ = 0;
    bench_started_ = false;
    last_frame_ = 0;
    // With last_frame_ just cleared this gives 1/60 s and starts the clock for the first frame.
    last_dt_ = measured_frame_time();
    return kGoOn;
}

// Runs the warm-up and then the timed frames: with bench_frames at 100, frames 0 to 29 are
// discarded and 30 to 129 recorded. Each frame advances the game by the measured time of the one
// before.
bool WindowApp::bench_frame() {
    if (bench_frame_ >= kBenchWarmUp + window_.bench_frames || !pump_events()) return false;
    target_size_ = game_window_.drawable_size();
    frame(last_dt_);
    if (load_failed()) {
        exit_code_ = 1;
        return false;
    }
    // The level plays: the objective dialogue's OK, as a player taps it.
    if (!bench_started_) {
        // Tried at each frame until the button turns up, then never again.
        if (engine::Button* ok = input_->button_for(InputMapper::kOk)) {
            ok->pointer_down();
            ok->pointer_up(true);
            bench_started_ = true;
        }
    }
    const Uint64 swap = SDL_GetPerformanceCounter();
    game_window_.swap();
    // Waits for the GPU to finish, so its work counts in this frame's time and not in a later
    // one's.
    glFinish();
    swap_ticks_ += SDL_GetPerformanceCounter() - swap;
    last_dt_ = measured_frame_time();
    // Cleared after the last warm-up frame has added its share, so the totals cover the same
    // frames as bench_times_.
    if (bench_frame_ == kBenchWarmUp - 1) engine_ticks_ = world_ticks_ = ui_ticks_ = swap_ticks_ = 0;
    if (bench_frame_ >= kBenchWarmUp) bench_times_.push_back(last_dt_);
    ++bench_frame_;
    return true;
}

// Also reports a run cut short by closing the window, from the frames recorded so far.
int WindowApp::bench_report() {
    if (exit_code_ != 0) return exit_code_;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const FrameStats s = frame_stats(bench_times_);
    const std::string renderer = gl_renderer_name();
    std::cout << "bench: " << frontend::bench_subject(*engine_) << " at " << target_size_.x << "x" << target_size_.y
              << " on " << (renderer.empty() ? "?" : renderer) << (game_window_.software() ? " (software)" : "") << ", "
              << s.frames << " frames: mean " << s.mean_ms << " ms, 95th percentile " << s.p95_ms << " ms\n";
    // No frame is recorded if the window closes during the warm-up, and the averages below divide
    // by the count.
    if (s.frames > 0) {
        // Where the time goes: the game's frame (world drawing aside), the world, the UI.
        auto ms = [&](Uint64 ticks) { return static_cast<double>(ticks) / freq * 1000.0 / s.frames; };
        // World drawing is timed within the engine's frame, hence the subtraction. At 10,000,000
        // ticks a second, 5,000,000 ticks over 100 frames print as 5 ms.
        std::cout << "bench: per frame: game " << ms(engine_ticks_ - world_ticks_) << " ms, world drawing "
                  << ms(world_ticks_) << " ms, UI " << ms(ui_ticks_) << " ms, presenting " << ms(swap_ticks_)
                  << " ms\n";
        const WorldRenderer::FrameStats& w = world_->last_frame();
        std::cout << "bench: the world's last frame: " << w.draw_calls << " draw calls, " << w.triangles
                  << " triangles, " << w.instances << " instanced objects, " << w.posed << " posed ones (" << w.skinned
                  << " of them skinned)\n";
        // Dear ImGui has no draw data until a UI frame has been rendered.
        if (const ImDrawData* ui = ImGui::GetDrawData())
            std::cout << "bench: the UI's last frame: " << ui->TotalVtxCount << " vertices, " << ui->TotalIdxCount / 3
                      << " triangles\n";
    }
    return 0;
}

}  // namespace display
