// The player's body: hit points, the damage operation, pain feedback, death, the zoomed
// state and the remove-root flag.
//
// Start-up order: the body sets the time scale to 1 in on_start, and the in-level screen
// manager sets it to 0 in its own start to hold the world still behind the objective
// dialogue. The body does its part in on_create instead, which every component runs before
// any on_start, so the screen manager's 0 always comes last and the dialogue's OK is what
// starts the level.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace engine {
class SceneObject;
}

namespace kit {

class PlayerBody : public engine::Component {
public:
    float hit_points = 100;       // [0, max_hit_points]
    float max_hit_points = 100;   // hit points at the start
    bool invulnerable = false;    // damage is ignored while set
    bool remove_root = true;      // the player object sits at the root of the scene (no parent)
    float pain_fade_time = 0.6f;  // s, how long the red pain flash takes to fade

    // The damage operation: lowers hit points by `amount` (not below 0); ignored while dead or
    // invulnerable. Shows pain and, at 0, kills the player. `source` is the animal or NPC that
    // dealt it (null when nothing did); the frame's events carry it to the front end.
    void apply_damage(float amount, const engine::SceneObject* source);

    bool dead() const { return dead_; }
    // Set by the camera rig while the view is zoomed in (the gun's zoom field of view reached).
    bool zoomed = false;
    // 0..1 strength of the pain flash a front end draws over the view.
    float pain() const { return pain_; }
    // Game time of the last damage taken (-1 before any).
    double last_damage_time() const { return last_damage_time_; }

    void on_create() override;
    void on_frame() override;

private:
    bool dead_ = false;
    float pain_ = 0;
    double last_damage_time_ = -1;
};

HUNT_COMPONENT(PlayerBody, HUNT_FIELD(hit_points), HUNT_FIELD(max_hit_points), HUNT_FIELD(invulnerable),
               HUNT_FIELD(remove_root), HUNT_FIELD(pain_fade_time));

}  // namespace kit
