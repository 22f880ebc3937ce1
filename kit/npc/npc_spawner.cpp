/*
 * Runs a timed loop that builds NPCs from a template under an inactive holder, so that place,
 * waypoints and the link back to the spawner are set before an NPC becomes active. spawn_one()
 * checks the limits itself, for the loop and for outside callers alike. A place comes free when
 * remove() is called or when forget_gone() sweeps out destroyed NPCs. A template that cannot be
 * made or has no brain sets broken_, which ends spawning for good.
 */
#include "kit/npc/npc_spawner.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "kit/npc/npc_brain.h"
#include "kit/npc/npc_damage.h"
#include "kit/npc/waypoint_group.h"

#include <algorithm>

namespace kit {

void NpcSpawner::on_create() {
    holder_ = &scene().create_object(object().name() + " (spawning)", &object());
    holder_->set_active(false);
}

void NpcSpawner::on_start() { loop_ = start_routine(spawn_loop()); }

void NpcSpawner::on_enable() {
    // The first enable waits for on_start, when the whole scene is alive.
    if (is_started() && !loop_.running()) loop_ = start_routine(spawn_loop());
}

// Only the loop ends; the counters and the list stay, so enabling again goes on towards the same
// total, with a first try that does not wait for the interval.
void NpcSpawner::on_disable() { stop_routine(loop_); }

void NpcSpawner::remove(NpcBrain& npc) { alive_.erase(std::remove(alive_.begin(), alive_.end(), &npc), alive_.end()); }

void NpcSpawner::forget_gone() {
    // NPCs removed without dying (a spawn chance, a script) free their place too.
    alive_.erase(std::remove_if(alive_.begin(), alive_.end(),
                                [](NpcBrain* b) { return b->is_destroyed() || b->object().is_destroyed(); }),
                 alive_.end());
}

engine::Routine NpcSpawner::spawn_loop() {
    // A try refused because of max_alive still waits the whole interval, so a freed place is
    // filled at the next turn, not at once.
    while (!broken_ && (total_to_spawn <= 0 || spawned_ < total_to_spawn)) {
        spawn_one();
        co_await engine::wait_seconds(std::max(0.0f, spawn_interval));
    }
}

engine::Transform& NpcSpawner::next_spawn_point() {
    for (std::size_t tried = 0; tried < spawn_points.size(); ++tried) {
        // The counter moves past unusable points too: with A, a destroyed B and C, the calls give
        // A, C, A. An empty list never gets here, so the modulo cannot divide by zero.
        engine::SceneObject* p = spawn_points[next_point_++ % spawn_points.size()];
        if (p && !p->is_destroyed()) return p->transform();
    }
    return transform();
}

NpcBrain* NpcSpawner::spawn_one() {
    // Must come before the count below, or destroyed NPCs would still hold their places.
    forget_gone();
    if (broken_ || static_cast<int>(alive_.size()) >= max_alive) return nullptr;
    if (total_to_spawn > 0 && spawned_ >= total_to_spawn) return nullptr;
    if (!holder_ || holder_->is_destroyed()) return nullptr;

    engine::SceneObject* npc = engine::Engine::current().loader().instantiate(scene(), npc_template, holder_);
    if (!npc) {
        engine::log::error("NpcSpawner '{}': cannot make NPC template '{}'; spawning stops", object().name(),
                           npc_template);
        broken_ = true;
        return nullptr;
    }
    NpcBrain* brain = npc->get_component<NpcBrain>();
    if (!brain) {
        engine::log::error("NpcSpawner '{}': template '{}' has no NPC brain on its root; spawning stops",
                           object().name(), npc_template);
        // Without this the useless object would stay under the holder.
        scene().destroy_now(*npc);
        broken_ = true;
        return nullptr;
    }
    const engine::Transform& at = next_spawn_point();
    npc->transform().set_position(at.position());
    npc->transform().set_rotation(at.rotation());

    // Told before it comes to life, so that its enable sees that it was spawned.
    brain->npc_prepare_spawn(*this, waypoints, first_waypoint, hunt_player);
    if (auto* health = npc->get_component<NpcDamage>()) health->spawner = this;
    // Listed and counted before activation, which may run code that destroys the NPC; such an NPC
    // leaves the list again below but still counts towards total_to_spawn.
    alive_.push_back(brain);
    ++spawned_;

    npc->set_parent(nullptr, true);  // out of the inactive holder: created and enabled now
    if (brain->is_destroyed() || npc->is_destroyed()) {
        remove(*brain);
        return nullptr;
    }
    // Started on the brain, not on the spawner, so the brain's stop_all_routines() at death ends
    // it.
    brain->start_routine(brain->npc_spawn());
    return brain;
}

}  // namespace kit
