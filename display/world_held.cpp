// The held gun and the hands: drawn over the world in a slice of the depth range and a
// field of view of their own, slid sideways off the on-screen buttons beside them.
#include "display/model_files.h"
#include "display/world_renderer_impl.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace display {

// The held gun and hands, posed, in full detail.
void WorldRenderer::Impl::draw_posed(const std::vector<PosedDraw>& draws, std::size_t first) {
    if (draws.empty()) return;
    glUniform1i(u.posed, 1);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        glUniformMatrix4fv(u.parts, PartCount, GL_FALSE, glm::value_ptr(draws[i].parts[0]));
        cull_back_faces(!mirrors(draws[i].instance.model));
        draw_instances(mesh(draws[i].mesh), first + i, 1);
    }
    cull_back_faces(false);
    glUniform1i(u.posed, 0);
}

// A held mesh's triangles' corners with their parts (in w), for placing it on screen.
const std::vector<glm::vec4>& WorldRenderer::Impl::held_corners(const std::string& name) {
    auto it = view_model_corners.find(name);
    if (it != view_model_corners.end()) return it->second;
    std::vector<glm::vec4> corners;
    for (const MeshVertex& v : model_mesh(name).vertices)
        corners.emplace_back(v.position, std::clamp(std::floor(v.part + 0.5f), 0.0f, float(PartCount - 1)));
    return view_model_corners.emplace(name, std::move(corners)).first->second;
}

// How far (pixels, + to the right) the held gun and hands slide so that none of the
// clearance rectangles is covered (see slide_clear_of). The slide only grows while the
// same gun is held on the same screen, so recoil and reloading never make it jitter.
float WorldRenderer::Impl::view_model_slide(const glm::mat4& view_projection, glm::ivec2 viewport) {
    const std::string& held = list.view_models.empty() ? slide_gun : list.view_models.back().mesh;
    if (held != slide_gun || viewport != slide_viewport || clearance != slide_clearance) {
        slide_gun = held, slide_viewport = viewport, slide_clearance = clearance;
        slide_px = 0;
    }
    if (clearance.empty() || list.view_models.empty()) return slide_px;
    held_points.clear();
    for (const PosedDraw& d : list.view_models) {
        glm::mat4 to_clip[PartCount];
        for (int p = 0; p < PartCount; ++p) to_clip[p] = view_projection * d.instance.model * d.parts[p];
        const std::vector<glm::vec4>& corners = held_corners(d.mesh);
        for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
            glm::vec4 clip[3];
            for (int k = 0; k < 3; ++k)
                clip[k] = to_clip[static_cast<int>(corners[t + k].w)] * glm::vec4(glm::vec3(corners[t + k]), 1);
            // A triangle reaching to the eye or behind it is off screen anyway.
            if (clip[0].w <= 0.01f || clip[1].w <= 0.01f || clip[2].w <= 0.01f) continue;
            for (const glm::vec4& c : clip)
                held_points.emplace_back((c.x / c.w * 0.5f + 0.5f) * float(viewport.x),
                                         (0.5f - c.y / c.w * 0.5f) * float(viewport.y));
        }
    }
    const float slide =
        slide_clear_of(held_points, clearance, float(viewport.x) * 0.5f, float(viewport.y) * kViewModelMargin);
    if (slide < 0) slide_px = std::min(slide_px, slide);
    else if (slide > 0) slide_px = std::max(slide_px, slide);
    return slide_px;
}

// The held gun (and the hands) over the world, in the depth range's near slice of its
// own so it never passes into an animal or a tree in front of the player, and with a
// field of view of its own: a wide one, so the gun sits at the screen's edge as it does
// in the hand, and a zoom narrowing the world's view does not blow the gun up.
void WorldRenderer::Impl::draw_view_models(const ViewSetup& view, glm::ivec2 viewport, std::size_t first,
                                           std::size_t flashes_first) {
    if (list.view_models.empty() && list.flashes.empty()) return;
    ViewSetup close = view;
    close.projection =
        camera_projection(kViewModelFov, viewport.y > 0 ? float(viewport.x) / float(viewport.y) : 1, 0.01f, 50.0f);
    close.view_projection = close.projection * close.view;
    // Slid sideways on screen, the gun keeps its look: a shift of the projection.
    const float slide = view_model_slide(close.view_projection, viewport);
    if (slide != 0) {
        close.projection = glm::translate(glm::mat4(1), glm::vec3(2 * slide / float(std::max(viewport.x, 1)), 0, 0)) *
                           close.projection;
        close.view_projection = close.projection * close.view;
    }
    gl::depth_range(0, kViewModelDepth);
    use_lit(0);
    set_lit_uniforms(close, 0);
    draw_posed(list.view_models, first);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glUniform1i(u.unlit, 1);
    draw_instances(mesh("sphere"), flashes_first, list.flashes.size());
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace display
