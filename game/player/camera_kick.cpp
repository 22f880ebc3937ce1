#include "game/player/camera_kick.h"

#include "engine/anim/animation.h"
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "kit/player/camera_rig.h"
#include "kit/player/player_body.h"
#include "kit/player/player_parts.h"
#include "kit/player/sights.h"
#include "kit/player/walker.h"

#include <algorithm>

namespace game {

void CameraKick::set_head_bob(glm::vec3 turn, float offset_x, float offset_y) {
    bobAngles = turn;
    dampOriginX = offset_x;
    dampOriginY = offset_y;
}

void CameraKick::set_kick_rates(float yaw, float pitch, float roll) {
    CameraYawAmt = yaw;
    CameraPitchAmt = pitch;
    CameraRollAmt = roll;
}

glm::quat CameraKick::carried_turn() const {
    if (!myTransform || !turned_) return glm::quat(1, 0, 0, 0);
    return myTransform->local_rotation() == glm::normalize(written_) ? turn_ : glm::quat(1, 0, 0, 0);
}

void CameraKick::on_start() {
    myTransform = &transform();
    if (!playerObj)
        engine::log::warn("camera kick on '{}': no playerObj; the camera stays where the rig puts it", object().name());
    playerObjTransform = playerObj ? &playerObj->transform() : nullptr;
    engine::SceneObject* camera = playerObj ? kit::find_main_camera(*playerObj) : nullptr;
    mainCameraTransform = camera ? &camera->transform() : myTransform;
    if (playerObj) {
        walkerComponent = playerObj->get_component<kit::Walker>();
        sightsComponent = playerObj->get_component<kit::Sights>();
        playerBodyComponent = playerObj->get_component<kit::PlayerBody>();
        rig_ = playerObj->get_component_in_children<kit::CameraRig>(true);
    }
    AnimationComponent = get_component<engine::Animation>();
    turn_ = myTransform->local_rotation();
    written_ = turn_;
    // The smoothing starts where the camera belongs, not at the world's origin: from there
    // the first frames would sweep the view across the map.
    if (playerObjTransform) tempLerpPos = eye_point();
}

glm::vec3 CameraKick::eye_point() const {
    const float lean_position = walkerComponent ? walkerComponent->lean_position() : 0.0f;
    // The kit's player stands on its origin: the rig knows how high the eye is.
    const float eye = rig_ && !rig_->is_destroyed() ? rig_->eye_height() : 0.0f;
    return playerObjTransform->position() + playerObjTransform->up() * eye +
           playerObjTransform->right() * lean_position;
}

bool CameraKick::rig_points_camera() const {
    return rig_ && !rig_->is_destroyed() && rig_->is_enabled() && rig_->camera_object == &object();
}

void CameraKick::on_after_frame() {
    const engine::Time& time = engine::time();
    const float dt = time.frame_time;
    if (time.time_scale <= 0 || dt <= 0 || !playerObjTransform || playerObj->is_destroyed()) return;
    // Taken again on the first running frame: the level's set-up may have moved the player
    // to its spawn point after this component's start, and the view must not sweep in
    // from where the player stood in the scene as saved.
    if (!placed_) {
        tempLerpPos = eye_point();
        dampVel = glm::vec3(0);
        placed_ = true;
    }

    // 1. Kick reset: the rates are the camera animation's and last only while it plays.
    const bool playing = AnimationComponent && !AnimationComponent->is_destroyed() && AnimationComponent->is_playing();
    if (!playing) {
        CameraYawAmt = 0;
        CameraPitchAmt = 0;
        CameraRollAmt = 0;
    }

    // 2. Smoothing time: shorter while the player is carried by something else.
    bool normal_place = false;
    if (playerBodyComponent && walkerComponent) {
        engine::SceneObject* parent = playerObj->parent();
        normal_place = playerBodyComponent->remove_root ? parent == nullptr : parent == walkerComponent->main_object;
    }
    lerpSpeedAmt = engine::math::move_towards(lerpSpeedAmt, normal_place ? camSmoothSpeed : 0.025f, dt);

    // 3-5. Follow the player's eye, shifted by the lean, then by the head bob.
    const glm::vec3 right = playerObjTransform->right();
    targetPos = eye_point();
    tempLerpPos = engine::math::smooth_damp(tempLerpPos, targetPos, dampVel, lerpSpeedAmt, engine::math::kInfinity, dt);
    const glm::vec3 at = tempLerpPos + right * dampOriginX + glm::vec3(0, dampOriginY, 0);
    // Only real moves are written: a write marks the camera, the gun and the hands under it
    // for a refresh, and the view at rest stays put frame after frame.
    if (engine::Transform* parent = mainCameraTransform->parent())
        if (parent->position() != at) parent->set_position(at);
    if (mainCameraTransform->position() != at) mainCameraTransform->set_position(at);

    // 6. The view settles eight times faster in the level's first second.
    returnSpeed = time.time_since_scene_load() < 1 ? 32.0f : 4.0f;

    // 7.
    const bool sprinting = walkerComponent && walkerComponent->sprint_active();
    strafeRollAmt =
        sightsComponent ? (sprinting ? sightsComponent->sprint_strafe_roll : sightsComponent->walk_strafe_roll) : 0.0f;

    // The turn this frame starts from: what the rig pitched the camera to lies under it.
    const glm::quat local = myTransform->local_rotation();
    if (rig_points_camera()) {
        if (local != written_) base_ = local;
    } else {
        base_ = glm::quat(1, 0, 0, 0);
        turn_ = local;
    }

    // 8. Return to rest.
    // 9. Turning: bob angles and kick rates are increments that step 8 pulls back.
    // Both depend only on the turn and this frame's amounts: with the same as last frame's
    // (the view at rest), the result is last frame's too.
    const TurnStep step{turn_,
                        dt,
                        returnSpeed,
                        bobAngles,
                        glm::vec3(CameraPitchAmt, CameraYawAmt, CameraRollAmt),
                        walkerComponent ? walkerComponent->lean_amount() : 0.0f,
                        walkerComponent ? walkerComponent->sideways_input() : 0.0f,
                        strafeRollAmt};
    if (!(turned_ && step == last_step_)) {
        last_step_ = step;
        turned_ = true;
        turn_ = engine::math::slerp(turn_, glm::quat(1, 0, 0, 0), dt * returnSpeed);
        const glm::vec3 e = engine::math::euler_angles(turn_);
        turn_ = engine::math::euler(e.x - bobAngles.x + CameraPitchAmt * dt * 75,
                                    e.y + bobAngles.y + CameraYawAmt * dt * 75,
                                    e.z - bobAngles.z + CameraRollAmt * dt * 75 - 3 * step.lean * dt * returnSpeed -
                                        step.sideways * strafeRollAmt * dt * returnSpeed);
        last_turn_ = turn_;
    } else {
        turn_ = last_turn_;
    }
    written_ = base_ * turn_;
    if (local != glm::normalize(written_)) myTransform->set_local_rotation(written_);

    // 10. Landing state.
    // In double: the game time runs long, and a float would blur the dip's 0.35 s end.
    const double now = time.time;
    landElapsedTime = static_cast<float>(now - land_start_);
    const bool jumping = walkerComponent && walkerComponent->jumping();
    const float falling = walkerComponent ? walkerComponent->falling_distance() : 0.0f;
    if (falling < 1.25f && !jumping) {
        if (!landState) {
            land_start_ = now;
            landStartTime = static_cast<float>(now);
            landState = true;
        }
    } else if (landState && landElapsedTime >= landTime) {
        landState = false;
    }

    // 11. The dip: down for the first half, back up for the second, then exactly 0.
    if (landElapsedTime < landTime) {
        if (landElapsedTime <= landTime / 2) landValue -= landAmt * dt;
        // The rise stops at 0: where the two halves differ by a frame it would overshoot
        // and lift the gun.
        else landValue = std::min(0.0f, landValue + landAmt * dt);
    } else {
        landValue = 0;
    }

    // 12. Half as much through the scope.
    const bool zoomed = playerBodyComponent && playerBodyComponent->zoomed;
    gunDown = landValue / (zoomed ? 192.0f : 96.0f);
    if (sightsComponent) sightsComponent->jump_amount = gunDown;
}

}  // namespace game
