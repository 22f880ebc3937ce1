// Turns the gun held in view after the player's look input with a short lag: the look
// input adds up into a yaw and a pitch, limited, plus any pending recoil; the gun eases
// towards that aim from the camera's heading at set-up, at the same pace whatever the
// frame rate or the time scale, and never keeps any roll. While game time stands still it
// frees the cursor instead.
//
// The gun hangs under the camera, which the kit's rig turns by the same look input earlier
// in the frame. So the easing starts from the rotation the gun was drawn with at the end
// of the last frame, not from what the camera's turn has made of it since: otherwise the
// gun would always sit on its aim and never trail the view.
// The camera's own turn on top of the rig's view (the head bob, the kick) is no part of
// that easing: the gun eases as if the camera had none and is then carried by it, as the
// hands would. Easing it too would make the gun chase every step's bob, swinging the
// further off the view the more frames a step is seen in.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine
namespace kit {
class PlayerInput;
}

namespace game {

class CameraKick;

class GunRotation : public engine::Component {
private:
    kit::PlayerInput* InputComponent = nullptr;  // the player's input: the look input
    engine::SceneObject* playerObj = nullptr;    // the player, from the main camera's CameraKick

public:
    float sensitivity = 4;     // multiplies the look input; degrees per unit of look
    float sensitivityAmt = 4;  // the multiplier in use, copied from sensitivity at set-up

private:
    float minimumX = -360;  // degrees of yaw
    float maximumX = 360;
    float minimumY = -85;  // degrees of pitch
    float maximumY = 85;

public:
    float rotationX = 0;        // degrees of accumulated yaw
    float rotationY = 0;        // degrees of accumulated pitch, positive up
    float inputY = 0;           // degrees of pitch including the recoil
    float smoothSpeed = 0.35f;  // [0, 1] share of the way to the aim eased per 1/60 s

private:
    glm::quat originalRotation{1, 0, 0, 0};  // yaw only: the main camera's heading at set-up
    engine::Transform* myTransform = nullptr;

public:
    float recoilX = 0;  // degrees of yaw recoil waiting to be applied
    float recoilY = 0;  // degrees of pitch recoil waiting to be applied

private:
    const CameraKick* kick_ = nullptr;  // the main camera's: its turn on top of the rig's view
    engine::Transform* camera_ = nullptr;
    glm::quat drawn_{1, 0, 0, 0};  // world rotation at the end of the last frame, without the camera's turn
    bool drawn_known_ = false;
    // The aim in world terms, and the angles and heading it was made from.
    glm::quat target_{1, 0, 0, 0};
    glm::vec2 aim_{0};
    glm::quat aim_base_{1, 0, 0, 0};
    // The last easing step: what it started from, aimed at, its share, the parent's
    // rotation under it, and the local rotation it left.
    bool eased_ = false;
    glm::quat eased_from_{1, 0, 0, 0};
    glm::quat eased_to_{1, 0, 0, 0};
    float eased_t_ = 0;
    glm::quat eased_parent_{1, 0, 0, 0};
    glm::quat eased_local_{1, 0, 0, 0};
    // camera_turn's last answer and what it was made from.
    mutable bool turn_known_ = false;
    mutable glm::quat turn_camera_{1, 0, 0, 0};
    mutable glm::quat turn_carried_{1, 0, 0, 0};
    mutable glm::quat turn_{1, 0, 0, 0};

public:
    void on_start() override;
    void on_frame() override;
    void on_after_frame() override;

    // The angle's remainder by 360 (with the angle's sign), limited to [min, max].
    static float ClampAngle(float angle, float min, float max);

private:
    // The world rotation by which the turn the camera carries now moves everything under it.
    glm::quat camera_turn() const;
};

HUNT_COMPONENT(GunRotation, HUNT_FIELD(sensitivity), HUNT_FIELD(smoothSpeed).range(0, 1));

}  // namespace game
