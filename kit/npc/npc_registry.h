// The live NPCs of a scene, on the object "NPC Manager", and the target search NPCs run in
// their watch and patrol cycles: the player for hostile factions when close enough (less
// close while the player crouches or lies prone), otherwise the nearest hostile NPC.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <vector>

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace kit {

class NpcBrain;
class Walker;

class NpcRegistry : public engine::Component {
public:
    // The object the registry is looked for on.
    static constexpr const char* kObjectName = "NPC Manager";

    // Live NPCs; each brain adds itself, the damage component removes it at death.
    std::vector<NpcBrain*> npcs;
    // Factor on the player's detection range while the player crouches (× 0.75 more prone),
    // for brains that have no factor of their own.
    float sneak_range_mod = 0.5f;
    // The player's object (the one with the Walker); when none, the object "FPS Player" or
    // else the first Walker of the scene.
    engine::SceneObject* player = nullptr;

    // Adds a brain once; removes it (absent ones are ignored).
    void add(NpcBrain& npc);
    void remove(NpcBrain& npc);
    bool contains(const NpcBrain& npc) const;

    // The target search for the NPC whose brain is on `npc_object`: writes the player or the
    // nearest hostile NPC into that brain, or changes nothing when none qualifies.
    void find_target(engine::SceneObject& npc_object, float range, int faction);

    // Factions 1, 2 and 3 are each hostile to the other two; other numbers to nobody.
    static bool hostile(int faction_a, int faction_b);
    // The registry on "NPC Manager", else the first one in the scene; nullptr when none.
    static NpcRegistry* find(const engine::Scene& scene);
    // The player's walker as the search sees it; nullptr when there is no player.
    Walker* player_walker();

private:
    Walker* walker_ = nullptr;
};

HUNT_COMPONENT(NpcRegistry, HUNT_FIELD(sneak_range_mod), HUNT_FIELD(player));

}  // namespace kit
