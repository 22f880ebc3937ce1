// Which GL draws the game, and whether it draws in software: a software rasteriser (Mesa's
// llvmpipe and softpipe, SwiftShader under Chromium's WebGL) shades every pixel on the CPU,
// so the game chooses lighter work there: no multisampling, coarser models, cheaper light.
#pragma once

#include <string>
#include <string_view>

namespace display {

// The renderer's name as the GL gives it: on the desktop the current context's
// GL_RENDERER; in the browser WebGL's unmasked renderer (the plain one says only "WebKit
// WebGL"), asked of a canvas of its own, so it can be known before the game's context is
// made. Empty when it cannot be told.
std::string gl_renderer_name();

// True for the name of a renderer that draws in software.
bool is_software_renderer(std::string_view name);

}  // namespace display
