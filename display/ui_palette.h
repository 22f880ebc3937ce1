// The UI's colours, one table for every screen the window draws: warm amber on deep
// forest green, white ink, and a few signal colours. The scene files' own panels and
// buttons are painted in the same colours.
#pragma once

#include <glm/glm.hpp>

namespace display::palette {

inline constexpr glm::vec4 kInk{0.97f, 0.96f, 0.92f, 1};          // texts and icons
inline constexpr glm::vec4 kInkDim{0.97f, 0.96f, 0.92f, 0.55f};   // rings, idle marks
inline constexpr glm::vec4 kAccent{0.91f, 0.62f, 0.16f, 1};       // main buttons, the chosen entry
inline constexpr glm::vec4 kAccentLight{1.0f, 0.80f, 0.36f, 1};   // the accent's highlight
inline constexpr glm::vec4 kGold{1.0f, 0.85f, 0.2f, 1};           // coins, compass marks, focus
inline constexpr glm::vec4 kPanel{0.11f, 0.15f, 0.10f, 0.95f};    // dialogue panels
inline constexpr glm::vec4 kButton{0.15f, 0.22f, 0.13f, 0.93f};   // menu buttons
inline constexpr glm::vec4 kControl{0.07f, 0.09f, 0.08f, 0.55f};  // buttons drawn over the world
inline constexpr glm::vec4 kControlPressed{0.26f, 0.31f, 0.26f, 0.8f};
inline constexpr glm::vec4 kDanger{0.86f, 0.22f, 0.12f, 1};      // fire, alerts, harm
inline constexpr glm::vec4 kHealth{0.38f, 0.80f, 0.32f, 0.95f};  // filled bars
inline constexpr glm::vec4 kTrack{0.05f, 0.06f, 0.05f, 0.65f};   // empty bars
inline constexpr glm::vec4 kShadow{0, 0, 0, 0.32f};              // soft shadows under panels
inline constexpr glm::vec4 kVeil{0.04f, 0.05f, 0.04f, 0.88f};    // notices over everything

// A colour of the table at another opacity.
constexpr glm::vec4 with_alpha(glm::vec4 c, float a) { return {c.x, c.y, c.z, a}; }

}  // namespace display::palette
