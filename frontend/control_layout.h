// The player's layout of the gameplay controls, as both front ends lay them out: with the
// left-handed setting on (the store's "settings.leftHanded" is 1), every scene's on-screen
// player controls are mirrored left to right as the scene starts, so the window and the
// headless harness show the same screen. The window mirrors again when the player flips
// the setting in the middle of a scene.
#pragma once

#include <string_view>

namespace engine {
class Engine;
class PrefStore;
class Scene;
}  // namespace engine

namespace frontend {

// The store's key of the left-handed layout (1: mirrored).
inline constexpr std::string_view kLeftHandedKey = "settings.leftHanded";

// Whether the store asks for the left-handed layout.
bool left_handed(const engine::PrefStore& prefs);

// Mirrors the scene's on-screen player controls left to right: the look and stick areas,
// the buttons and sliders bound to the player controller and the ammunition count beside
// them, each with the widgets it sits in. Mirroring twice restores the layout.
void mirror_controls(engine::Scene& scene);

// Makes the engine mirror every scene it starts while the store asks for the left-handed
// layout; once per engine, before its first scene.
void lay_out_controls_by_hand(engine::Engine& engine);

}  // namespace frontend
