#include "desktop/front_end.h"

#include "desktop/ad_overlay.h"
#include "desktop/feedback.h"
#include "desktop/frame_stats.h"
#include "desktop/hud_overlay.h"
#include "desktop/input_map.h"
#include "desktop/pause_hold.h"
#include "desktop/player_settings.h"
#include "desktop/png_file.h"
#include "desktop/settings_panel.h"
#include "desktop/shop_stats.h"
#include "desktop/ui_font.h"
#include "desktop/ui_painter.h"
#include "desktop/ui_palette.h"
#include "desktop/window_icon.h"
#include "desktop/world_renderer.h"
#include "engine/app/application.h"
#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "frontend/harness.h"
#include "frontend/session.h"
#include "frontend/store_in_use.h"
#include "game/ads/networks.h"
#include "game/core/constants.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace ads = game::ads;

namespace desktop {
namespace {

constexpr int kBenchLevel = 10;
constexpr int kMultisamples = 4;     // samples per pixel of the high setting's smooth edges
constexpr int kBenchWarmUp = 30;     // frames before the timing starts
constexpr double kNoticeTime = 3.0;  // s a short message to the player stays
constexpr const char* kLinkFailed = "The link could not be opened";

// Tells the front end when a new scene is live.
class SceneWatch : public engine::EngineService {
public:
    std::function<void(engine::Scene&)> started;
    void scene_started(engine::Scene& s) override {
        if (started) started(s);
    }
};

// A framebuffer of our own, for screenshots at an exact size whatever the window shows;
// with samples, as multisampled as the window, and resolved into a plain one to be read.
struct Offscreen {
    GLuint fbo = 0, color = 0, depth = 0;
    GLuint plain_fbo = 0, plain_color = 0;  // the resolved picture, with samples only
    glm::ivec2 size{0};

    bool create(glm::ivec2 at, int samples) {
        size = at;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        if (samples <= 0) return true;
        glGenFramebuffers(1, &plain_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, plain_fbo);
        glGenRenderbuffers(1, &plain_color);
        glBindRenderbuffer(GL_RENDERBUFFER, plain_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, plain_color);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        return complete;
    }
    // Binds the finished picture for reading.
    void bind_for_reading() {
        if (plain_fbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, plain_fbo);
            glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, plain_fbo ? plain_fbo : fbo);
    }
    ~Offscreen() {
        if (plain_color) glDeleteRenderbuffers(1, &plain_color);
        if (plain_fbo) glDeleteFramebuffers(1, &plain_fbo);
        if (depth) glDeleteRenderbuffers(1, &depth);
        if (color) glDeleteRenderbuffers(1, &color);
        if (fbo) glDeleteFramebuffers(1, &fbo);
    }
};

class WindowApp {
public:
    WindowApp(const frontend::Options& options, Autoplayer autoplay)
        : session_(options), options_(session_.options()), window_(options_.window), autoplay_(std::move(autoplay)) {}
    ~WindowApp() { shut_down(); }

    int run() {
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
        if (offscreen) return screenshot();
        if (window_.bench_frames > 0) return bench();
        return play();
    }

private:
    bool open_window(bool hidden, bool multisample, std::string* error) {
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // Touches still move the mouse for the settings panel; the game ignores those.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        // Controllers already plugged in announce themselves as added, like any plugged in later.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
            *error = SDL_GetError();
            return false;
        }
        sdl_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        // Smooth edges on the high setting, when the display offers them; without, plain ones.
        if (multisample && !create_window_and_context(hidden, kMultisamples, error)) {
            engine::log::warn("window: no {}x multisampling ({}); edges are drawn plain", kMultisamples, *error);
            samples_ = 0;
        }
        if (!gl_ && !create_window_and_context(hidden, 0, error)) return false;
        panel_.set_edges(samples_ > 0  ? SettingsPanel::Edges::Smoothed
                         : multisample ? SettingsPanel::Edges::Refused
                                       : SettingsPanel::Edges::Plain);
        if (SDL_Surface* icon = make_window_icon()) {
            SDL_SetWindowIcon(sdl_window_, icon);
            SDL_FreeSurface(icon);
        }
        SDL_GL_MakeCurrent(sdl_window_, gl_);
        // Vertical sync for play; the benchmark measures what the frame costs.
        SDL_GL_SetSwapInterval(window_.bench_frames > 0 ? 0 : 1);
        world_ = std::make_unique<WorldRenderer>();
        if (!world_->init(error)) return false;

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        imgui_ = true;
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        UiFonts fonts = load_ui_fonts(*io.Fonts);
        panel_font_ = fonts.panel;
        game_fonts_ = std::move(fonts.sizes);
        SettingsPanel::apply_style();
        ImGui::GetStyle().ScaleAllSizes(2.0f);  // finger-sized sliders and switches
        ImGui_ImplSDL2_InitForOpenGL(sdl_window_, gl_);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        return true;
    }

    // The window and its GL context with `samples` per pixel (0: none); false, with the
    // reason in `error` and nothing left open, when either cannot be made.
    bool create_window_and_context(bool hidden, int samples, std::string* error) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (hidden) flags |= SDL_WINDOW_HIDDEN;
        sdl_window_ = SDL_CreateWindow("Hunt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_.size.x,
                                       window_.size.y, flags);
        if (!sdl_window_) {
            *error = SDL_GetError();
            return false;
        }
        gl_ = SDL_GL_CreateContext(sdl_window_);
        if (!gl_) {
            *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
            SDL_DestroyWindow(sdl_window_);
            sdl_window_ = nullptr;
            return false;
        }
        int got = 0;
        if (samples > 0 && SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got) == 0) samples_ = got;
        if (samples > 0 && samples_ <= 0) {
            *error = "the context has no samples";
            SDL_GL_DeleteContext(gl_);
            gl_ = nullptr;
            SDL_DestroyWindow(sdl_window_);
            sdl_window_ = nullptr;
            return false;
        }
        return true;
    }

    // False when another game holds the store: the player is told so, in the window too.
    bool start_engine() {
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
            game::Constants::level = kBenchLevel;
        }
        session_.load_first_scene(scene);
        return true;
    }

    glm::ivec2 drawable_size() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(sdl_window_, &w, &h);
        return {std::max(w, 1), std::max(h, 1)};
    }
    glm::vec2 window_size() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl_window_, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }

    // One frame of the game, drawn into the current target.
    void frame(float dt) {
        engine::Canvas::set_screen_size(glm::vec2(target_size_));
        const Uint64 t0 = SDL_GetPerformanceCounter();
        engine_->frame(dt);
        const Uint64 t1 = SDL_GetPerformanceCounter();
        after_engine_frame();
        engine_ticks_ += t1 - t0;
        ui_ticks_ += SDL_GetPerformanceCounter() - t1;
    }

    // What follows each engine frame: feedback, input upkeep and the UI over the world.
    void after_engine_frame() {
        const double now = engine_->time().unscaled_time;
        feedback_.update(engine_->events(), engine_->scene(), now);
        input_->after_frame();
        // Nothing reaches the game under an advertisement, and nothing stays held.
        input_->set_blocked(panel_.open() || ads::overlay().kind != ads::OverlayKind::None);
        draw_ui(now);
    }

    void draw_ui(double now) {
        const glm::vec2 screen(target_size_);
        ImGuiIO& io = ImGui::GetIO();
        // The open settings panel takes the pad too. Only then: Dear ImGui's SDL back end
        // opens the first controller again at every frame it reads one, and never closes it.
        if (panel_.open()) io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        else io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // Everything is laid out in framebuffer pixels, the same as the canvas.
        io.DisplaySize = ImVec2(screen.x, screen.y);
        io.DisplayFramebufferScale = ImVec2(1, 1);
        ImGui::NewFrame();
        ImGui::PushFont(panel_font_);
        shapes_.clear();
        // Over the world and under the widgets: a dialogue covers the aim, the stick and the
        // compass as it covers the buttons.
        collect_crosshair(engine_->scene(), settings_, screen, shapes_);
        collect_stick_and_compass(engine_->scene(), settings_, shapes_);
        collect_widgets(engine_->scene(), shapes_, ShopStats::chosen_category(engine_->scene()));
        if (input_->mouse_in_use() && !input_->captured() && input_->in_play()) {
            // A click that did not capture the pointer (or none yet): say how mouse aim starts.
            UiShape hint;
            hint.kind = UiShape::Kind::Text;
            hint.text = "click to aim with the mouse";
            hint.font_px = 24 * engine::Canvas::scale();
            hint.rect = {0, screen.y * 0.5f + 60 * engine::Canvas::scale(), screen.x, 40 * engine::Canvas::scale()};
            hint.color = palette::with_alpha(palette::kInk, 0.9f);
            shapes_.push_back(hint);
        }
        collect_labels(engine_->gui(), shapes_);
        feedback_.collect(shapes_, screen, now);
        shop_stats_.collect(engine_->scene(), shapes_, screen);
        ads_.collect(screen, shapes_);
        collect_notice(now, screen);
        paint(shapes_, *ImGui::GetBackgroundDrawList(), game_fonts_);
        if (engine::Button* b = input_->focused()) mark_focus(*b);
        // Under an advertisement the opener would be a button that cannot be pressed.
        if (show_panel_opener_ && (panel_.open() || ads::overlay().kind == ads::OverlayKind::None)) {
            const bool was_open = panel_.open();
            PlayerSettings edited = settings_;
            if (panel_.draw(edited, screen, engine_->prefs().file().string())) apply(edited);
            if (was_open != panel_.open()) panel_changed();
        }
        ImGui::PopFont();
        ImGui::Render();
        glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
        glViewport(0, 0, target_size_.x, target_size_.y);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    // The fire, zoom, run and jump buttons on screen, in pixels: the held gun keeps off them.
    void update_gun_clearance() {
        gun_clearance_.clear();
        for (const InputMapper::Control* c :
             {&InputMapper::kFire, &InputMapper::kZoom, &InputMapper::kRun, &InputMapper::kJump})
            if (const engine::Button* b = input_->button_for(*c)) {
                const glm::vec4 r = b->rect();
                const glm::vec2 p = engine::Canvas::canvas_to_screen({r.x, r.y});
                const glm::vec2 q = engine::Canvas::canvas_to_screen({r.x + r.z, r.y + r.w});
                const glm::vec2 a = glm::min(p, q), z = glm::max(p, q);
                gun_clearance_.push_back({a.x, a.y, z.x, z.y});
            }
        world_->set_view_model_clearance(gun_clearance_);
    }

    // A frame around the button the controller's focus is on.
    void mark_focus(const engine::Button& b) {
        const glm::vec4 r = b.rect();
        // The canvas's y grows upwards and the screen's downwards: corners by min and max.
        const glm::vec2 p = engine::Canvas::canvas_to_screen({r.x, r.y});
        const glm::vec2 q = engine::Canvas::canvas_to_screen({r.x + r.z, r.y + r.w});
        const glm::vec2 a = glm::min(p, q), z = glm::max(p, q);
        const float pad = std::max(3.0f, (z.y - a.y) * 0.06f);
        ImGui::GetForegroundDrawList()->AddRect(
            ImVec2(a.x - pad, a.y - pad), ImVec2(z.x + pad, z.y + pad),
            ImGui::ColorConvertFloat4ToU32(ImVec4(palette::kGold.x, palette::kGold.y, palette::kGold.z, 1)), pad * 1.5f,
            0, pad);
    }

    // A short message over everything when a link could not be opened.
    void collect_notice(double now, glm::vec2 screen) {
        if (const int failed = engine::app().failed_links(); failed != failed_links_) {
            failed_links_ = failed;
            notice_until_ = now + kNoticeTime;
        }
        if (now >= notice_until_) return;
        const float unit = screen.y / 720.0f;
        const glm::vec4 r{screen.x / 2 - 300 * unit, screen.y - 150 * unit, 600 * unit, 64 * unit};
        UiShape face;
        face.rect = r;
        face.color = palette::kVeil;
        face.rounding = 12 * unit;
        shapes_.push_back(face);
        UiShape words;
        words.kind = UiShape::Kind::Text;
        words.rect = r;
        words.text = kLinkFailed;
        words.font_px = 30 * unit;
        words.color = palette::kInk;
        shapes_.push_back(words);
    }

    void apply(const PlayerSettings& edited) {
        const PlayerSettings before = settings_;
        settings_ = edited;
        settings_.save(engine_->prefs());
        if (before.left_handed != settings_.left_handed) frontend::mirror_controls(engine_->scene());
        if (before.volume != settings_.volume) set_sound(settings_.volume);
        world_->set_high_quality(settings_.high_quality);
        if (before.fullscreen != settings_.fullscreen) set_fullscreen(settings_.fullscreen);
    }

    void set_fullscreen(bool on) {
        // The desktop's own mode: no mode switch, and Alt+Tab stays quick.
        if (SDL_SetWindowFullscreen(sdl_window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            engine::log::warn("window: cannot {} fullscreen: {}", on ? "go" : "leave", SDL_GetError());
    }

    // F11 and Alt+Enter flip fullscreen and keep the choice.
    static bool toggles_fullscreen(const SDL_Event& e) {
        if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
        const SDL_Scancode sc = e.key.keysym.scancode;
        return sc == SDL_SCANCODE_F11 ||
               ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT));
    }

    void set_sound(int volume) {
        engine::Audio* audio = engine::Audio::current();
        if (!audio) return;
        audio->set_master_volume(static_cast<float>(volume) / 100.0f);
        if (volume <= 0) audio->close_device();
        else if (!audio->device_open()) audio->open_device();
    }

    bool load_failed() {
        if (engine_->last_load_error().empty()) return false;
        std::cout << "hunt: " << engine_->last_load_error() << "\n";
        return true;
    }

    // Runs the script (if any) at the fixed frame time; its exit code. In the window every
    // frame of it is shown; off screen only the frames after it are drawn.
    int run_script(float frame_time, bool shown) {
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
                SDL_GL_SwapWindow(sdl_window_);
                // The script is the only input, but for what the window's surroundings do to
                // the game: losing or regaining the focus and going to the background count
                // as in play; the player's own events are dropped.
                const glm::vec2 win = window_size();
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

    int screenshot() {
        target_size_ = window_.size;
        Offscreen target;
        if (!target.create(target_size_, samples_)) {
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

    // Drains the window's events; false when the window was closed.
    bool pump_events() {
        SDL_Event e;
        const glm::vec2 win = window_size();
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (toggles_fullscreen(e)) {
                PlayerSettings edited = settings_;
                edited.fullscreen = !edited.fullscreen;
                apply(edited);
                continue;
            }
            if (panel_.waiting_for_key() && e.type == SDL_KEYDOWN) {
                if (!e.key.repeat) panel_.take_key(e.key.keysym.scancode);
                continue;
            }
            const bool pad_back = e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK;
            if (pad_back || (e.type == SDL_KEYDOWN && !e.key.repeat &&
                             (e.key.keysym.scancode == SDL_SCANCODE_F1 ||
                              (panel_.open() && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)))) {
                panel_.toggle();
                panel_changed();
                continue;
            }
            if (to_ad(e, win)) continue;
            if (!panel_.open() && opens_panel(e, win)) {
                panel_.set_open(true);
                panel_changed();
                continue;
            }
            focus_event(e);
            // While the panel is open only releases reach the game, so nothing stays held; the
            // controllers' sticks and plugging too (the mapper keeps them from acting).
            const bool letting_go = e.type == SDL_KEYUP || e.type == SDL_FINGERUP || e.type == SDL_MOUSEBUTTONUP ||
                                    e.type == SDL_WINDOWEVENT || e.type == SDL_APP_WILLENTERBACKGROUND ||
                                    e.type == SDL_APP_DIDENTERBACKGROUND || e.type == SDL_CONTROLLERBUTTONUP ||
                                    e.type == SDL_CONTROLLERAXISMOTION || e.type == SDL_CONTROLLERDEVICEADDED ||
                                    e.type == SDL_CONTROLLERDEVICEREMOVED;
            if (panel_.open() && !letting_go) continue;
            input_->handle(e, win);
        }
        return true;
    }

    // The settings panel opened or closed: the game's input stops or comes back, and the
    // level pauses while the panel is open.
    void panel_changed() {
        input_->set_blocked(panel_.open());
        pause_.set(engine_->time(), PauseHold::Panel, panel_.open());
    }

    static bool is_focus_event(const SDL_Event& e) {
        return (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) ||
               e.type == SDL_APP_WILLENTERBACKGROUND || e.type == SDL_APP_DIDENTERBACKGROUND ||
               e.type == SDL_APP_DIDENTERFOREGROUND;
    }

    // Losing the focus or going to the background pauses (the input mapper lets go of every
    // held control). A level in play opens its pause dialogue, as its pause button does, and
    // stays paused when the player comes back until they resume it; elsewhere (a menu, a
    // dialogue already up) game time holds while away and runs again on return.
    void focus_event(const SDL_Event& e) {
        if (!is_focus_event(e)) return;
        const bool lost = e.type == SDL_WINDOWEVENT ? e.window.event == SDL_WINDOWEVENT_FOCUS_LOST
                                                    : e.type != SDL_APP_DIDENTERFOREGROUND;
        if (lost && input_->in_play())
            if (engine::Button* pause = input_->button_for(InputMapper::kPauseLevel))
                frontend::tap_where_shown(*engine_, *pause);
        pause_.set(engine_->time(), e.type == SDL_WINDOWEVENT ? PauseHold::Focus : PauseHold::Background, lost);
    }

    // Where a finger or the free mouse pressed or let go, in screen pixels; false for
    // other events (and for the mouse while it looks around).
    bool pointer_at(const SDL_Event& e, glm::vec2 win, glm::vec2* p) const {
        const glm::vec2 screen(target_size_);
        if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP) {
            *p = glm::vec2(e.tfinger.x, e.tfinger.y) * screen;
        } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
                   e.button.which != SDL_TOUCH_MOUSEID && !input_->captured()) {
            *p = glm::vec2(e.button.x, e.button.y) * (screen / glm::max(win, glm::vec2(1)));
        } else {
            return false;
        }
        return true;
    }

    // A press or release on the advertisement covering the screen, which takes them all.
    bool to_ad(const SDL_Event& e, glm::vec2 win) {
        glm::vec2 p;
        if (ads::overlay().kind == ads::OverlayKind::None || !pointer_at(e, win, &p)) return false;
        const glm::vec2 screen(target_size_);
        if (e.type == SDL_FINGERDOWN || e.type == SDL_MOUSEBUTTONDOWN) return ads::overlay_pointer_down(p, screen);
        ads::overlay_pointer_up(p, screen);
        return false;  // the game still hears the release, so nothing stays held
    }

    // A press on the settings opener.
    bool opens_panel(const SDL_Event& e, glm::vec2 win) const {
        glm::vec2 p;
        if ((e.type != SDL_FINGERDOWN && e.type != SDL_MOUSEBUTTONDOWN) || !pointer_at(e, win, &p)) return false;
        const glm::vec2 screen(target_size_);
        const glm::vec4 r = SettingsPanel::opener_rect(screen, settings_.left_handed);
        return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
    }

    int play() {
        show_panel_opener_ = true;
        target_fbo_ = 0;
        sound_ = true;
        if (settings_.sound_on()) set_sound(settings_.volume);
        if (settings_.fullscreen) set_fullscreen(true);
        target_size_ = drawable_size();
        engine::Canvas::set_screen_size(glm::vec2(target_size_));
        // The bot plays at the fixed frame time, every frame shown; only closing the window
        // reaches it from the player.
        if (autoplay_)
            return autoplay_(*engine_, session_.fixed_frame_time(), [this] {
                after_engine_frame();
                SDL_GL_SwapWindow(sdl_window_);
                engine::app().poll();
                bool open = true;
                for (SDL_Event ev; SDL_PollEvent(&ev);)
                    if (ev.type == SDL_QUIT) open = false;
                target_size_ = drawable_size();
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
            target_size_ = drawable_size();
            frame(dt);
            if (load_failed()) return 1;
            SDL_GL_SwapWindow(sdl_window_);
            engine::app().poll();
            const Uint64 now = SDL_GetPerformanceCounter();
            dt = static_cast<float>(static_cast<double>(now - last) / freq);
            last = now;
        }
        return 0;
    }

    int bench() {
        show_panel_opener_ = false;
        target_fbo_ = 0;
        target_size_ = drawable_size();
        engine::Canvas::set_screen_size(glm::vec2(target_size_));
        if (const int code = run_script(session_.fixed_frame_time(), false); code != frontend::kScriptPassed)
            return code;
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        std::vector<double> times;
        times.reserve(static_cast<std::size_t>(window_.bench_frames));
        Uint64 last = SDL_GetPerformanceCounter();
        float dt = 1.0f / 60.0f;
        bool started = false;
        for (int i = 0; i < kBenchWarmUp + window_.bench_frames; ++i) {
            if (!pump_events()) break;
            target_size_ = drawable_size();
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
            SDL_GL_SwapWindow(sdl_window_);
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
                      << " triangles, " << w.instances << " instanced objects, " << w.posed << " posed ones ("
                      << w.skinned << " of them skinned)\n";
            if (const ImDrawData* ui = ImGui::GetDrawData())
                std::cout << "bench: the UI's last frame: " << ui->TotalVtxCount << " vertices, "
                          << ui->TotalIdxCount / 3 << " triangles\n";
        }
        return 0;
    }

    void shut_down() {
        input_.reset();
        session_.stop_engine();
        engine_ = nullptr;
        if (imgui_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
            imgui_ = false;
        }
        world_.reset();  // its GL objects go while the context is still there
        if (gl_) SDL_GL_DeleteContext(gl_);
        gl_ = nullptr;
        if (sdl_window_) SDL_DestroyWindow(sdl_window_);
        sdl_window_ = nullptr;
        if (sdl_) SDL_Quit();
        sdl_ = false;
    }

    frontend::Session session_;
    const frontend::Options& options_;
    const frontend::WindowOptions& window_;
    Autoplayer autoplay_;  // plays instead of the player when set
    bool sdl_ = false;
    bool imgui_ = false;
    SDL_Window* sdl_window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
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
    std::vector<glm::vec4> gun_clearance_;  // this frame's, reused
    int samples_ = 0;                       // the window's samples per pixel, 0 without multisampling
    Uint64 engine_ticks_ = 0, world_ticks_ = 0, ui_ticks_ = 0, swap_ticks_ = 0;  // the benchmark's breakdown
    bool show_panel_opener_ = true;
    bool sound_ = false;  // this run plays sound (not a screenshot or the benchmark)
};

}  // namespace

bool display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

int run(const frontend::Options& options, Autoplayer autoplay) {
    WindowApp app(options, std::move(autoplay));
    return app.run();
}

}  // namespace desktop
