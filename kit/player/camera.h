// The view's lens: the field of view and the clip planes a front end draws with. The
// camera rig narrows the field of view while the player zooms.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace kit {

class Camera : public engine::Component {
public:
    float fov = 60;          // degrees, vertical field of view now
    float near_clip = 0.1f;  // m
    float far_clip = 1000;   // m
};

HUNT_COMPONENT(Camera, HUNT_FIELD(fov).range(1, 179), HUNT_FIELD(near_clip), HUNT_FIELD(far_clip));

}  // namespace kit
