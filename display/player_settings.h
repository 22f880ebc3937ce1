// The player's own settings for the window front end: look sensitivity (and a separate one
// while zoomed), inverted look, a left-handed layout, the volume and the music's, the drawing's quality,
// a fixed or floating movement stick, the crosshair, the compass, the game keys and
// fullscreen. They live in the preference store under keys of their own, beside the game's
// progress.
#pragma once

#include "display/key_bindings.h"
#include "frontend/control_layout.h"
#include "frontend/look_settings.h"

#include <string_view>

namespace engine {
class PrefStore;
}  // namespace engine

namespace display {

// The look settings (sensitivities, inverted look) are the ones both front ends share.
struct PlayerSettings : frontend::LookSettings {
    static constexpr std::string_view kLeftHandedKey = frontend::kLeftHandedKey;  // the session lays out by it
    static constexpr std::string_view kSoundOnKey = "settings.soundOn";
    static constexpr std::string_view kMusicVolumeKey = "settings.musicVolume";
    static constexpr std::string_view kQualityKey = "settings.quality";
    static constexpr std::string_view kFullscreenKey = "settings.fullscreen";
    static constexpr std::string_view kFixedStickKey = "settings.fixedStick";  // the game's touch controls read it too
    static constexpr std::string_view kCrosshairKey = "settings.crosshair";
    static constexpr std::string_view kCompassKey = "settings.compass";

    bool left_handed = false;  // the gameplay controls mirrored left to right
    // [0, 100] percent, in steps of kVolumeStep; 0 closes the audio device. Kept under the
    // key that once held sound on (1) or off (0), so a stored 1 reads as full volume.
    int volume = 100;
    static constexpr int kVolumeStep = 5;
    bool sound_on() const { return volume > 0; }
    int music_volume = 60;      // [0, 100] percent in steps of kVolumeStep, of the menus' theme under the volume
    bool high_quality = false;  // the drawing's quality: low (0, the default) or high (1)
    bool fullscreen = false;    // the window covers the whole screen
    KeyBindings keys;           // the game keys, by position on the board
    bool fixed_stick = false;   // the movement stick stays put instead of following the thumb
    bool crosshair = true;      // a crosshair over the view when the gun is not zoomed
    bool compass = true;        // the strip at the top pointing at the nearest target animals

    // The stored settings; absent keys keep their defaults, stored values out of range are
    // logged and brought into range.
    static PlayerSettings load(const engine::PrefStore& prefs);
    // Stores every setting (each write is saved before it returns).
    void save(engine::PrefStore& prefs) const;

    bool operator==(const PlayerSettings&) const = default;
};

}  // namespace display
