// The settings panel: a small button at the left edge opens it (F1 too), and it
// edits the player's settings with sliders and switches drawn by Dear ImGui.
#pragma once

#include "desktop/player_settings.h"

#include <glm/glm.hpp>

namespace desktop {

class SettingsPanel {
public:
    // The opener's rectangle on a screen of `screen` pixels (x, y from the top left, w, h).
    static glm::vec4 opener_rect(glm::vec2 screen);

    bool open() const { return open_; }
    void set_open(bool open) { open_ = open; }
    void toggle() { open_ = !open_; }

    // Draws the opener and, when open, the panel for this ImGui frame; true when the player
    // changed a setting.
    bool draw(PlayerSettings& settings, glm::vec2 screen);

private:
    bool open_ = false;
};

}  // namespace desktop
