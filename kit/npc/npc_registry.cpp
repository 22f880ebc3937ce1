/*
 * Keeps the list of NPC brains and picks a target for one NPC at a time. find_target() scans the
 * list for the nearest hostile NPC, then lets the player win if the player is inside a detection
 * range that posture may shrink and also closer than that NPC. The choice is written straight into
 * the searching brain, which stays untouched when nothing qualifies.
 */
#include "kit/npc/npc_registry.h"

#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/scene/scene.h"
#include "kit/npc/npc_brain.h"
#include "kit/player/walker.h"

#include <algorithm>
#include <limits>

namespace kit {

void NpcRegistry::add(NpcBrain& npc) {
    if (!contains(npc)) npcs.push_back(&npc);
}

void NpcRegistry::remove(NpcBrain& npc) { npcs.erase(std::remove(npcs.begin(), npcs.end(), &npc), npcs.end()); }

bool NpcRegistry::contains(const NpcBrain& npc) const {
    return std::find(npcs.begin(), npcs.end(), &npc) != npcs.end();
}

// The range checks keep unknown factions out: (2, 3) is hostile, (1, 1) and (0, 2) are not.
bool NpcRegistry::hostile(int a, int b) { return a != b && a >= 1 && a <= 3 && b >= 1 && b <= 3; }

NpcRegistry* NpcRegistry::find(const engine::Scene& scene) {
    if (engine::SceneObject* manager = scene.find(kObjectName, true))
        if (auto* registry = manager->get_component<NpcRegistry>()) return registry;
    // Also reached when the manager object exists but carries no registry.
    return scene.find_component<NpcRegistry>(true);
}

Walker* NpcRegistry::player_walker() {
    // The cached walker wins while it lives, so a new value in `player` counts only once that
    // walker is destroyed.
    if (walker_ && !walker_->is_destroyed()) return walker_;
    walker_ = nullptr;
    if (player && !player->is_destroyed()) walker_ = player->get_component<Walker>();
    if (!walker_)
        if (engine::SceneObject* named = scene().find("FPS Player", true)) walker_ = named->get_component<Walker>();
    if (!walker_) walker_ = scene().find_component<Walker>(true);
    return walker_;
}

void NpcRegistry::find_target(engine::SceneObject& npc_object, float range, int faction) {
    NpcBrain* self = npc_object.get_component<NpcBrain>();
    if (!self) {
        engine::log::warn("NpcRegistry: '{}' has no NPC brain to search a target for", npc_object.name());
        return;
    }
    const glm::vec3 origin = npc_object.transform().position();

    NpcBrain* nearest = nullptr;
    // Infinity lets the first candidate in range win, and leaves the player's check to the
    // detection range alone when no NPC was found.
    float nearest_distance = std::numeric_limits<float>::infinity();
    for (NpcBrain* other : npcs) {
        if (!other || other == self || other->is_destroyed()) continue;
        const engine::SceneObject& o = other->object();
        if (o.is_destroyed() || !o.active_in_hierarchy() || !hostile(faction, other->npc_faction())) continue;
        const float d = glm::distance(origin, o.transform().position());
        // Strict comparison: of two NPCs at the same distance the earlier one in the list stays.
        if (d < range && d < nearest_distance) {
            nearest = other;
            nearest_distance = d;
        }
    }

    // Any faction but 1 looks for the player, even numbers that hostile() treats as neutral.
    if (faction != 1) {
        Walker* walker = player_walker();
        if (walker && walker->object().active_in_hierarchy()) {
            float detection = range;
            // Once it has heard the player's gunfire, sneaking no longer hides the player.
            if (!self->npc_heard_player()) {
                const float own = self->npc_sneak_range_mod();
                const float mod = own >= 0 ? own : sneak_range_mod;
                // With a range of 40 and a factor of 0.5 the player is noticed within 20 when
                // crouched and within 15 when prone.
                if (walker->crouched()) detection = range * mod;
                else if (walker->prone()) detection = range * mod * 0.75f;
            }
            const float d = glm::distance(origin, walker->object().transform().position());
            if (d < detection && d < nearest_distance) {
                const engine::CapsuleCollider* capsule = walker->capsule();
                // Aims at a quarter of the current capsule height: 0.5 for a capsule of 2.
                self->npc_target_player((capsule ? capsule->height : walker->standing_height) * 0.25f);
                return;
            }
        }
    }
    if (nearest) self->npc_target_npc(*nearest, true);
}

}  // namespace kit
