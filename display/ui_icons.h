// The icons on the level's buttons and on locked guns and levels, drawn as vector shapes
// on a Dear ImGui draw list so they stay sharp at every screen size.
#pragma once

#include <string_view>

struct ImDrawList;

namespace engine {
class Button;
}

namespace display {

enum class Icon { None, Fire, Zoom, Reload, Jump, Run, Gun, Pause, Lock };

// The icon for a button, by the game's handler it calls (the fire button's FirePressed
// gets Fire); None for a button that has none.
Icon icon_for(const engine::Button& button);
// The icon for a handler's name.
Icon icon_for_handler(std::string_view handler);

// Paints `icon` in a square of `side` pixels around (`x`, `y`) in colour `color` (packed
// as Dear ImGui packs it).
void paint_icon(Icon icon, ImDrawList& list, float x, float y, float side, unsigned color);

}  // namespace display
