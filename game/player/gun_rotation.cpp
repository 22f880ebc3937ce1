#include "game/player/gun_rotation.h"

#include "engine/app/application.h"
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "game/player/camera_kick.h"
#include "kit/player/player_input.h"
#include "kit/player/player_parts.h"

#include <algorithm>
#include <cmath>

namespace game {

float GunRotation::ClampAngle(float angle, float min, float max) {
    return std::clamp(std::fmod(angle, 360.0f), min, max);
}

namespace {
engine::SceneObject* main_camera(engine::Scene& scene) { return scene.find(kit::kMainCameraName); }
}  // namespace

void GunRotation::on_start() {
    engine::SceneObject* camera = main_camera(scene());
    kick_ = camera ? camera->get_component<CameraKick>() : nullptr;
    camera_ = kick_ ? &camera->transform() : nullptr;
    if (kick_) playerObj = kick_->playerObj;
    InputComponent = playerObj ? playerObj->get_component<kit::PlayerInput>() : nullptr;
    if (!InputComponent)
        engine::log::warn(
            "gun rotation on '{}': no player input through the main camera's CameraKick; the gun holds its aim",
            object().name());
    if (auto* body = get_component<engine::RigidBody>()) body->freeze_rotation = true;
    myTransform = &transform();
    const float yaw = camera ? camera->transform().euler_angles().y : 0.0f;
    originalRotation = engine::math::euler(0, yaw, 0);
    sensitivityAmt = sensitivity;
}

glm::quat GunRotation::camera_turn() const {
    if (!kick_ || kick_->is_destroyed() || !camera_) return glm::quat(1, 0, 0, 0);
    // The camera is the rig's view turned by the turn it carries: C = F * turn, so what
    // hangs under it is turned in the world by F * turn * F^-1 = C * turn * C^-1.
    const glm::quat c = camera_->rotation();
    const glm::quat carried = kick_->carried_turn();
    // Asked twice a frame, and at rest the same camera and turn as last time.
    if (turn_known_ && c == turn_camera_ && carried == turn_carried_) return turn_;
    turn_known_ = true;
    turn_camera_ = c;
    turn_carried_ = carried;
    turn_ = glm::normalize(c * carried * glm::inverse(c));
    return turn_;
}

void GunRotation::on_frame() {
    const engine::Time& time = engine::time();
    const float k = time.time_scale;
    if (k <= 0 || time.smooth_frame_time <= 0) {
        engine::app().set_cursor_locked(false);
        engine::app().set_cursor_visible(true);
        return;
    }
    // Without the player's input the gun still eases to its last aim.
    const glm::vec2 look = InputComponent && !InputComponent->is_destroyed() ? InputComponent->look : glm::vec2(0);
    const float s = sensitivityAmt;

    rotationX += look.x * s * k;
    rotationY += look.y * s * k;
    // A recoil too large for the room left to the limit goes into the aim for good.
    if (maximumY - look.y * s * k < recoilY) {
        rotationY += recoilY;
        recoilY = 0;
    }
    if (maximumX - look.x * s * k < recoilX) {
        rotationX += recoilX;
        recoilX = 0;
    }
    rotationX = ClampAngle(rotationX, minimumX, maximumX);
    rotationY = ClampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);
    inputY = rotationY + recoilY;

    const glm::vec2 aim(rotationX + recoilX, rotationY + recoilY);
    if (aim != aim_ || originalRotation != aim_base_) {
        aim_ = aim;
        aim_base_ = originalRotation;
        target_ =
            originalRotation * engine::math::angle_axis(aim.x, {0, 1, 0}) * engine::math::angle_axis(aim.y, {-1, 0, 0});
    }

    // Per 1/60 s of frame time; the division undoes the slow motion of the smoothed time.
    const float t = engine::math::clamp01(smoothSpeed * time.smooth_frame_time * 60 / k);
    const glm::quat turn = camera_turn();
    const glm::quat current = drawn_known_ ? drawn_ : glm::inverse(turn) * myTransform->rotation();
    // Once the gun has settled on its aim, each frame would write the same rotation again:
    // the same start, aim and pace under an unmoved parent give the same result.
    const engine::Transform* parent = myTransform->parent();
    const glm::quat parent_rotation = parent ? parent->rotation() : glm::quat(1, 0, 0, 0);
    if (eased_ && current == eased_from_ && target_ == eased_to_ && t == eased_t_ && parent_rotation == eased_parent_ &&
        myTransform->local_rotation() == eased_local_)
        return;
    const glm::vec3 e = engine::math::euler_angles(engine::math::slerp(current, target_, t));
    myTransform->set_rotation(turn * engine::math::euler(e.x, e.y, 0));
    eased_ = true;
    eased_from_ = current;
    eased_to_ = target_;
    eased_t_ = t;
    eased_parent_ = parent_rotation;
    eased_local_ = myTransform->local_rotation();
}

void GunRotation::on_after_frame() {
    // After the camera's own moves of this frame: what the player sees the gun do.
    drawn_ = glm::inverse(camera_turn()) * (myTransform ? myTransform->rotation() : transform().rotation());
    drawn_known_ = true;
}

}  // namespace game
