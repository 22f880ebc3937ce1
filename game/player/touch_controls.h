// The bridge from the gameplay screen's touch areas to the kit's input: the look area's
// drag turns the view, the movement stick's drag deflects the stick. Touch areas feed
// their virtual axes during the frame, after the kit has read this frame's look input, so
// the drag is handed over after the frame's updates and turns the view in the next frame.
// The controls sit after the player in the scene: its input clears the look input after
// each frame, before this adds the next frame's. The reload button's hub event asks the
// kit's current gun to reload.
//
// The stick is where the thumb is, measured from its centre: the point where the thumb
// landed on the stick's area, or the area's middle when the player keeps the stick fixed
// (the store's "settings.fixedStick" is 1). A small dead zone around the centre reads as no
// deflection. Lifting the thumb, another finger taking the area over, or game time stopping
// (a dialogue, the pause) puts the stick back to its centre at once and the player stops.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/virtual_axes.h"

#include <glm/glm.hpp>

#include <string>

namespace engine {
class SceneObject;
class TouchAxisArea;
}  // namespace engine
namespace kit {
class PlayerInput;
}

namespace game {

class TouchControls : public engine::Component {
public:
    // The store's key of the fixed-stick setting (1: the stick stays at its area's middle).
    static constexpr const char* kFixedStickKey = "settings.fixedStick";

    engine::SceneObject* player = nullptr;  // carries the kit's input
    std::string look_x_axis = "Look X";     // fed by the look area: degrees of turn right
    std::string look_y_axis = "Look Y";     // degrees of pitch up
    std::string move_x_axis = "Move X";     // the movement stick is the touch area feeding these
    std::string move_y_axis = "Move Y";
    float stick_radius = 100;  // reference units of drag for a full deflection
    float dead_zone = 0.12f;   // [0, 0.9] share of the radius that moves nothing

    // The stick's deflection now, each axis in [-1, 1], within the unit circle.
    glm::vec2 stick() const { return stick_; }
    // What a front end draws: the stick's base centre and its knob, in canvas units (lower
    // left origin); the knob sits on the centre while no thumb holds the stick. False when
    // there is no stick to draw (no area, or it is hidden).
    bool stick_drawn(glm::vec2& centre, glm::vec2& knob, bool& held) const;

    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_after_frame() override;

private:
    void Reload();
    void recentre();

    kit::PlayerInput* input_ = nullptr;
    engine::TouchAxisArea* stick_area_ = nullptr;
    glm::vec2 stick_{0};
    glm::vec2 centre_{0};   // canvas units: where the stick's base is now
    unsigned touches_ = 0;  // the area's touch count when the centre was placed
    bool moving_ = false;   // the stick set the kit's movement input last
    engine::AxisSlot look_x_slot_, look_y_slot_;
};

HUNT_COMPONENT(TouchControls, HUNT_FIELD(player).required(), HUNT_FIELD(look_x_axis), HUNT_FIELD(look_y_axis),
               HUNT_FIELD(move_x_axis), HUNT_FIELD(move_y_axis), HUNT_FIELD(stick_radius), HUNT_FIELD(dead_zone));

}  // namespace game
