// What the kit writes into the game's camera component every frame: the head-bob angles
// and offsets, and the kick rates while the camera's animation plays. The game's camera
// component implements this; the kit finds it on the main camera.
#pragma once

#include <glm/glm.hpp>

namespace kit {

class CameraMotionSink {
public:
    virtual ~CameraMotionSink() = default;
    // Head bob of this frame: the turn in degrees (pitch, yaw, roll) that the camera adds to
    // its own in this frame, and the sideways and vertical offsets in metres.
    virtual void set_head_bob(glm::vec3 turn, float offset_x, float offset_y) = 0;
    // How fast (1/s) the camera eases its own turn back to rest: the share dt x this of
    // the turn is taken back every frame, so a bob handed as a turn must make up for it.
    virtual float return_speed() const = 0;
    // Kick rates (degrees per second) while the camera's animation plays.
    virtual void set_kick_rates(float yaw, float pitch, float roll) = 0;
};

}  // namespace kit
