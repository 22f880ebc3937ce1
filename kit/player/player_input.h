// The player's input state: held flags and values that front ends, the game's touch
// controls and the harness write, and that the kit's walker, weapons and holder read.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

namespace kit {

class PlayerInput : public engine::Component {
public:
    bool fire_held = false;         // the trigger is held: the current gun fires at its rate
    bool zoom_held = false;         // aim down the sights / through the scope
    bool sprint_held = false;       // run while moving forward
    bool jump_pressed = false;      // jump when grounded (held: jumps again on landing)
    bool crouch_pressed = false;    // toggles crouching when it goes from false to true
    bool prone_pressed = false;     // toggles lying prone when it goes from false to true
    float wheel = 0;                // > 0 selects the next carried gun, < 0 the previous one
    bool reload_requested = false;  // asks the current gun to reload; the gun clears it
    float lean = 0;                 // [-1, 1] lean left (-1) or right (+1)
    glm::vec2 look{0};              // this frame's look input: x turns right, y pitches up (degrees at sensitivity 1)
    glm::vec2 move{0};              // [-1, 1] movement input: x sideways, y forward; held until changed

    // The look input is this frame's only: every frame's readers have had it by now.
    void on_after_frame() override { look = glm::vec2(0); }
};

HUNT_COMPONENT(PlayerInput, HUNT_FIELD(fire_held), HUNT_FIELD(zoom_held), HUNT_FIELD(sprint_held),
               HUNT_FIELD(jump_pressed), HUNT_FIELD(crouch_pressed), HUNT_FIELD(prone_pressed), HUNT_FIELD(wheel),
               HUNT_FIELD(reload_requested), HUNT_FIELD(lean), HUNT_FIELD(look), HUNT_FIELD(move));

}  // namespace kit
