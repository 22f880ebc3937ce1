/*
 * Adds up the walker's horizontal speed over time and plays one clip when the distance reaches the
 * current stride.
 */
#include "game/player/player_footsteps.h"

#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "kit/player/walker.h"

#include <glm/glm.hpp>

namespace game {

void PlayerFootsteps::on_start() {
    source_ = get_component<engine::AudioSource>();
    if (!source_) {
        source_ = &object().add_component<engine::AudioSource>();
        source_->play_on_awake = false;
    }
    walker_ = get_component_in_parent<kit::Walker>();
    // The first step falls soon after setting off, not a whole stride later.
    travelled_ = walkStride * 0.7f;
}

void PlayerFootsteps::on_frame() {
    if (!walker_ || !walker_->is_enabled() || !source_) return;
    const glm::vec3 v = walker_->velocity();
    const float speed = glm::length(glm::vec2(v.x, v.z));
    if (!walker_->grounded() || speed < 0.3f) {
        // Standing still or being airborne restarts the count at 70% of a walking stride: with 1.6
        // m, the next walking step falls after 0.48 m.
        travelled_ = walkStride * 0.7f;
        return;
    }
    const bool running = walker_->sprint_active() && !runSounds.empty();
    travelled_ += speed * engine::time().frame_time;
    if (travelled_ < (running ? runStride : walkStride)) return;
    // The overshoot is dropped, so a long frame plays one step at most.
    travelled_ = 0;
    const std::vector<engine::AudioClip*>& clips = running ? runSounds : walkSounds;
    if (clips.empty()) return;
    // Both lists share this counter, and a null entry uses up its turn as a silent step.
    if (engine::AudioClip* clip = clips[turn_++ % clips.size()]) source_->play_one_shot(clip, volume);
}

}  // namespace game
