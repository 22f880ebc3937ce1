// Draws Dear ImGui's draw data over the world with OpenGL 3.3 core or OpenGL ES 3.0 alike:
// one program, one vertex array, the font atlas as a texture. It sets the state it draws
// with and leaves blending and the scissor off again, and it asks GL nothing back: in the
// browser every query waits for the GPU process to finish the frame so far, which made
// the UI cost more than the world.
#pragma once

#include "display/gl.h"

#include <glm/vec2.hpp>

#include <string>

struct ImDrawData;

namespace display {

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // The program, buffers and font texture of the current ImGui context, on the current
    // GL context; false, with the reason in `error`, when the program cannot be made.
    bool init(std::string* error);
    // Draws `data` into the bound framebuffer of `framebuffer` pixels.
    void draw(const ImDrawData& data, glm::ivec2 framebuffer);

private:
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, font_ = 0;
    GLint projection_ = -1;
};

}  // namespace display
