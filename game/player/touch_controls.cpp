#include "game/player/touch_controls.h"

#include "engine/log/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/virtual_axes.h"
#include "game/core/_event_manager.h"
#include "kit/player/player_input.h"

#include <cmath>

void TouchControls::on_enable() { _EventManager::Reload.subscribe(this, &TouchControls::Reload); }

void TouchControls::on_disable() { _EventManager::Reload.unsubscribe(this, &TouchControls::Reload); }

void TouchControls::Reload() {
    if (input_ && !input_->is_destroyed()) input_->reload_requested = true;
}

void TouchControls::on_start() {
    input_ = player ? player->get_component<kit::PlayerInput>() : nullptr;
    if (!input_) engine::log::warn("touch controls on '{}': no player input; touches steer nothing", object().name());
}

void TouchControls::on_after_frame() {
    if (!input_ || input_->is_destroyed()) return;
    const glm::vec2 look(engine::VirtualAxes::get(look_x_axis), engine::VirtualAxes::get(look_y_axis));
    if (std::isfinite(look.x) && std::isfinite(look.y)) input_->look += look;

    const glm::vec2 drag(engine::VirtualAxes::get(move_x_axis), engine::VirtualAxes::get(move_y_axis));
    // Only a drag moves the stick: the movement input set by anything else stays as it is.
    if (drag == glm::vec2(0) || !std::isfinite(drag.x) || !std::isfinite(drag.y) || stick_radius <= 0) return;
    stick_ += drag / stick_radius;
    const float length = glm::length(stick_);
    if (length > 1) stick_ /= length;
    input_->move = stick_;
}
