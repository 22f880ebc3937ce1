/*
 * Checks that key bindings stay one key to one action, both when the player rebinds and when they
 * are read back from a preference store. The first test works in memory on swaps and refusals. The
 * second saves to a temporary file, reopens it, then plants bad values in fresh stores and reads
 * the log for the message each must cause. Log capture is shared by the process, so it is cleared
 * before each case.
 */
#include "display/key_bindings.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using display::KeyAction;
using display::KeyBindings;

// Removes what an earlier run or case left and returns the path with no file there, so a store
// opened on it starts empty.
std::filesystem::path temp_store(const char* name) {
    auto p = std::filesystem::temp_directory_path() / (std::string("hunt_keys_") + name + ".sqlite");
    std::filesystem::remove(p);
    return p;
}

TEST(KeyBindings, BindingATakenKeySwapsSoNoKeyDoesTwoThingsAndReservedKeysAreRefused) {
    KeyBindings b;
    ASSERT_TRUE(b.bind(KeyAction::Forward, SDL_SCANCODE_A));
    EXPECT_EQ(b[KeyAction::Forward], SDL_SCANCODE_A);
    EXPECT_EQ(b[KeyAction::Left], SDL_SCANCODE_W) << "left takes forward's old key";
    EXPECT_EQ(b.action_for(SDL_SCANCODE_A), KeyAction::Forward);
    for (SDL_Scancode reserved : {SDL_SCANCODE_F1, SDL_SCANCODE_F11, SDL_SCANCODE_UP, SDL_SCANCODE_UNKNOWN}) {
        // The whole set is copied, so a refused key that still disturbed some other action would
        // show.
        const KeyBindings before = b;
        EXPECT_FALSE(b.bind(KeyAction::Jump, reserved)) << reserved;
        EXPECT_EQ(b, before);
    }
}

TEST(KeyBindings, StoredKeysComeBackAndBadOnesFallBackToTheDefaultWithAMessage) {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    const auto file = temp_store("stored");
    {
        engine::PrefStore store(file);
        EXPECT_EQ(KeyBindings::load(store), KeyBindings{});
        KeyBindings b;
        b.bind(KeyAction::Jump, SDL_SCANCODE_J);
        b.bind(KeyAction::Pause, SDL_SCANCODE_P);
        b.save(store);
        EXPECT_EQ(store.get_int("settings.key.jump"), SDL_SCANCODE_J);
    }
    // The first store was closed by the end of its block, so these values come from the file.
    engine::PrefStore store(file);
    const KeyBindings back = KeyBindings::load(store);
    EXPECT_EQ(back[KeyAction::Jump], SDL_SCANCODE_J);
    EXPECT_EQ(back[KeyAction::Pause], SDL_SCANCODE_P);

    // A damaged or hand-edited store: each bad value is named and the default kept.
    struct Case {
        const char* key;
        int value;
        KeyAction action;
        const char* message;
    };
    const Case cases[] = {
        {"settings.key.reload", -7, KeyAction::Reload,
         "settings: stored settings.key.reload of -7 is no key a game action can take; using R"},
        {"settings.key.run", 100000, KeyAction::Run,
         "settings: stored settings.key.run of 100000 is no key a game action can take; using Left Shift"},
        {"settings.key.ok", SDL_SCANCODE_F1, KeyAction::Ok,
         "settings: stored settings.key.ok of 58 is no key a game action can take; using Return"},
        // Two stored actions on one key: the second keeps its default.
        {"settings.key.gunChange", SDL_SCANCODE_J, KeyAction::GunChange,
         "settings: stored settings.key.gunChange of 13 is jump's key already; using Q"},
    };
    for (const Case& c : cases) {
        engine::log::clear_capture();
        engine::PrefStore bad(temp_store("bad"));
        // Jump sits on J in all cases, though only the gunChange one collides with it; the last
        // check shows that a bad neighbour does not cost jump its good key.
        bad.set_int("settings.key.jump", SDL_SCANCODE_J);
        bad.set_int(c.key, c.value);
        const KeyBindings b = KeyBindings::load(bad);
        EXPECT_EQ(b[c.action], KeyBindings::defaults()[static_cast<std::size_t>(c.action)]) << c.key;
        EXPECT_TRUE(engine::log::was_logged(c.message)) << c.message;
        EXPECT_EQ(b[KeyAction::Jump], SDL_SCANCODE_J);
    }
    std::filesystem::remove(file);
}

}  // namespace
