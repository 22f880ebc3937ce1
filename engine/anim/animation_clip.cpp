/*
 * Turns clip descriptions, from a JSON file or from code, into named assets that players hold by
 * pointer. A file is parsed whole, then each array entry is checked into a local clip, and only an
 * entry that passes is stored, so a bad one costs nothing but itself. Storing goes by name and
 * overwrites an existing clip in place, whichever way the new one was made. A separate helper maps
 * a clip's time to the phase used for drawing.
 */
#include "engine/anim/animation_clip.h"

#include "engine/app/json_limits.h"
#include "engine/log/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>

namespace engine {
namespace {

// Reads one entry into `clip`; returns what is wrong with it, empty when it is good.
std::string read_clip(const nlohmann::json& j, AnimationClip& clip) {
    if (!j.is_object()) return "not an object";
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
        return "\"name\" must be a non-empty string";
    // Stored before the other keys are checked, so that load_file() can name the clip when it logs
    // what is wrong with one of them.
    clip.name = name->get<std::string>();
    auto length = j.find("length");
    // Written as !(x > 0) so that a NaN is refused along with zero and negative lengths; phases
    // are computed by dividing by the length.
    if (length == j.end() || !length->is_number() || !(length->get<double>() > 0) ||
        !std::isfinite(length->get<double>()))
        return "\"length\" must be a positive number of seconds";
    clip.length = length->get<float>();
    if (auto w = j.find("wrap"); w != j.end())
        if (!w->is_string() || !anim_detail::enum_from_name(w->get<std::string>(), clip.wrap))
            return "\"wrap\" must be Once, Loop or ClampForever";
    if (auto k = j.find("kind"); k != j.end())
        if (!k->is_string() || !anim_detail::enum_from_name(k->get<std::string>(), clip.kind))
            return "\"kind\" must be Idle, Walk, Run, Bite, Death, Shoot, Reload or Other";
    if (auto l = j.find("layer"); l != j.end()) {
        if (!l->is_number_integer()) return "\"layer\" must be an integer";
        clip.layer = l->get<int>();
    }
    if (auto s = j.find("speed"); s != j.end()) {
        if (!s->is_number() || !std::isfinite(s->get<double>())) return "\"speed\" must be a number";
        clip.speed = s->get<float>();
    }
    return {};
}

void store(Assets& assets, const AnimationClip& clip) {
    // In place, so that players and controllers holding the clip stay valid across reloads.
    if (AnimationClip* old = assets.find<AnimationClip>(clip.name)) {
        *old = clip;
        return;
    }
    assets.add(std::make_unique<AnimationClip>(clip));
}

}  // namespace

AnimationClip& AnimationClip::make(std::string name, float length, WrapMode wrap, PoseKind kind, int layer,
                                   float speed) {
    assert(!name.empty() && "AnimationClip::make needs a name");
    assert(length > 0 && "AnimationClip::make needs a positive length");
    AnimationClip clip;
    clip.name = std::move(name);
    clip.length = length;
    clip.wrap = wrap;
    clip.kind = kind;
    clip.layer = layer;
    clip.speed = speed;
    Assets& assets = Assets::instance();
    store(assets, clip);
    // Looked up again because store() may have updated an older object instead of adding a new
    // one.
    return *assets.find<AnimationClip>(clip.name);
}

int AnimationClip::load_file(Assets& assets, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return 0;  // a data folder without clips is fine
    const std::string label = file.string();
    std::string error;
    const std::optional<nlohmann::json> parsed = read_json_file(file, error);
    if (!parsed) {
        log::error("{}: {}; no clips loaded", label, error);
        return 0;
    }
    const nlohmann::json& doc = *parsed;
    // find() needs an object; for other documents end() is a placeholder that the next test never
    // compares.
    auto list = doc.is_object() ? doc.find("clips") : doc.end();
    if (!doc.is_object() || list == doc.end() || !list->is_array()) {
        log::error("{}: needs a \"clips\" array; no clips loaded", label);
        return 0;
    }
    int loaded = 0;
    std::set<std::string> seen;
    for (size_t i = 0; i < list->size(); ++i) {
        // Fresh for each entry, so keys left out take the defaults even when the entry updates a
        // stored clip.
        AnimationClip clip;
        std::string problem = read_clip((*list)[i], clip);
        if (!problem.empty()) {
            std::string who = clip.name.empty() ? "" : " ('" + clip.name + "')";
            log::error("{}: clip {}{}: {}; skipped", label, i, who, problem);
            continue;
        }
        // Only names from this file are compared; replacing a clip stored earlier, as a reload
        // does, gives no warning. Both entries of a repeated name count as loaded.
        if (!seen.insert(clip.name).second)
            log::warn("{}: clip {} ('{}') repeats a name; the later one is kept", label, i, clip.name);
        store(assets, clip);
        ++loaded;
    }
    return loaded;
}

namespace anim_detail {
// Once and ClampForever both clamp: 3 s into a 2 s clip gives 1. Loop keeps the fraction, and
// floor() makes that work for negative times too: 5 s of 2 s gives 2.5, so 0.5; -0.5 s gives
// -0.25, so 0.75.
float phase_of(float time, float length, WrapMode wrap) {
    if (!(length > 0)) return 0;
    float t = time / length;
    if (wrap == WrapMode::Loop) {
        t -= std::floor(t);
        return t;
    }
    return std::clamp(t, 0.0f, 1.0f);
}
}  // namespace anim_detail

}  // namespace engine
