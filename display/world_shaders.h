// The shader sources of the world and the UI, and how they become programs. The lit shaders are
// one source in builds chosen by defines (see lit_defines): a software rasteriser runs both
// sides of a branch, so a uniform switch would make every pixel pay for every feature. No
// other file holds shader text.
#pragma once

#include "display/gl.h"

#include <string>

namespace display::shaders {

// The lit shaders, drawn after lit_defines(...): meshes, instanced, lit and fogged per vertex.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
// The shadow map's pass: depth only, seen from the sun.
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
// The debug lines, in their own colours.
extern const char* const kLineVertex;
extern const char* const kLineFragment;
// The UI's triangles (Dear ImGui's draw lists): textured, coloured per vertex.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

// The head of a lit build: the defines of its features; the ground's
// speckle (DETAIL), the sun's shadow map looked at `shadow_looks` times a pixel (SHADOW,
// none at 0), skinning on up to `skin_joints` joints (SKIN, none at 0) and light carried
// in the colours (UNLIT).
std::string lit_defines(bool detail, int shadow_looks, int skin_joints, bool unlit);

// The program of two shader sources, each after the build's version line and precision
// defaults; 0, with the reason in `error` (when given), when either does not compile or
// they do not link.
GLuint link_program(const char* vertex, const char* fragment, std::string* error);

}  // namespace display::shaders
