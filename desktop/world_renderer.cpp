// The GL side of the world: one shader for everything (light and fog worked out per vertex,
// which keeps a software rasteriser fast; the ground and the sky dome have their light
// worked into their colours once), and instanced draws so that a forest costs one call.
#include "desktop/world_renderer.h"

#include "desktop/meshes.h"
#include "desktop/model_files.h"
#include "desktop/world_scene.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "kit/weapons/effects.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace desktop {
namespace {

constexpr float kViewModelFov = 72;  // degrees, the held gun's view
constexpr double kViewModelDepth = 0.01;
constexpr float kViewModelMargin = 0.03f;  // of the screen's height, kept between the gun and a button  // the near
                                           // slice of the depth range kept for the held gun

// The lit shaders come in builds: plain; with DETAIL for the ground's speckle and SHADOW
// for the sun's shadow map, both on the high setting; with SKIN for skinned models; with
// UNLIT for what carries its light in its colours (the ground, hills, clouds and sky),
// whose vertices then skip the lighting. A uniform switch would not do: a
// software rasteriser runs both sides of a branch, so every pixel of every mesh would pay.
// Light and fog are worked out per vertex; the plain build's pixels only copy a colour.
const char* kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_part;
layout(location = 4) in mat4 i_model;
layout(location = 8) in vec4 i_color;
uniform mat4 u_view_projection;
#ifdef SKIN
// A skinned mesh: each vertex follows up to four joints of its object's palette.
layout(location = 9) in vec4 a_joints;
layout(location = 10) in vec4 a_weights;
uniform mat4 u_parts[SKIN];
#else
uniform mat4 u_parts[8];
#endif
uniform int u_posed;
uniform vec3 u_eye;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform float u_fog_density;
uniform vec3 u_fog_color;
uniform int u_unlit;
out vec4 v_color;  // the light without the sun's share where shadows are drawn, fogged
#ifdef DETAIL
out vec3 v_world;
#endif
#ifdef SHADOW
uniform mat4 u_shadow_matrix;  // world to the shadow map's [0, 1] cube
uniform vec3 u_shadow_centre;
uniform float u_shadow_reach;  // m round the centre where shadows show, fading at the end
out vec3 v_sun;     // the sun's share, fogged: added where the sun reaches
out vec4 v_shadow;  // xyz the place in the shadow map, w how much its shadow shows
#endif
void main() {
    mat4 m = i_model;
#ifdef SKIN
    m = m * (u_parts[int(a_joints.x + 0.5)] * a_weights.x + u_parts[int(a_joints.y + 0.5)] * a_weights.y +
             u_parts[int(a_joints.z + 0.5)] * a_weights.z + u_parts[int(a_joints.w + 0.5)] * a_weights.w);
#else
    if (u_posed != 0) m = m * u_parts[int(a_part + 0.5)];
#endif
    vec4 world = m * vec4(a_position, 1.0);
#ifdef DETAIL
    v_world = world.xyz;
#endif
    gl_Position = u_view_projection * world;
    vec3 base = mix(a_color.rgb, a_color.rgb * i_color.rgb, a_color.a);
    float d = distance(world.xyz, u_eye) * u_fog_density;
    float fog = clamp(1.0 - exp(-d * d), 0.0, 1.0);
#ifdef UNLIT
    v_color = vec4(mix(base, u_fog_color, fog), i_color.a);
    return;
#endif
#ifndef SHADOW
    if (u_unlit != 0) {
        v_color = vec4(mix(base, u_fog_color, fog), i_color.a);
        return;
    }
#endif
    // The inverse transpose of a rotation times a scale, without inverting: divide by the
    // squared column lengths.
    mat3 r = mat3(m);
    vec3 s2 = max(vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2])), vec3(1e-8));
    vec3 n = normalize(r * (a_normal / s2));
    float sun = max(dot(n, u_sun_direction), 0.0);
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
    vec3 lit_ambient = base * ambient, lit_sun = base * u_sun_color * sun;
    if (u_unlit != 0) {
#ifdef SHADOW
        // The light is in the colour already; the sun's share of it is what a shadow takes.
        const vec3 luma = vec3(0.3, 0.59, 0.11);
        float share = dot(u_sun_color * sun, luma) / max(dot(ambient + u_sun_color * sun, luma), 1e-4);
        lit_sun = base * share;
        lit_ambient = base - lit_sun;
#else
        lit_ambient = base;
        lit_sun = vec3(0.0);
#endif
    }
#ifdef SHADOW
    v_sun = lit_sun * (1.0 - fog);
    v_color = vec4(mix(lit_ambient, u_fog_color, fog), i_color.a);
    v_shadow.xyz = (u_shadow_matrix * world).xyz;
    float off = distance(world.xz, u_shadow_centre.xz) / u_shadow_reach;
    v_shadow.w = clamp((1.0 - off) * 5.0, 0.0, 1.0);
#else
    v_color = vec4(mix(lit_ambient + lit_sun, u_fog_color, fog), i_color.a);
#endif
}
)";

// With DETAIL, the ground's speckle: lighter and darker patches at two scales, fixed to the
// world, fading out with distance so far ground stays calm. With SHADOW, the sun's share
// where the shadow map sees the sun, from two filtered looks half a texel either way along
// a diagonal: each compares four texels and blends them, so edges come out soft.
const char* kLitFragment = R"(
in vec4 v_color;
out vec4 o_color;
#ifdef DETAIL
in vec3 v_world;
uniform vec3 u_eye;
// A hash of a cell without sin(), which software rasterisers pay dearly for.
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
#endif
#ifdef SHADOW
in vec3 v_sun;
in vec4 v_shadow;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;  // one texel of the map, in its [0, 1] units
#endif
void main() {
    vec3 c = v_color.rgb;
#ifdef SHADOW
    float t = u_shadow_texel;
    float seen = 0.5 * (texture(u_shadow_map, v_shadow.xyz + vec3(-t, -t, 0.0)) +
                        texture(u_shadow_map, v_shadow.xyz + vec3(t, t, 0.0)));
    c += v_sun * mix(1.0, seen, v_shadow.w);
#endif
#ifdef DETAIL
    float near = 1.0 - clamp(distance(v_world, u_eye) / 60.0, 0.0, 1.0);
    float fine = hash(floor(v_world.xz * 3.0)), coarse = hash(floor(v_world.xz * 0.5) + 17.0);
    c *= 1.0 + near * ((fine - 0.5) * 0.08 + (coarse - 0.5) * 0.1);
#endif
    o_color = vec4(c, v_color.a);
}
)";

// The shadow map's pass: depth only, seen from the sun.
const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 3) in float a_part;
layout(location = 4) in mat4 i_model;
uniform mat4 u_view_projection;
uniform mat4 u_parts[8];
uniform int u_posed;
void main() {
    mat4 m = i_model;
    if (u_posed != 0) m = m * u_parts[int(a_part + 0.5)];
    gl_Position = u_view_projection * m * vec4(a_position, 1.0);
}
)";

const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_color;
uniform mat4 u_view_projection;
out vec3 v_color;
void main() {
    gl_Position = u_view_projection * vec4(a_position, 1.0);
    v_color = a_color;
}
)";

const char* kLineFragment = R"(#version 330 core
in vec3 v_color;
out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

// Daylight: a warm sun high in the south-west, a blue sky and haze that matches its horizon.
const glm::vec3 kSunDirection = glm::normalize(glm::vec3(-0.45f, 0.75f, -0.35f));
const glm::vec3 kSunColor{0.95f, 0.88f, 0.72f};
const glm::vec3 kSkyAmbient{0.42f, 0.48f, 0.58f};
const glm::vec3 kGroundAmbient{0.26f, 0.24f, 0.2f};
const glm::vec3 kZenith{0.24f, 0.46f, 0.82f};
const glm::vec3 kHorizon{0.72f, 0.8f, 0.88f};
const Sunlight kDaylight{kSunDirection, kSunColor, kSkyAmbient, kGroundAmbient};
constexpr int kCoarseCells = 4;    // cells a side of one face of the far ground
constexpr int kMidCells = 2;       // and of the middle ground
constexpr float kFullGround = 35;  // m: squares nearer than this are drawn in full
constexpr float kNearGround = 70;  // m: and nearer than this from the middle ground
constexpr float kHillHaze = 0.4f;
// Levels of detail: the grid cells a side of each part's coarser copy, and the heights on
// screen (pixels) above which an object is drawn in full, or at the middle level.
constexpr int kDetailCells[3] = {0, 4, 2};
constexpr float kFullDetailPixels = 80, kMidDetailPixels = 14;
// The levels of detail a skinned model follows its own clips at; the smallest copies move by
// parts with the procedural poses, which cost no palette.
constexpr int kSkinnedDetail = 1;
constexpr float kBushReach = 120;       // m from the eye  // the hills' share of the ground's haze
constexpr float kFogDensity = 0.0042f;  // 1/m: hills a couple of hundred metres off fade into the haze
constexpr int kShadowTexels = 1024;     // the shadow map's side
constexpr float kShadowReach = 40;      // m: half the side of the square of ground it covers
constexpr float kShadowAhead = 0.4f;    // of the reach: how far ahead of the eye the square's middle lies
constexpr float kShadowDepth = 150;     // m: the sun's view reaches this far before and behind the square
constexpr float kCasterMargin = 14;     // m: casters this far outside the square still shade into it

struct GpuMesh {
    GLuint vao = 0, vbo = 0;
    GLuint skin_vbo = 0;  // joints and weights, for a skinned mesh
    GLsizei count = 0;
};

GLuint compile(GLenum type, const char* source, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("world shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("world shader does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace

struct WorldRenderer::Impl {
    GLuint lit = 0, instance_vbo = 0;
    GpuMesh sky, clouds;
    GLuint line = 0, line_vao = 0, line_vbo = 0;
    GLint line_view_projection = -1;
    std::size_t line_capacity = 0;
    std::vector<LineVertex> lines;
    std::size_t instance_capacity = 0;
    std::unordered_map<std::string, GpuMesh> meshes;
    struct TerrainMesh {
        GpuMesh mesh;
        std::vector<MeshChunk> chunks;
        GpuMesh mid;                           // the same squares, two cells to a face
        std::vector<MeshChunk> mid_chunks;     // in the order of `chunks`
        GpuMesh coarse;                        // and four cells to a face
        std::vector<MeshChunk> coarse_chunks;  // in the order of `chunks`
        GpuMesh horizon;                       // the hills beyond its edge
        std::vector<Instance> bushes;          // scattered over it, standing on it
        // What it was built from, to notice another terrain at the same address.
        const float* samples = nullptr;
        std::size_t sample_count = 0;
        double checksum = 0;
        uint64_t version = 0;
        bool seen = false;
    };
    std::unordered_map<const engine::TerrainCollider*, TerrainMesh> terrains;
    WorldList list;
    std::vector<Instance> instances;  // this frame's, uploaded once
    struct Group {
        const std::string* mesh;
        int detail;
        std::size_t first, count;  // instances
        float nearest;             // m from the eye to the nearest of them
        bool closed;               // every instance shows only the outside of a closed mesh
    };
    std::vector<Group> groups;    // rigid batches
    std::vector<int> details;     // scratch: the detail of each instance of a batch
    float pixels_per_radian = 1;  // this frame's: the viewport's height over the view's angle
    FrameStats stats;

    struct Uniforms {
        GLint view_projection, parts, posed, eye, sun_direction, sun_color, sky_ambient, ground_ambient, fog_density,
            unlit, fog_color, shadow_matrix, shadow_centre, shadow_reach, shadow_map, shadow_texel;
    } u{};
    // The lit shaders' builds, by kDetail, kShadow, kSkin and kUnlit bits, with their
    // uniforms; kUnlit goes with neither kShadow (the shadows take the sun's share out of
    // the colour) nor kSkin.
    static constexpr int kDetail = 1, kShadow = 2, kSkin = 4, kUnlit = 8, kBuilds = 16;
    static constexpr bool is_build(int bits) { return !(bits & kUnlit) || !(bits & (kShadow | kSkin)); }
    GLuint lit_builds[kBuilds] = {};
    Uniforms u_builds[kBuilds] = {};
    int build = 0;                                           // the one drawn with
    JointPalette palette{};                                  // scratch: one skinned object's joints
    std::vector<std::pair<std::size_t, int>> skinned_draws;  // scratch: a pass's skinned draws, their details

    // The build for meshes whose light is in their colours (drawn with u_unlit set).
    static int unlit(int bits) { return bits & kShadow ? bits : bits | kUnlit; }

    // Makes a build of the lit shaders the one drawn with.
    void use_lit(int bits) {
        assert(is_build(bits) && "the unlit build goes with neither shadows nor skinning");
        build = bits;
        lit = lit_builds[bits];
        u = u_builds[bits];
    }

    // The sun's shadow map on the high setting: a square of ground round the player seen
    // from the sun, its depth in a texture the lit shaders compare against.
    struct ShadowMap {
        GLuint fbo = 0, depth = 0, program = 0;
        GLint view_projection = -1, parts = -1, posed = -1;
        glm::mat4 light{1};   // world to the sun's clip space
        glm::vec3 centre{0};  // of the square, on the texel grid
        bool drawn = false;   // this frame has a map to compare against
    } shadow;
    std::vector<Instance> casters;         // scratch: rigid casters of a batch in the square
    std::vector<PosedDraw> posed_casters;  // and the posed ones
    struct CasterGroup {
        const std::string* mesh;
        std::size_t first, count;
    };
    std::vector<CasterGroup> caster_groups;

    // Where the held gun keeps off the buttons: the rectangles, and the slide worked out
    // for the gun, screen and rectangles it was last worked out for.
    std::vector<glm::vec4> clearance;
    std::unordered_map<std::string, std::vector<glm::vec4>> view_model_corners;
    std::vector<glm::vec2> held_points;  // scratch: the held meshes' triangles on screen
    std::string slide_gun;
    glm::ivec2 slide_viewport{0};
    std::vector<glm::vec4> slide_clearance;
    float slide_px = 0;

    ~Impl() {
        for (auto& [name, m] : meshes) release(m);
        for (auto& [t, m] : terrains) release(m.mesh), release(m.mid), release(m.coarse), release(m.horizon);
        if (instance_vbo) glDeleteBuffers(1, &instance_vbo);
        release(sky);
        release(clouds);
        if (line_vbo) glDeleteBuffers(1, &line_vbo);
        if (line_vao) glDeleteVertexArrays(1, &line_vao);
        if (line) glDeleteProgram(line);
        for (GLuint p : lit_builds)
            if (p) glDeleteProgram(p);
        if (shadow.program) glDeleteProgram(shadow.program);
        if (shadow.depth) glDeleteTextures(1, &shadow.depth);
        if (shadow.fbo) glDeleteFramebuffers(1, &shadow.fbo);
    }

    static void release(GpuMesh& m) {
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.skin_vbo) glDeleteBuffers(1, &m.skin_vbo);
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        m = {};
    }

    GpuMesh upload(const MeshData& data) {
        GpuMesh m;
        m.count = static_cast<GLsizei>(data.vertices.size());
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(MeshVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, part)));
        for (GLuint a = 4; a <= 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        if (!data.skin.empty() && data.skin.size() == data.vertices.size()) {
            glGenBuffers(1, &m.skin_vbo);
            glBindBuffer(GL_ARRAY_BUFFER, m.skin_vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.skin.size() * sizeof(SkinWeights)),
                         data.skin.data(), GL_STATIC_DRAW);
            const GLsizei skin_stride = sizeof(SkinWeights);
            glEnableVertexAttribArray(9);
            glVertexAttribPointer(9, 4, GL_UNSIGNED_BYTE, GL_FALSE, skin_stride,
                                  reinterpret_cast<void*>(offsetof(SkinWeights, joints)));
            glEnableVertexAttribArray(10);
            glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, skin_stride,
                                  reinterpret_cast<void*>(offsetof(SkinWeights, weights)));
        }
        glBindVertexArray(0);
        return m;
    }

    GpuMesh& mesh(const std::string& name) {
        auto it = meshes.find(name);
        if (it != meshes.end()) return it->second;
        return meshes.emplace(name, upload(model_mesh(name))).first->second;
    }

    // The mesh for `name` at a level of detail: 0 as it is, then coarser (see kDetailCells).
    GpuMesh& mesh(const std::string& name, int detail) {
        if (detail <= 0) return mesh(name);
        const std::string key = name + "#" + std::to_string(detail);
        auto it = meshes.find(key);
        if (it != meshes.end()) return it->second;
        MeshData coarse = coarser_mesh(model_mesh(name), kDetailCells[detail]);
        if (detail > kSkinnedDetail) coarse.skin.clear();
        return meshes.emplace(key, upload(coarse)).first->second;
    }

    // How much detail an object `model` places needs: a software rasteriser pays for every
    // triangle, and an animal 100 m off stands a few pixels tall.
    static int detail_for(const glm::mat4& model, const ViewSetup& v, float pixels_per_radian) {
        const float size = std::max(
            {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
        const float distance = std::max(glm::distance(glm::vec3(model[3]), v.eye), 0.01f);
        const float pixels = size / distance * pixels_per_radian;
        return pixels > kFullDetailPixels ? 0 : pixels > kMidDetailPixels ? 1 : 2;
    }

    // Points a mesh's instance attributes at `first` in the frame's instance buffer.
    void bind_instances(const GpuMesh& m, std::size_t first) {
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
        const GLsizei stride = sizeof(Instance);
        const std::size_t base = first * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(Instance, color)));
    }

    // An instance turned inside out (a negative scale): its outer sides face away on screen.
    static bool mirrors(const glm::mat4& model) { return glm::determinant(glm::mat3(model)) < 0; }

    bool any_mirrored(std::size_t first, std::size_t end) const {
        for (std::size_t k = first; k < end; ++k)
            if (mirrors(instances[k].model)) return true;
        return false;
    }

    // Meshes that are closed solids, whose inner sides never show: grass blades are open.
    static bool closed_mesh(const std::string& name) { return name != "grass"; }

    // Back faces of closed meshes left out: half their triangles never reach the
    // rasteriser's setup and binning. The left-handed view turns a mesh's outer sides
    // clockwise on screen, so the culled side is GL's front.
    bool culling = false;
    void cull_back_faces(bool on) {
        if (on == culling) return;
        culling = on;
        if (on) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }

    void draw_instances(const GpuMesh& m, std::size_t first, std::size_t count) {
        if (count == 0 || m.count == 0) return;
        bind_instances(m, first);
        glDrawArraysInstanced(GL_TRIANGLES, 0, m.count, static_cast<GLsizei>(count));
        ++stats.draw_calls;
        stats.triangles += static_cast<long>(m.count / 3) * static_cast<long>(count);
    }

    std::size_t add_instances(const std::vector<Instance>& v) {
        std::size_t first = instances.size();
        instances.insert(instances.end(), v.begin(), v.end());
        return first;
    }

    void upload_instances() {
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
        const std::size_t bytes = instances.size() * sizeof(Instance);
        if (bytes > instance_capacity) {
            instance_capacity = std::max<std::size_t>(bytes * 2, 64 * sizeof(Instance));
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_DYNAMIC_DRAW);
        }
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
    }

    bool high_quality = false;

    // Bushes over the ground, the same ones every time: one in some cells of an 18 m grid,
    // kept off the ground's outer edge.
    static std::vector<Instance> scatter_bushes(const engine::TerrainCollider& t, glm::vec3 lo, glm::vec3 hi) {
        std::vector<Instance> out;
        constexpr float kCell = 18;
        for (float x = lo.x + kCell; x < hi.x - kCell; x += kCell)
            for (float z = lo.z + kCell; z < hi.z - kCell; z += kCell) {
                const uint32_t h = static_cast<uint32_t>(std::lround(x)) * 73856093u ^
                                   static_cast<uint32_t>(std::lround(z)) * 19349663u;
                if (h % 3 != 0) continue;
                const float u = static_cast<float>((h >> 8) % 1000) / 1000.0f,
                            w = static_cast<float>((h >> 18) % 1000) / 1000.0f;
                glm::vec3 at(x + (u - 0.5f) * kCell * 0.8f, 0, z + (w - 0.5f) * kCell * 0.8f);
                at.y = t.height_at(at) - 0.1f;
                const float size = 1.0f + 1.4f * u;
                const glm::mat4 m = glm::translate(glm::mat4(1), at) *
                                    glm::rotate(glm::mat4(1), w * 6.28f, glm::vec3(0, 1, 0)) *
                                    glm::scale(glm::mat4(1), glm::vec3(size * 1.3f, size, size * 1.3f));
                out.push_back({m, glm::vec4(0.24f + 0.08f * w, 0.42f + 0.1f * u, 0.16f, 1)});
            }
        return out;
    }

    // A soft dark patch under every animal and person: a sun overhead's shadow, cheaply;
    // none within the reach of the sun's shadow map round `mapped` when there is one.
    static void add_shadows(WorldList& l, const glm::vec3* mapped) {
        for (const PosedDraw& d : l.posed) {
            const glm::vec3 at(d.instance.model[3]);
            if (mapped && glm::distance(glm::vec2(at.x, at.z), glm::vec2(mapped->x, mapped->z)) < kShadowReach * 0.8f)
                continue;
            const float wide = glm::length(glm::vec3(d.instance.model * d.parts[PartBody][0]));
            const float deep = glm::length(glm::vec3(d.instance.model * d.parts[PartBody][2]));
            glm::mat4 m = glm::translate(glm::mat4(1), at + glm::vec3(0, 0.03f, 0)) *
                          glm::mat4_cast(glm::quat_cast(glm::mat3(d.instance.model))) *
                          glm::scale(glm::mat4(1), glm::vec3(wide * 1.1f, 0.02f, deep * 0.9f)) *
                          glm::translate(glm::mat4(1), glm::vec3(0, -0.5f, 0));
            l.puffs.push_back({m, glm::vec4(0.05f, 0.08f, 0.03f, 0.35f)});
        }
    }

    // Grass tufts round the eye on the high setting, shrinking away towards their edge.
    static void add_grass(WorldList& l, glm::vec3 eye) {
        constexpr float kCell = 1.6f, kReach = 24;
        std::vector<Instance>& grass = l.rigid["grass"];
        const engine::TerrainCollider* ground = l.terrains.empty() ? nullptr : l.terrains.front();
        if (!ground) return;
        const int n = static_cast<int>(kReach / kCell);
        const int cx = static_cast<int>(std::floor(eye.x / kCell)), cz = static_cast<int>(std::floor(eye.z / kCell));
        for (int i = -n; i <= n; ++i)
            for (int k = -n; k <= n; ++k) {
                const int gx = cx + i, gz = cz + k;
                const uint32_t h = static_cast<uint32_t>(gx) * 73856093u ^ static_cast<uint32_t>(gz) * 19349663u;
                const float u = static_cast<float>((h >> 4) % 1000) / 1000.0f,
                            w = static_cast<float>((h >> 14) % 1000) / 1000.0f;
                glm::vec3 at((static_cast<float>(gx) + u) * kCell, 0, (static_cast<float>(gz) + w) * kCell);
                const float d = glm::length(glm::vec2(at.x - eye.x, at.z - eye.z));
                if (d > kReach) continue;
                at.y = ground->height_at(at);
                const float s = (0.25f + 0.25f * u) * std::min(1.0f, (kReach - d) / 6.0f);
                const bool flower = h % 23 == 0;
                grass.push_back({glm::translate(glm::mat4(1), at) *
                                     glm::rotate(glm::mat4(1), u * 6.28f, glm::vec3(0, 1, 0)) *
                                     glm::scale(glm::mat4(1), glm::vec3(s)),
                                 flower ? glm::vec4(0.95f, 0.85f, 0.3f, 1)
                                        : glm::vec4(0.36f + 0.1f * w, 0.55f + 0.1f * u, 0.2f, 1)});
            }
    }

    // The ground, built once per terrain from its collider and rebuilt only if that changes.
    void refresh_terrains() {
        for (auto& [t, m] : terrains) m.seen = false;
        for (const engine::TerrainCollider* t : list.terrains) {
            TerrainMesh& tm = terrains[t];
            tm.seen = true;
            const uint64_t version = t->object().transform().version();
            double checksum = 0;
            for (float h : t->samples()) checksum += h;
            if (tm.mesh.vao && tm.samples == t->samples().data() && tm.sample_count == t->samples().size() &&
                tm.version == version && tm.checksum == checksum)
                continue;
            release(tm.mesh);
            release(tm.mid);
            release(tm.coarse);
            // The ground never moves under the sun: its light is worked out here, once.
            MeshData ground = terrain_mesh(*t);
            bake_lighting(ground, kDaylight);
            tm.mesh = upload(ground);
            tm.chunks = ground.chunks;
            MeshData mid = terrain_mesh(*t, 16, kMidCells);
            bake_lighting(mid, kDaylight);
            tm.mid = upload(mid);
            tm.mid_chunks = mid.chunks;
            MeshData far = terrain_mesh(*t, 16, kCoarseCells);
            bake_lighting(far, kDaylight);
            tm.coarse = upload(far);
            tm.coarse_chunks = far.chunks;
            release(tm.horizon);
            const glm::vec2 centre =
                (glm::vec2(ground.min.x, ground.min.z) + glm::vec2(ground.max.x, ground.max.z)) * 0.5f;
            const float inner = std::max(ground.max.x - ground.min.x, ground.max.z - ground.min.z) * 0.5f;
            tm.horizon = upload(horizon_mesh(centre, inner, ground.min.y, kDaylight));
            tm.bushes = scatter_bushes(*t, ground.min, ground.max);
            tm.samples = t->samples().data();
            tm.sample_count = t->samples().size();
            tm.version = version;
            tm.checksum = checksum;
        }
        for (auto it = terrains.begin(); it != terrains.end();) {
            if (!it->second.seen) {
                release(it->second.mesh);
                release(it->second.mid);
                release(it->second.coarse);
                release(it->second.horizon);
                it = terrains.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool init_shadow_map(std::string* error) {
        shadow.program = link(kShadowVertex, kShadowFragment, error);
        if (!shadow.program) return false;
        shadow.view_projection = glGetUniformLocation(shadow.program, "u_view_projection");
        shadow.parts = glGetUniformLocation(shadow.program, "u_parts");
        shadow.posed = glGetUniformLocation(shadow.program, "u_posed");
        glGenTextures(1, &shadow.depth);
        glBindTexture(GL_TEXTURE_2D, shadow.depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowTexels, kShadowTexels, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        // Linear filtering of a compared texture blends four comparisons: soft edges for free.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float lit_border[4] = {1, 1, 1, 1};  // beyond the map the sun shines
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, lit_border);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &shadow.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow.depth, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete && error) *error = "world renderer: the shadow map's framebuffer is incomplete";
        return complete;
    }

    // The sun's view of the square round the player, a little ahead of where the camera
    // looks. The square moves in whole texels of the map only, so the shadows' edges stand
    // still as the camera moves and turns instead of crawling.
    void place_shadow(const ViewSetup& v) {
        glm::vec3 ahead = glm::vec3(glm::inverse(v.view)[2]);
        ahead.y = 0;
        if (glm::length(ahead) > 1e-3f) ahead = glm::normalize(ahead);
        const glm::vec3 aim = v.eye + ahead * (kShadowReach * kShadowAhead);
        const glm::mat4 sun_view = glm::lookAt(glm::vec3(0), -kSunDirection, glm::vec3(0, 1, 0));
        glm::vec3 c(sun_view * glm::vec4(aim, 1));
        const float texel = 2 * kShadowReach / static_cast<float>(kShadowTexels);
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
    void gather_casters(const ViewSetup& v) {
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
    void draw_shadow_map(const ViewSetup& v, std::size_t casters_first, std::size_t posed_first) {
        GLint target = 0, viewport[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
        glViewport(0, 0, kShadowTexels, kShadowTexels);
        glClear(GL_DEPTH_BUFFER_BIT);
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
        glDisable(GL_CULL_FACE);
        culling = false;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        shadow.drawn = true;
    }

    void set_lit_uniforms(const ViewSetup& v, float fog_density) {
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
            glUniform1f(u.shadow_texel, 0.75f / static_cast<float>(kShadowTexels));
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadow.depth);
            glActiveTexture(GL_TEXTURE0);
        }
    }

    // The animals and people, near to far (see draw_posed), `lit_for` choosing the shader
    // build by each one's distance from the eye, coarser when small on screen. Those from a
    // skinned file follow their own clips on the skinning build, with a palette worked out
    // for each; the smallest copies move by parts, as the generated meshes do, so the specks
    // far off cost no palette. Their drawing stays in this function.
    template <typename LitFor>
    void draw_models(const ViewSetup& view, std::size_t first, LitFor&& lit_for) {
        skinned_draws.clear();
        for (std::size_t i = 0; i < list.posed.size(); ++i) {
            const PosedDraw& d = list.posed[i];
            const int detail = detail_for(d.instance.model, view, pixels_per_radian);
            const GpuMesh& m = mesh(d.mesh, detail);
            if (detail <= kSkinnedDetail && m.skin_vbo && model_skeleton(d.mesh)) {
                skinned_draws.emplace_back(i, detail);
                continue;
            }
            lit_for(glm::distance(glm::vec3(d.instance.model[3]), view.eye), 0);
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

    // The held gun and hands, posed, in full detail.
    void draw_posed(const std::vector<PosedDraw>& draws, std::size_t first) {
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

    // The squares of ground the view can see at one level of detail, neighbours in the
    // buffer drawn as one run: 0 the near ones in full, 1 the middle ones at half the cells,
    // 2 the far ones coarse (a software rasteriser pays per triangle, and small faces and
    // the haze hide the difference there). Skirts under the coarser squares' edges hide the
    // slits where two levels meet.
    void draw_ground(const TerrainMesh& tm, const ViewSetup& v, std::size_t instance, int level) {
        const bool has_mid = tm.mid_chunks.size() == tm.chunks.size(),
                   has_coarse = tm.coarse_chunks.size() == tm.chunks.size();
        auto level_of = [&](const MeshChunk& fine) {
            const float d = glm::distance(glm::clamp(v.eye, fine.min, fine.max), v.eye);
            const int wanted = d < kFullGround ? 0 : d < kNearGround ? 1 : 2;
            if (wanted == 2 && !has_coarse) return has_mid ? 1 : 0;
            return wanted == 1 && !has_mid ? 0 : wanted;
        };
        const GpuMesh& mesh = level == 0 ? tm.mesh : level == 1 ? tm.mid : tm.coarse;
        const std::vector<MeshChunk>& chunks = level == 0 ? tm.chunks : level == 1 ? tm.mid_chunks : tm.coarse_chunks;
        if (chunks.size() != tm.chunks.size()) return;
        bind_instances(mesh, instance);
        std::size_t run_first = 0, run_count = 0;
        auto flush = [&] {
            if (run_count == 0) return;
            glDrawArraysInstanced(GL_TRIANGLES, static_cast<GLint>(run_first), static_cast<GLsizei>(run_count), 1);
            ++stats.draw_calls;
            stats.triangles += static_cast<long>(run_count / 3);
            run_count = 0;
        };
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            const MeshChunk& c = chunks[k];
            const MeshChunk& fine = tm.chunks[k];
            if (level_of(fine) != level || !box_in_view(v.view_projection, fine.min, fine.max)) {
                flush();
                continue;
            }
            if (run_count > 0 && run_first + run_count == c.first) {
                run_count += c.count;
            } else {
                flush();
                run_first = c.first, run_count = c.count;
            }
        }
        flush();
    }

    // The dome round the eye, drawn after the world so it fills only what nothing covers.
    void draw_sky(const ViewSetup& v, std::size_t first) {
        set_lit_uniforms(v, 0);
        glUniform1i(u.unlit, 1);
        draw_instances(sky, first, 1);
    }

    // The engine's debug shapes (sight lines, hearing ranges), hidden by what stands in front.
    void draw_debug(const ViewSetup& v) {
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

    // A held mesh's triangles' corners with their parts (in w), for placing it on screen.
    const std::vector<glm::vec4>& held_corners(const std::string& name) {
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
    float view_model_slide(const glm::mat4& view_projection, glm::ivec2 viewport) {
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
    void draw_view_models(const ViewSetup& view, glm::ivec2 viewport, std::size_t first, std::size_t flashes_first) {
        if (list.view_models.empty() && list.flashes.empty()) return;
        ViewSetup close = view;
        close.projection =
            camera_projection(kViewModelFov, viewport.y > 0 ? float(viewport.x) / float(viewport.y) : 1, 0.01f, 50.0f);
        close.view_projection = close.projection * close.view;
        // Slid sideways on screen, the gun keeps its look: a shift of the projection.
        const float slide = view_model_slide(close.view_projection, viewport);
        if (slide != 0) {
            close.projection =
                glm::translate(glm::mat4(1), glm::vec3(2 * slide / float(std::max(viewport.x, 1)), 0, 0)) *
                close.projection;
            close.view_projection = close.projection * close.view;
        }
        glDepthRange(0, kViewModelDepth);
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

    void draw(engine::Scene& scene, glm::ivec2 viewport) {
        stats = {};
        glViewport(0, 0, viewport.x, viewport.y);
        glClearColor(kHorizon.x, kHorizon.y, kHorizon.z, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        culling = false;
        glDisable(GL_BLEND);

        const ViewSetup view = camera_view(scene, viewport);
        const bool shadows = high_quality && view.has_camera;
        list.clear();
        casters.clear();
        caster_groups.clear();
        posed_casters.clear();
        if (view.has_camera) {
            collect_world(scene, list);
            refresh_terrains();
            if (high_quality) {
                // Bushes near enough to matter: far ones are specks in the haze.
                std::vector<Instance>& bushes = list.rigid["bush"];
                for (const auto& [t, tm] : terrains)
                    for (const Instance& b : tm.bushes)
                        if (glm::distance(glm::vec2(b.model[3].x, b.model[3].z), glm::vec2(view.eye.x, view.eye.z)) <
                            kBushReach)
                            bushes.push_back(b);
                add_grass(list, view.eye);
            }
            if (shadows) {
                place_shadow(view);
                gather_casters(view);
            }
            cull_to_view(list, view.view_projection);
            // Soft patches under the animals in view, but those the sun's shadows reach.
            add_shadows(list, shadows ? &shadow.centre : nullptr);
            if (engine::Engine::exists())
                collect_effects(kit::Effects::instance(), engine::Engine::current().time().time, list);
        } else {
            refresh_terrains();
        }

        // Every instance of the frame in one upload; draws then point into it.
        instances.clear();
        groups.clear();
        pixels_per_radian =
            static_cast<float>(viewport.y) * 0.5f / std::tan(glm::radians(std::clamp(view.fov, 1.0f, 179.0f)) * 0.5f);
        for (auto& [name, v] : list.rigid) {
            if (v.empty()) continue;
            // Each batch in runs of one detail, the fullest first.
            details.clear();
            for (const Instance& i : v) details.push_back(detail_for(i.model, view, pixels_per_radian));
            for (int d = 0; d < 3; ++d) {
                const std::size_t first = instances.size();
                float nearest = 1e30f;
                for (std::size_t k = 0; k < v.size(); ++k)
                    if (details[k] == d) {
                        instances.push_back(v[k]);
                        nearest = std::min(nearest, glm::distance(glm::vec3(v[k].model[3]), view.eye));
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
        const std::size_t terrain_first = instances.size();
        instances.push_back({glm::mat4(1), glm::vec4(1)});
        auto add_posed = [&](const std::vector<PosedDraw>& v) {
            std::size_t first = instances.size();
            for (const PosedDraw& d : v) instances.push_back(d.instance);
            return first;
        };
        const std::size_t posed_first = add_posed(list.posed);
        const std::size_t view_first = add_posed(list.view_models);
        const std::size_t marks_first = add_instances(list.marks);
        const std::size_t puffs_first = add_instances(list.puffs);
        const std::size_t flashes_first = add_instances(list.flashes);
        const std::size_t casters_first = add_instances(casters);
        const std::size_t posed_casters_first = add_posed(posed_casters);
        const std::size_t sky_first = instances.size();
        const float dome = std::max(view.far_clip * 0.9f, view.near_clip * 2);
        instances.push_back(
            {glm::translate(glm::mat4(1), view.eye) * glm::scale(glm::mat4(1), glm::vec3(dome)), glm::vec4(1)});
        // The clouds keep their distance like the sky, but stay at their height.
        instances.push_back({glm::translate(glm::mat4(1), glm::vec3(view.eye.x, 0, view.eye.z)), glm::vec4(1)});
        upload_instances();

        if (shadows) draw_shadow_map(view, casters_first, posed_casters_first);
        // The world behind the held gun's own slice of the depth range.
        glDepthRange(kViewModelDepth, 1);
        if (view.has_camera) {
            // Near to far: the animals and people, the rigid batches, then the ground (most
            // of the screen, and largely behind the rest) and the hills beyond it.
            // What lies beyond the shadow map's reach takes the build without shadows,
            // which spares its pixels the map's look-ups.
            const float shaded = kShadowReach * (1 + kShadowAhead);  // m from the eye
            auto lit_for = [&](float distance, int more = 0) {
                const int bits = (shadows && distance < shaded ? kShadow : 0) | more;
                if (bits != build) {
                    use_lit(bits);
                    set_lit_uniforms(view, kFogDensity);
                }
            };
            use_lit(shadows ? kShadow : 0);
            set_lit_uniforms(view, kFogDensity);
            draw_models(view, posed_first, lit_for);
            for (const Group& g : groups) {
                lit_for(g.nearest);
                cull_back_faces(g.closed);
                draw_instances(mesh(*g.mesh, g.detail), g.first, g.count);
            }
            cull_back_faces(false);
            const int detail = high_quality ? kDetail : 0;
            for (int level = 0; level < 3; ++level) {
                // The coarse squares lie beyond kNearGround, out of the shadows' reach.
                use_lit(unlit(detail | (shadows && level < 2 ? kShadow : 0)));
                set_lit_uniforms(view, kFogDensity);
                glUniform1i(u.unlit, 1);  // the ground's light is in its colours
                for (const auto& [t, tm] : terrains) draw_ground(tm, view, terrain_first, level);
            }
            use_lit(kUnlit);
            // The hills are far by nature: a thinner haze, or they would vanish in it.
            set_lit_uniforms(view, kFogDensity * kHillHaze);
            glUniform1i(u.unlit, 1);
            for (const auto& [t, tm] : terrains)
                if (tm.horizon.vao) draw_instances(tm.horizon, terrain_first, 1);
            set_lit_uniforms(view, 0);
            glUniform1i(u.unlit, 1);
            // Closed puffs: only their near sides, so each cloud pixel is filled once.
            cull_back_faces(true);
            draw_instances(clouds, sky_first + 1, 1);
            cull_back_faces(false);
        }
        use_lit(kUnlit);
        draw_sky(view, sky_first);
        if (view.has_camera) {
            draw_debug(view);
            // Marks and puffs over the world, see-through and leaving the depth alone.
            set_lit_uniforms(view, kFogDensity);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glUniform1i(u.unlit, 1);
            draw_instances(mesh("box"), marks_first, list.marks.size());
            draw_instances(mesh("sphere"), puffs_first, list.puffs.size());
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            draw_view_models(view, viewport, view_first, flashes_first);
        }
        glDepthRange(0, 1);
        stats.posed = static_cast<int>(list.posed.size() + list.view_models.size());
        stats.instances = static_cast<int>(list.rigid_count());  // those in view

        // Leave the state the way a UI pass expects to find it.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glDisable(GL_DEPTH_TEST);
    }
};

WorldRenderer::WorldRenderer() = default;
WorldRenderer::~WorldRenderer() = default;

bool WorldRenderer::init(std::string* error) {
    auto impl = std::make_unique<Impl>();
    for (int bits = 0; bits < Impl::kBuilds; ++bits) {
        if (!Impl::is_build(bits)) continue;
        const std::string head = std::string("#version 330 core\n") + (bits & Impl::kDetail ? "#define DETAIL\n" : "") +
                                 (bits & Impl::kShadow ? "#define SHADOW\n" : "") +
                                 (bits & Impl::kSkin ? "#define SKIN " + std::to_string(kMaxJoints) + "\n" : "") +
                                 (bits & Impl::kUnlit ? "#define UNLIT\n" : "");
        const GLuint p = link((head + kLitVertex).c_str(), (head + kLitFragment).c_str(), error);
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
    impl->line = link(kLineVertex, kLineFragment, error);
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
    // The props every hunting ground has, built now rather than in the first frame.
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

}  // namespace desktop
