// An NPC's health: hits lower it and tell the NPC's brain (which re-targets on the first
// heavy hit); at 0 the NPC dies: it leaves the registry and its spawner, its agent stops,
// its brain stops, it falls into a death pose, bullets pass through it, and the corpse is
// removed after a while.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace kit {

class NpcBrain;
class NpcSpawner;

class NpcDamage : public engine::Component {
public:
    // Below this share of the initial health a hit is heavy (the brain turns on the attacker).
    static constexpr float kHeavyShare = 0.65f;

    float health = 100;        // hit points now
    float initial_health = 0;  // health when the NPC started (taken at start)
    float corpse_time = 10;    // s of game time the corpse stays before it is removed
    // The spawner that made this NPC (set by it); the NPC leaves its list at death.
    NpcSpawner* spawner = nullptr;

    // A hit of `amount` (> 0) by the player or by the NPC whose brain is `attacker`. Every
    // hit reaches the brain; the first one that leaves health below 65 % of the initial
    // health is heavy, once. Health 0 kills. Ignored once dead.
    void apply_damage(float amount, bool by_player, NpcBrain* attacker);
    bool dead() const { return dead_; }

    void on_start() override;

private:
    void take_initial_health();
    void die();

    bool dead_ = false;
    bool heavy_done_ = false;
    bool initial_taken_ = false;
};

HUNT_COMPONENT(NpcDamage, HUNT_FIELD(health), HUNT_FIELD(corpse_time));

}  // namespace kit
