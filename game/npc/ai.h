// An armed NPC: a body capsule, a navigation agent, clips or an animator, and the kit's NPC
// attack and damage components on its object. It stands watch at a post or patrols a
// waypoint group, listens for the player's gunfire, searches the registry for hostile
// targets, and when it sees one it pursues, turns on the spot and shoots.
//
// Everything runs in routines: watch and patrol cycle about once a second, the attack
// routine every physics step, turning and footsteps every frame. The spawn routine picks
// the first behaviour a second after the NPC comes to life. Factions: 1 is friendly to the
// player and hostile to 2 and 3; 2 and 3 are hostile to the player and to each other.
//
// The NPC's eye is its position + its up axis × eyeHeight; a target's aim point is the
// target's position + its up axis × targetEyeHeight. Times are game time in seconds.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/physics/physics_world.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "kit/npc/npc_brain.h"
#include "kit/npc/waypoint_group.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {
class Animation;
class Animator;
class AudioSource;
class CapsuleCollider;
class Collider;
class NavAgent;
}  // namespace engine
namespace kit {
class NpcAttack;
class NpcDamage;
class NpcRegistry;
class NpcSpawner;
class PlayerBody;
class Walker;
class Weapon;
class WeaponHolder;
}  // namespace kit

namespace game {

class AI : public kit::NpcBrain {
public:
    // Layers the sight casts test: terrain, rocks, trees, NPC bodies and other solid bodies.
    static constexpr uint32_t kSearchLayers = (1u << 10) | (1u << 11) | (1u << 13) | (1u << 19) | (1u << 20);

    bool spawned = false;                          // made by a kit spawner (set before enable)
    engine::SceneObject* playerObj = nullptr;      // the player, from the main camera's CameraKick
    engine::Transform* playerTransform = nullptr;  // the player's transform: the player as a target
    engine::SceneObject* NPCMgrObj = nullptr;      // the object "NPC Manager"
    engine::SceneObject* weaponObj = nullptr;      // not used here
    kit::Walker* playerWalker = nullptr;           // the player's walker
private:
    kit::NpcAttack* attackComponent = nullptr;           // this NPC's gun
    kit::WeaponHolder* weaponHolderComponent = nullptr;  // the player's weapon holder
    kit::Weapon* currentWeaponComponent = nullptr;       // the player's gun at the last listen
    kit::PlayerBody* playerBody = nullptr;               // the player's body: a dead player is no target
public:
    kit::NpcDamage* targetDamageComponent = nullptr;  // not used here
    kit::NpcSpawner* spawnerComponent = nullptr;      // the spawner that made this NPC
    kit::NpcRegistry* registryComponent = nullptr;    // the registry on NPCMgrObj
    AI* TargetAIComponent = nullptr;                  // the target's AI when it is an NPC
    engine::NavAgent* agent = nullptr;                // this NPC's navigation agent
private:
    engine::CapsuleCollider* capsule = nullptr;       // the body capsule
    engine::Animation* AnimationComponent = nullptr;  // clips, without useAnimator
    engine::Animator* AnimatorComponent = nullptr;    // state machine, with useAnimator
    float animSpeed = 0;                              // not used
public:
    bool useAnimator = false;                      // animator booleans instead of clips
    engine::Transform* objectWithAnims = nullptr;  // carries the clips or animator; none: this object
    float randomSpawnChance = 1;                   // chance to stay at the first frame, >= 0 (above 1 as 1)
    float runSpeed = 6;                            // m/s
    float walkSpeed = 1;                           // m/s; faster counts as running
    float walkAnimSpeed = 1;                       // playback speed of "walk"
    float runAnimSpeed = 1;                        // playback speed of "run"
private:
    float speedAmt = 1;       // m/s of the next move order
    float rotationSpeed = 5;  // turning rate factor
public:
    int factionNum = 1;                        // 1 friendly to the player, 2 and 3 hostile
    bool ignoreFriendlyFire = false;           // the player's shots do not turn it
    bool playerAttacked = false;               // the player's fire has turned it
    float attackedTime = 0;                    // s, game time of the last damage
    engine::Transform* myTransform = nullptr;  // this NPC's transform
    bool huntPlayer = false;                   // hunts the player across the map
    bool patrolOnce = false;                   // walks the list once, then watches at its end
    bool walkOnPatrol = true;                  // walk (else run) between waypoints
private:
    engine::Transform* curWayPoint = nullptr;  // the waypoint being approached
public:
    kit::WaypointGroup* waypointGroup = nullptr;  // the route; none: stand watch
    int firstWaypoint = 1;                        // number, from 1, of the first waypoint
private:
    bool countBackwards = false;                 // walking the list backwards
    float pickNextWaypointDistance = 2;          // m, arrival radius (1.25 × capsule height)
    glm::vec3 startPosition{0};                  // the watch post
    engine::AudioSource* footStepsFx = nullptr;  // the footstep source, added at enable
public:
    std::vector<engine::AudioClip*> footSteps;  // one picked at random per step
    float walkStepTime = 1;                     // s between steps walking
    float runStepTime = 1;                      // s between steps running
private:
    float stepInterval = 0;  // s between steps now; -1 standing
    float stepTime = 0;      // s, game time of the last step
public:
    float shootRange = 15;       // m: nearer than this it stops, turns and shoots
    float attackRange = 30;      // m, base engagement range
    float listenRange = 30;      // m within which it hears gunfire
    float shotDuration = 0;      // s, least extra pause after a shot (+0..0.75)
    float shootAnimSpeed = 1;    // playback speed of "shoot"
    float attackRangeAmt = 30;   // m, working range: sight and registry search
    float sneakRangeMod = 0.4f;  // detection factor on a crouching player (× 0.75 prone)
private:
    float shootAngle = 3;  // degrees off its facing that still allow a shot
public:
    float delayShootTime = 0.35f;           // s from raising the gun to the shot
    float eyeHeight = 0.4f;                 // m above its origin along its up axis
    bool drawDebugGizmos = false;           // draw sight lines while debug drawing is on
    engine::Transform* target = nullptr;    // the player, the player's lean object, or an NPC
    engine::Collider* targetCol = nullptr;  // the target's collider; never blocks sight
    float targetRadius = 0;                 // not used
private:
    float attackTime = -16;                // s: holds its ground until then (last shot + 2)
    bool attackFinished = true;            // no shot sequence runs
    bool turning = false;                  // a turn routine runs
    float targetDistance = 0;              // m, eye to aim point at the last sight check
    glm::vec3 targetDirection{0};          // unit, eye to aim point at the last sight check
    std::vector<engine::RaycastHit> hits;  // of the last sight cast
    bool sightBlocked = false;             // the last sight check failed on range or a hit
public:
    float targetEyeHeight = 0;  // m, aim point above the target's origin
private:
    bool pursueTarget = false;  // the last sighting was of the player's lean
public:
    glm::vec3 lastVisibleTargetPosition{0};  // where it turns to, searches and fires
    float timeout = 0;                       // s: keeps searching an unseen target until then
    bool heardPlayer = false;                // heard the player's gunfire
    bool damaged = false;                    // the one-time re-targeting on damage happened
private:
    bool damagedState = false;  // not used
public:
    uint32_t searchMask = 0;  // layers of the sight casts (set at enable)

    // The spawn routine: a second after coming to life, footsteps and the first behaviour.
    engine::Routine SpawnNPC();

    void on_enable() override;
    void on_start() override;
    void on_after_frame() override;  // the debug drawing

    // The kit's side.
    int npc_faction() const override { return factionNum; }
    bool npc_heard_player() const override { return heardPlayer; }
    float npc_eye_height() const override { return eyeHeight; }
    bool npc_ignores_friendly_fire() const override { return ignoreFriendlyFire; }
    float npc_sneak_range_mod() const override { return sneakRangeMod; }
    void npc_target_player(float eye_height) override;
    void npc_target_npc(kit::NpcBrain& other, bool from_search) override;
    void npc_damaged(double now, bool heavy, bool by_player, kit::NpcBrain* attacker) override;
    void npc_prepare_spawn(kit::NpcSpawner& spawner, kit::WaypointGroup* waypoints, int first_waypoint,
                           bool hunt_player) override;
    engine::Routine npc_spawn() override { return SpawnNPC(); }
    void npc_died() override;

private:
    friend struct AIProbe;  // the tests' window on the private state

    // Perception.
    bool CanSeeTarget();
    void SearchTarget(glm::vec3 position);
    // Behaviour.
    engine::Routine StandWatch();
    engine::Routine Patrol();
    engine::Routine AttackTarget();
    engine::Routine Shoot();
    // Movement.
    void MoveTowards(glm::vec3 position);
    engine::Routine RotateTowards(glm::vec3 position);
    void SetSpeed(float speed);
    engine::Transform* PickNextWaypoint(engine::Transform* currentWaypoint, int curWaypointNumber);
    engine::Routine PlayFootSteps();

    // Helpers.
    glm::vec3 eye() const;
    glm::vec3 aim_point() const;      // of the current target
    float player_eye_height() const;  // the player's body capsule height × 0.25
    void target_player_body();        // none while the player is dead
    bool player_dead() const;
    engine::Transform* lean_transform() const;  // the player's lean object, or none
    void forget_dead_target();                  // a removed or dead target is no target
    void update_range();
    bool engage();
    void search_registry();
    void idle_pose();
    void stop_agent();

    bool hit_ever_ = false;                       // damage has been taken at least once
    std::vector<engine::RaycastHit> debug_hits_;  // scratch of the debug line cast
};

HUNT_COMPONENT(
    AI, HUNT_BASE(kit::NpcBrain), HUNT_FIELD(useAnimator), HUNT_FIELD(objectWithAnims),
    HUNT_FIELD(randomSpawnChance).at_least(0), HUNT_FIELD(runSpeed).at_least(0), HUNT_FIELD(walkSpeed).at_least(0),
    HUNT_FIELD(walkAnimSpeed), HUNT_FIELD(runAnimSpeed), HUNT_FIELD(factionNum).range(1, 3),
    HUNT_FIELD(ignoreFriendlyFire), HUNT_FIELD(huntPlayer), HUNT_FIELD(patrolOnce), HUNT_FIELD(walkOnPatrol),
    HUNT_FIELD(waypointGroup), HUNT_FIELD(firstWaypoint), HUNT_FIELD(footSteps), HUNT_FIELD(walkStepTime),
    HUNT_FIELD(runStepTime), HUNT_FIELD(shootRange).at_least(0), HUNT_FIELD(attackRange).at_least(0),
    HUNT_FIELD(listenRange).at_least(0), HUNT_FIELD(shotDuration), HUNT_FIELD(shootAnimSpeed),
    HUNT_FIELD(sneakRangeMod), HUNT_FIELD(delayShootTime), HUNT_FIELD(eyeHeight), HUNT_FIELD(drawDebugGizmos));

}  // namespace game
