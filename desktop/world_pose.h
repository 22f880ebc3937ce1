// Procedural poses of jointed meshes: how an animal's legs, head and tail or a character's
// limbs move for the clip that plays (idle grazing, walk, gallop, bite, death, aiming),
// as one matrix per part. The matrices take a vertex of the unit-box mesh to the
// object's own space in metres (the Model's size applied), so a renderer draws the pose
// with one matrix palette per object.
#pragma once

#include "desktop/meshes.h"
#include "engine/anim/animation_clip.h"

#include <glm/glm.hpp>

#include <array>
#include <string_view>

namespace engine {
class Animation;
}

namespace desktop {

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

}  // namespace desktop
