// What the kit's NPC parts (registry, damage, spawner, attack) need of an NPC's own
// behaviour component, which the game provides: the kit reads and writes the NPC's
// targeting state only through this interface.
#pragma once

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

namespace engine {
class Transform;
}

namespace kit {

class NpcSpawner;
class WaypointGroup;

class NpcBrain : public engine::Component {
public:
    // Read by the kit.
    virtual int npc_faction() const = 0;                 // 1 friendly to the player, 2 and 3 hostile
    virtual bool npc_heard_player() const = 0;           // has heard the player's gunfire
    virtual float npc_eye_height() const = 0;            // m above its origin along its up axis
    virtual bool npc_ignores_friendly_fire() const = 0;  // the player's shots do not turn it
    // Its own factor on the player's detection range while the player crouches (× 0.75 more
    // prone); negative: the registry's sneak_range_mod applies.
    virtual float npc_sneak_range_mod() const { return -1; }

    // Written by the registry's target search and the damage component.
    // Target the player's body (aim point at `eye_height` above the player's origin).
    virtual void npc_target_player(float eye_height) = 0;
    // Target another NPC; `from_search` also sets the last visible position to its eye.
    virtual void npc_target_npc(NpcBrain& other, bool from_search) = 0;
    // Damage taken at game time `now`; `heavy` once, on the first hit that takes health below
    // 65 % (then `by_player` or `attacker` says who turns it).
    virtual void npc_damaged(double now, bool heavy, bool by_player, NpcBrain* attacker) = 0;

    // Written by the spawner before the NPC is enabled.
    virtual void npc_prepare_spawn(NpcSpawner& spawner, WaypointGroup* waypoints, int first_waypoint,
                                   bool hunt_player) = 0;
    // The spawn routine the spawner starts itself.
    virtual engine::Routine npc_spawn() = 0;
    // Death: the kit has removed it from the registry and its spawner; stop behaviour.
    virtual void npc_died() = 0;
};

// Registered so that the game's brain can name it as its base (HUNT_BASE(kit::NpcBrain)).
HUNT_COMPONENT(NpcBrain);

}  // namespace kit
