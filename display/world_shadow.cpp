// The sun's shadow map on the high setting: where its square of ground lies, what casts
// into it, and its depth pass.
#include "display/world_renderer_impl.h"
#include "display/world_shaders.h"
#include "engine/physics/colliders.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace display {

bool WorldRenderer::Impl::init_shadow_map(std::string* error) {
    shadow.program = shaders::link_program(shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (!shadow.program) return false;
    shadow.view_projection = glGetUniformLocation(shadow.program, "u_view_projection");
    shadow.parts = glGetUniformLocation(shadow.program, "u_parts");
    shadow.posed = glGetUniformLocation(shadow.program, "u_posed");
    glGenTextures(1, &shadow.depth);
    glBindTexture(GL_TEXTURE_2D, shadow.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_texels, shadow_texels, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Linear filtering of a compared texture blends four comparisons: soft edges for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Beyond the map the sun shines: a look-up there clamps to the map's outermost texels,
    // which the depth pass leaves cleared (WebGL has no border colour to do it).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadow.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow.depth, 0);
    const GLenum no_colour = GL_NONE;
    glDrawBuffers(1, &no_colour);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete && error) *error = "world renderer: the shadow map's framebuffer is incomplete";
    return complete;
}

// The sun's view of the square round the player, a little ahead of where the camera
// looks. The square moves in whole texels of the map only, so the shadows' edges stand
// still as the camera moves and turns instead of crawling.
void WorldRenderer::Impl::place_shadow(const ViewSetup& v) {
    glm::vec3 ahead = glm::vec3(glm::inverse(v.view)[2]);
    ahead.y = 0;
    if (glm::length(ahead) > 1e-3f) ahead = glm::normalize(ahead);
    const glm::vec3 aim = v.eye + ahead * (kShadowReach * kShadowAhead);
    const glm::mat4 sun_view = glm::lookAt(glm::vec3(0), -kSunDirection, glm::vec3(0, 1, 0));
    glm::vec3 c(sun_view * glm::vec4(aim, 1));
    const float texel = 2 * kShadowReach / static_cast<float>(shadow_texels);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    shadow.centre = glm::vec3(glm::transpose(sun_view) * glm::vec4(c, 1));
    shadow.light = glm::ortho(c.x - kShadowReach, c.x + kShadowReach, c.y - kShadowReach, c.y + kShadowReach,
                              -c.z - kShadowDepth, -c.z + kShadowDepth) *
                   sun_view;
}

// What casts a shadow into the square, gathered before the list is cut to the view
// (a tree behind the player still shades the ground in front): the rigid batches but
// the grass, and the posed animals and people, into the frame's instances.
void WorldRenderer::Impl::gather_casters(const ViewSetup& v) {
    caster_groups.clear();
    posed_casters.clear();
    const glm::vec2 centre(shadow.centre.x, shadow.centre.z);
    const float reach = kShadowReach + kCasterMargin;
    auto near = [&](const glm::mat4& m) { return glm::distance(glm::vec2(m[3].x, m[3].z), centre) < reach; };
    for (auto& [name, list_of] : list.rigid) {
        if (name == "grass") continue;
        const std::size_t first = casters.size();
        for (const Instance& i : list_of)
            if (near(i.model)) casters.push_back(i);
        if (casters.size() > first) caster_groups.push_back({&name, first, casters.size() - first});
    }
    for (const PosedDraw& d : list.posed)
        if (near(d.instance.model)) posed_casters.push_back(d);
    (void)v;
}

// The shadow map from the gathered casters, each at the detail it is drawn with.
void WorldRenderer::Impl::draw_shadow_map(const ViewSetup& v, std::size_t casters_first, std::size_t posed_first) {
    GLint target = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
    glViewport(0, 0, shadow_texels, shadow_texels);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The casters drawn inside the ring of texels round the edge, which stays cleared: on
    // level ground it lies where the shadows have faded out already.
    glScissor(kShadowRing, kShadowRing, shadow_texels - 2 * kShadowRing, shadow_texels - 2 * kShadowRing);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(shadow.program);
    glUniformMatrix4fv(shadow.view_projection, 1, GL_FALSE, glm::value_ptr(shadow.light));
    glUniform1i(shadow.posed, 0);
    // Pushed back a little, so a lit surface does not shade itself in stripes.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 4.0f);
    // Closed casters leave only their sides away from the sun in the map: the coarser
    // copy drawn here can stand proud of the full mesh by a cell, and its sunlit side
    // would shade the very surface it stands for in stripes.
    // Here GL_FRONT drops the sides facing the sun: the sun's matrix winds the other way
    // from the view's, where the same call drops the back sides.
    glCullFace(GL_FRONT);
    for (const CasterGroup& g : caster_groups) {
        if (closed_mesh(*g.mesh)) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        draw_instances(mesh(*g.mesh, 1), casters_first + g.first, g.count);
    }
    glEnable(GL_CULL_FACE);
    glUniform1i(shadow.posed, 1);
    for (std::size_t i = 0; i < posed_casters.size(); ++i) {
        glUniformMatrix4fv(shadow.parts, PartCount, GL_FALSE, glm::value_ptr(posed_casters[i].parts[0]));
        const int detail = std::max(1, detail_for(posed_casters[i].instance.model, v, pixels_per_radian));
        draw_instances(mesh(posed_casters[i].mesh, detail), posed_first + i, 1);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    culling = false;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    shadow.drawn = true;
}

}  // namespace display
