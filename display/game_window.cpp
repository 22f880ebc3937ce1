#include "display/game_window.h"

#include "display/gl.h"
#include "display/gl_renderer.h"
#include "display/window_icon.h"
#include "engine/log/log.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>

namespace display {
namespace {

constexpr int kMultisamples = 4;  // samples per pixel of the high setting's smooth edges

// The context the game draws in: OpenGL 3.3 core on the desktop, in the browser WebGL 2,
// which SDL makes as an OpenGL ES 3.0 context (its samples become the canvas's antialias).
#ifdef __EMSCRIPTEN__
constexpr int kProfile = SDL_GL_CONTEXT_PROFILE_ES, kMajor = 3, kMinor = 0;
constexpr const char* kContextName = "OpenGL ES 3.0";
#else
constexpr int kProfile = SDL_GL_CONTEXT_PROFILE_CORE, kMajor = 3, kMinor = 3;
constexpr const char* kContextName = "OpenGL 3.3 core";
#endif

}  // namespace

bool GameWindow::open(glm::ivec2 size, bool hidden, bool multisample, bool vsync, std::string* error) {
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
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kProfile);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // A software renderer shades and stores every sample of every pixel: four samples
    // would cost the high setting more than everything else it draws, so there its edges
    // stay plain (a filter over the picture costs as much again on two cores). The browser
    // tells its renderer before the context is made, and must: a canvas keeps the
    // antialias of its first context.
#ifdef __EMSCRIPTEN__
    software_ = is_software_renderer(gl_renderer_name());
#endif
    // Smooth edges on the high setting, when the display offers them; without, plain ones.
    if (multisample && !software_ && !create_window_and_context(size, hidden, kMultisamples, error)) {
        engine::log::warn("window: no {}x multisampling ({}); edges are drawn plain", kMultisamples, *error);
        samples_ = 0;
    }
    if (!gl_ && !create_window_and_context(size, hidden, 0, error)) return false;
#ifndef __EMSCRIPTEN__
    // The desktop tells it only from a context: a multisampled one on a software renderer
    // is made again without samples.
    software_ = is_software_renderer(gl_renderer_name());
    if (software_ && samples_ > 0) {
        destroy_window_and_context();
        samples_ = 0;
        if (!create_window_and_context(size, hidden, 0, error)) return false;
    }
#endif
    if (software_) engine::log::info("window: the GL draws in software: lighter work, edges plain");
    if (SDL_Surface* icon = make_window_icon()) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    SDL_GL_MakeCurrent(window_, gl_);
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    return true;
}

bool GameWindow::create_window_and_context(glm::ivec2 size, bool hidden, int samples, std::string* error) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow("Hunt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (!window_) {
        *error = SDL_GetError();
        return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        *error = std::string("no ") + kContextName + " context: " + SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    int got = 0;
    if (samples > 0 && SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got) == 0) samples_ = got;
    if (samples > 0 && samples_ <= 0) {
        *error = "the context has no samples";
        destroy_window_and_context();
        return false;
    }
    return true;
}

void GameWindow::destroy_window_and_context() {
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

UiFonts GameWindow::start_ui() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imgui_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    UiFonts fonts = load_ui_fonts(*io.Fonts);
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    ui_ = std::make_unique<UiRenderer>();
    if (std::string error; !ui_->init(&error)) {
        engine::log::error("window: the UI cannot be drawn: {}", error);
        ui_.reset();
    }
    return fonts;
}

void GameWindow::stop_ui() {
    if (!imgui_) return;
    ui_.reset();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    imgui_ = false;
}

void GameWindow::close() {
    stop_ui();
    destroy_window_and_context();
    if (sdl_) SDL_Quit();
    sdl_ = false;
}

glm::ivec2 GameWindow::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

glm::vec2 GameWindow::window_size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void GameWindow::set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        engine::log::warn("window: cannot {} fullscreen: {}", on ? "go" : "leave", SDL_GetError());
}

}  // namespace display
