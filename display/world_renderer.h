// Draws the 3D world a scene holds, as its main camera sees it: terrain, sky, trees and
// rocks, animals and NPCs posed by their playing clips, the held gun, gunfire marks and
// the debug lines, with hills and clouds round the world. The objects' Model components are
// drawn with the model files of the data folder, or with the plain shapes generated in code.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace display {

class WorldRenderer {
public:
    WorldRenderer();
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Compiles shaders and builds the shared meshes; an OpenGL 3.3 core context must be
    // current. A GL that draws in software (gl_renderer.h) gets lighter work: on the high
    // setting a coarser shadow map, looked at once a pixel. False, with the reason in
    // `error`, when the context cannot serve.
    bool init(bool software, std::string* error);
    // Draws the scene into the current framebuffer's viewport of `viewport_px` pixels.
    // A scene without a camera is drawn as sky only.
    void draw(engine::Scene& scene, glm::ivec2 viewport_px);

    // The high setting adds bushes, grass and flowers round the player and the near ground's
    // speckle.
    void set_high_quality(bool high);

    // Screen rectangles in pixels from the top left (x0, y0, x1, y1) that the held gun keeps
    // clear of: the on-screen buttons beside it. The gun slides towards the middle of the
    // screen until it leaves them free; empty, it stays where its scene places it.
    void set_view_model_clearance(const std::vector<glm::vec4>& rects_px);

    // What the last draw cost, for the frame-time display and the benchmark.
    struct FrameStats {
        int draw_calls = 0;
        long triangles = 0;
        int instances = 0;  // rigid objects in view drawn instanced (trees, rocks, posts...)
        int posed = 0;      // jointed objects in view and held guns, drawn one by one
        int skinned = 0;    // of them, drawn in full from a skinned file with its own clips
    };
    const FrameStats& last_frame() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace display
