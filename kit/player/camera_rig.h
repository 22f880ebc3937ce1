// The first-person view: turns the player with the look input's x (yaw) and pitches the
// camera with its y, places the rig at the eye (lower as the stance lowers, shifted by the
// lean), narrows the field of view towards the current gun's zoom while zoom is held, and
// drops the view to the ground when the player dies.
//
// It sits on "Camera Rig" (a child of the player) or on the player itself; either way the
// objects it moves are found when the fields leave them unset.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
class SceneObject;
}

namespace kit {

class Camera;
class PlayerBody;
class PlayerInput;
class Walker;
class WeaponHolder;

class CameraRig : public engine::Component {
public:
    float sensitivity = 1;                         // multiplies the look input
    float pitch_limit = 85;                        // degrees, the furthest the view pitches up or down
    float eye_below_top = 0.2f;                    // m from the top of the body's capsule down to the eye
    float eye_speed = 4;                           // m/s, how fast the eye follows a change of stance
    float normal_fov = 0;                          // degrees of view unzoomed; 0 takes the camera's own at start
    float zoom_speed = 150;                        // degrees per second the field of view changes by while zooming
    float lean_roll = 5;                           // degrees the view rolls at full lean
    float death_eye_height = 0.3f;                 // m, where the eye ends up after death
    float death_time = 1;                          // s, the drop of the view at death
    float death_roll = 20;                         // degrees the view rolls as it drops
    engine::SceneObject* player = nullptr;         // turned by the yaw; the walker's object above when unset
    engine::SceneObject* rig = nullptr;            // placed at the eye; this object, or the player's "Camera Rig"
    engine::SceneObject* camera_object = nullptr;  // pitched; the rig's descendant with a Camera when unset

    float yaw() const { return yaw_; }      // degrees, the player's turn about up
    float pitch() const { return pitch_; }  // degrees, positive up, within ±pitch_limit
    // Sets the view at once (a spawn point, a cut-scene), pitch limited.
    void set_view(float yaw, float pitch);
    float eye_height() const { return eye_; }  // m above the player's origin now
    Camera* camera() const { return camera_; }

    void on_start() override;
    void on_frame() override;

private:
    float eye_target() const;
    void place();

    PlayerInput* input_ = nullptr;
    PlayerBody* body_ = nullptr;
    Walker* walker_ = nullptr;
    Camera* camera_ = nullptr;
    WeaponHolder* holder_ = nullptr;
    bool ready_ = false;
    float yaw_ = 0;
    float pitch_ = 0;
    float eye_ = 0;
    float roll_ = 0;
    float death_t_ = -1;    // s since death, -1 while alive
    float death_from_ = 0;  // eye height at death
    float base_fov_ = 60;
    // The player's turn, the rig's roll and the camera's pitch, made from these angles.
    glm::vec3 made_{0};
    bool made_known_ = false;
    glm::quat turn_{1, 0, 0, 0};
    glm::quat roll_turn_{1, 0, 0, 0};
    glm::quat pitch_turn_{1, 0, 0, 0};
};

HUNT_COMPONENT(CameraRig, HUNT_FIELD(sensitivity), HUNT_FIELD(pitch_limit), HUNT_FIELD(eye_below_top),
               HUNT_FIELD(eye_speed), HUNT_FIELD(normal_fov), HUNT_FIELD(zoom_speed), HUNT_FIELD(lean_roll),
               HUNT_FIELD(death_eye_height), HUNT_FIELD(death_time), HUNT_FIELD(death_roll), HUNT_FIELD(player),
               HUNT_FIELD(rig), HUNT_FIELD(camera_object));

}  // namespace kit
