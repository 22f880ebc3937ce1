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
// opening with the gun's spread; none when the setting hides it or there is no gun.
void collect_crosshair(const engine::Scene& scene, const PlayerSettings& settings, glm::vec2 screen,
                       std::vector<UiShape>& out);

// The translucent stick (base and knob under the thumb) and, unless the setting hides it,
// the compass strip with a mark for each target animal in range.
void collect_stick_and_compass(const engine::Scene& scene, const PlayerSettings& settings, std::vector<UiShape>& out);

}  // namespace display
