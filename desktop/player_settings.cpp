/*
 * Moves the player's choices between the preference store and a settings value, and flips the
 * touch layout for left-handed play. Loading starts from the defaults and replaces those that have
 * a stored value, bringing percentages into range; saving writes the same keys back, with flags as
 * 0 or 1. The look factors turn the kept percentages into multipliers. Mirroring changes a scene's
 * widgets in place and reads no settings, so its caller decides when it applies.
 */
#include "desktop/player_settings.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "game/player/touch_controls.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace desktop {

// Compared as text while compiling, so renaming the key on one side alone stops the build.
static_assert(PlayerSettings::kFixedStickKey == std::string_view(TouchControls::kFixedStickKey),
              "the settings and the touch controls keep the fixed stick under one key");

namespace {

constexpr std::string_view kControllerType = "_PlayerUIController";

// A missing key gives the fallback as it is; a stored number is clamped, with a warning when that
// changes it, and the store itself is left alone.
int stored_percent(const engine::PrefStore& prefs, std::string_view key, int fallback) {
    const std::string k(key);
    if (!prefs.has_key(k)) return fallback;
    const int v = prefs.get_int(k, fallback);
    const int kept = std::clamp(v, PlayerSettings::kMinSensitivity, PlayerSettings::kMaxSensitivity);
    if (kept != v) engine::log::warn("settings: stored {} of {} is out of range; using {}", k, v, kept);
    return kept;
}

// Any stored number but 0 counts as on.
bool stored_flag(const engine::PrefStore& prefs, std::string_view key, bool fallback) {
    const std::string k(key);
    return prefs.has_key(k) ? prefs.get_int(k, fallback ? 1 : 0) != 0 : fallback;
}

// The volume under the old sound switch's key: 0 stays off, the switch's 1 (on) is full
// volume, and other values are percentages, rounded to the slider's steps.
int stored_volume(const engine::PrefStore& prefs, std::string_view key, int fallback) {
    const std::string k(key);
    if (!prefs.has_key(k)) return fallback;
    const int v = prefs.get_int(k, fallback);
    // Caught before the clamp below, which would take the old switch's on for one per cent.
    if (v == 1) return 100;
    // Integer division drops the remainder: were the step 10, 57 would become 50.
    const int kept = std::clamp(v, 0, 100) / PlayerSettings::kVolumeStep * PlayerSettings::kVolumeStep;
    // Tests the range and not whether the value changed, so rounding to a step gives no warning.
    if (v < 0 || v > 100) engine::log::warn("settings: stored {} of {} is out of range; using {}", k, v, kept);
    return kept;
}

// The type's name must match exactly; bindings without a target or a type are passed over, and an
// empty list gives false.
bool bound_to_controller(const std::vector<engine::Binding>& list) {
    for (const engine::Binding& b : list)
        if (b.target && b.target->type() && b.target->type()->name == kControllerType) return true;
    return false;
}

// A touch area counts by its type alone, but a button or slider only when bound to the controller,
// so other buttons and sliders don't count by themselves.
bool is_control(const engine::Component& c) {
    if (dynamic_cast<const engine::TouchAxisArea*>(&c)) return true;
    if (const auto* b = dynamic_cast<const engine::Button*>(&c))
        return bound_to_controller(b->on_pointer_down) || bound_to_controller(b->on_pointer_up) ||
               bound_to_controller(b->on_click);
    if (const auto* s = dynamic_cast<const engine::Slider*>(&c)) return bound_to_controller(s->on_value_changed);
    return false;
}

// An anchor at 0.2 with offset 30 goes to 0.8 with offset -30. A second call undoes the first, so
// a widget must pass through here once per flip.
void mirror(engine::Widget& w) {
    w.anchor.x = 1 - w.anchor.x;
    w.pivot.x = 1 - w.pivot.x;
    w.offset.x = -w.offset.x;
}

}  // namespace

PlayerSettings PlayerSettings::load(const engine::PrefStore& prefs) {
    PlayerSettings s;
    s.look_sensitivity = stored_percent(prefs, kLookSensitivityKey, s.look_sensitivity);
    s.zoom_look_sensitivity = stored_percent(prefs, kZoomLookSensitivityKey, s.zoom_look_sensitivity);
    s.invert_y = stored_flag(prefs, kInvertYKey, s.invert_y);
    s.left_handed = stored_flag(prefs, kLeftHandedKey, s.left_handed);
    s.volume = stored_volume(prefs, kSoundOnKey, s.volume);
    s.high_quality = stored_flag(prefs, kQualityKey, s.high_quality);
    s.fullscreen = stored_flag(prefs, kFullscreenKey, s.fullscreen);
    s.keys = KeyBindings::load(prefs);
    s.fixed_stick = stored_flag(prefs, kFixedStickKey, s.fixed_stick);
    s.crosshair = stored_flag(prefs, kCrosshairKey, s.crosshair);
    s.compass = stored_flag(prefs, kCompassKey, s.compass);
    return s;
}

void PlayerSettings::save(engine::PrefStore& prefs) const {
    prefs.set_int(std::string(kLookSensitivityKey), look_sensitivity);
    prefs.set_int(std::string(kZoomLookSensitivityKey), zoom_look_sensitivity);
    prefs.set_int(std::string(kInvertYKey), invert_y ? 1 : 0);
    prefs.set_int(std::string(kLeftHandedKey), left_handed ? 1 : 0);
    prefs.set_int(std::string(kSoundOnKey), volume);
    prefs.set_int(std::string(kQualityKey), high_quality ? 1 : 0);
    prefs.set_int(std::string(kFullscreenKey), fullscreen ? 1 : 0);
    keys.save(prefs);
    prefs.set_int(std::string(kFixedStickKey), fixed_stick ? 1 : 0);
    prefs.set_int(std::string(kCrosshairKey), crosshair ? 1 : 0);
    prefs.set_int(std::string(kCompassKey), compass ? 1 : 0);
}

// Divided as floats, so 50 gives 0.5 where integers would give 0.
float PlayerSettings::look_factor_x(bool zoomed) const {
    return static_cast<float>(zoomed ? zoom_look_sensitivity : look_sensitivity) / 100.0f;
}

// At 50 per cent, inverted, this is -0.5.
float PlayerSettings::look_factor_y(bool zoomed) const { return look_factor_x(zoomed) * (invert_y ? -1.0f : 1.0f); }

void mirror_controls(engine::Scene& scene) {
    // Every control and each widget it sits in, once: mirrored at every level, a control
    // lands mirrored across the whole canvas, however its panels are nested.
    // An object's widgets (an image and the button on it) each keep their own placement.
    std::set<engine::SceneObject*> objects;
    // Walks from each control up to its root; the set keeps a panel shared by two controls from
    // being flipped twice, which would put it back.
    for (const auto& o : scene.objects())
        for (const auto& c : o->components())
            if (!c->is_destroyed() && is_control(*c))
                for (engine::SceneObject* p = o.get(); p; p = p->parent()) objects.insert(p);
    std::vector<engine::Widget*> widgets;
    for (engine::SceneObject* o : objects) o->get_components(widgets);
    for (engine::Widget* w : widgets) mirror(*w);
}

}  // namespace desktop
