#include "display/world_scene.h"

#include "display/meshes.h"
#include "display/model_files.h"
#include "engine/anim/animation.h"
#include "engine/debug/debug_draw.h"
#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/render/model.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "kit/player/camera.h"
#include "kit/weapons/effects.h"
#include "kit/weapons/weapon.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>

namespace display {
namespace {

// Position and rotation only: a camera's scale must not squash the view.
glm::mat4 rigid_world(const engine::Transform& t) {
    return glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
}

// A basis whose y axis is `up`, for marks that lie on a surface or point along a shot.
glm::mat4 basis_along(glm::vec3 position, glm::vec3 up) {
    float len = glm::length(up);
    glm::vec3 y = len > 1e-6f ? up / len : glm::vec3(0, 1, 0);
    glm::vec3 helper = std::abs(y.y) < 0.95f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 x = glm::normalize(glm::cross(helper, y));
    glm::vec3 z = glm::cross(x, y);
    glm::mat4 m(1);
    m[0] = glm::vec4(x, 0), m[1] = glm::vec4(y, 0), m[2] = glm::vec4(z, 0), m[3] = glm::vec4(position, 1);
    return m;
}

}  // namespace

glm::mat4 camera_projection(float fov, float aspect, float near_clip, float far_clip) {
    fov = std::clamp(fov, 1.0f, 179.0f);
    near_clip = std::max(near_clip, 0.001f);
    far_clip = std::max(far_clip, near_clip * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 0.01f), near_clip, far_clip);
}

ViewSetup camera_view(engine::Scene& scene, glm::ivec2 viewport_px) {
    ViewSetup v;
    kit::Camera* cam = nullptr;
    if (engine::SceneObject* main = scene.find("Main Camera"))
        if (auto* c = main->get_component<kit::Camera>(); c && c->is_enabled()) cam = c;
    if (!cam) cam = scene.find_component<kit::Camera>();
    const float aspect = viewport_px.y > 0 ? static_cast<float>(viewport_px.x) / static_cast<float>(viewport_px.y) : 1;
    if (cam) {
        v.has_camera = true;
        v.fov = cam->fov, v.near_clip = cam->near_clip, v.far_clip = cam->far_clip;
        const engine::Transform& t = cam->transform();
        v.eye = t.position();
        v.view = glm::inverse(rigid_world(t));
    }
    // A menu's stand-alone camera (a turntable, no player's eye) shows the width a 16:9
    // screen shows: on a narrower one the gun on it would else run under the buttons.
    constexpr float kWidest = 16.0f / 9.0f;
    float fov = v.fov;
    if (cam && !cam->object().parent() && aspect < kWidest && aspect > 0.01f)
        fov = glm::degrees(2 * std::atan(std::tan(glm::radians(fov) * 0.5f) * kWidest / aspect));
    v.projection = camera_projection(fov, aspect, v.near_clip, v.far_clip);
    v.view_projection = v.projection * v.view;
    return v;
}

bool box_in_view(const glm::mat4& view_projection, glm::vec3 min, glm::vec3 max) {
    // The six planes of clip space, read from the matrix rows: a point is inside when
    // -w <= x, y, z <= w. A box is out when its corner furthest along a plane's normal is behind it.
    const glm::mat4 t = glm::transpose(view_projection);
    const glm::vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (const glm::vec4& p : planes) {
        glm::vec3 far_corner{p.x >= 0 ? max.x : min.x, p.y >= 0 ? max.y : min.y, p.z >= 0 ? max.z : min.z};
        if (glm::dot(glm::vec3(p), far_corner) + p.w < 0) return false;
    }
    return true;
}

namespace {

// Whether a box in an object's own space, placed by `model`, may show.
bool placed_box_in_view(const glm::mat4& view_projection, const glm::mat4& model, glm::vec3 lo, glm::vec3 hi) {
    glm::vec3 mn(1e30f), mx(-1e30f);
    for (int i = 0; i < 8; ++i) {
        glm::vec3 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        glm::vec3 w(model * glm::vec4(c, 1));
        mn = glm::min(mn, w), mx = glm::max(mx, w);
    }
    return box_in_view(view_projection, mn, mx);
}

}  // namespace

void cull_to_view(WorldList& list, const glm::mat4& view_projection) {
    for (auto& [name, v] : list.rigid)
        v.erase(
            std::remove_if(v.begin(), v.end(),
                           [&](const Instance& i) {
                               return !placed_box_in_view(view_projection, i.model, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
                           }),
            v.end());
    list.posed.erase(std::remove_if(list.posed.begin(), list.posed.end(),
                                    [&](const PosedDraw& d) {
                                        return !placed_box_in_view(view_projection,
                                                                   d.instance.model * d.parts[PartBody],
                                                                   {-1, -0.5f, -1}, {1, 1.5f, 1});
                                    }),
                     list.posed.end());
}

std::string_view drawn_mesh(std::string_view name) { return is_known_mesh(name) || is_model_name(name) ? name : "box"; }

namespace {

bool is_gun_mesh(std::string_view mesh) {
    return mesh == "sniper" || mesh == "rifle" || mesh == "smg" || mesh == "shotgun" || mesh == "pistol";
}

// The model file of the gun a gun mesh belongs to ("gun_ak47" for the AK47), so each gun
// looks like itself: the gun is the Model's object, or its parent when the Model sits on
// the gun's "Mesh" child.
std::string gun_model(const engine::Model& m) {
    const engine::SceneObject* gun = &m.object();
    if (gun->name() == "Mesh" && gun->parent()) gun = gun->parent();
    std::string key = "gun_";
    for (char c : gun->name()) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Trees come in kinds: each tree of the scene takes one by where it stands, with the
// proportions that kind keeps (a wide, flat acacia, a round broadleaf).
std::string_view tree_kind(glm::vec3 at, glm::vec3& size) {
    const uint32_t h = static_cast<uint32_t>(std::lround(at.x * 7.31f)) * 73856093u ^
                       static_cast<uint32_t>(std::lround(at.z * 3.17f)) * 19349663u;
    switch (h % 5) {
        case 1:
        case 3:
            if (!has_model_file("tree_broadleaf")) break;
            size *= glm::vec3(1.5f, 0.85f, 1.5f);
            return "tree_broadleaf";
        case 4:
            if (!has_model_file("tree_acacia")) break;
            size *= glm::vec3(2.2f, 0.6f, 2.2f);
            return "tree_acacia";
        default: break;
    }
    return "tree";
}

// The reload motion of a held gun: it tips down and rolls towards the player while the
// gun reloads, easing in and out. `blend` runs 0..1 and is kept per gun between frames.
glm::mat4 reload_motion(const engine::Model& m, glm::vec3 size) {
    static std::unordered_map<const kit::Weapon*, float> blends;
    const auto* gun = m.object().get_component_in_parent<kit::Weapon>();
    if (!gun) return glm::mat4(1);
    float& blend = blends[gun];
    const float dt = engine::Engine::exists() ? engine::Engine::current().time().unscaled_frame_time : 0.0f;
    blend = std::clamp(blend + (gun->reloading() ? dt : -dt) * 4.0f, 0.0f, 1.0f);
    if (blend <= 0) return glm::mat4(1);
    const float k = blend * blend * (3 - 2 * blend);  // smooth at both ends
    const glm::vec3 pivot(0, size.y * 0.5f, -size.z * 0.2f);
    return glm::translate(glm::mat4(1), glm::vec3(0, -0.06f * k, 0) + pivot) *
           glm::rotate(glm::mat4(1), glm::radians(28.0f * k), glm::vec3(1, 0, 0)) *
           glm::rotate(glm::mat4(1), glm::radians(-20.0f * k), glm::vec3(0, 0, 1)) *
           glm::translate(glm::mat4(1), -pivot);
}

// Where the first-person hands hold a gun of `size`, in the gun's own space.
glm::mat4 hands_on(const glm::mat4& gun, glm::vec3 size) {
    return gun * glm::translate(glm::mat4(1), glm::vec3(0, size.y * 0.3f, -size.z * 0.12f));
}

}  // namespace

void WorldList::clear() {
    for (auto& [name, list] : rigid) list.clear();
    posed.clear();
    view_models.clear();
    terrains.clear();
    marks.clear();
    puffs.clear();
    flashes.clear();
}

std::size_t WorldList::rigid_count() const {
    std::size_t n = 0;
    for (const auto& [name, list] : rigid) n += list.size();
    return n;
}

void follow_engine_model_folder() {
    if (!engine::Engine::exists()) return;
    const std::filesystem::path& data = engine::Engine::current().data_dir();
    set_model_folder(data.empty() ? data : data / "models");
}

void collect_world(engine::Scene& scene, WorldList& out) {
    out.clear();
    follow_engine_model_folder();
    static std::vector<engine::Model*> models;  // the render thread's scratch list, reused
    models.clear();
    scene.find_components(models);
    for (engine::Model* m : models) {
        const std::string_view mesh = drawn_mesh(m->mesh);
        if (mesh != m->mesh) {
            // Each unknown name once per process: the scene is data, the message is for its author.
            static std::set<std::string> told;
            if (told.insert(m->mesh).second)
                engine::log::warn("world renderer: '{}' names mesh '{}', which is drawn as a box", m->object().name(),
                                  m->mesh);
        }
        glm::mat4 placed = m->transform().local_to_world() * glm::translate(glm::mat4(1), m->offset);
        if (m->view_model) placed = placed * reload_motion(*m, m->size);
        std::string gun = is_gun_mesh(mesh) ? gun_model(*m) : std::string();
        const RigLayout rig = model_rig(gun.empty() ? mesh : gun);
        if (m->view_model || rig.rig != Rig::None) {
            PosedDraw d;
            d.mesh = gun.empty() ? std::string(mesh) : gun;
            d.instance = {placed, m->color};
            engine::Pose pose;
            if (const auto* anim = m->object().get_component_in_parent<engine::Animation>())
                pose = character_pose(*anim);
            pose_parts(rig, m->size, pose, d.parts);
            d.pose = pose;
            d.size = m->size;
            if (m->view_model && has_model_file("hands")) {
                PosedDraw hands;
                hands.mesh = "hands";
                hands.instance = {hands_on(placed, m->size), glm::vec4(1)};
                pose_parts(RigLayout{}, glm::vec3(1), engine::Pose{}, hands.parts);
                out.view_models.push_back(std::move(hands));
            }
            (m->view_model ? out.view_models : out.posed).push_back(std::move(d));
        } else if (!gun.empty()) {
            out.rigid[gun].push_back({placed * glm::scale(glm::mat4(1), m->size), m->color});
        } else {
            glm::vec3 size = m->size;
            const std::string_view kind = mesh == "tree" ? tree_kind(glm::vec3(placed[3]), size) : mesh;
            out.rigid[std::string(kind)].push_back({placed * glm::scale(glm::mat4(1), size), m->color});
        }
    }
    static std::vector<engine::TerrainCollider*> terrains;
    terrains.clear();
    scene.find_components(terrains);
    out.terrains.assign(terrains.begin(), terrains.end());
}

void collect_effects(const kit::Effects& effects, double now, WorldList& out) {
    effects.for_each_alive(now, [&](const kit::EffectMark& stored) {
        // Drawn where it is now: a mark on an animal moves with it, and goes with it.
        kit::EffectMark mark = stored;
        if (!stored.placed(mark.position, mark.normal)) return;
        const float age = std::clamp(mark.age(now), 0.0f, 1.0f);
        const float seconds = static_cast<float>(now - mark.start_time);
        // Marks fade out over the last fifth of their life.
        const float fade = std::clamp((1 - age) * 5, 0.0f, 1.0f);
        switch (mark.kind) {
            case kit::EffectKind::Muzzle: {
                glm::mat4 m = basis_along(mark.position, mark.normal);
                // A flash lengthened along the shot, a touch bigger in its first instant.
                float s = 1.0f + 0.4f * (1 - age);
                out.flashes.push_back({m * glm::scale(glm::mat4(1), glm::vec3(0.14f, 0.32f, 0.14f) * s) *
                                           glm::translate(glm::mat4(1), glm::vec3(0, -0.2f, 0)),
                                       {1.0f, 0.62f, 0.2f, 0.75f}});
                out.flashes.push_back({m * glm::scale(glm::mat4(1), glm::vec3(0.06f, 0.16f, 0.06f) * s) *
                                           glm::translate(glm::mat4(1), glm::vec3(0, -0.3f, 0)),
                                       {1.0f, 0.95f, 0.7f, 0.8f}});
                break;
            }
            case kit::EffectKind::Surface:
            case kit::EffectKind::Flesh: {
                const bool flesh = mark.kind == kit::EffectKind::Flesh;
                // A flat scorch or splat just off the surface, so it never fights the ground for depth.
                glm::mat4 m =
                    basis_along(mark.position + glm::normalize(mark.normal + glm::vec3(1e-6f)) * 0.01f, mark.normal);
                float size = flesh ? 0.16f : 0.11f;
                glm::vec4 color =
                    flesh ? glm::vec4(0.45f, 0.02f, 0.02f, 0.9f * fade) : glm::vec4(0.07f, 0.06f, 0.05f, 0.85f * fade);
                out.marks.push_back({m * glm::scale(glm::mat4(1), glm::vec3(size, 0.004f, size)) *
                                         glm::translate(glm::mat4(1), glm::vec3(0, -0.5f, 0)),
                                     color});
                // A puff that swells and thins in its first half second: blood red or dust brown.
                const float puff_time = 0.5f;
                if (seconds < puff_time) {
                    float t = seconds / puff_time;
                    float r = (flesh ? 0.18f : 0.12f) + (flesh ? 0.45f : 0.3f) * t;
                    glm::vec4 pc = flesh ? glm::vec4(0.7f, 0.04f, 0.03f, 0.8f * (1 - t) * (1 - t))
                                         : glm::vec4(0.55f, 0.48f, 0.38f, 0.6f * (1 - t) * (1 - t));
                    glm::mat4 p = basis_along(mark.position + mark.normal * (0.1f + 0.25f * t), mark.normal);
                    out.puffs.push_back({p * glm::scale(glm::mat4(1), glm::vec3(r)) *
                                             glm::translate(glm::mat4(1), glm::vec3(0, -0.5f, 0)),
                                         pc});
                }
                break;
            }
        }
    });
}

void collect_debug_lines(std::vector<LineVertex>& out) {
    out.clear();
    if (!engine::debug::enabled()) return;
    for (const engine::debug::Line& l : engine::debug::lines()) {
        out.push_back({l.from, l.color});
        out.push_back({l.to, l.color});
    }
    constexpr int kSegments = 16;
    for (const engine::debug::Sphere& s : engine::debug::spheres()) {
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < kSegments; ++k) {
                auto at = [&](int i) {
                    float a = 6.28318530718f * static_cast<float>(i) / kSegments;
                    glm::vec3 p(0);
                    p[(axis + 1) % 3] = std::cos(a) * s.radius;
                    p[(axis + 2) % 3] = std::sin(a) * s.radius;
                    return s.center + p;
                };
                out.push_back({at(k), s.color});
                out.push_back({at(k + 1), s.color});
            }
    }
}

float slide_clear_of(const std::vector<glm::vec2>& triangles, const std::vector<glm::vec4>& rects, float middle,
                     float margin) {
    float left = 0, right = 0;  // the largest slide each way that some rectangle asks for
    for (const glm::vec4& r : rects) {
        const float top = r.y - margin, bottom = r.w + margin;
        const bool on_right = (r.x + r.z) * 0.5f >= middle;
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            // The triangle's reach across within the rectangle's rows: at a corner inside
            // them, or where an edge crosses their top or bottom.
            float lo = 1e30f, hi = -1e30f;
            for (int k = 0; k < 3; ++k) {
                const glm::vec2 a = triangles[t + k], b = triangles[t + (k + 1) % 3];
                if (a.y >= top && a.y <= bottom) lo = std::min(lo, a.x), hi = std::max(hi, a.x);
                for (const float y : {top, bottom})
                    if ((a.y - y) * (b.y - y) < 0) {
                        const float x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
                        lo = std::min(lo, x), hi = std::max(hi, x);
                    }
            }
            if (lo > hi) continue;  // wholly above or below
            if (on_right) left = std::max(left, hi - (r.x - margin));
            else right = std::max(right, (r.z + margin) - lo);
        }
    }
    return left > 0 ? -left : right;
}

}  // namespace display
