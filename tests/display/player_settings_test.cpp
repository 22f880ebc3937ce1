/*
 * Checks that player settings survive being saved and read back, that unusable stored numbers are
 * corrected on load, and that look factors follow zoom and inversion. The store tests put values
 * in through save or as raw integers under the settings' keys, then compare what load returns.
 * Their stores are files in the temporary folder, one name per test.
 */
#include "display/player_settings.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/widgets.h"
#include "game/core/constants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Deletes what an earlier run left under this name before giving out the path, so the store opened
// there starts empty.
std::filesystem::path temp_store(const char* name) {
    auto p = std::filesystem::temp_directory_path() / (std::string("hunt_settings_") + name + ".sqlite");
    std::filesystem::remove(p);
    return p;
}

TEST(PlayerSettings, AnEmptyStoreGivesTheDefaultsAndSavedSettingsComeBackAfterARestart) {
    const auto file = temp_store("round_trip");
    display::PlayerSettings changed;
    {
        // This store's scope ends before the file is opened again, so the second load reads what
        // reached the file.
        engine::PrefStore store(file);
        EXPECT_EQ(display::PlayerSettings::load(store), display::PlayerSettings{});
        changed.look_sensitivity = 250;
        changed.zoom_look_sensitivity = 20;
        changed.invert_y = true;
        changed.left_handed = true;
        changed.volume = 35;
        changed.music_volume = 25;
        changed.high_quality = true;
        changed.fullscreen = true;
        changed.keys.bind(display::KeyAction::Forward, SDL_SCANCODE_I);
        changed.save(store);
    }
    engine::PrefStore reopened(file);
    // Compares whole settings: a field left at its default above would match even if save skipped
    // it.
    EXPECT_EQ(display::PlayerSettings::load(reopened), changed);
    // Keys of their own: the game's progress is untouched.
    EXPECT_EQ(reopened.get_int("LastLevelUnLock"), 0);
    EXPECT_FALSE(reopened.has_key("totalCoins"));
    std::filesystem::remove(file);
}

TEST(PlayerSettings, StoredSensitivitiesOutOfRangeAreBroughtIntoRangeAndLogged) {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    engine::PrefStore store(temp_store("range"));
    // Written straight to the store, since out-of-range values are the point here.
    store.set_int("settings.lookSensitivity", 100000);
    store.set_int("settings.zoomLookSensitivity", -5);
    const auto s = display::PlayerSettings::load(store);
    EXPECT_EQ(s.look_sensitivity, display::PlayerSettings::kMaxSensitivity);
    EXPECT_EQ(s.zoom_look_sensitivity, display::PlayerSettings::kMinSensitivity);
    EXPECT_TRUE(
        engine::log::was_logged("settings: stored settings.lookSensitivity of 100000 is out of range; using 400"));
}

TEST(PlayerSettings, TheVolumeReadsTheOldSoundSwitchAndStoredPercentages) {
    engine::log::set_terminal(false);
    engine::PrefStore store(temp_store("volume"));
    // {stored under the old switch's key, volume read}: the switch's off and on, percentages,
    // values between the slider's steps and out of range.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 100}, {100, 100}, {40, 40}, {43, 40}, {-7, 0}, {250, 100}};
    for (const auto& [stored, volume] : cases) {
        // Rewrites the same key on each pass: 1 reads as the old switch's on, giving 100, while 43
        // falls to the step at 40.
        store.set_int("settings.soundOn", stored);
        const auto s = display::PlayerSettings::load(store);
        EXPECT_EQ(s.volume, volume) << "stored " << stored;
        EXPECT_EQ(s.sound_on(), volume > 0);
    }
}

TEST(PlayerSettings, TheZoomedSensitivityAppliesWhileZoomedAndInvertFlipsOnlyUpAndDown) {
    display::PlayerSettings s;
    s.look_sensitivity = 150;
    s.zoom_look_sensitivity = 40;
    s.invert_y = true;
    EXPECT_FLOAT_EQ(s.look_factor_x(false), 1.5f);
    EXPECT_FLOAT_EQ(s.look_factor_y(false), -1.5f);
    // The zoomed value replaces the normal one: 40 gives 0.4, not 1.5 times 0.4.
    EXPECT_FLOAT_EQ(s.look_factor_x(true), 0.4f);
    EXPECT_FLOAT_EQ(s.look_factor_y(true), -0.4f);
}

}  // namespace
