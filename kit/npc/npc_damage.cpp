#include "kit/npc/npc_damage.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "kit/npc/npc_brain.h"
#include "kit/npc/npc_registry.h"
#include "kit/npc/npc_spawner.h"

#include <algorithm>

namespace kit {

void NpcDamage::on_start() { take_initial_health(); }

void NpcDamage::take_initial_health() {
    if (initial_taken_) return;
    initial_taken_ = true;
    initial_health = health;
}

void NpcDamage::apply_damage(float amount, bool by_player, NpcBrain* attacker) {
    if (dead_ || amount <= 0) return;
    take_initial_health();  // a hit before the first frame still measures from the full health
    health = std::max(0.0f, health - amount);
    bool heavy = false;
    if (!heavy_done_ && health < initial_health * kHeavyShare) {
        heavy = true;
        heavy_done_ = true;
    }
    if (NpcBrain* brain = get_component<NpcBrain>())
        brain->npc_damaged(engine::time().time, heavy, by_player, attacker);
    if (health <= 0 && !dead_ && !is_destroyed()) die();
}

void NpcDamage::die() {
    dead_ = true;
    NpcBrain* brain = get_component<NpcBrain>();
    if (brain) {
        if (NpcRegistry* registry = NpcRegistry::find(scene())) registry->remove(*brain);
        if (spawner && !spawner->is_destroyed()) spawner->remove(*brain);
    }
    if (auto* agent = get_component<engine::NavAgent>()) agent->stop();
    if (brain) {
        // Its behaviour ends here whatever the brain does; it may still start a death routine.
        brain->stop_all_routines();
        brain->npc_died();
    }

    // The death pose: a "death" clip when the NPC has one, else the animator's idle.
    auto* animation = object().get_component_in_children<engine::Animation>(true);
    auto* animator = object().get_component_in_children<engine::Animator>(true);
    if (animation && animation->find_state("death")) {
        animation->state("death").wrap = engine::WrapMode::ClampForever;
        animation->cross_fade("death", 0.2f);
    } else if (animator && animator->controller) {
        for (const char* p : {"Walk", "Run", "Attack"})
            if (animator->controller->parameter_index(p) >= 0) animator->set_bool(p, false);
        if (animator->controller->parameter_index("Idle") >= 0) animator->set_bool("Idle", true);
    } else if (animation && animation->find_state("idle")) {
        animation->cross_fade("idle", 0.2f);
    }

    // Bullets and sight casts pass through the corpse.
    if (auto* capsule = get_component<engine::CapsuleCollider>()) capsule->set_enabled(false);
    scene().destroy(object(), std::max(0.0f, corpse_time));
}

}  // namespace kit
