// Animation clips: named assets with a length, a wrap mode, a layer, a playback speed and
// the procedural pose a front end draws for them. They come from <data>/clips.json,
//   {"clips": [{"name": "animal_idle", "length": 2.0, "wrap": "Loop", "kind": "Idle"}, ...]}
// ("layer" and "speed" are optional too), or from code with AnimationClip::make.
#pragma once

#include "engine/assets/assets.h"

#include <filesystem>
#include <string>

namespace engine {

// What happens when a clip's time reaches its end.
enum class WrapMode { Once, Loop, ClampForever };

// The procedural pose a front end draws for a clip.
enum class PoseKind { Idle, Walk, Run, Bite, Death, Shoot, Reload, Other };

// The pose of a character this frame: the dominant clip and the one it is blending from.
// A front end draws mix(from_kind at from_phase, kind at phase, blend).
struct Pose {
    PoseKind kind = PoseKind::Idle;
    float phase = 0;  // 0..1 through the clip
    float blend = 1;  // 0..1, weight of `kind` against `from_kind`
    PoseKind from_kind = PoseKind::Idle;
    float from_phase = 0;
};

class AnimationClip : public Asset {
public:
    float length = 1;  // s, > 0
    WrapMode wrap = WrapMode::Once;
    int layer = 0;    // clips of one layer stop each other
    float speed = 1;  // playback speed a player starts the clip at
    PoseKind kind = PoseKind::Other;

    // Adds the clip to the asset store, or updates the one of that name in place (players
    // that hold it keep a valid pointer); returns it.
    static AnimationClip& make(std::string name, float length, WrapMode wrap = WrapMode::Loop,
                               PoseKind kind = PoseKind::Other, int layer = 0, float speed = 1);

    // Loads every good entry of a clips file into `assets`; bad entries are logged and
    // skipped. Returns the number loaded (0 for a missing or unreadable file).
    static int load_file(Assets& assets, const std::filesystem::path& file);
};

}  // namespace engine

HUNT_ENUM(engine::WrapMode, Once, Loop, ClampForever);
HUNT_ENUM(engine::PoseKind, Idle, Walk, Run, Bite, Death, Shoot, Reload, Other);

namespace engine::anim_detail {
// An enum member by its name; false when the name is not one of them.
template <typename E>
bool enum_from_name(const std::string& name, E& out) {
    const auto& names = EnumNames<E>::names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}
// A clip time wrapped or clamped into [0, 1] of its length, as a pose phase.
float phase_of(float time, float length, WrapMode wrap);
}  // namespace engine::anim_detail
