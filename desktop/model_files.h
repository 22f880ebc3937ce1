// Models as files: glTF 2.0 files in the data folder's models/ that take the place of the
// meshes generated in code, so an artist can replace one without touching code. A file is
// read into the same flat-shaded, unit-box mesh the generator makes (see meshes.h): its
// nodes named after parts ("body", "head", "leg_front_left", "leg_front_right",
// "leg_back_left", "leg_back_right", "tail", "gun"; a character's "arm_left", "arm_right",
// "leg_left", "leg_right") move as those parts, turning about the node's origin; a
// primitive's colour is COLOR_0 times its material's base colour, and a material whose
// extras hold "tint": 1 takes the scene Model's colour too. A file that cannot be read, or
// that lacks a part its kind of mesh moves, is refused with a message and the generated
// mesh is drawn instead.
#pragma once

#include "desktop/meshes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace desktop {

// Reads a model file; false with the reason in `error`. `rig` gets the joints of the file's
// parts, of kind `kind` (the kind of the generated mesh of that name).
bool read_model_file(const std::filesystem::path& file, Rig kind, MeshData& mesh, RigLayout& rig, std::string& error);

// The model folder that mesh names are looked up in (models/ of the data folder); the
// generated meshes alone when it is empty. Changing it forgets what was read.
void set_model_folder(const std::filesystem::path& folder);
const std::filesystem::path& model_folder();

// True when the folder holds a usable file for `name` (read once and kept).
bool has_model_file(std::string_view name);
// The mesh drawn for `name`: its file when it has a usable one, else generate_mesh(name).
MeshData model_mesh(std::string_view name);
// The joints of the mesh drawn for `name`: its file's, else rig_layout(name).
RigLayout model_rig(std::string_view name);

}  // namespace desktop
