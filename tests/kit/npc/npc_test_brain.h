// A stand-in for the game's NPC brain in the kit's NPC tests: it records what the kit
// tells it, joins the registry at its first frame and, like the game's brain, starts its own
// spawn routine at enable unless a spawner has said that it was spawned.
#pragma once

#include "engine/routine/routine.h"
#include "engine/scene/scene.h"
#include "engine/scene/type_registry.h"
#include "kit/npc/npc_brain.h"
#include "kit/npc/npc_registry.h"

#include <vector>

namespace npc_test {

// Stands between a test and the kit: the const overrides hand back plain public fields that a test
// sets, and the other kit calls write their arguments into fields that a test reads. The order of
// calls matters, because on_enable copies the spawn fields and starts npc_spawn unless
// npc_prepare_spawn has already run. At on_start the brain adds itself to the scene's registry, if
// the scene has one.
class KitTestNpcBrain : public kit::NpcBrain {
public:
    int faction = 2;
    bool heard = false;
    float eye_height = 1.6f;
    bool ignores_friendly_fire = false;
    float sneak_mod = -1;

    // What the kit wrote.
    int player_targets = 0;
    // Stays at -1 until npc_target_player is called.
    float player_eye_height = -1;
    int npc_targets = 0;
    // Borrowed, like the other pointers here: the brain owns none of the objects that it records.
    kit::NpcBrain* npc_target = nullptr;
    bool npc_from_search = false;
    struct Hit {
        double now;
        bool heavy;
        bool by_player;
        kit::NpcBrain* attacker;
    };
    std::vector<Hit> hits;
    bool spawned = false;
    kit::NpcSpawner* spawner = nullptr;
    kit::WaypointGroup* waypoints = nullptr;
    // Starts at 1 while enable_saw_first_waypoint starts at 0, so after an enable with no spawner
    // the copy reads 1.
    int first_waypoint = 1;
    bool hunt_player = false;
    int deaths = 0;
    int spawn_routines = 0;

    // What the last enable saw.
    int enables = 0;
    bool enable_saw_spawned = false;
    kit::NpcSpawner* enable_saw_spawner = nullptr;
    kit::WaypointGroup* enable_saw_waypoints = nullptr;
    int enable_saw_first_waypoint = 0;
    bool enable_saw_hunt_player = false;

    int npc_faction() const override { return faction; }
    bool npc_heard_player() const override { return heard; }
    float npc_eye_height() const override { return eye_height; }
    bool npc_ignores_friendly_fire() const override { return ignores_friendly_fire; }
    float npc_sneak_range_mod() const override { return sneak_mod; }

    void npc_target_player(float h) override {
        ++player_targets;
        player_eye_height = h;
    }
    void npc_target_npc(kit::NpcBrain& other, bool from_search) override {
        ++npc_targets;
        npc_target = &other;
        npc_from_search = from_search;
    }
    void npc_damaged(double now, bool heavy, bool by_player, kit::NpcBrain* attacker) override {
        hits.push_back({now, heavy, by_player, attacker});
    }
    void npc_prepare_spawn(kit::NpcSpawner& s, kit::WaypointGroup* w, int first, bool hunt) override {
        spawned = true;
        spawner = &s;
        waypoints = w;
        first_waypoint = first;
        hunt_player = hunt;
    }
    // The count rises inside the coroutine body, so it counts runs that began. The wait keeps the
    // routine pending for a second, which gives npc_died something to stop.
    engine::Routine npc_spawn() override {
        ++spawn_routines;
        co_await engine::wait_seconds(1);
    }
    void npc_died() override {
        ++deaths;
        stop_all_routines();
    }

    // Copies the values as they are at this moment; a later npc_prepare_spawn changes the live
    // fields but not these.
    void on_enable() override {
        ++enables;
        enable_saw_spawned = spawned;
        enable_saw_spawner = spawner;
        enable_saw_waypoints = waypoints;
        enable_saw_first_waypoint = first_waypoint;
        enable_saw_hunt_player = hunt_player;
        if (!spawned) start_routine(npc_spawn());
    }
    void on_start() override {
        if (auto* registry = kit::NpcRegistry::find(scene())) registry->add(*this);
    }
};

HUNT_COMPONENT(KitTestNpcBrain, HUNT_BASE(kit::NpcBrain), HUNT_FIELD(faction), HUNT_FIELD(heard),
               HUNT_FIELD(eye_height), HUNT_FIELD(ignores_friendly_fire), HUNT_FIELD(sneak_mod));

}  // namespace npc_test
