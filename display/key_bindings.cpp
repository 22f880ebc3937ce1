/*
 * Keeps the table that gives each game action one key, and carries it to and from the preference
 * store as scancode numbers. Loading starts from the defaults and puts each acceptable stored key
 * through the same bind step, whose swap keeps keys unique. The name and label tables are read by
 * the action's enum value.
 */
#include "display/key_bindings.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"

#include <SDL_keyboard.h>

#include <cassert>

namespace display {
namespace {

// Same order as KeyAction. These names form the stored preference keys, so renaming one loses the
// bindings saved under it.
constexpr std::array<std::string_view, kKeyActionCount> kNames = {"forward", "back",      "left",   "right", "jump",
                                                                  "run",     "gunChange", "reload", "pause", "ok"};
constexpr std::array<std::string_view, kKeyActionCount> kLabels = {
    "Walk forward", "Walk back", "Step left", "Step right", "Jump", "Run", "Change gun", "Reload", "Pause", "OK"};

// Count would index one past the tables, so a result of action_for must be compared with it first.
std::size_t index(KeyAction a) {
    assert(a != KeyAction::Count && "KeyAction::Count names no action");
    return static_cast<std::size_t>(a);
}

std::string store_key(KeyAction a) { return std::string(KeyBindings::kKeyPrefix) + std::string(kNames[index(a)]); }

}  // namespace

std::string_view key_action_name(KeyAction action) { return kNames[index(action)]; }
std::string_view key_action_label(KeyAction action) { return kLabels[index(action)]; }

// The range test also covers load, where the number from the store can be any integer.
bool reserved_key(SDL_Scancode key) {
    // The arrows always move, so binding one elsewhere would make it do two things.
    return key <= SDL_SCANCODE_UNKNOWN || key >= SDL_NUM_SCANCODES || key == SDL_SCANCODE_F1 ||
           key == SDL_SCANCODE_F11 || key == SDL_SCANCODE_UP || key == SDL_SCANCODE_DOWN || key == SDL_SCANCODE_LEFT ||
           key == SDL_SCANCODE_RIGHT || key == SDL_SCANCODE_KP_ENTER;
}

std::string key_name(SDL_Scancode key) {
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(key));
    if (name && *name) return name;
    // Without a keyboard layout (no video subsystem) SDL still names the position.
    name = SDL_GetScancodeName(key);
    return name && *name ? name : "?";
}

KeyAction KeyBindings::action_for(SDL_Scancode key) const {
    for (int i = 0; i < kKeyActionCount; ++i)
        if (keys[static_cast<std::size_t>(i)] == key) return static_cast<KeyAction>(i);
    return KeyAction::Count;
}

bool KeyBindings::bind(KeyAction action, SDL_Scancode key) {
    if (reserved_key(key)) return false;
    const KeyAction had = action_for(key);
    // A swap: with the defaults, binding R to Jump hands Space to Reload. Rebinding an action's
    // own key changes nothing.
    if (had != KeyAction::Count) keys[index(had)] = keys[index(action)];
    keys[index(action)] = key;
    return true;
}

KeyBindings KeyBindings::load(const engine::PrefStore& prefs) {
    KeyBindings b;
    std::array<bool, kKeyActionCount> stored{};
    for (int i = 0; i < kKeyActionCount; ++i) {
        const auto a = static_cast<KeyAction>(i);
        const std::string k = store_key(a);
        if (!prefs.has_key(k)) continue;
        const int v = prefs.get_int(k, b.keys[index(a)]);
        const auto key = static_cast<SDL_Scancode>(v);
        if (reserved_key(key)) {
            engine::log::warn("settings: stored {} of {} is no key a game action can take; using {}", k, v,
                              key_name(b.keys[index(a)]));
            continue;
        }
        const KeyAction other = b.action_for(key);
        // Only a key claimed by an earlier stored entry is refused; one held by an action not yet
        // loaded is swapped. If Forward is stored as S, Back moves to W until its own entry is
        // read.
        if (other != KeyAction::Count && other != a && stored[index(other)]) {
            engine::log::warn("settings: stored {} of {} is {}'s key already; using {}", k, v, key_action_name(other),
                              key_name(b.keys[index(a)]));
            continue;
        }
        b.bind(a, key);
        stored[index(a)] = true;
    }
    return b;
}

void KeyBindings::save(engine::PrefStore& prefs) const {
    for (int i = 0; i < kKeyActionCount; ++i)
        prefs.set_int(store_key(static_cast<KeyAction>(i)), static_cast<int>(keys[static_cast<std::size_t>(i)]));
}

}  // namespace display
