// The inside of the world renderer, shared by its files: the GL state, the frame's lists
// and the passes. world_renderer.cpp runs the frame in pass order; world_gpu.cpp holds the
// meshes on the GPU and the frame's instance buffer, world_scatter.cpp the bushes, grass and
// patches spread over the ground, world_ground.cpp the terrain meshes, world_shadow.cpp the
// sun's shadow map, world_held.cpp the held gun, and world_shaders.cpp every shader source.
#pragma once

#include "display/gl.h"
#include "display/meshes.h"
#include "display/world_pose.h"
#include "display/world_renderer.h"
#include "display/world_scene.h"

#include <glm/glm.hpp>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Scene;
class TerrainCollider;
}  // namespace engine

namespace display {

inline constexpr float kViewModelFov = 72;        // degrees, the held gun's view
inline constexpr double kViewModelDepth = 0.01;   // the near slice of the depth range kept for the held gun
inline constexpr float kViewModelMargin = 0.03f;  // of the screen's height, kept between the gun and a button

// Daylight: a warm sun high in the south-west, a blue sky and haze that matches its horizon.
inline const glm::vec3 kSunDirection = glm::normalize(glm::vec3(-0.45f, 0.75f, -0.35f));
inline const glm::vec3 kSunColor{0.95f, 0.88f, 0.72f};
inline const glm::vec3 kSkyAmbient{0.42f, 0.48f, 0.58f};
inline const glm::vec3 kGroundAmbient{0.26f, 0.24f, 0.2f};
inline const glm::vec3 kZenith{0.24f, 0.46f, 0.82f};
inline const glm::vec3 kHorizon{0.72f, 0.8f, 0.88f};
inline const Sunlight kDaylight{kSunDirection, kSunColor, kSkyAmbient, kGroundAmbient};
inline constexpr int kCoarseCells = 4;    // cells a side of one face of the far ground
inline constexpr int kMidCells = 2;       // and of the middle ground
inline constexpr float kFullGround = 35;  // m: squares nearer than this are drawn in full
inline constexpr float kNearGround = 70;  // m: and nearer than this from the middle ground
inline constexpr float kHillHaze = 0.4f;  // the hills' share of the ground's haze
// Levels of detail: the grid cells a side of each part's coarser copy, and the heights on
// screen (pixels) above which an object is drawn in full, or at the middle level.
inline constexpr int kDetailCells[3] = {0, 4, 2};
inline constexpr float kFullDetailPixels = 80, kMidDetailPixels = 14;
// A software renderer pays for every vertex, texel and draw's setting up (SwiftShader sets
// up each instance as a draw of its own): there only objects above
// kSoftwareFullDetailPixels are drawn in full and only those above kSoftwareMidDetailPixels
// at the middle level when that copy has kSoftwareLightMiddle triangles or more (a far
// tree's triangles are what it costs there; a bush's few keep their shape), rigid ones under
// kSpeckPixels tall (specks in the haze: far trees, rocks and posts) are left out, the
// shadow map has kSoftwareShadowTexels a side and the grass reaches less far.
inline constexpr float kSoftwareFullDetailPixels = 200, kSoftwareMidDetailPixels = 40, kSpeckPixels = 8;
inline constexpr int kSoftwareLightMiddle = 80;
inline constexpr int kSoftwareShadowTexels = 512;
// m from the eye: how far the high setting's grass reaches, and on a software renderer.
inline constexpr float kGrassReach = 24, kSoftwareGrassReach = 16;
// The levels of detail a skinned model follows its own clips at; the smallest copies move by
// parts with the procedural poses, which cost no palette.
inline constexpr int kSkinnedDetail = 1;
inline constexpr float kBushReach = 120;       // m from the eye
inline constexpr float kFogDensity = 0.0042f;  // 1/m: hills a couple of hundred metres off fade into the haze
inline constexpr int kShadowTexels = 1024;     // the shadow map's side
inline constexpr float kShadowReach = 40;      // m: half the side of the square of ground it covers
inline constexpr float kShadowAhead = 0.4f;    // of the reach: how far ahead of the eye the square's middle lies
inline constexpr float kShadowDepth = 150;     // m: the sun's view reaches this far before and behind the square
inline constexpr float kCasterMargin = 14;     // m: casters this far outside the square still shade into it
inline constexpr int kShadowRing = 1;          // texels round the map's edge left cleared: the sun shines there

// A mesh in GL buffers.
struct GpuMesh {
    GLuint vao = 0, vbo = 0;
    GLuint skin_vbo = 0;  // joints and weights, for a skinned mesh
    GLsizei count = 0;
    float extent = 0;       // the longest side of the box round its vertices, in its own units
    int light_middle = -1;  // whether its middle copy has under kSoftwareLightMiddle triangles; -1 not yet known
};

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
    std::vector<int> details;     // scratch: the detail of each instance of a batch, -1 left out
    float pixels_per_radian = 1;  // this frame's: the viewport's height over the view's angle
    // Scratch: a batch's instances by their distance from the eye (m).
    std::vector<std::pair<float, std::size_t>> order;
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

    static void release(GpuMesh& m);
    // A mesh into GL buffers, with its skin when it has one.
    GpuMesh upload(const MeshData& data);
    // The mesh drawn for `name`, uploaded the first time it is asked for.
    GpuMesh& mesh(const std::string& name);

    // The mesh for `name` at a level of detail: 0 as it is, then coarser (see kDetailCells).
    GpuMesh& mesh(const std::string& name, int detail);

    // How much detail an object `model` places needs: a software rasteriser pays for every
    // triangle, and an animal 100 m off stands a few pixels tall.
    int detail_for(const glm::mat4& model, const ViewSetup& v, float pixels_per_radian) const;
    // How tall a unit of the object `model` places stands on screen, in pixels.
    static float screen_pixels(const glm::mat4& model, const ViewSetup& v, float pixels_per_radian);
    // The level of detail for an object that many pixels tall.
    // `light_middle`: the middle copy costs little (a bush), so a software renderer keeps it as far as a GPU does.
    int detail_of(float pixels, bool light_middle = false) const;

    // Points a mesh's instance attributes at `first` in the frame's instance buffer.
    void bind_instances(const GpuMesh& m, std::size_t first);

    // An instance turned inside out (a negative scale): its outer sides face away on screen.
    static bool mirrors(const glm::mat4& model) { return glm::determinant(glm::mat3(model)) < 0; }

    // True when any of the frame's instances in [first, end) mirrors.
    bool any_mirrored(std::size_t first, std::size_t end) const;

    // Meshes that are closed solids, whose inner sides never show: grass blades are open.
    static bool closed_mesh(const std::string& name) { return name != "grass"; }

    // Back faces of closed meshes left out: half their triangles never reach the
    // rasteriser's setup and binning. The left-handed view turns a mesh's outer sides
    // clockwise on screen, so the culled side is GL's front.
    bool culling = false;
    void cull_back_faces(bool on);

    // `count` copies of a mesh from the frame's instance `first` on.
    void draw_instances(const GpuMesh& m, std::size_t first, std::size_t count);
    // Appends to the frame's instances; where they begin.
    std::size_t add_instances(const std::vector<Instance>& v);
    // The frame's instances into their GL buffer, grown when they outgrow it.
    void upload_instances();

    bool high_quality = false;
    bool software = false;              // the GL draws in software: the lighter work (see init)
    int shadow_texels = kShadowTexels;  // the shadow map's side

    // Bushes over the ground, the same ones every time: one in some cells of an 18 m grid,
    // kept off the ground's outer edge.
    static std::vector<Instance> scatter_bushes(const engine::TerrainCollider& t, glm::vec3 lo, glm::vec3 hi);

    // A soft dark patch under every animal and person: a sun overhead's shadow, cheaply;
    // none within the reach of the sun's shadow map round `mapped` when there is one.
    static void add_shadows(WorldList& l, const glm::vec3* mapped);

    // Grass tufts round the eye on the high setting, as far as `reach` m, shrinking away
    // towards their edge.
    static void add_grass(WorldList& l, glm::vec3 eye, float reach);
    // The terrains' scattered bushes near enough the eye to matter: far ones are specks in
    // the haze.
    void add_bushes(glm::vec3 eye);

    // The ground, built once per terrain from its collider and rebuilt only if that changes.
    void refresh_terrains();

    // The shadow pass's program, depth texture and framebuffer.
    bool init_shadow_map(std::string* error);

    // The sun's view of the square round the player, a little ahead of where the camera
    // looks. The square moves in whole texels of the map only, so the shadows' edges stand
    // still as the camera moves and turns instead of crawling.
    void place_shadow(const ViewSetup& v);

    // What casts a shadow into the square, gathered before the list is cut to the view
    // (a tree behind the player still shades the ground in front): the rigid batches but
    // the grass, and the posed animals and people, into the frame's instances.
    void gather_casters(const ViewSetup& v);

    // The shadow map from the gathered casters, each at the detail it is drawn with.
    void draw_shadow_map(const ViewSetup& v, std::size_t casters_first, std::size_t posed_first);

    // The current lit build's uniforms for the view, with the sun, the haze and the shadow map.
    void set_lit_uniforms(const ViewSetup& v, float fog_density);

    // The animals and people, near to far, each on the shader build lit_for picks by its
    // distance from the eye, coarser when small on screen. Those from a skinned file follow
    // their own clips on the skinning build, with a palette worked out for each; the
    // smallest copies move by parts with the procedural poses, so the specks far off cost
    // no palette. Their drawing stays in this function.
    void draw_models(const ViewSetup& view, std::size_t first);

    // The held gun and hands, posed, in full detail.
    void draw_posed(const std::vector<PosedDraw>& draws, std::size_t first);

    // The squares of ground the view can see at one level of detail, neighbours in the
    // buffer drawn as one run: 0 the near ones in full, 1 the middle ones at half the cells,
    // 2 the far ones coarse (a software rasteriser pays per triangle, and small faces and
    // the haze hide the difference there). Skirts under the coarser squares' edges hide the
    // slits where two levels meet.
    void draw_ground(const TerrainMesh& tm, const ViewSetup& v, std::size_t instance, int level);

    // The dome round the eye, drawn after the world so it fills only what nothing covers.
    void draw_sky(const ViewSetup& v, std::size_t first);

    // The engine's debug shapes (sight lines, hearing ranges), hidden by what stands in front.
    void draw_debug(const ViewSetup& v);

    // A held mesh's triangles' corners with their parts (in w), for placing it on screen.
    const std::vector<glm::vec4>& held_corners(const std::string& name);

    // How far (pixels, + to the right) the held gun and hands slide so that none of the
    // clearance rectangles is covered (see slide_clear_of). The slide only grows while the
    // same gun is held on the same screen, so recoil and reloading never make it jitter.
    float view_model_slide(const glm::mat4& view_projection, glm::ivec2 viewport);

    // The held gun (and the hands) over the world, in the depth range's near slice of its
    // own so it never passes into an animal or a tree in front of the player, and with a
    // field of view of its own: a wide one, so the gun sits at the screen's edge as it does
    // in the hand, and a zoom narrowing the world's view does not blow the gun up.
    void draw_view_models(const ViewSetup& view, glm::ivec2 viewport, std::size_t first, std::size_t flashes_first);

    // Where each part of the frame's instances begins in the one buffer drawn from.
    struct FrameInstances {
        std::size_t terrain = 0, posed = 0, view_models = 0, marks = 0, puffs = 0, flashes = 0, casters = 0,
                    posed_casters = 0, sky = 0;  // the sky dome, and the clouds after it
    };
    // This frame's view, and whether it draws the sun's shadows: lit_for's choice.
    const ViewSetup* frame_view = nullptr;
    bool frame_shadows = false;

    // A frame, pass by pass: the list gathered, the instances laid out and uploaded, the
    // shadow map, the world near to far, the sky, then what is drawn over them.
    void draw(engine::Scene& scene, glm::ivec2 viewport);
    // The state every frame starts from, the target cleared to the horizon's colour.
    void begin_frame(glm::ivec2 viewport);
    // What the frame draws: the scene's models with the scattered bushes and grass, the
    // shadows' casters, all cut to the view, the patches under the animals and the marks.
    void gather(engine::Scene& scene, const ViewSetup& view);
    // The rigid batches by detail and the posed draws, near to far, and every instance of
    // the frame in one upload.
    FrameInstances lay_out_instances(const ViewSetup& view, glm::ivec2 viewport);
    // Makes current the lit build for something `distance` m from the eye: with the sun's
    // shadows within their reach, and `more` bits (kSkin).
    void lit_for(float distance, int more = 0);
    // The world near to far: the animals and people, the rigid batches, then the ground
    // (most of the screen, and largely behind the rest), the hills beyond it and the clouds.
    void draw_world(const ViewSetup& view, const FrameInstances& at);
    // The gunfire marks and puffs over the world, see-through, leaving the depth alone.
    void draw_marks(const ViewSetup& view, const FrameInstances& at);
    // Leaves the state the way a UI pass expects to find it.
    void end_frame();
};

}  // namespace display
