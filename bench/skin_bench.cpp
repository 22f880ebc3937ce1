// What a skinned animal costs the window each frame it is drawn from its file: the joint
// palette of its playing clip, alone and through a cross-fade, against the part matrices
// of the procedural poses the smallest far copies take. Per object drawn.
#include "display/model_files.h"
#include "display/world_pose.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

const std::filesystem::path kModels = std::filesystem::path(HUNT_ASSETS) / "models";

engine::Pose running(float blend) {
    engine::Pose p;
    p.kind = engine::PoseKind::Run;
    p.phase = 0.37f;
    p.from_kind = engine::PoseKind::Walk;
    p.from_phase = 0.8f;
    p.blend = blend;
    return p;
}

void BM_SkinPalette(benchmark::State& state) {
    display::set_model_folder(kModels);
    const display::Skeleton* sk = display::model_skeleton("wolf");
    if (!sk) {
        state.SkipWithError("no skinned wolf in assets/models");
        return;
    }
    const engine::Pose pose = running(state.range(0) ? 0.5f : 1.0f);
    display::JointPalette palette;
    for (auto _ : state) {
        display::pose_skin(*sk, glm::vec3(0.42f, 0.8f, 1.35f), pose, palette);
        benchmark::DoNotOptimize(palette.data());
    }
    state.SetLabel(state.range(0) ? "wolf, run fading from walk" : "wolf, run");
}
BENCHMARK(BM_SkinPalette)->Arg(0)->Arg(1);

void BM_PartPose(benchmark::State& state) {
    display::set_model_folder(kModels);
    const display::RigLayout rig = display::model_rig("wolf");
    const engine::Pose pose = running(0.5f);
    display::PartMatrices parts;
    for (auto _ : state) {
        display::pose_parts(rig, glm::vec3(0.42f, 0.8f, 1.35f), pose, parts);
        benchmark::DoNotOptimize(parts.data());
    }
    state.SetLabel("wolf by parts, run fading from walk");
}
BENCHMARK(BM_PartPose);

}  // namespace
