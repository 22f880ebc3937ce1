// Model files: any bytes are read as a glTF file (binary when they start as one does), for
// the kind of mesh the names in them suggest, so the parts and joints of animals and people
// are reached. A file must be refused with a reason or read whole; one that is read is then
// fitted, coarsened and posed in each clip as the window does. Nothing may crash, leak or
// throw.
#include "fuzz/fuzz_support.h"

#include "display/meshes.h"
#include "display/model_files.h"
#include "display/world_pose.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

display::Rig kind_of(const std::string& bytes) {
    if (bytes.find("leg_front_left") != std::string::npos) return display::Rig::Quadruped;
    if (bytes.find("arm_left") != std::string::npos) return display::Rig::Biped;
    return display::Rig::None;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool binary = bytes.starts_with("glTF");
    const std::filesystem::path file = fuzz::scratch_dir() / (binary ? "model.glb" : "model.gltf");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    display::MeshData mesh;
    display::RigLayout rig;
    display::Skeleton skeleton;
    std::string error;
    const bool ok = display::read_model_file(file, kind_of(bytes), mesh, rig, error, &skeleton);
    if (ok == !error.empty() || error.find('\n') != std::string::npos) std::abort();  // a reason, on one line
    if (ok) {
        skeleton.set_fit(display::fit_unit_box(mesh, rig));
        (void)display::coarser_mesh(mesh, 6);
        display::PartMatrices parts;
        display::JointPalette palette;
        for (const engine::PoseKind kind : {engine::PoseKind::Idle, engine::PoseKind::Walk, engine::PoseKind::Death})
            for (const float phase : {0.0f, 0.37f, 1.0f}) {
                engine::Pose pose;
                pose.kind = kind;
                pose.phase = phase;
                pose.from_kind = engine::PoseKind::Run;
                pose.blend = 0.5f;
                display::pose_parts(rig, glm::vec3(1, 2, 3), pose, parts);
                if (!skeleton.empty()) display::pose_skin(skeleton, glm::vec3(1, 2, 3), pose, palette);
            }
    }
    engine::log::clear_capture();
    return 0;
}
