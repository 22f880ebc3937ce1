// The front end's own parts of the in-level HUD, as shapes for the UI painter: the
// crosshair, the movement stick and the compass strip to the quarry. They lie over the
// world and under the scene's widgets: collect them first, so a dialogue covers them.
#pragma once

#include "display/player_settings.h"
#include "display/ui_painter.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {
class Scene;
}

namespace display {

// A crosshair in the middle of the screen while the gun in hand is not zoomed, its gap
// opening with the gun's spread, and a small dot down a pistol's or rifle's sights; none
// through a scope, when the setting hides it or there is no gun.
void collect_crosshair(const engine::Scene& scene, const PlayerSettings& settings, glm::vec2 screen,
                       std::vector<UiShape>& out);

// The translucent stick (base and knob under the thumb) and, unless the setting hides it,
// the compass strip with a mark for each target animal in range; a mark beyond the strip
// waits at the end to turn to, with an arrow and its distance outside that end.
void collect_stick_and_compass(const engine::Scene& scene, const PlayerSettings& settings, std::vector<UiShape>& out);

// The objective's note ("The gold mark on the compass points to the deer", "Fox: not a
// target"): under the objective's words while its dialogue is up, else under the compass
// strip. Over the scene's widgets: collect it after them.
void collect_hunt_note(const engine::Scene& scene, const PlayerSettings& settings, std::vector<UiShape>& out);

}  // namespace display
