/*
 * Moves the player's settings between the preference store and a PlayerSettings value. load starts
 * from the defaults in the struct and passes each one as the fallback for its key, while save
 * writes the same keys back as integers. The look settings and the key bindings load and save
 * themselves.
 */
#include "display/player_settings.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "game/player/touch_controls.h"

#include <algorithm>
#include <string>

namespace display {

// The key is spelled in two places; comparing as string_view checks the characters, so a change to
// one alone stops the build.
static_assert(PlayerSettings::kFixedStickKey == std::string_view(game::TouchControls::kFixedStickKey),
              "the settings and the touch controls keep the fixed stick under one key");

namespace {

// Any nonzero integer counts as true.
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
    // Must come before the rounding, which would turn 1 into 0.
    if (v == 1) return 100;
    // Integer division rounds down: 63 / 5 * 5 gives 60, -3 gives 0 and 140 gives 100. Values from
    // 2 to 4 become 0, which is off.
    const int kept = std::clamp(v, 0, 100) / PlayerSettings::kVolumeStep * PlayerSettings::kVolumeStep;
    if (v < 0 || v > 100) engine::log::warn("settings: stored {} of {} is out of range; using {}", k, v, kept);
    return kept;
}

}  // namespace

PlayerSettings PlayerSettings::load(const engine::PrefStore& prefs) {
    PlayerSettings s;
    // The cast assigns only the base part, leaving the other members at their defaults for the
    // lines below.
    static_cast<frontend::LookSettings&>(s) = frontend::LookSettings::load(prefs);
    s.left_handed = stored_flag(prefs, kLeftHandedKey, s.left_handed);
    s.volume = stored_volume(prefs, kSoundOnKey, s.volume);
    s.music_volume = stored_volume(prefs, kMusicVolumeKey, s.music_volume);
    s.high_quality = stored_flag(prefs, kQualityKey, s.high_quality);
    s.fullscreen = stored_flag(prefs, kFullscreenKey, s.fullscreen);
    s.keys = KeyBindings::load(prefs);
    s.fixed_stick = stored_flag(prefs, kFixedStickKey, s.fixed_stick);
    s.crosshair = stored_flag(prefs, kCrosshairKey, s.crosshair);
    s.compass = stored_flag(prefs, kCompassKey, s.compass);
    return s;
}

// A new setting has to be added both here and in load under the same key, or it will not survive a
// restart.
void PlayerSettings::save(engine::PrefStore& prefs) const {
    frontend::LookSettings::save(prefs);
    prefs.set_int(std::string(kLeftHandedKey), left_handed ? 1 : 0);
    prefs.set_int(std::string(kSoundOnKey), volume);
    prefs.set_int(std::string(kMusicVolumeKey), music_volume);
    prefs.set_int(std::string(kQualityKey), high_quality ? 1 : 0);
    prefs.set_int(std::string(kFullscreenKey), fullscreen ? 1 : 0);
    keys.save(prefs);
    prefs.set_int(std::string(kFixedStickKey), fixed_stick ? 1 : 0);
    prefs.set_int(std::string(kCrosshairKey), crosshair ? 1 : 0);
    prefs.set_int(std::string(kCompassKey), compass ? 1 : 0);
}

}  // namespace display
