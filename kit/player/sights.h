// How the gun sits in the view: lowered while sprinting and by the jump, pulled to the
// centre of the view while zoomed, rolled into a sideways move. It moves the guns' parent
// object ("Weapons") by a smoothed offset from where it was placed.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
class SceneObject;
}

namespace kit {

class PlayerBody;
class PlayerInput;
class Walker;

class Sights : public engine::Component {
public:
    float sprint_strafe_roll = 2;  // degrees the gun rolls into a sideways move while sprinting
    float walk_strafe_roll = 1;    // degrees walking
    float jump_amount =
        0;  // m the gun moves up with a jump or landing, negative down; written every frame by the game's camera
    float sprint_drop = 0.06f;                      // m the gun is lowered while sprinting
    glm::vec3 zoom_offset{-0.12f, 0.05f, 0};        // m the gun moves while zoomed: from the hip to the line of sight
    float smooth_speed = 10;                        // 1/s, how fast the gun follows
    engine::SceneObject* weapons_object = nullptr;  // the guns' parent; "Weapons" under the player when unset

    // The offset and roll applied now.
    glm::vec3 offset() const { return offset_; }
    float roll() const { return roll_; }

    void on_start() override;
    void on_frame() override;

private:
    PlayerInput* input_ = nullptr;
    PlayerBody* body_ = nullptr;
    Walker* walker_ = nullptr;
    glm::vec3 base_position_{0};
    glm::quat base_rotation_{1, 0, 0, 0};
    glm::vec3 offset_{0};
    float roll_ = 0;
    // The local rotation made for placed_roll_, remade only when the roll changes.
    bool placed_ = false;
    float placed_roll_ = 0;
    glm::quat placed_turn_{1, 0, 0, 0};
};

HUNT_COMPONENT(Sights, HUNT_FIELD(sprint_strafe_roll), HUNT_FIELD(walk_strafe_roll), HUNT_FIELD(jump_amount),
               HUNT_FIELD(sprint_drop), HUNT_FIELD(zoom_offset), HUNT_FIELD(smooth_speed), HUNT_FIELD(weapons_object));

}  // namespace kit
