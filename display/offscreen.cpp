/*
 * Draws to a private framebuffer and hands back a picture that can be read. create builds the
 * drawing target and, with samples, a second single-sampled one; bind_for_reading copies the first
 * into the second when it exists. A nonzero plain_fbo is the only sign that this copy is needed,
 * so both methods depend on it staying 0 without samples.
 */
#include "display/offscreen.h"

namespace display {

bool Offscreen::create(glm::ivec2 at, int samples) {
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
    // On failure the names already made stay in the fields, and the destructor deletes them.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    if (samples <= 0) return true;
    glGenFramebuffers(1, &plain_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, plain_fbo);
    glGenRenderbuffers(1, &plain_color);
    glBindRenderbuffer(GL_RENDERBUFFER, plain_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, plain_color);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The completeness check left the plain framebuffer bound. Without this, drawing would land
    // there and the copy in bind_for_reading would overwrite it.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return complete;
}

void Offscreen::bind_for_reading() {
    if (plain_fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, plain_fbo);
        // Resolving samples needs source and target of equal size. Only colour is copied, as the
        // plain framebuffer has no depth.
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, plain_fbo ? plain_fbo : fbo);
}

Offscreen::~Offscreen() {
    if (plain_color) glDeleteRenderbuffers(1, &plain_color);
    if (plain_fbo) glDeleteFramebuffers(1, &plain_fbo);
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (color) glDeleteRenderbuffers(1, &color);
    if (fbo) glDeleteFramebuffers(1, &fbo);
}

}  // namespace display
