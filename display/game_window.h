// The game's window: SDL2 with its OpenGL 3.3 core context (in the browser, WebGL 2's
// OpenGL ES 3.0), multisampled for the high setting's smooth edges when the display offers
// it and does not draw in software, and Dear ImGui's SDL2 and OpenGL 3 back ends on them. One a process.
#pragma once

#include "display/ui_font.h"
#include "display/ui_renderer.h"

#include <SDL.h>
#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace display {

class GameWindow {
public:
    GameWindow() = default;
    ~GameWindow() { close(); }
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Starts SDL and opens the window of `size` pixels (hidden for a run nobody watches) with
    // its context made current: with `multisample`, several samples a pixel, or plain ones
    // with a warning when the display refuses them; `vsync` waits for the display's refresh.
    // False, with the reason in `error`, when no window or context can be made.
    bool open(glm::ivec2 size, bool hidden, bool multisample, bool vsync, std::string* error);
    // Dear ImGui's context on the window, with the game's fonts loaded into it, and what
    // draws its lists.
    UiFonts start_ui();
    // The UI's draw data drawn over what the bound framebuffer of `framebuffer` pixels holds.
    void draw_ui(const ImDrawData& data, glm::ivec2 framebuffer) {
        if (ui_) ui_->draw(data, framebuffer);
    }
    // Dear ImGui's back ends and context gone; before close, while the context is there.
    void stop_ui();
    // The context and the window closed, and SDL with them.
    void close();

    int samples() const { return samples_; }  // a pixel's, 0 without multisampling
    // True when the GL draws in software (gl_renderer.h): never multisampled, lighter work.
    bool software() const { return software_; }
    glm::ivec2 drawable_size() const;  // pixels of the framebuffer, at least 1 x 1
    glm::vec2 window_size() const;     // the window's own units, which mouse events use
    void swap() { SDL_GL_SwapWindow(window_); }
    // The desktop's own mode: no mode switch, and Alt+Tab stays quick.
    void set_fullscreen(bool on);

private:
    // The window and its GL context with `samples` per pixel (0: none); false, with the
    // reason in `error` and nothing left open, when either cannot be made.
    bool create_window_and_context(glm::ivec2 size, bool hidden, int samples, std::string* error);
    void destroy_window_and_context();

    bool sdl_ = false;
    bool imgui_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    int samples_ = 0;
    bool software_ = false;
    std::unique_ptr<UiRenderer> ui_;
};

}  // namespace display
