// Procedural poses of jointed meshes: how an animal's legs, head and tail or a character's
// limbs move for the clip that plays (idle grazing, walk, gallop, bite, death, aiming),
// as one matrix per part. The matrices take a vertex of the unit-box mesh to the
// object's own space in metres (the Model's size applied), so a renderer draws the pose
// with one matrix palette per object.
#pragma once

#include "display/meshes.h"
#include "engine/anim/animation_clip.h"

#include <glm/glm.hpp>

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Animation;
}

namespace display {

using PartMatrices = std::array<glm::mat4, PartCount>;

// The parts of a mesh with joints `rig`, stretched to `size` metres, in `pose`. A rigid
// mesh (Rig::None) gets the size scale alone in every slot.
void pose_parts(const RigLayout& rig, glm::vec3 size, const engine::Pose& pose, PartMatrices& out);

// The pose kind a clip's name suggests, for clips that carry no kind of their own:
// "idle", "walk", "run", "attack"/"bite", "death"/"die", "shoot", "reload" in the name.
engine::PoseKind pose_kind_from_name(std::string_view clip_name);

// The pose an Animation shows now, like Animation::pose() but with clips of kind Other
// read by their names; the rest pose when it plays nothing.
engine::Pose character_pose(const engine::Animation& animation);

// --- skinned meshes ------------------------------------------------------------------------
// A model file's skeleton and clips: the joints in the file's order (the order its mesh's
// JOINTS_0 numbers them by), each with its rest transform and inverse bind matrix, and the
// clips keyed by the pose kind their names suggest. A pose is sampled at the Animation's
// phase times the file clip's length, cross-fading as the Animation does.

inline constexpr int kMaxJoints = 24;  // the joints a skinned mesh may have: the shader's palette

struct SkinJoint {
    std::string name;
    int parent = -1;  // a joint of the same skeleton, or -1 for a root
    glm::vec3 translation{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
    glm::mat4 inverse_bind{1};
    glm::mat4 above{1};  // model space of the nodes above a root joint (identity for others)
};

// One joint's keyed rotations (quaternions x, y, z, w) or translations (x, y, z, 0).
struct SkinTrack {
    int joint = 0;
    bool translation = false;
    std::vector<float> times;  // s, rising
    std::vector<glm::vec4> values;
};

struct SkinClip {
    std::string name;
    engine::PoseKind kind = engine::PoseKind::Idle;
    float length = 0;  // s, > 0: the last key's time
    std::vector<SkinTrack> tracks;
};

struct Skeleton {
    std::vector<SkinJoint> joints;  // at most kMaxJoints
    std::vector<int> order;         // every joint, each after its parent
    std::vector<SkinClip> clips;
    glm::mat4 fit{1};    // the model's space in metres to the unit box its mesh was stretched to
    glm::mat4 unfit{1};  // the inverse of `fit`

    bool empty() const { return joints.empty(); }
    // Records the stretch the mesh was given (see fit_unit_box).
    void set_fit(const glm::mat4& to_unit_box) { fit = to_unit_box, unfit = glm::inverse(to_unit_box); }
    // The clip of `kind`; an idle one for a kind the file has no clip of, null without either.
    const SkinClip* clip(engine::PoseKind kind) const;
};

using JointPalette = std::array<glm::mat4, kMaxJoints>;

// The palette of `skeleton` in `pose`, its mesh stretched to `size` metres: each joint's
// matrix takes a unit-box vertex bound to it to the object's own space, like pose_parts'.
void pose_skin(const Skeleton& skeleton, glm::vec3 size, const engine::Pose& pose, JointPalette& out);

}  // namespace display
