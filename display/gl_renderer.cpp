/*
 * Finds the name of the GL renderer and judges from it whether drawing happens on the CPU. The
 * browser build asks a throwaway canvas through JavaScript, the desktop build asks the current
 * context, and both give an empty string when no name comes back.
 */
#include "display/gl_renderer.h"

#include "display/gl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace display {

#ifdef __EMSCRIPTEN__

// A WebGL 2 context of a canvas nobody sees, asked for its unmasked renderer and let go.
// clang-format off
EM_JS(char*, web_renderer_name, (), {
    if (typeof document === "undefined") return 0;
    var gl = document.createElement("canvas").getContext("webgl2");
    if (!gl) return 0;
    var info = gl.getExtension("WEBGL_debug_renderer_info");
    var name = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "";
    var lose = gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return allocateUTF8(String(name));
});
// clang-format on

std::string gl_renderer_name() {
    char* name = web_renderer_name();
    if (!name) return {};
    std::string out(name);
    // The JavaScript side allocated this string on the heap, so it is freed here once copied.
    std::free(name);
    return out;
}

#else

std::string gl_renderer_name() {
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : std::string();
}

#endif

bool is_software_renderer(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Matching any part of the lowercased name allows for extra text such as versions; an empty
    // name matches nothing and counts as hardware.
    for (const char* known : {"llvmpipe", "softpipe", "swiftshader", "software"})
        if (lower.find(known) != std::string::npos) return true;
    return false;
}

}  // namespace display
