/*
 * Places the guns' parent object relative to the pose it had at start. Each frame the zoom,
 * sprint, sideways input and jump amount choose a target offset and roll, and the current values
 * ease towards them. The result is the starting pose plus that offset and roll, never the last
 * frame's pose plus more, so nothing drifts.
 */
#include "kit/player/sights.h"

#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/player/player_parts.h"
#include "kit/player/walker.h"

#include <algorithm>
#include <cmath>

namespace kit {

void Sights::on_start() {
    input_ = get_component_in_parent<PlayerInput>();
    body_ = get_component_in_parent<PlayerBody>();
    walker_ = get_component_in_parent<Walker>();
    if (!weapons_object) weapons_object = find_descendant(object(), kWeaponsName);
    // The main camera may sit outside this object's own subtree, so its descendants are searched
    // as a second try.
    if (!weapons_object) {
        if (engine::SceneObject* cam = find_main_camera(object())) weapons_object = find_descendant(*cam, kWeaponsName);
    }
    if (!weapons_object) {
        engine::log::warn("sights on '{}': no \"Weapons\" object; the gun is not moved", object().name());
        return;
    }
    base_position_ = weapons_object->transform().local_position();
    base_rotation_ = weapons_object->transform().local_rotation();
}

void Sights::on_frame() {
    if (!weapons_object || weapons_object->is_destroyed()) return;
    const float dt = engine::time().frame_time;
    const bool dead = body_ && body_->dead();
    const bool zoom = input_ && input_->zoom_held && !dead;
    const bool sprint = walker_ && walker_->sprint_active();

    glm::vec3 target(0);
    float roll = 0;
    // Zoom wins over sprint: neither the drop nor the strafe roll applies, though the jump amount
    // below still does.
    if (zoom) {
        target = zoom_offset;  // on the line of sight: no sway
    } else {
        if (sprint) target.y -= sprint_drop;
        // The sign makes a move to the right roll negative: full right input gives -2 degrees
        // sprinting and -1 walking at the default settings.
        if (walker_) roll = -walker_->sideways_input() * (sprint ? sprint_strafe_roll : walk_strafe_roll);
    }
    // The game's landing dip hands a negative amount: down is down.
    if (std::isfinite(jump_amount)) target.y += jump_amount;

    if (target != offset_ || roll != roll_) {
        // With smooth_speed 10 and a 0.02 s frame, k is about 0.18, so the gun covers 18% of the
        // remaining way.
        const float k = 1 - std::exp(-std::max(0.0f, smooth_speed) * dt);
        offset_ += (target - offset_) * k;
        roll_ += (roll - roll_) * k;
    }

    // Written only when it differs: a write marks the gun and the hands for a refresh.
    engine::Transform& t = weapons_object->transform();
    const glm::vec3 at = base_position_ + offset_;
    if (t.local_position() != at) t.set_local_position(at);
    // The placed_ flag forces the first build; without it a roll of 0 would match placed_roll_ and
    // the base rotation would never reach placed_turn_.
    if (roll_ != placed_roll_ || !placed_) {
        placed_roll_ = roll_;
        placed_turn_ = base_rotation_ * engine::math::euler(0, 0, roll_);
        placed_ = true;
    }
    if (t.local_rotation() != glm::normalize(placed_turn_)) t.set_local_rotation(placed_turn_);
}

}  // namespace kit
