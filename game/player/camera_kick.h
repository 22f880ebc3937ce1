// Places and turns the main camera after every frame's updates: it carries the camera
// after the player's eye with a critically damped smoothing, shifted by the lean and the
// head bob; it eases the camera's turn back to rest while adding the kick rates, the
// head-bob angles, a lean roll and a strafe roll; and it runs the landing dip, a short
// down-and-up curve handed to the kit's sights to lower the gun. It is also where other
// components find the player (playerObj) and the weapon holder's object (weaponObj).
//
// The kit's camera rig pitches this camera every frame. The turn this component adds is
// kept as its own rotation on top of that pitch, so that easing back to rest means
// easing back to where the rig points the view. Without a rig the camera's own local
// rotation is the turn.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "kit/player/camera_hooks.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
class Animation;
class SceneObject;
class Transform;
}  // namespace engine
namespace kit {
class CameraRig;
class PlayerBody;
class Sights;
class Walker;
}  // namespace kit

namespace game {

class CameraKick : public engine::Component, public kit::CameraMotionSink {
public:
    engine::SceneObject* gun = nullptr;        // not used here
    engine::SceneObject* playerObj = nullptr;  // the player; set in the scene before the first frame
    engine::SceneObject* weaponObj = nullptr;  // the player's weapon holder object, for others

private:
    engine::Transform* myTransform = nullptr;
    kit::Walker* walkerComponent = nullptr;
    kit::Sights* sightsComponent = nullptr;

public:
    kit::PlayerBody* playerBodyComponent = nullptr;

private:
    engine::Animation* AnimationComponent = nullptr;

public:
    float CameraYawAmt = 0;    // degrees/s of yaw kick
    float CameraPitchAmt = 0;  // degrees/s of pitch kick
    float CameraRollAmt = 0;   // degrees/s of roll kick
    glm::vec3 bobAngles{0};    // degrees of head-bob pitch, yaw and roll this frame

private:
    float returnSpeed = 4;      // 1/s, how fast the turn eases back to rest
    bool landState = false;     // on the ground since a dip began
    float landStartTime = 0;    // s of game time when the current dip began
    float landElapsedTime = 0;  // s since landStartTime
    float landTime = 0.35f;     // s, length of a dip
    float landAmt = 20;         // units/s of the dip
    float landValue = 0;        // the dip now
    float gunDown = 0;          // the dip handed to the sights this frame

public:
    float dampOriginX = 0;  // m of sideways head bob this frame
    float dampOriginY = 0;  // m of vertical head bob this frame

private:
    glm::vec3 tempLerpPos{0};       // the smoothed anchor of the camera
    glm::vec3 dampVel{0};           // the smoothing's velocity
    float camSmoothSpeed = 0.075f;  // s of smoothing while the player sits in its normal place
    float lerpSpeedAmt = 0;         // s of smoothing in use
    engine::Transform* playerObjTransform = nullptr;
    engine::Transform* mainCameraTransform = nullptr;
    bool leanState = false;   // not used
    glm::vec3 targetPos{0};   // the anchor's target this frame
    float strafeRollAmt = 0;  // degrees of roll per unit of sideways input this frame

public:
    void on_start() override;
    void on_after_frame() override;

    // What the kit's head bob writes every frame.
    void set_head_bob(glm::vec3 turn, float offset_x, float offset_y) override;
    void set_kick_rates(float yaw, float pitch, float roll) override;

    // The landing dip now and what went to the sights with it.
    float land_value() const { return landValue; }
    float gun_down() const { return gunDown; }
    float return_speed() const override { return returnSpeed; }
    float lerp_speed() const { return lerpSpeedAmt; }
    // The turn this component adds on top of the rig's pitch (the whole local rotation without a rig).
    glm::quat turn() const { return turn_; }
    // The turn the camera carries now: this component's, or none once the rig has put its
    // own view back on the camera earlier in the frame (the turn comes back after the frame).
    glm::quat carried_turn() const;

private:
    bool rig_points_camera() const;
    // The player's position raised to the rig's eye and shifted by the lean.
    glm::vec3 eye_point() const;

    kit::CameraRig* rig_ = nullptr;  // the kit's rig that pitches this camera, when there is one
    glm::quat turn_{1, 0, 0, 0};
    glm::quat base_{1, 0, 0, 0};     // the rig's pitch under the turn
    glm::quat written_{1, 0, 0, 0};  // the local rotation set last frame
    double land_start_ = 0;          // landStartTime at full precision
    bool placed_ = false;            // the smoothing has started at the player's eye

    // What the turn of a frame is made from, and the turn it made last.
    struct TurnStep {
        glm::quat from{1, 0, 0, 0};
        float dt = 0;
        float return_speed = 0;
        glm::vec3 bob{0};
        glm::vec3 kick{0};  // pitch, yaw and roll rates
        float lean = 0;
        float sideways = 0;
        float strafe_roll = 0;
        bool operator==(const TurnStep&) const = default;
    };
    TurnStep last_step_;
    glm::quat last_turn_{1, 0, 0, 0};
    bool turned_ = false;
};

HUNT_COMPONENT(CameraKick, HUNT_FIELD(gun), HUNT_FIELD(playerObj).required(), HUNT_FIELD(weaponObj));

}  // namespace game
