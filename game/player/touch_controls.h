// The bridge from the gameplay screen's touch areas to the kit's input: the look area's
// drag turns the view, the movement stick's drag deflects the stick. Touch areas feed
// their virtual axes during the frame, after the kit has read this frame's look input, so
// the drag is handed over after the frame's updates and turns the view in the next frame.
// The controls sit after the player in the scene: its input clears the look input after
// each frame, before this adds the next frame's. The reload button's hub event asks the
// kit's current gun to reload.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <string>

namespace engine {
class SceneObject;
}
namespace kit {
class PlayerInput;
}

class TouchControls : public engine::Component {
public:
    engine::SceneObject* player = nullptr;  // carries the kit's input
    std::string look_x_axis = "Look X";     // fed by the look area: degrees of turn right
    std::string look_y_axis = "Look Y";     // degrees of pitch up
    std::string move_x_axis = "Move X";     // fed by the movement stick: reference units dragged sideways
    std::string move_y_axis = "Move Y";     // reference units dragged forward
    float stick_radius = 100;               // reference units of drag for a full deflection

    // The stick's deflection now, each axis in [-1, 1], within the unit circle.
    glm::vec2 stick() const { return stick_; }

    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_after_frame() override;

private:
    void Reload();

    kit::PlayerInput* input_ = nullptr;
    glm::vec2 stick_{0};
};

HUNT_COMPONENT(TouchControls, HUNT_FIELD(player).required(), HUNT_FIELD(look_x_axis), HUNT_FIELD(look_y_axis),
               HUNT_FIELD(move_x_axis), HUNT_FIELD(move_y_axis), HUNT_FIELD(stick_radius));
