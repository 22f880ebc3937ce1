/*
 * Checks that display::is_software_renderer tells CPU rasterizers from GPUs by the renderer name
 * alone, so no GL context is needed.
 */
#include "display/gl_renderer.h"

#include <gtest/gtest.h>

namespace {

TEST(GlRenderer, SoftwareRenderersAreToldByTheirNamesAsTheGlGivesThem) {
    // ANGLE names appear on both sides, so that prefix cannot decide; SwiftShader inside it does.
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
        {"Google SwiftShader", true},
        {"Apple Software Renderer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"ANGLE (NVIDIA, NVIDIA GeForce GTX 1060 Direct3D11 vs_5_0 ps_5_0, D3D11)", false},
        {"Adreno (TM) 640", false},
        // The browser's masked name says nothing: drawn as on a GPU.
        {"WebKit WebGL", false},
        {"", false},
    };
    // The quotes keep the empty name visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(display::is_software_renderer(c.name), c.software) << '"' << c.name << '"';
}

}  // namespace
