// The head bob: while the player walks or sprints on the ground, a vertical and a sideways
// sway of the view, in step with the distance walked and as strong as the pace (weaker
// crouched, prone or zoomed). Every frame it writes the bob into the CameraMotionSink on
// the main camera, with small kick rates while the camera's animation plays; with no sink
// in the scene it moves the camera's local position itself.
// The sink takes the bob's angles as a turn added every frame that its own easing pulls
// back: the bob hands the change of its angles plus what the easing takes back, so the
// view leans by the bob's angles themselves at any frame rate and is upright at rest.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <cstddef>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Animation;
class SceneObject;
}  // namespace engine

namespace kit {

class CameraMotionSink;
class PlayerBody;
class Walker;

class HeadBob : public engine::Component {
public:
    float stride = 1.8f;                  // m walked per full cycle (a left and a right step)
    float vertical_amount = 0.04f;        // m of vertical bob at walking pace
    float horizontal_amount = 0.03f;      // m of sideways bob at walking pace
    float pitch_amount = 0.6f;            // degrees of pitch bob at walking pace
    float yaw_amount = 0.3f;              // degrees of yaw bob at walking pace
    float roll_amount = 0.4f;             // degrees of roll bob at walking pace
    float max_pace = 2;                   // the bob grows with the pace up to this many times the walking bob
    float crouch_factor = 0.5f;           // strength crouched or prone
    float zoom_factor = 0.2f;             // strength zoomed (multiplies the crouch factor too)
    float fade_speed = 6;                 // 1/s, how fast the bob grows and settles
    glm::vec3 kick_rates{0.5f, 1, 0.5f};  // degrees/s of yaw, pitch and roll while the camera's animation plays
    engine::SceneObject* camera_object = nullptr;  // the main camera; "Main Camera" when unset

    // This frame's bob: angles in degrees (pitch, yaw, roll) and offsets in metres.
    glm::vec3 angles() const { return angles_; }
    float offset_x() const { return offset_x_; }
    float offset_y() const { return offset_y_; }
    // 0 at rest, 1 at full walking strength (more sprinting).
    float strength() const { return strength_; }

    void on_start() override;
    void on_frame() override;

private:
    CameraMotionSink* sink() const;

    Walker* walker_ = nullptr;
    PlayerBody* body_ = nullptr;
    engine::Animation* animation_ = nullptr;
    glm::vec3 camera_base_{0};   // the camera's local position without the bob
    bool moved_camera_ = false;  // the last frame's bob went into the camera's position
    // The camera's components that take the motion, found again when its components change.
    mutable std::vector<std::pair<const engine::Component*, CameraMotionSink*>> sinks_;
    mutable std::size_t sinks_of_ = static_cast<std::size_t>(-1);  // the camera's component count then
    float phase_ = 0;                                              // radians, one cycle per stride
    float strength_ = 0;
    glm::vec3 angles_{0};
    glm::vec3 handed_{0};  // the angles the sink's turn holds now: the last ones handed
    float offset_x_ = 0, offset_y_ = 0;
};

HUNT_COMPONENT(HeadBob, HUNT_FIELD(stride), HUNT_FIELD(vertical_amount), HUNT_FIELD(horizontal_amount),
               HUNT_FIELD(pitch_amount), HUNT_FIELD(yaw_amount), HUNT_FIELD(roll_amount), HUNT_FIELD(max_pace),
               HUNT_FIELD(crouch_factor), HUNT_FIELD(zoom_factor), HUNT_FIELD(fade_speed), HUNT_FIELD(kick_rates),
               HUNT_FIELD(camera_object));

}  // namespace kit
