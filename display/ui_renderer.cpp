/*
 * Turns ImGui's finished command lists into GL draw calls. init compiles the program, records the
 * vertex layout and uploads the font atlas, and it must succeed before draw is called, since draw
 * uses those objects unchecked. Each draw uploads every list's vertices and indices into the same
 * two buffers, then issues one indexed draw per visible command, clipped to that command's
 * rectangle. The atlas's GL name travels through ImGui as a texture id and comes back with the
 * commands.
 */
#include "display/ui_renderer.h"

#include "display/world_shaders.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace display {

// Names still 0 are skipped, so an object never initialised makes no GL call here. Otherwise the
// context that made the objects must still be current.
UiRenderer::~UiRenderer() {
    if (font_) glDeleteTextures(1, &font_);
    if (ebo_) glDeleteBuffers(1, &ebo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

// Load the fonts before calling this, as the atlas is uploaded once here and not refreshed by
// draw. Call it once per object: a second call would overwrite the names held without deleting
// what they refer to.
bool UiRenderer::init(std::string* error) {
    program_ = shaders::link_program(shaders::kUiVertex, shaders::kUiFragment, error);
    if (!program_) return false;
    projection_ = glGetUniformLocation(program_, "u_projection");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    // Must be bound before the attribute pointers are set, because each pointer captures the array
    // buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);

    // The font atlas, as the fonts loaded into the context made it.
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    glGenTextures(1, &font_);
    glBindTexture(GL_TEXTURE_2D, font_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The GL name itself serves as ImGui's texture id; draw casts it back before binding.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(font_)));
    io.BackendRendererName = "hunt";
    return true;
}

void UiRenderer::draw(const ImDrawData& data, glm::ivec2 framebuffer) {
    if (data.CmdListsCount == 0 || framebuffer.x <= 0 || framebuffer.y <= 0) return;
    glViewport(0, 0, framebuffer.x, framebuffer.y);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1
    // gives 0.5 + 1 * 0.5 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(program_);
    // Display pixels to clip space, y down.
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column-major. For a 1280x720 display at the origin, x maps to 2x/1280 - 1 and y to 1 -
    // 2y/720, so the top left lands on (-1, 1).
    const float projection[16] = {2 / (r - l),       0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
                                  (t + b) / (b - t), 0, 1};
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection);
    // The element buffer comes with the vertex array; the vertex buffer's binding does not.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glActiveTexture(GL_TEXTURE0);
    const ImVec2 scale = data.FramebufferScale;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        // Replaces the whole store for each list, so nothing from the previous list is kept.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size * sizeof(ImDrawVert)),
                     list.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size * sizeof(ImDrawIdx)),
                     list.IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                // Only ImGui's own marker: the game draws nothing through callbacks.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
                continue;
            }
            // Clip rectangles come in display units; with a scale of 2, an edge at 100 falls on
            // framebuffer pixel 200.
            const float x0 = (cmd.ClipRect.x - data.DisplayPos.x) * scale.x;
            const float y0 = (cmd.ClipRect.y - data.DisplayPos.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - data.DisplayPos.x) * scale.x;
            const float y1 = (cmd.ClipRect.w - data.DisplayPos.y) * scale.y;
            // An empty clip shows nothing, and a negative width or height would be a GL error in
            // glScissor.
            if (x1 <= x0 || y1 <= y0) continue;
            // GL's scissor counts from the bottom.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(framebuffer.y) - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.GetTexID())));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
        }
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

}  // namespace display
