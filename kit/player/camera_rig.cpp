/*
 * Turns look input into a first-person view spread over three objects: the player carries the yaw,
 * the rig the eye height, lean and roll, the camera object the pitch. on_start() finds these
 * objects and sets ready_; before that on_frame() does nothing. Each frame updates angles, eye
 * height, roll and field of view, then place() writes the transforms. Once the player is dead,
 * input is ignored and the view sinks and tips over.
 */
#include "kit/player/camera_rig.h"

#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "kit/player/camera.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/player/walker.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <algorithm>
#include <cmath>

namespace kit {

void CameraRig::set_view(float yaw, float pitch) {
    // Wraps the heading: 370 becomes 10 and -10 becomes 350.
    yaw_ = engine::math::repeat(yaw, 360);
    // std::clamp needs its bounds in order, so pitch_limit must not be negative.
    pitch_ = std::clamp(pitch, -pitch_limit, pitch_limit);
    if (ready_) place();
}

void CameraRig::on_start() {
    if (!player) {
        if (Walker* w = get_component_in_parent<Walker>()) player = &w->object();
    }
    if (!player) {
        engine::log::warn("camera rig on '{}': no player (a Walker above it, or the player field); the view stays put",
                          object().name());
        return;
    }
    // On the player itself the component drives a child as the rig; on any other object it drives
    // its own.
    if (!rig) rig = player == &object() ? player->find_child("Camera Rig") : &object();
    if (!rig) {
        engine::log::warn("camera rig on '{}': the player has no \"Camera Rig\" child; the view stays put",
                          object().name());
        return;
    }
    if (!camera_object) {
        if (Camera* c = rig->get_component_in_children<Camera>(true)) camera_object = &c->object();
        else camera_object = rig->find_child("Main Camera");
    }
    walker_ = player->get_component<Walker>();
    input_ = player->get_component<PlayerInput>();
    body_ = player->get_component<PlayerBody>();
    camera_ = camera_object ? camera_object->get_component<Camera>() : nullptr;
    base_fov_ = normal_fov > 0 ? normal_fov : (camera_ ? camera_->fov : 60.0f);

    // The view starts level at the player's own heading, which replaces angles that set_view()
    // stored earlier.
    const glm::vec3 e = player->transform().local_euler_angles();
    yaw_ = e.y;
    pitch_ = 0;
    eye_ = eye_target();
    ready_ = true;
    place();
}

float CameraRig::eye_target() const {
    // Follows the capsule's current height, so whatever shortens the capsule lowers the eye;
    // without one a height of 2 is assumed.
    if (walker_ && walker_->capsule()) return std::max(0.0f, walker_->capsule()->height - eye_below_top);
    return 2 - eye_below_top;
}

void CameraRig::on_frame() {
    if (!ready_ || player->is_destroyed()) return;
    const float dt = engine::time().frame_time;
    const bool dead = body_ && body_->dead();

    if (input_ && input_->is_enabled() && !dead) {
        const glm::vec2 look = input_->look;
        // A NaN added to the angles would stay in every later sum, so such input is dropped.
        if (std::isfinite(look.x) && std::isfinite(look.y)) {
            yaw_ = engine::math::repeat(yaw_ + look.x * sensitivity, 360);
            pitch_ = std::clamp(pitch_ + look.y * sensitivity, -pitch_limit, pitch_limit);
        }
    }

    if (dead) {
        // The body crumples: the eye sinks to the ground over death_time and the view tips over.
        if (death_t_ < 0) {
            // A negative death_t_ means the fall has not begun. The eye height is kept once, so
            // the blend starts from wherever the eye was.
            death_t_ = 0;
            death_from_ = eye_;
        }
        death_t_ += dt;
        const float k = death_time > 0 ? engine::math::clamp01(death_t_ / death_time) : 1.0f;
        // Fast at first and slow at the end: halfway through the time, 0.5 * 1.5 gives 0.75 of the
        // way.
        const float eased = k * (2 - k);
        eye_ = death_from_ + (death_eye_height - death_from_) * eased;
        roll_ = death_roll * eased;
    } else {
        // Moves by at most eye_speed * dt, so a sudden change of capsule height becomes a glide; a
        // negative speed counts as 0.
        eye_ = engine::math::move_towards(eye_, eye_target(), std::max(0.0f, eye_speed) * dt);
        roll_ = walker_ ? -walker_->lean_amount() * lean_roll : 0.0f;  // leaning right tips the view right
    }

    if (camera_) {
        // Searched again until one is found, and again after it is destroyed.
        if (!holder_ || holder_->is_destroyed()) holder_ = player->get_component_in_children<WeaponHolder>();
        const Weapon* gun = holder_ ? holder_->current() : nullptr;
        const bool zoom = gun && input_ && input_->zoom_held && !dead;
        const float target = zoom ? gun->zoom_fov : base_fov_;
        camera_->fov = engine::math::move_towards(camera_->fov, target, std::max(0.0f, zoom_speed) * dt);
        // Counts as zoomed only once the view has nearly arrived: with a zoom_fov of 30, narrowing
        // from 60, that is from 31 down. Letting go of zoom clears it at once.
        if (body_) body_->zoomed = zoom && std::abs(camera_->fov - gun->zoom_fov) <= 1;
    } else if (body_) {
        body_->zoomed = false;
    }
    place();
}

void CameraRig::place() {
    // Only real changes touch the transforms: physics resyncs whatever moved.
    // The turns are made again only when their angles change: most frames they do not.
    if (yaw_ != made_.x || pitch_ != made_.y || roll_ != made_.z || !made_known_) {
        // made_known_ forces the first build, when made_ could already equal the start angles.
        made_ = {yaw_, pitch_, roll_};
        made_known_ = true;
        turn_ = engine::math::euler(0, yaw_, 0);
        roll_turn_ = engine::math::euler(0, 0, roll_);
        pitch_turn_ = engine::math::euler(-pitch_, 0, 0);  // a positive turn about x pitches down
    }
    engine::Transform& pt = player->transform();
    if (pt.local_rotation() != turn_) pt.set_local_rotation(turn_);
    // If the rig were the player, the eye offset would be added to the player's own position on
    // every call.
    if (rig != player) {
        const float lean = walker_ ? walker_->lean_position() : 0.0f;
        engine::Transform& rt = rig->transform();
        const glm::quat player_rotation = pt.rotation();
        // Uses the rotation written just above, so the player has to be turned first; the lean
        // then shifts the eye along the player's own x axis.
        const glm::vec3 at = pt.position() + player_rotation * glm::vec3(lean, eye_, 0);
        const glm::quat r = player_rotation * roll_turn_;
        if (rt.position() != at) rt.set_position(at);
        if (rt.rotation() != r) rt.set_rotation(r);
    }
    // Pitch needs an object of its own, since writing it to the player or the rig would replace
    // the yaw or roll set above.
    if (camera_object && camera_object != player && camera_object != rig) {
        const glm::quat& p = pitch_turn_;
        engine::Transform& ct = camera_object->transform();
        if (ct.local_rotation() != p) ct.set_local_rotation(p);
    }
}

}  // namespace kit
