// The keyboard's game keys, by physical position: each action is bound to a scancode (the
// place of a key on the board, whatever letter the layout prints on it), so a player on an
// AZERTY board walks with the keys where W A S D sit on a QWERTY one. The settings show a
// key by the name the player's layout gives it. Bindings live in the preference store under
// `settings.key.<action>` (the scancode's number); the arrows always move as well.
#pragma once

#include <SDL_scancode.h>

#include <array>
#include <string>
#include <string_view>

namespace engine {
class PrefStore;
}  // namespace engine

namespace display {

// What a game key does; the order is the settings panel's.
enum class KeyAction { Forward, Back, Left, Right, Jump, Run, GunChange, Reload, Pause, Ok, Count };

constexpr int kKeyActionCount = static_cast<int>(KeyAction::Count);

struct KeyBindings {
    static constexpr std::string_view kKeyPrefix = "settings.key.";

    std::array<SDL_Scancode, kKeyActionCount> keys = defaults();

    static constexpr std::array<SDL_Scancode, kKeyActionCount> defaults() {
        return {SDL_SCANCODE_W,      SDL_SCANCODE_S, SDL_SCANCODE_A, SDL_SCANCODE_D,      SDL_SCANCODE_SPACE,
                SDL_SCANCODE_LSHIFT, SDL_SCANCODE_Q, SDL_SCANCODE_R, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN};
    }

    SDL_Scancode operator[](KeyAction a) const { return keys[static_cast<std::size_t>(a)]; }

    // The action bound to the key, or KeyAction::Count for none.
    KeyAction action_for(SDL_Scancode key) const;
    // Binds the key to the action; an action that had the key takes the action's old one,
    // so no key does two things. False (and nothing changes) for a key no action may take.
    bool bind(KeyAction action, SDL_Scancode key);

    // The stored bindings: an absent key keeps its default; a stored value that is no key,
    // a reserved key or a key already taken is logged and the default is kept.
    static KeyBindings load(const engine::PrefStore& prefs);
    // Stores every binding.
    void save(engine::PrefStore& prefs) const;

    bool operator==(const KeyBindings&) const = default;
};

// The action's store name ("forward", "gunChange", ...) and its label in the settings.
std::string_view key_action_name(KeyAction action);
std::string_view key_action_label(KeyAction action);

// Keys the window keeps for itself (the settings panel's F1, the fullscreen toggle's F11)
// and codes that are no key: no action may take them.
bool reserved_key(SDL_Scancode key);

// The key's name on the player's layout ("Z" for the W position on AZERTY), or "?" when
// the layout gives it none.
std::string key_name(SDL_Scancode key);

}  // namespace display
