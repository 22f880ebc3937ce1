// Models as files: the glTF 2.0 files in the data folder's models/ are what the animals,
// people, guns, trees, rocks and bushes look like; a file can also take the place of one of
// the plain shapes generated in code (see meshes.h), so an artist can replace one without
// touching code. A file is read into a flat-shaded, unit-box mesh like the generated ones:
// its nodes named after parts ("body", "head", "leg_front_left", "leg_front_right",
// "leg_back_left", "leg_back_right", "tail", "gun"; a character's "arm_left", "arm_right",
// "leg_left", "leg_right") move as those parts, turning about the node's origin; a
// primitive's colour is COLOR_0 times its material's base colour, and a material whose
// extras hold "tint": 1 takes the scene Model's colour too. An animal or a person may
// instead be one skinned mesh: joints named as the window knows them ("spine", "chest",
// "neck", "head", "jaw", "tail_1".., "leg_front_left_upper"/"_lower"...; a person's "hips",
// "spine", "head", "arm_left", "forearm_left", ..., "gun", "leg_left", "shin_left", ...),
// JOINTS_0 and WEIGHTS_0, and an animation for each clip it plays, found by the clip's kind
// in its name ("deer_walk", "shoot"); far off it is posed by parts, each vertex moving with
// its strongest joint's. A file that is missing, cannot be read, lacks a part or joint its
// kind of mesh moves, or a clip it plays, is refused: the plain "marker" shape is drawn in
// its place, and a message names the file and the reason.
#pragma once

#include "display/meshes.h"
#include "display/world_pose.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace display {

// Reads a model file; false with the reason in `error`. `rig` gets the joints of the file's
// parts, of kind `kind` (model_kind of the model's name). A skinned file also
// fills `skeleton` (when given; left empty for a rigid file) and must hold the clips its
// kind plays; its vertices' parts are those of their strongest joints.
bool read_model_file(const std::filesystem::path& file, Rig kind, MeshData& mesh, RigLayout& rig, std::string& error,
                     Skeleton* skeleton = nullptr);

// How the model of that name is jointed, which its file must follow: the animals are
// quadrupeds, the poacher and the ranger bipeds, the rest rigid.
Rig model_kind(std::string_view name);
// True for the names drawn from a model file (with the marker when the file is refused)
// rather than generated in code: those above, the scenery, "hands" and every "gun_NAME".
bool is_model_name(std::string_view name);

// The model folder that mesh names are looked up in (models/ of the data folder); none
// (every model a marker) when it is empty. Changing it forgets what was read.
void set_model_folder(const std::filesystem::path& folder);
const std::filesystem::path& model_folder();

// True when the folder holds a usable file for `name` (read once and kept).
bool has_model_file(std::string_view name);
// The mesh drawn for `name`: its file when it has a usable one; else for a model name the
// marker (logged once, with the file and the reason), for any other generate_mesh(name).
MeshData model_mesh(std::string_view name);
// The joints of the mesh drawn for `name`: its file's, else none (Rig::None).
RigLayout model_rig(std::string_view name);
// The skeleton of the mesh drawn for `name` when that is a skinned file's; null otherwise.
// It lives until the model folder changes.
const Skeleton* model_skeleton(std::string_view name);

}  // namespace display
