// Makes NPCs from a template at its spawn points, one every spawn interval while fewer than
// max_alive of its NPCs live, until it has made total_to_spawn (or for ever). Each NPC is
// told that it was spawned, and gets the spawner's waypoints and hunting order, before it
// comes to life; the spawner then starts the NPC's spawn routine itself, once.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "kit/npc/waypoint_group.h"

#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace kit {

class NpcBrain;

class NpcSpawner : public engine::Component {
public:
    std::string npc_template;                        // template of the NPC (its root carries the brain)
    std::vector<engine::SceneObject*> spawn_points;  // used in turn; none: the spawner's own place
    int max_alive = 3;                               // live NPCs of this spawner at most
    float spawn_interval = 5;                        // s between spawns
    int total_to_spawn = 0;                          // NPCs to make in all; 0: no limit
    WaypointGroup* waypoints = nullptr;              // the patrol route handed to each NPC
    int first_waypoint = 1;                          // number (from 1) of the waypoint each NPC heads for first
    bool hunt_player = false;                        // the NPCs hunt the player across the map

    // Its NPCs that live now.
    const std::vector<NpcBrain*>& alive() const { return alive_; }
    // NPCs made so far.
    int spawned_count() const { return spawned_; }
    // Takes a dead NPC off the list (the damage component calls this).
    void remove(NpcBrain& npc);
    // Makes one NPC now if the limits allow it; its brain, or nullptr.
    NpcBrain* spawn_one();

    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_start() override;

private:
    engine::Routine spawn_loop();
    void forget_gone();
    engine::Transform& next_spawn_point();

    engine::SceneObject* holder_ = nullptr;  // inactive: new NPCs wait under it while they are set up
    std::vector<NpcBrain*> alive_;
    int spawned_ = 0;
    std::size_t next_point_ = 0;
    bool broken_ = false;  // the template cannot be made; no more tries
    engine::RoutineHandle loop_;
};

HUNT_COMPONENT(NpcSpawner, HUNT_FIELD(npc_template), HUNT_FIELD(spawn_points), HUNT_FIELD(max_alive).at_least(0),
               HUNT_FIELD(spawn_interval).at_least(0), HUNT_FIELD(total_to_spawn).at_least(0), HUNT_FIELD(waypoints),
               HUNT_FIELD(first_waypoint), HUNT_FIELD(hunt_player));

}  // namespace kit
