// The OpenGL the game draws with, the one header for it: on the desktop OpenGL 3.3 core
// through libepoxy, in the browser WebGL 2, which is OpenGL ES 3.0. The drawing code keeps
// to what both have; where they differ, the difference is here, once.
//
// What the browser's GL lacks and how the game does without:
// - double-precision calls (glDepthRange, glClearDepth): depth_range below takes the float
//   form there; the clear depth is never set, GL's 1 is the one wanted;
// - glDrawBuffer: glDrawBuffers with one entry;
// - border colours (GL_CLAMP_TO_BORDER): the shadow map leaves its outermost texels
//   cleared and clamps to its edge (world_shadow.cpp);
// - glPolygonMode, GL_MULTISAMPLE and glGetTexImage: not used; multisampling is the
//   context's (the canvas's antialias in the browser) or a multisampled renderbuffer's,
//   on wherever there are samples;
// - the context itself: OpenGL ES 3.0 asked of SDL in the browser (game_window.cpp);
// - GLSL 3.30: the shaders are written for both it and GLSL ES 3.00, after kGlslVersion.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace display::gl {

// The GLSL version line of this build's shaders (world_shaders.cpp), Dear ImGui's too.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslVersion = "#version 300 es";
#else
inline constexpr const char* kGlslVersion = "#version 330 core";
#endif

// The depth range the draws that follow map to, within [0, 1].
inline void depth_range(double from, double to) {
#ifdef __EMSCRIPTEN__
    glDepthRangef(static_cast<float>(from), static_cast<float>(to));
#else
    glDepthRange(from, to);
#endif
}

}  // namespace display::gl
