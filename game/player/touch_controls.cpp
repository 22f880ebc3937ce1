/*
 * Hands touch input to the kit once a frame, after the updates: the look axes are added to its
 * look input, then the thumb's offset from centre_ becomes the deflection written to its move
 * input. on_start finds the input and the stick's area; without the input nothing is steered,
 * without the area only looking works. recentre() ends a drag, whether the thumb lifts, game time
 * stops or the component is disabled.
 */
#include "game/player/touch_controls.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/virtual_axes.h"
#include "engine/ui/widgets.h"
#include "game/core/event_manager.h"
#include "kit/player/player_input.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {

namespace {
glm::vec2 middle(const engine::TouchAxisArea& a) {
    const glm::vec4 r = a.rect();
    return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}
}  // namespace

void TouchControls::on_enable() { EventManager::Reload.subscribe(this, &TouchControls::Reload); }

void TouchControls::on_disable() {
    EventManager::Reload.unsubscribe(this, &TouchControls::Reload);
    // No further frame would clear the move input while disabled, so a held deflection would keep
    // the player walking.
    recentre();
}

void TouchControls::Reload() {
    if (input_ && !input_->is_destroyed()) input_->reload_requested = true;
}

void TouchControls::on_start() {
    input_ = player ? player->get_component<kit::PlayerInput>() : nullptr;
    if (!input_) engine::log::warn("touch controls on '{}': no player input; touches steer nothing", object().name());
    std::vector<engine::TouchAxisArea*> areas;
    engine::Engine::current().scene().find_components(areas);
    // The loop runs to the end, so the last area feeding both axes wins.
    for (engine::TouchAxisArea* a : areas)
        if (a->horizontal_axis == move_x_axis && a->vertical_axis == move_y_axis) stick_area_ = a;
    if (!stick_area_)
        engine::log::warn("touch controls on '{}': no touch area feeds '{}' and '{}'; there is no movement stick",
                          object().name(), move_x_axis, move_y_axis);
    else centre_ = middle(*stick_area_);
}

void TouchControls::recentre() {
    stick_ = glm::vec2(0);
    if (stick_area_ && !stick_area_->is_destroyed()) centre_ = middle(*stick_area_);
    // Zeroed only when the stick wrote it last, so movement set by something else survives.
    if (moving_ && input_ && !input_->is_destroyed()) input_->move = glm::vec2(0);
    moving_ = false;
}

bool TouchControls::stick_drawn(glm::vec2& centre, glm::vec2& knob, bool& held) const {
    if (!stick_area_ || stick_area_->is_destroyed() || !stick_area_->is_enabled()) return false;
    held = stick_area_->held();
    centre = held ? centre_ : middle(*stick_area_);
    knob = centre;
    if (held) {
        glm::vec2 d = stick_area_->point() - centre_;
        const float length = glm::length(d);
        // Keeps the knob on the base's rim: with radius 100, a drag of (300, 400) has length 500
        // and is scaled by 0.2 to (60, 80).
        if (length > stick_radius && length > 0) d *= stick_radius / length;
        knob = centre + d;
    }
    return true;
}

void TouchControls::on_after_frame() {
    if (!input_ || input_->is_destroyed()) return;
    const glm::vec2 look(look_x_slot_.get(look_x_axis), look_y_slot_.get(look_y_axis));
    // Added, not assigned, so a non-finite value is dropped before it can spoil the sum.
    if (std::isfinite(look.x) && std::isfinite(look.y)) input_->look += look;

    if (!stick_area_ || stick_area_->is_destroyed()) return;
    // A dialogue or the pause stops game time: the thumb lets go of the stick there and then.
    if (stick_area_->held() && engine::Engine::current().time().time_scale <= 0) stick_area_->release();
    if (!stick_area_->held() || stick_radius <= 0) {
        if (moving_ || stick_ != glm::vec2(0)) recentre();
        return;
    }
    // The count tells a new thumb from the old one even when the area reads as held in both
    // frames.
    if (stick_area_->touches() != touches_) {
        // A new thumb: the stick's base goes under it, or stays in the middle when fixed.
        touches_ = stick_area_->touches();
        const bool fixed = engine::Engine::current().prefs().get_int(kFixedStickKey) == 1;
        centre_ = fixed ? middle(*stick_area_) : stick_area_->landed();
    }
    glm::vec2 d = (stick_area_->point() - centre_) / stick_radius;
    const float length = glm::length(d);
    // The upper limit keeps 1 - zone at 0.1 or more, and the lower one lets the test below catch a
    // zero length before it divides. With zone 0.12, a length of 0.56 gives (0.56 - 0.12) / 0.88 =
    // 0.5; any length past 1 gives 1.
    const float zone = std::clamp(dead_zone, 0.0f, 0.9f);
    if (!std::isfinite(length) || length <= zone) {
        d = glm::vec2(0);
    } else {
        // Past the dead zone the deflection grows from 0, so the walk starts smoothly.
        d *= (std::min(length, 1.0f) - zone) / (1 - zone) / length;
    }
    stick_ = d;
    input_->move = stick_;
    moving_ = true;
}

}  // namespace game
