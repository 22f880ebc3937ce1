// A framebuffer of our own, for screenshots at an exact size whatever the window shows;
// with samples, as multisampled as the window, and resolved into a plain one to be read.
// Needs a current GL context.
#pragma once

#include "display/gl.h"

#include <glm/glm.hpp>

namespace display {

struct Offscreen {
    GLuint fbo = 0, color = 0, depth = 0;
    GLuint plain_fbo = 0, plain_color = 0;  // the resolved picture, with samples only
    glm::ivec2 size{0};

    Offscreen() = default;
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;
    ~Offscreen();

    // Makes the framebuffer of `at` pixels with `samples` a pixel (0: none), bound for
    // drawing; false when the driver cannot complete it.
    bool create(glm::ivec2 at, int samples);
    // Binds the finished picture for reading.
    void bind_for_reading();
};

}  // namespace display
