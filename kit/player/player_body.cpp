#include "kit/player/player_body.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "kit/player/player_input.h"

#include <algorithm>

namespace kit {

void PlayerBody::on_create() {
    // Before every on_start: see the start-up order at the top of the header.
    engine::time().time_scale = 1;
    hit_points = std::min(hit_points, max_hit_points);
}

void PlayerBody::apply_damage(float amount, const engine::SceneObject* source) {
    if (dead_ || invulnerable) return;
    engine::report(engine::DamageTaken{amount, source});
    hit_points = std::max(0.0f, hit_points - amount);
    last_damage_time_ = engine::time().time;
    if (amount > 0) pain_ = 1;
    if (hit_points > 0) return;
    // Death: the input stops; the walker and the camera rig read dead() to stand still and drop the view.
    dead_ = true;
    if (auto* input = object().get_component<PlayerInput>()) {
        input->fire_held = input->zoom_held = input->sprint_held = input->jump_pressed = false;
        input->move = input->look = glm::vec2(0);
        input->set_enabled(false);
    }
}

void PlayerBody::on_frame() {
    if (pain_ > 0) pain_ = std::max(0.0f, pain_ - engine::time().frame_time / std::max(0.01f, pain_fade_time));
}

}  // namespace kit
