/*
 * Carries the look settings between the preference store and the factors that scale a look drag.
 * Sensitivities are brought into range on loading, so the factor methods divide by 100 without
 * checking again. The zoom state is read from the scene at each look_factor call, not kept here.
 */
#include "frontend/look_settings.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "kit/player/player_body.h"

#include <algorithm>
#include <string>

namespace frontend {

namespace {

int stored_percent(const engine::PrefStore& prefs, std::string_view key, int fallback) {
    const std::string k(key);
    if (!prefs.has_key(k)) return fallback;
    const int v = prefs.get_int(k, fallback);
    const int kept = std::clamp(v, LookSettings::kMinSensitivity, LookSettings::kMaxSensitivity);
    // A stored 900 is used as 400 and a stored 5 as 10. The store itself is left as it was, so the
    // warning returns at each load until a save overwrites the value.
    if (kept != v) engine::log::warn("settings: stored {} of {} is out of range; using {}", k, v, kept);
    return kept;
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

LookSettings LookSettings::load(const engine::PrefStore& prefs) {
    LookSettings s;
    s.look_sensitivity = stored_percent(prefs, kLookSensitivityKey, s.look_sensitivity);
    s.zoom_look_sensitivity = stored_percent(prefs, kZoomLookSensitivityKey, s.zoom_look_sensitivity);
    const std::string invert(kInvertYKey);
    // Any nonzero integer means inverted.
    if (prefs.has_key(invert)) s.invert_y = prefs.get_int(invert) != 0;
    return s;
}

void LookSettings::save(engine::PrefStore& prefs) const {
    prefs.set_int(std::string(kLookSensitivityKey), look_sensitivity);
    prefs.set_int(std::string(kZoomLookSensitivityKey), zoom_look_sensitivity);
    prefs.set_int(std::string(kInvertYKey), invert_y ? 1 : 0);
}

float LookSettings::look_factor_x(bool zoomed) const {
    return static_cast<float>(zoomed ? zoom_look_sensitivity : look_sensitivity) / 100.0f;
}

// Zoomed at 50 percent and inverted, this gives 0.5 * -1 = -0.5.
float LookSettings::look_factor_y(bool zoomed) const { return look_factor_x(zoomed) * (invert_y ? -1.0f : 1.0f); }

bool is_look_area(const engine::TouchAxisArea& a) {
    return starts_with(a.horizontal_axis, "Look") || starts_with(a.vertical_axis, "Look");
}

glm::vec2 look_factor(const LookSettings& settings, engine::Scene& scene) {
    const auto* body = scene.find_component<kit::PlayerBody>();
    // A scene without a player body counts as not zoomed.
    const bool zoomed = body && body->zoomed;
    return {settings.look_factor_x(zoomed), settings.look_factor_y(zoomed)};
}

}  // namespace frontend
