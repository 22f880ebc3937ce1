// What the world renderer draws this frame, gathered from a scene without touching GL:
// the camera's view, the rigid Model objects batched by mesh for instancing, the jointed
// ones with their posed parts, the held gun, the terrains and the gunfire marks.
#pragma once

#include "desktop/world_pose.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class Scene;
class TerrainCollider;
}  // namespace engine

namespace kit {
class Effects;
}

namespace desktop {

// The camera's matrices. Without a camera the view looks along +z from the origin.
struct ViewSetup {
    bool has_camera = false;
    glm::vec3 eye{0};
    glm::mat4 view{1};        // world to camera: x right, y up, z forward (the engine's axes)
    glm::mat4 projection{1};  // camera to clip space, depth -1 at near_clip and 1 at far_clip
    glm::mat4 view_projection{1};
    float fov = 60, near_clip = 0.1f, far_clip = 1000;  // degrees, m, m
};

// The camera of a scene: "Main Camera" when it carries an enabled kit::Camera, else the
// first enabled kit::Camera anywhere (a menu's turntable), else none.
ViewSetup camera_view(engine::Scene& scene, glm::ivec2 viewport_px);
// False when the box lies wholly outside the view (behind a side, the near or the far
// plane of the view-projection); true when any of it may show.
bool box_in_view(const glm::mat4& view_projection, glm::vec3 min, glm::vec3 max);
// A left-handed perspective for the engine's z-forward camera; fov in degrees.
glm::mat4 camera_projection(float fov, float aspect, float near_clip, float far_clip);

// One copy of a mesh: object to world (the Model's offset and size included for rigid
// meshes) and the colour that tints it.
struct Instance {
    glm::mat4 model{1};
    glm::vec4 color{1};
};

// A jointed mesh drawn alone with its part matrices (which carry the Model's size).
struct PosedDraw {
    std::string mesh;
    Instance instance;
    PartMatrices parts;
    engine::Pose pose;  // what its Animation plays, for a skinned mesh's own clips
    glm::vec3 size{1};  // m, the Model's
};

struct WorldList {
    // Rigid world objects by the mesh they are drawn with.
    std::unordered_map<std::string, std::vector<Instance>> rigid;
    std::vector<PosedDraw> posed;
    // Models marked view_model: the held gun, drawn over the world.
    std::vector<PosedDraw> view_models;
    std::vector<const engine::TerrainCollider*> terrains;
    // Gunfire marks: decals and blood on surfaces ("box"), blood puffs ("sphere"), both
    // alpha-blended; muzzle flashes ("sphere"), added over the held gun.
    std::vector<Instance> marks, puffs, flashes;

    // Empties the lists but keeps their storage, so a steady scene allocates nothing.
    void clear();
    std::size_t rigid_count() const;
};

// One end of a debug line.
struct LineVertex {
    glm::vec3 position{0};
    glm::vec3 color{1};
};

// Drops what the view cannot see: rigid instances whose unit box lies wholly outside it,
// and posed draws likewise with room round the body for limbs and a fall.
void cull_to_view(WorldList& list, const glm::mat4& view_projection);

// The mesh a Model name is drawn with: the name itself when it is generated or a model
// file's, else "box".
std::string_view drawn_mesh(std::string_view name);

// Every enabled Model of the scene, sorted into the lists; a mesh name the front end does
// not know is logged once and drawn as a box.
void collect_world(engine::Scene& scene, WorldList& out);

// The model files read from the running engine's data folder (its models/), when there is one.
void follow_engine_model_folder();
// The marks alive at game time `now`, as instances in the mark lists.
void collect_effects(const kit::Effects& effects, double now, WorldList& out);
// This frame's debug shapes as line pairs (a sphere as three rings), empty while the
// engine's debug drawing is switched off.
void collect_debug_lines(std::vector<LineVertex>& out);

// How far (pixels, + to the right) triangles on screen (corners three by three) must slide
// sideways so that none lies over a rectangle (x0, y0, x1, y1, pixels from the top left)
// or within `margin` of it: a rectangle right of `middle` pushes them left, one left of it
// pushes them right, by the farthest reach of a triangle across the rectangle's rows; left
// wins when both ask. 0 when none is covered.
float slide_clear_of(const std::vector<glm::vec2>& triangles, const std::vector<glm::vec4>& rects, float middle,
                     float margin);

}  // namespace desktop
