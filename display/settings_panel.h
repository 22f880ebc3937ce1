// The settings panel: a small button at the left edge (the right one in the left-handed
// layout, clear of the mirrored controls) opens it (F1 too), and it
// edits the player's settings with sliders and switches drawn by Dear ImGui: look
// sensitivities, inverted look, the left-handed layout, sound, fullscreen and the game
// keys (a key's button waits for the next key pressed; Esc leaves it as it was). It shows
// where the game keeps its save file.
#pragma once

#include "display/player_settings.h"

#include <SDL_scancode.h>
#include <glm/glm.hpp>

#include <string>

namespace display {

class SettingsPanel {
public:
    // Dresses Dear ImGui's style in the game's palette: rounded panels, amber controls.
    static void apply_style();

    // The opener's rectangle on a screen of `screen` pixels (x, y from the top left, w, h):
    // at the middle of the left edge, or of the right one in the left-handed layout.
    static glm::vec4 opener_rect(glm::vec2 screen, bool left_handed);

    bool open() const { return open_; }
    void set_open(bool open) {
        open_ = open;
        waiting_ = KeyAction::Count;
    }
    void toggle() { set_open(!open_); }

    // Makes the action's key button wait for a key, as a press on it does.
    void choose_key(KeyAction action) { waiting_ = open_ ? action : KeyAction::Count; }
    // True while a key's button waits for the key to bind: every key press goes to take_key.
    bool waiting_for_key() const { return open_ && waiting_ != KeyAction::Count; }
    // The key pressed while waiting; bound at the next draw (Esc binds nothing).
    void take_key(SDL_Scancode key) { pending_key_ = key; }

    // How the window smooths edges: multisampling is chosen when the window opens, so a
    // change of quality only reaches it when the game starts again.
    enum class Edges { Plain, Smoothed, Refused };  // Refused: asked for, not offered by the display
    void set_edges(Edges edges) { edges_ = edges; }

    // Draws the opener and, when open, the panel for this ImGui frame; true when the player
    // changed a setting. `save_file` is the preference store's path.
    bool draw(PlayerSettings& settings, glm::vec2 screen, const std::string& save_file);

private:
    bool open_ = false;
    KeyAction waiting_ = KeyAction::Count;  // the action whose key is being chosen
    SDL_Scancode pending_key_ = SDL_SCANCODE_UNKNOWN;
    Edges edges_ = Edges::Plain;
};

}  // namespace display
