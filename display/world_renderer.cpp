// The world renderer's frame, pass by pass, and its setting up. One shader for everything
// (light and fog worked out per vertex, which keeps a software rasteriser fast; the ground
// and the sky dome have their light worked into their colours once), and instanced draws so
// that a forest costs one call.
#include "display/world_renderer.h"
#include "display/model_files.h"
#include "display/world_renderer_impl.h"
#include "display/world_shaders.h"
#include "engine/scene/engine.h"
#include "kit/weapons/effects.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace display {

void WorldRenderer::Impl::draw(engine::Scene& scene, glm::ivec2 viewport) {
    begin_frame(viewport);
    const ViewSetup view = camera_view(scene, viewport);
    frame_view = &view;
    frame_shadows = high_quality && view.has_camera;
    gather(scene, view);
    const FrameInstances at = lay_out_instances(view, viewport);
    if (frame_shadows) draw_shadow_map(view, at.casters, at.posed_casters);
    // The world behind the held gun's own slice of the depth range.
    gl::depth_range(kViewModelDepth, 1);
    if (view.has_camera) draw_world(view, at);
    use_lit(kUnlit);
    draw_sky(view, at.sky);
    if (view.has_camera) {
        draw_debug(view);
        draw_marks(view, at);
        draw_view_models(view, viewport, at.view_models, at.flashes);
    }
    end_frame();
    frame_view = nullptr;
}

void WorldRenderer::Impl::begin_frame(glm::ivec2 viewport) {
    stats = {};
    glViewport(0, 0, viewport.x, viewport.y);
    glClearColor(kHorizon.x, kHorizon.y, kHorizon.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    culling = false;
    glDisable(GL_BLEND);
}

void WorldRenderer::Impl::gather(engine::Scene& scene, const ViewSetup& view) {
    list.clear();
    casters.clear();
    caster_groups.clear();
    posed_casters.clear();
    if (!view.has_camera) {
        refresh_terrains();
        return;
    }
    collect_world(scene, list);
    refresh_terrains();
    if (high_quality) {
        add_bushes(view.eye);
        add_grass(list, view.eye, software ? kSoftwareGrassReach : kGrassReach);
    }
    if (frame_shadows) {
        place_shadow(view);
        gather_casters(view);
    }
    cull_to_view(list, view.view_projection);
    // Soft patches under the animals in view, but those the sun's shadows reach.
    add_shadows(list, frame_shadows ? &shadow.centre : nullptr);
    if (engine::Engine::exists())
        collect_effects(kit::Effects::instance(), engine::Engine::current().time().time, list);
}

WorldRenderer::Impl::FrameInstances WorldRenderer::Impl::lay_out_instances(const ViewSetup& view, glm::ivec2 viewport) {
    instances.clear();
    groups.clear();
    pixels_per_radian =
        static_cast<float>(viewport.y) * 0.5f / std::tan(glm::radians(std::clamp(view.fov, 1.0f, 179.0f)) * 0.5f);
    for (auto& [name, v] : list.rigid) {
        if (v.empty()) continue;
        // Each batch in runs of one detail, the fullest first, each run near to far.
        details.clear();
        order.clear();
        float extent = 0;
        bool light_middle = false;
        if (software) {
            GpuMesh& base = mesh(name);
            extent = base.extent;
            // Known once per model: asking for the middle copy by name every frame would build its key each time.
            if (base.light_middle < 0) base.light_middle = mesh(name, 1).count / 3 < kSoftwareLightMiddle;
            light_middle = base.light_middle > 0;
        }
        for (std::size_t k = 0; k < v.size(); ++k) {
            const float pixels = screen_pixels(v[k].model, view, pixels_per_radian);
            // On a software renderer a speck costs a draw's setting up for a few pixels.
            details.push_back(software && pixels * extent < kSpeckPixels ? -1 : detail_of(pixels, light_middle));
            order.push_back({glm::distance(glm::vec3(v[k].model[3]), view.eye), k});
        }
        std::sort(order.begin(), order.end());
        for (int d = 0; d < 3; ++d) {
            const std::size_t first = instances.size();
            float nearest = 1e30f;
            for (const auto& [distance, k] : order)
                if (details[k] == d) {
                    instances.push_back(v[k]);
                    nearest = std::min(nearest, distance);
                }
            if (instances.size() > first)
                groups.push_back({&name, d, first, instances.size() - first, nearest,
                                  closed_mesh(name) && !any_mirrored(first, instances.size())});
        }
    }
    // Near to far, so that the depth test drops what is hidden before it is shaded.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.nearest < b.nearest; });
    std::sort(list.posed.begin(), list.posed.end(), [&](const PosedDraw& a, const PosedDraw& b) {
        return glm::distance(glm::vec3(a.instance.model[3]), view.eye) <
               glm::distance(glm::vec3(b.instance.model[3]), view.eye);
    });
    // Every instance of the frame in one upload; draws then point into it.
    FrameInstances at;
    at.terrain = instances.size();
    instances.push_back({glm::mat4(1), glm::vec4(1)});
    auto add_posed = [&](const std::vector<PosedDraw>& v) {
        std::size_t first = instances.size();
        for (const PosedDraw& d : v) instances.push_back(d.instance);
        return first;
    };
    at.posed = add_posed(list.posed);
    at.view_models = add_posed(list.view_models);
    at.marks = add_instances(list.marks);
    at.puffs = add_instances(list.puffs);
    at.flashes = add_instances(list.flashes);
    at.casters = add_instances(casters);
    at.posed_casters = add_posed(posed_casters);
    at.sky = instances.size();
    const float dome = std::max(view.far_clip * 0.9f, view.near_clip * 2);
    instances.push_back(
        {glm::translate(glm::mat4(1), view.eye) * glm::scale(glm::mat4(1), glm::vec3(dome)), glm::vec4(1)});
    // The clouds keep their distance like the sky, but stay at their height.
    instances.push_back({glm::translate(glm::mat4(1), glm::vec3(view.eye.x, 0, view.eye.z)), glm::vec4(1)});
    upload_instances();
    return at;
}

void WorldRenderer::Impl::draw_world(const ViewSetup& view, const FrameInstances& at) {
    use_lit(frame_shadows ? kShadow : 0);
    set_lit_uniforms(view, kFogDensity);
    draw_models(view, at.posed);
    for (const Group& g : groups) {
        lit_for(g.nearest);
        cull_back_faces(g.closed);
        draw_instances(mesh(*g.mesh, g.detail), g.first, g.count);
    }
    cull_back_faces(false);
    const int detail = high_quality ? kDetail : 0;
    for (int level = 0; level < 3; ++level) {
        // The coarse squares lie beyond kNearGround, out of the shadows' reach and past
        // where the speckle has faded out.
        use_lit(unlit(level < 2 ? detail | (frame_shadows ? kShadow : 0) : 0));
        set_lit_uniforms(view, kFogDensity);
        glUniform1i(u.unlit, 1);  // the ground's light is in its colours
        for (const auto& [t, tm] : terrains) draw_ground(tm, view, at.terrain, level);
    }
    use_lit(kUnlit);
    // The hills are far by nature: a thinner haze, or they would vanish in it.
    set_lit_uniforms(view, kFogDensity * kHillHaze);
    glUniform1i(u.unlit, 1);
    for (const auto& [t, tm] : terrains)
        if (tm.horizon.vao) draw_instances(tm.horizon, at.terrain, 1);
    set_lit_uniforms(view, 0);
    glUniform1i(u.unlit, 1);
    // Closed puffs: only their near sides, so each cloud pixel is filled once.
    cull_back_faces(true);
    draw_instances(clouds, at.sky + 1, 1);
    cull_back_faces(false);
}

void WorldRenderer::Impl::lit_for(float distance, int more) {
    // What lies beyond the shadow map's reach takes the build without shadows, which
    // spares its pixels the map's look-ups.
    const float shaded = kShadowReach * (1 + kShadowAhead);  // m from the eye
    const int bits = (frame_shadows && distance < shaded ? kShadow : 0) | more;
    if (bits != build) {
        use_lit(bits);
        set_lit_uniforms(*frame_view, kFogDensity);
    }
}

void WorldRenderer::Impl::set_lit_uniforms(const ViewSetup& v, float fog_density) {
    glUseProgram(lit);
    glUniformMatrix4fv(u.view_projection, 1, GL_FALSE, glm::value_ptr(v.view_projection));
    glUniform3fv(u.eye, 1, glm::value_ptr(v.eye));
    glUniform3fv(u.sun_direction, 1, glm::value_ptr(kSunDirection));
    glUniform3fv(u.sun_color, 1, glm::value_ptr(kSunColor));
    glUniform3fv(u.sky_ambient, 1, glm::value_ptr(kSkyAmbient));
    glUniform3fv(u.ground_ambient, 1, glm::value_ptr(kGroundAmbient));
    glUniform3fv(u.fog_color, 1, glm::value_ptr(kHorizon));
    glUniform1f(u.fog_density, fog_density);
    glUniform1i(u.posed, 0);
    glUniform1i(u.unlit, 0);
    if (build & kShadow) {
        // The map in texture unit 1: unit 0 is the UI's.
        const glm::mat4 to_map =
            glm::translate(glm::mat4(1), glm::vec3(0.5f)) * glm::scale(glm::mat4(1), glm::vec3(0.5f));
        glUniformMatrix4fv(u.shadow_matrix, 1, GL_FALSE, glm::value_ptr(to_map * shadow.light));
        glUniform3fv(u.shadow_centre, 1, glm::value_ptr(shadow.centre));
        glUniform1f(u.shadow_reach, kShadowReach);
        glUniform1i(u.shadow_map, 1);
        glUniform1f(u.shadow_texel, 0.75f / static_cast<float>(shadow_texels));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow.depth);
        glActiveTexture(GL_TEXTURE0);
    }
}

void WorldRenderer::Impl::draw_models(const ViewSetup& view, std::size_t first) {
    skinned_draws.clear();
    for (std::size_t i = 0; i < list.posed.size(); ++i) {
        const PosedDraw& d = list.posed[i];
        const int detail = detail_for(d.instance.model, view, pixels_per_radian);
        const GpuMesh& m = mesh(d.mesh, detail);
        if (detail <= kSkinnedDetail && m.skin_vbo && model_skeleton(d.mesh)) {
            skinned_draws.emplace_back(i, detail);
            continue;
        }
        lit_for(glm::distance(glm::vec3(d.instance.model[3]), view.eye));
        glUniform1i(u.posed, 1);
        glUniformMatrix4fv(u.parts, PartCount, GL_FALSE, glm::value_ptr(d.parts[0]));
        cull_back_faces(!mirrors(d.instance.model));
        draw_instances(m, first + i, 1);
    }
    glUniform1i(u.posed, 0);
    for (const auto& [i, detail] : skinned_draws) {
        const PosedDraw& d = list.posed[i];
        lit_for(glm::distance(glm::vec3(d.instance.model[3]), view.eye), kSkin);
        const Skeleton& sk = *model_skeleton(d.mesh);
        pose_skin(sk, d.size, d.pose, palette);
        glUniformMatrix4fv(u.parts, static_cast<GLsizei>(sk.joints.size()), GL_FALSE, glm::value_ptr(palette[0]));
        cull_back_faces(!mirrors(d.instance.model));
        draw_instances(mesh(d.mesh, detail), first + i, 1);
    }
    cull_back_faces(false);
    stats.skinned += static_cast<int>(skinned_draws.size());
}

// The dome round the eye, drawn after the world so it fills only what nothing covers.
void WorldRenderer::Impl::draw_sky(const ViewSetup& v, std::size_t first) {
    set_lit_uniforms(v, 0);
    glUniform1i(u.unlit, 1);
    draw_instances(sky, first, 1);
}

// The engine's debug shapes (sight lines, hearing ranges), hidden by what stands in front.
void WorldRenderer::Impl::draw_debug(const ViewSetup& v) {
    collect_debug_lines(lines);
    if (lines.empty()) return;
    glBindVertexArray(line_vao);
    glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
    const std::size_t bytes = lines.size() * sizeof(LineVertex);
    if (bytes > line_capacity) {
        line_capacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(line_capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), lines.data());
    glUseProgram(line);
    glUniformMatrix4fv(line_view_projection, 1, GL_FALSE, glm::value_ptr(v.view_projection));
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size()));
    ++stats.draw_calls;
}

void WorldRenderer::Impl::draw_marks(const ViewSetup& view, const FrameInstances& at) {
    set_lit_uniforms(view, kFogDensity);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUniform1i(u.unlit, 1);
    draw_instances(mesh("box"), at.marks, list.marks.size());
    draw_instances(mesh("sphere"), at.puffs, list.puffs.size());
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void WorldRenderer::Impl::end_frame() {
    gl::depth_range(0, 1);
    stats.posed = static_cast<int>(list.posed.size() + list.view_models.size());
    // Those in view and drawn, the specks left out.
    stats.instances = 0;
    for (const Group& g : groups) stats.instances += static_cast<int>(g.count);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

WorldRenderer::WorldRenderer() = default;
WorldRenderer::~WorldRenderer() = default;

bool WorldRenderer::init(bool software, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->software = software;
    impl->shadow_texels = software ? kSoftwareShadowTexels : kShadowTexels;
    const int shadow_looks = software ? 1 : 2;
    for (int bits = 0; bits < Impl::kBuilds; ++bits) {
        if (!Impl::is_build(bits)) continue;
        const std::string head = shaders::lit_defines(bits & Impl::kDetail, bits & Impl::kShadow ? shadow_looks : 0,
                                                      bits & Impl::kSkin ? kMaxJoints : 0, bits & Impl::kUnlit);
        const GLuint p =
            shaders::link_program((head + shaders::kLitVertex).c_str(), (head + shaders::kLitFragment).c_str(), error);
        if (!p) return false;
        impl->lit_builds[bits] = p;
        Impl::Uniforms& u = impl->u_builds[bits];
        u.view_projection = glGetUniformLocation(p, "u_view_projection");
        u.parts = glGetUniformLocation(p, "u_parts");
        u.posed = glGetUniformLocation(p, "u_posed");
        u.eye = glGetUniformLocation(p, "u_eye");
        u.sun_direction = glGetUniformLocation(p, "u_sun_direction");
        u.sun_color = glGetUniformLocation(p, "u_sun_color");
        u.sky_ambient = glGetUniformLocation(p, "u_sky_ambient");
        u.ground_ambient = glGetUniformLocation(p, "u_ground_ambient");
        u.fog_density = glGetUniformLocation(p, "u_fog_density");
        u.unlit = glGetUniformLocation(p, "u_unlit");
        u.fog_color = glGetUniformLocation(p, "u_fog_color");
        u.shadow_matrix = glGetUniformLocation(p, "u_shadow_matrix");
        u.shadow_centre = glGetUniformLocation(p, "u_shadow_centre");
        u.shadow_reach = glGetUniformLocation(p, "u_shadow_reach");
        u.shadow_map = glGetUniformLocation(p, "u_shadow_map");
        u.shadow_texel = glGetUniformLocation(p, "u_shadow_texel");
    }
    impl->use_lit(0);
    if (!impl->init_shadow_map(error)) return false;
    impl->line = shaders::link_program(shaders::kLineVertex, shaders::kLineFragment, error);
    if (!impl->line) return false;
    impl->line_view_projection = glGetUniformLocation(impl->line, "u_view_projection");
    glGenVertexArrays(1, &impl->line_vao);
    glGenBuffers(1, &impl->line_vbo);
    glBindVertexArray(impl->line_vao);
    glBindBuffer(GL_ARRAY_BUFFER, impl->line_vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<void*>(offsetof(LineVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<void*>(offsetof(LineVertex, color)));
    glBindVertexArray(0);
    impl->sky = impl->upload(sky_dome_mesh(kZenith, kHorizon, kDaylight));
    impl->clouds = impl->upload(cloud_mesh(kDaylight));
    glGenBuffers(1, &impl->instance_vbo);
    // The props every hunting ground has, built now rather than in the first frame: from
    // the files the frames will draw, not markers for want of a folder.
    follow_engine_model_folder();
    for (const char* name : {"box", "sphere", "tree", "rock", "post"}) impl->mesh(name);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        if (error) *error = "world renderer: GL error " + std::to_string(e) + " while setting up";
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

void WorldRenderer::draw(engine::Scene& scene, glm::ivec2 viewport_px) {
    if (!impl_) {
        // Not initialised: a plain sky colour rather than whatever the buffer held.
        glClearColor(kHorizon.x, kHorizon.y, kHorizon.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    impl_->draw(scene, viewport_px);
}

void WorldRenderer::set_high_quality(bool high) { impl_->high_quality = high; }

void WorldRenderer::set_view_model_clearance(const std::vector<glm::vec4>& rects_px) {
    if (impl_) impl_->clearance.assign(rects_px.begin(), rects_px.end());
}

const WorldRenderer::FrameStats& WorldRenderer::last_frame() const {
    static const FrameStats none;
    return impl_ ? impl_->stats : none;
}

}  // namespace display
