// The gun shop's turntable: turns the shown gun about its own up axis while the virtual
// axis "Horizontal" is held, at RotationSpeed degrees per second per unit of the axis.
// It turns with game time, so it stands still at time scale 0.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"

namespace game {

class RotateCamera : public engine::Component {
public:
    float RotationSpeed = 15;                      // degrees per second per unit of the axis
    engine::Transform* OriginTransform = nullptr;  // what turns; the shop sets it to the shown gun

    void on_frame() override;
};

HUNT_COMPONENT(RotateCamera, HUNT_FIELD(RotationSpeed), HUNT_FIELD(OriginTransform));

}  // namespace game
