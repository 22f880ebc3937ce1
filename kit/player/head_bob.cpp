/*
 * Turns the walker's horizontal velocity into two running values, a phase and a faded strength,
 * and derives the frame's offsets and angles from them. on_start has to find the camera first,
 * since on_frame returns at once without one. Each frame then either hands the result to a sink or
 * writes the camera's position, and the state kept between frames lets it switch between the two.
 */
#include "kit/player/head_bob.h"

#include "engine/anim/animation.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "kit/player/camera_hooks.h"
#include "kit/player/player_body.h"
#include "kit/player/player_parts.h"
#include "kit/player/walker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {
namespace {
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr float kLeastPace = 0.1f;  // m/s; slower than this is standing still
}  // namespace

void HeadBob::on_start() {
    walker_ = get_component_in_parent<Walker>();
    body_ = get_component_in_parent<PlayerBody>();
    if (!camera_object) camera_object = find_main_camera(object());
    if (!camera_object) {
        engine::log::warn("head bob on '{}': no \"Main Camera\"; the view does not bob", object().name());
        return;
    }
    animation_ = camera_object->get_component<engine::Animation>();
    camera_base_ = camera_object->transform().local_position();
}

// Rescans only when the component count differs from the cached one; the initial -1 forces the
// first scan. Needs a non-null camera_object, which on_frame checks beforehand.
CameraMotionSink* HeadBob::sink() const {
    const auto& components = camera_object->components();
    if (components.size() != sinks_of_) {
        sinks_.clear();
        for (const auto& c : components)
            if (auto* s = dynamic_cast<CameraMotionSink*>(c.get())) sinks_.emplace_back(c.get(), s);
        sinks_of_ = components.size();
    }
    for (const auto& [c, s] : sinks_)
        if (!c->is_destroyed() && c->is_enabled()) return s;
    return nullptr;
}

void HeadBob::on_frame() {
    if (!camera_object || camera_object->is_destroyed()) return;
    const float dt = engine::time().frame_time;

    // Airborne, dead or standing still leaves the target at 0: the phase stops and the strength
    // fades out, so the view settles without a jump.
    float target = 0;
    if (walker_ && walker_->grounded() && !(body_ && body_->dead())) {
        const glm::vec3 v = walker_->velocity();
        const float speed = std::sqrt(v.x * v.x + v.z * v.z);
        if (speed > kLeastPace && stride > 0) {
            // At 4 m/s, a 1.8 m stride and dt 0.016 s, this adds 0.036 of a cycle, about 0.22 rad.
            // Wrapping at a full turn leaves both sines below unchanged.
            phase_ = std::fmod(phase_ + speed * dt / stride * kTwoPi, kTwoPi);
            target = std::min(speed / std::max(0.01f, walker_->walk_speed), max_pace);
            if (walker_->stance() != Stance::Standing) target *= crouch_factor;
            if (body_ && body_->zoomed) target *= zoom_factor;
        }
    }
    // Exponential easing, independent of frame rate: at fade_speed 6 and dt 1/60 s it closes about
    // 9.5% of the gap.
    if (target != strength_) strength_ += (target - strength_) * (1 - std::exp(-std::max(0.0f, fade_speed) * dt));

    // Two vertical dips a cycle (one a step), one sway to each side.
    const float vertical = std::sin(2 * phase_) * strength_;
    const float side = std::sin(phase_) * strength_;
    offset_x_ = horizontal_amount * side;
    offset_y_ = vertical_amount * vertical;
    angles_ = glm::vec3(pitch_amount * vertical, yaw_amount * side, roll_amount * side);

    engine::Transform& ct = camera_object->transform();
    if (CameraMotionSink* s = sink()) {
        // Undoes the last direct offset once, or it would stay under the sink's motion.
        if (moved_camera_) {
            ct.set_local_position(camera_base_);
            moved_camera_ = false;
        }
        // The turn that takes the sink's view from the last angles handed, less what its
        // easing pulls back this frame, to this frame's.
        const float eased = std::clamp(dt * s->return_speed(), 0.0f, 1.0f);
        s->set_head_bob(angles_ - handed_ * (1 - eased), offset_x_, offset_y_);
        handed_ = angles_;
        const bool playing =
            animation_ && !animation_->is_destroyed() && animation_->is_enabled() && animation_->is_playing();
        const glm::vec3 k = playing ? kick_rates : glm::vec3(0);
        s->set_kick_rates(k.x, k.y, k.z);
    } else {
        ct.set_local_position(camera_base_ + glm::vec3(offset_x_, offset_y_, 0));
        moved_camera_ = true;
        // A sink that appears later starts with none of the bob, so it must get the full angles.
        handed_ = glm::vec3(0);
    }
}

}  // namespace kit
