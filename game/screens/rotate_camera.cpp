/*
 * Turns the target by axis, frame time and speed: 1 * 0.02 s * 15 gives 0.3 degrees in that frame.
 */
#include "game/screens/rotate_camera.h"

#include "engine/time/time.h"
#include "engine/ui/virtual_axes.h"

namespace game {

void RotateCamera::on_frame() {
    const float h = engine::VirtualAxes::get("Horizontal");
    if (OriginTransform && h != 0)
        OriginTransform->rotate({0, 1, 0}, h * engine::time().frame_time * RotationSpeed, engine::Space::Self);
}

}  // namespace game
