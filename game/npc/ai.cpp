/*
 * Drives an armed NPC through coroutines. One second after it is enabled or spawned, SpawnNPC
 * picks one course: hunt the player, follow waypoints or stand watch. Patrol and StandWatch run a
 * cycle a second and await AttackTarget while there is something to fight; AttackTarget tests
 * sight, closes in, turns the body and awaits Shoot. They meet in shared fields: target says whom
 * to fight, timeout how long a lost target is pursued, attackFinished whether a shot is under way,
 * and attackTime when ordinary movement may resume. The kit's callbacks change target and the hit
 * state between steps.
 */
#include "game/npc/ai.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/debug/debug_draw.h"
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/colliders.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "game/player/camera_kick.h"
#include "kit/npc/npc_attack.h"
#include "kit/npc/npc_damage.h"
#include "kit/npc/npc_registry.h"
#include "kit/npc/npc_spawner.h"
#include "kit/npc/waypoint_group.h"
#include "kit/player/player_body.h"
#include "kit/player/walker.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <glm/gtx/vector_angle.hpp>

#include <algorithm>
#include <cmath>

namespace game {

namespace {

double now() { return engine::time().time; }

// Treats a null pointer and a transform whose object has been destroyed alike.
bool gone(const engine::Transform* t) { return !t || t->object().is_destroyed(); }

}  // namespace

// --- set-up -------------------------------------------------------------------------------

void AI::on_enable() {
    myTransform = &transform();
    // The post StandWatch returns to. Patrol and a spawn with a first waypoint replace it later.
    startPosition = myTransform->position();
    timeout = 0;
    capsule = get_component<engine::CapsuleCollider>();

    // The footstep source. A re-enable keeps the one added before rather than piling up
    // another source on the NPC each time.
    if (!footStepsFx || footStepsFx->is_destroyed()) footStepsFx = &object().add_component<engine::AudioSource>();
    footStepsFx->play_on_awake = false;
    footStepsFx->spatial_blend = 1;
    footStepsFx->volume = 1;
    footStepsFx->pitch = 1;
    footStepsFx->doppler_level = 0;
    footStepsFx->bypass_effects = true;
    footStepsFx->bypass_listener_effects = true;
    footStepsFx->bypass_reverb_zones = true;
    footStepsFx->max_distance = 10;
    footStepsFx->rolloff = engine::Rolloff::Linear;

    searchMask = kSearchLayers;

    // Without a separate animated object, the animation components are looked up on the NPC
    // itself.
    if (gone(objectWithAnims)) objectWithAnims = myTransform;
    engine::SceneObject& anims = objectWithAnims->object();
    if (useAnimator) {
        AnimatorComponent = anims.get_component<engine::Animator>();
        if (!AnimatorComponent) engine::log::info("AI '{}': no Animator on '{}'", object().name(), anims.name());
    } else {
        AnimationComponent = anims.get_component<engine::Animation>();
        if (AnimationComponent) {
            for (const engine::AnimationState& s : AnimationComponent->states()) {
                auto& state = AnimationComponent->state(s.name());
                state.wrap = engine::WrapMode::Loop;
            }
            // Must follow the loop above, which sets every state to Loop; a shot has to play once.
            if (auto* s = AnimationComponent->find_state("shoot")) {
                s->wrap = engine::WrapMode::Once;
                s->speed = shootAnimSpeed;
            }
            // The three movement clips share layer -1, while shoot keeps the layer it came with.
            for (const char* n : {"idle", "walk", "run"})
                if (auto* s = AnimationComponent->find_state(n)) s->layer = -1;
            if (auto* s = AnimationComponent->find_state("walk")) s->speed = walkAnimSpeed;
            if (auto* s = AnimationComponent->find_state("run")) s->speed = runAnimSpeed;
            AnimationComponent->stop();
        } else {
            engine::log::info("AI '{}': no Animation on '{}'", object().name(), anims.name());
        }
    }

    // The player and the weapon holder, as the main camera's CameraKick knows them; the
    // player object by name when the camera has none.
    playerObj = nullptr;
    engine::SceneObject* holder_object = nullptr;
    if (engine::SceneObject* camera = scene().find("Main Camera", true))
        if (auto* kick = camera->get_component<CameraKick>()) {
            playerObj = kick->playerObj;
            holder_object = kick->weaponObj;
        }
    if (!playerObj) playerObj = scene().find("FPS Player", true);
    playerTransform = playerObj ? &playerObj->transform() : nullptr;
    weaponHolderComponent = holder_object ? holder_object->get_component_in_children<kit::WeaponHolder>(true) : nullptr;
    if (!weaponHolderComponent && playerObj)
        weaponHolderComponent = playerObj->get_component_in_children<kit::WeaponHolder>(true);
    playerWalker = playerObj ? playerObj->get_component<kit::Walker>() : nullptr;
    playerBody = playerObj ? playerObj->get_component<kit::PlayerBody>() : nullptr;
    attackComponent = get_component<kit::NpcAttack>();
    agent = get_component<engine::NavAgent>();

    if (agent) {
        agent->speed = runSpeed;
        agent->acceleration = 60;
        if (capsule) agent->radius = capsule->radius;
    }
    // The arrival distance scales with body size: a capsule 2 m high counts as arrived within 2.5
    // m.
    if (capsule) pickNextWaypointDistance = capsule->height * 1.25f;
    // attackRange is the base value; attackRangeAmt is the working one, which update_range widens
    // after a hit.
    attackRangeAmt = attackRange;

    if (useAnimator && AnimatorComponent) {
        AnimatorComponent->set_bool("Idle", true);
        AnimatorComponent->set_bool("Walk", false);
        AnimatorComponent->set_bool("Run", false);
    } else if (AnimationComponent) {
        AnimationComponent->cross_fade("idle", 0.3f);
    }

    // An NPC that npc_prepare_spawn has already marked as spawned does not start its behaviour
    // here.
    if (!spawned) start_routine(SpawnNPC());
}

void AI::on_start() {
    NPCMgrObj = scene().find(kit::NpcRegistry::kObjectName, true);
    registryComponent = NPCMgrObj ? NPCMgrObj->get_component<kit::NpcRegistry>() : nullptr;
    if (!registryComponent) registryComponent = kit::NpcRegistry::find(scene());

    // A chance above 1 keeps every NPC, as 1 does; 0 keeps one only on a draw of exactly 0.
    if (engine::random().value() > randomSpawnChance) {
        // Returns before the registration below, so an NPC drawn out of the scene is not added to
        // the registry.
        scene().destroy(object());
        return;
    }
    if (registryComponent) registryComponent->add(*this);
}

engine::Routine AI::SpawnNPC() {
    co_await engine::wait_seconds(1);
    // Without an agent on the nav mesh no behaviour routine starts, not even footsteps, and the
    // NPC stays where it is.
    if (!agent || !agent->is_on_nav_mesh()) {
        engine::log::info(
            "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to "
            "navmesh.");
        co_return;
    }
    start_routine(PlayFootSteps());

    // Hunting takes precedence: the co_return below means that neither the waypoints nor the watch
    // is started.
    if (huntPlayer && playerTransform) {
        factionNum = 2;
        target_player_body();
        lastVisibleTargetPosition = aim_point();
        attackRange = 2048;
        start_routine(AttackTarget());
        speedAmt = runSpeed;
        MoveTowards(target->position());
        co_return;
    }
    // firstWaypoint counts from 1: a value of 3 picks list entry 2. An out-of-range number or a
    // destroyed waypoint falls through to standing watch.
    const auto* list = waypointGroup ? &waypointGroup->list() : nullptr;
    if (list && firstWaypoint >= 1 && firstWaypoint <= static_cast<int>(list->size()) &&
        !gone((*list)[firstWaypoint - 1])) {
        curWayPoint = (*list)[firstWaypoint - 1];
        speedAmt = runSpeed;
        startPosition = curWayPoint->position();
        MoveTowards(startPosition);
        start_routine(Patrol());
        co_return;
    }
    MoveTowards(startPosition);
    start_routine(StandWatch());
}

// --- the kit's side -----------------------------------------------------------------------

void AI::npc_target_player(float eye_height) {
    // Uses the eye height the caller supplies, where target_player_body works it out from the
    // walker's capsule.
    if (!playerTransform || player_dead()) return;
    target = playerTransform;
    targetEyeHeight = eye_height;
    TargetAIComponent = nullptr;
}

void AI::npc_target_npc(kit::NpcBrain& other, bool from_search) {
    engine::Transform& t = other.transform();
    target = &t;
    // Null when the other brain is not an AI; target is set either way.
    TargetAIComponent = dynamic_cast<AI*>(&other);
    targetEyeHeight = other.npc_eye_height();
    // The same point aim_point() gives. In a fight AttackTarget rewrites it on each pass, so a
    // target taken in retaliation needs no value here.
    if (from_search) lastVisibleTargetPosition = t.position() + t.up() * targetEyeHeight;
}

// Each hit stamps the time that widens the attack range, but only a heavy one can change the
// target.
void AI::npc_damaged(double at, bool heavy, bool by_player, kit::NpcBrain* attacker) {
    attackedTime = static_cast<float>(at);
    hit_ever_ = true;
    if (!heavy) return;
    damaged = true;
    if (by_player) {
        if (!ignoreFriendlyFire && playerTransform) {
            target_player_body();
            // From here on a friendly NPC treats the player as an enemy in CanSeeTarget.
            playerAttacked = true;
        }
    } else if (attacker && attacker != this) {
        npc_target_npc(*attacker, false);
    }
}

void AI::npc_prepare_spawn(kit::NpcSpawner& spawner, kit::WaypointGroup* waypoints, int first_waypoint,
                           bool hunt_player) {
    // These fields steer SpawnNPC, so they must be set before it gets past its one-second wait. A
    // false hunt_player leaves an existing huntPlayer as it was.
    spawned = true;
    spawnerComponent = &spawner;
    waypointGroup = waypoints;
    firstWaypoint = first_waypoint;
    walkOnPatrol = false;
    if (hunt_player) huntPlayer = true;
}

void AI::npc_died() {
    // A routine stopped halfway cannot reset its own flags. Left as they were, turning would keep
    // AttackTarget from starting a new turn and attackFinished would make MoveTowards drop its
    // orders.
    stop_all_routines();
    turning = false;
    attackFinished = true;
}

// --- helpers ------------------------------------------------------------------------------

glm::vec3 AI::eye() const { return myTransform->position() + myTransform->up() * eyeHeight; }

// Needs a non-null target; targetEyeHeight must belong to that target, which is why the two are
// set together.
glm::vec3 AI::aim_point() const { return target->position() + target->up() * targetEyeHeight; }

// A quarter of the body height above the player's position: 2 m gives 0.5 m. The capsule's current
// height is preferred to the standing height.
float AI::player_eye_height() const {
    if (!playerWalker) return 0;
    const engine::CapsuleCollider* body = playerWalker->capsule();
    return (body ? body->height : playerWalker->standing_height) * 0.25f;
}

// A player without a PlayerBody counts as alive.
bool AI::player_dead() const { return playerBody && playerBody->dead(); }

void AI::target_player_body() {
    // With the player dead the previous target is kept, so callers cannot assume that target is
    // set afterwards.
    if (player_dead()) return;
    target = playerTransform;
    targetEyeHeight = player_eye_height();
    TargetAIComponent = nullptr;
}

// Null when there is no usable lean object; callers then work with the player's body.
engine::Transform* AI::lean_transform() const {
    if (!playerWalker || !playerWalker->lean_object || playerWalker->lean_object->is_destroyed()) return nullptr;
    return &playerWalker->lean_object->transform();
}

void AI::forget_dead_target() {
    // Destroyed targets are dropped first, then a dead player, then an NPC whose NpcDamage says it
    // is dead. An undestroyed object without that component counts as alive. The three target
    // fields are cleared together so that none outlives the others.
    if (!target) return;
    // A corpse stays in the scene for a while with its capsule off: without this the NPC
    // would go on shooting at it until it is removed.
    bool dead = gone(target);
    // The player is the target by its body or its lean object.
    if (!dead && (target == playerTransform || target == lean_transform())) dead = player_dead();
    else if (!dead)
        if (const auto* health = target->object().get_component<kit::NpcDamage>()) dead = health->dead();
    if (!dead) return;
    target = nullptr;
    targetCol = nullptr;
    TargetAIComponent = nullptr;
}

void AI::stop_agent() {
    if (agent) agent->stop();
}

void AI::idle_pose() {
    if (useAnimator) {
        // Only turns Idle on. StandWatch calls SetSpeed(0) just before, which turns Walk and Run
        // off.
        if (AnimatorComponent) AnimatorComponent->set_bool("Idle", true);
    } else if (AnimationComponent) {
        AnimationComponent->cross_fade("idle", 0.3f);
    }
}

// --- perception ---------------------------------------------------------------------------

bool AI::CanSeeTarget() {
    // Works in stages: hear a recent shot, choose between the player's body and lean object, check
    // the range, then cast from eye to aim point for anything in between. It is more than a query,
    // since it may replace target and it refreshes the distance, direction and sightBlocked that
    // go with it.
    forget_dead_target();
    const double t_now = now();
    const glm::vec3 e = eye();
    engine::Transform* lean = lean_transform();

    // A friendly NPC pays the player no heed until the player has attacked it.
    if ((factionNum != 1 || playerAttacked) && playerTransform && !player_dead()) {
        const glm::vec3 p = playerTransform->position() + playerTransform->up() * player_eye_height();
        const float d = glm::distance(e, p);
        // Hearing applies only while the NPC is free or already after the player, so a gunshot
        // does not pull it off another NPC.
        if (!heardPlayer && !huntPlayer && d < listenRange && (target == playerTransform || !target) &&
            weaponHolderComponent) {
            if (kit::Weapon* gun = weaponHolderComponent->current()) {
                currentWeaponComponent = gun;
                // A shot fired at 10 s can be heard until 12 s. Hearing returns true without a
                // sight test and allows 6 s of pursuit.
                if (gun->shot_start_time + 2 > t_now && !gun->silent_shots) {
                    target_player_body();
                    timeout = static_cast<float>(t_now + 6);
                    heardPlayer = true;
                    return true;
                }
            }
        }
        if (huntPlayer) target_player_body();
        if (d < attackRangeAmt && lean && playerWalker) {
            const float amount = std::abs(playerWalker->lean_amount());
            // Beyond 2 m, a lean of more than 0.1 to either side moves the aim to the lean object
            // itself, hence eye height 0. Coming closer than 2 m or straightening up moves it back
            // to the body.
            if (d > 2 && amount > 0.1f && target == playerTransform) {
                target = lean;
                targetEyeHeight = 0;
            }
            if ((d < 2 || amount < 0.1f) && target == lean) target_player_body();
        }
    }

    if (!target) return false;
    const glm::vec3 aim = aim_point();
    targetDistance = glm::distance(aim, e);
    // When eye and aim point coincide, dividing by the distance would be a division by zero, so
    // the forward direction stands in.
    targetDirection = targetDistance > 0 ? (aim - e) / targetDistance : myTransform->forward();
    if (targetDistance > attackRangeAmt) {
        sightBlocked = true;
        return false;
    }

    const bool at_body = target == playerTransform;
    const bool at_lean = lean && target == lean;
    const float own_radius = capsule ? capsule->radius : 0.5f;
    // An own radius of 0.5 gives a sphere of 0.25 for the player's body and 0.005 for the lean
    // object. Other targets get a plain ray.
    const float cast_radius = at_body ? own_radius * 0.5f : at_lean ? own_radius * 0.01f : 0.0f;
    if (at_body || at_lean)
        engine::physics::sphere_cast_all(e, cast_radius, targetDirection, targetDistance, searchMask, hits);
    else engine::physics::raycast_all(e, targetDirection, targetDistance, searchMask, hits);
    sightBlocked = false;
    targetCol = target->object().get_component<engine::Collider>();

    // The cast ends at the aim point, so a hit on anything but the target or the NPC's own capsule
    // counts as an obstacle.
    for (const engine::RaycastHit& h : hits) {
        if (h.collider == targetCol || h.collider == capsule) continue;
        sightBlocked = true;
        return false;
    }
    // A friendly NPC does not look (or shoot) through the player. The player's body is on
    // none of the sight layers and the lean sphere is a trigger, so they are tested here.
    if (factionNum == 1 && !playerAttacked && playerWalker && !at_body && !at_lean) {
        const engine::CapsuleCollider* body = playerWalker->capsule();
        const engine::SphereCollider* lean_sphere = playerWalker->lean_collider;
        // cast_radius is 0 on this path, because the target is neither the body nor the lean
        // object; the sweep is a thin line.
        if ((body && body->is_enabled() && engine::sphere_sweep_touches(e, aim, cast_radius, *body)) ||
            (lean_sphere && lean_sphere->is_enabled() &&
             engine::sphere_sweep_touches(e, aim, cast_radius, *lean_sphere))) {
            sightBlocked = true;
            return false;
        }
    }
    // Tells AttackTarget and RotateTowards to follow the lean object on their next pass.
    pursueTarget = at_lean;
    return true;
}

// Runs to where the target stands now rather than to the last point seen. During a shot it changes
// nothing.
void AI::SearchTarget(glm::vec3) {
    if (!attackFinished) return;
    if (!target) {
        timeout = 0;
        return;
    }
    // A hunter gets its destination from AttackTarget on each pass.
    if (huntPlayer) return;
    speedAmt = runSpeed;
    MoveTowards(target->position());
}

void AI::on_after_frame() {
    // myTransform is null until the component has first been enabled.
    if (!drawDebugGizmos || !engine::debug::enabled() || !myTransform) return;
    namespace dbg = engine::debug;
    const glm::vec3 pos = myTransform->position();
    dbg::sphere(pos, 0.2f, dbg::kYellow);
    dbg::sphere(pos + glm::vec3(0, eyeHeight, 0), 0.2f, dbg::kRed);
    const glm::vec3 e = eye();
    engine::RaycastHit hit;
    // Red marks a line from the eye to the last aim point that something interrupts, green a clear
    // one.
    const bool blocked =
        engine::physics::linecast(e, lastVisibleTargetPosition, engine::physics::kDefaultRaycastLayers, hit);
    const glm::vec3 colour = blocked ? dbg::kRed : dbg::kGreen;
    dbg::line(e, lastVisibleTargetPosition, colour);
    dbg::sphere(lastVisibleTargetPosition, 0.2f, colour);
    if (target && !gone(target)) dbg::line(e, target->position() + myTransform->up() * targetEyeHeight, dbg::kYellow);
}

// --- behaviour ----------------------------------------------------------------------------

void AI::update_range() {
    if (huntPlayer) return;
    // Before any damage the time of the last hit means nothing (game time starts at 0).
    attackRangeAmt = hit_ever_ && attackedTime + 6 > now() ? attackRange * 3 : attackRange;
}

bool AI::engage() {
    // Without a target there is nothing to look for: the registry's search finds one first
    // (so a friendly NPC that has lost the player does not come back at the sound of a shot).
    return (target && CanSeeTarget()) || heardPlayer;
}

void AI::search_registry() {
    // Whatever target comes of the search is examined by engage() on the caller's next cycle.
    if (registryComponent && !registryComponent->is_destroyed())
        registryComponent->find_target(object(), attackRangeAmt, factionNum);
}

engine::Routine AI::StandWatch() {
    // Guards startPosition in one-second cycles. Awaiting AttackTarget suspends the watch for the
    // whole fight, so the two do not give the agent rival orders.
    for (;;) {
        update_range();
        if (engage()) co_await start_routine(AttackTarget());
        else search_registry();
        // attackTime lies 2 s ahead of the last shot, so the NPC holds its ground for that long
        // before it walks back.
        if (attackTime < now()) {
            if (glm::distance(startPosition, myTransform->position()) > pickNextWaypointDistance) {
                speedAmt = walkSpeed;
                MoveTowards(startPosition);
            } else {
                speedAmt = 0;
                SetSpeed(0);
                // Stands with the agent still running: it has arrived anyway.
                idle_pose();
            }
        }
        co_await engine::wait_seconds(1);
    }
}

engine::Routine AI::Patrol() {
    for (;;) {
        // If the route disappears, the NPC goes back to guarding startPosition.
        if (gone(curWayPoint) || !waypointGroup || waypointGroup->is_destroyed()) {
            start_routine(StandWatch());
            co_return;
        }
        const glm::vec3 waypointPosition = curWayPoint->position();
        const float waypointDist = glm::distance(waypointPosition, myTransform->position());
        const int waypointNumber = waypointGroup->index_of(curWayPoint);
        const int last = static_cast<int>(waypointGroup->list().size()) - 1;

        const bool arrived = waypointDist < pickNextWaypointDistance;
        // A one-way patrol ends at the last waypoint, which becomes the post to guard. Until the
        // NPC arrives, this branch leaves curWayPoint unchanged.
        if (patrolOnce && waypointNumber == last) {
            if (arrived) {
                speedAmt = 0;
                startPosition = waypointPosition;
                start_routine(StandWatch());
                co_return;
            }
        } else if (arrived) {
            // A single waypoint leaves nowhere to go next, so it is guarded like the end of a
            // one-way patrol.
            if (last == 0) {
                speedAmt = 0;
                startPosition = waypointPosition;
                start_routine(StandWatch());
                co_return;
            }
            curWayPoint = PickNextWaypoint(curWayPoint, waypointNumber);
            // A spawner's NPC runs to its first waypoint and walks from then on.
            if (spawned) walkOnPatrol = true;
        }

        update_range();
        if (engage()) {
            co_await start_routine(AttackTarget());
            co_await engine::wait_seconds(1);
            continue;
        }
        search_registry();
        if (attackTime < now()) {
            speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
            // The waypoint of this cycle's start: at a waypoint the NPC pauses for a cycle.
            MoveTowards(waypointPosition);
        }
        co_await engine::wait_seconds(1);
    }
}

engine::Routine AI::AttackTarget() {
    // One pass per physics step until the target is lost, dead or out of range. The routines
    // awaiting this one resume only when it returns.
    for (;;) {
        forget_dead_target();
        if (huntPlayer) {
            // A hunter without a target takes the player again; if the player is dead, target
            // stays null and the hunt ends.
            if (!target && playerTransform) target_player_body();
            if (!target) co_return;
            speedAmt = runSpeed;
            MoveTowards(target->position());
        } else if (!target) {
            timeout = 0;
            // engage() reports true on heardPlayer alone, so leaving it set would send the caller
            // straight back here without a target.
            heardPlayer = false;
            co_await engine::next_frame();
            co_return;
        }

        const float distance = glm::distance(myTransform->position(), target->position());
        // Measured between the two positions, not from the eye. A hunter does not give up over
        // distance.
        if (distance > attackRangeAmt && !huntPlayer) {
            speedAmt = walkSpeed;
            target = nullptr;
            co_await engine::next_frame();
            timeout = 0;
            heardPlayer = false;
            co_return;
        }

        engine::Transform* lean = lean_transform();
        // pursueTarget comes from the latest completed sight test, so a change between body and
        // lean object shows here one pass later.
        lastVisibleTargetPosition = pursueTarget && lean ? lean->position() : aim_point();

        // A shot heard from beyond shooting range makes the NPC run towards the player before it
        // has seen anything.
        if (!huntPlayer && heardPlayer && target == playerTransform && distance > shootRange) {
            speedAmt = runSpeed;
            SearchTarget(lastVisibleTargetPosition);
        }

        if (CanSeeTarget()) {
            // Each sighting renews the 6 s during which a lost target is still chased.
            timeout = static_cast<float>(now() + 6);
            if (distance > shootRange) {
                if (!huntPlayer) SearchTarget(lastVisibleTargetPosition);
            } else {
                // A turn runs alongside this loop for about 4 s, much longer than one pass; the
                // flag prevents a second turn from competing with it.
                if (!turning) start_routine(RotateTowards(lastVisibleTargetPosition));
                speedAmt = 0;
                SetSpeed(0);
                if (agent) agent->speed = 0;
            }
            // Only the stored speed for the next move order changes; the agent itself stays at the
            // 0 set above until MoveTowards runs.
            speedAmt = runSpeed;

            const glm::vec3 forward = myTransform->forward();
            glm::vec3 to_aim = lastVisibleTargetPosition - eye();
            // Height is ignored, so a target above or below does not count as being off to the
            // side.
            to_aim.y = 0;
            float angle = 0;
            // Normalizing a vector of almost no length would give a meaningless direction; the
            // angle then stays 0 and counts as facing the target.
            if (glm::length(to_aim) > 1e-6f && glm::length(forward) > 1e-6f)
                angle = glm::degrees(glm::angle(glm::normalize(forward), glm::normalize(to_aim)));
            if (distance < shootRange && angle < shootAngle) {
                if (attackFinished) {
                    // Awaited, so no further pass of this loop runs until the shot and its pause
                    // are over.
                    co_await start_routine(Shoot());
                } else {
                    speedAmt = 0;
                    SetSpeed(0);
                    stop_agent();
                }
            }
        } else if (!huntPlayer && attackFinished) {
            // Within 6 s of the last sighting the NPC keeps running at the target; after that it
            // gives up.
            if (timeout > now()) {
                speedAmt = runSpeed;
                SetSpeed(runSpeed);
                SearchTarget(lastVisibleTargetPosition);
            } else {
                heardPlayer = false;
                speedAmt = 0;
                SetSpeed(0);
                stop_agent();
                // With target cleared, the next pass takes the exit at the top of the loop and
                // returns to the caller.
                target = nullptr;
                targetCol = nullptr;
                co_await engine::next_frame();
            }
        }
        co_await engine::next_physics_step();
    }
}

engine::Routine AI::Shoot() {
    // Until this is set again, MoveTowards and SearchTarget ignore orders. With delayShootTime 0.5
    // and shotDuration 1, the gun fires after 0.5 s and the flag returns 1.5 to 2.25 s later, plus
    // the length of the shoot clip when clips are used.
    attackFinished = false;
    if (useAnimator) {
        if (AnimatorComponent) AnimatorComponent->cross_fade("Attack", 0.1f, -1, 0);
    } else if (AnimationComponent) {
        AnimationComponent->cross_fade("shoot", 0.3f);
    }
    speedAmt = 0;
    SetSpeed(0);
    stop_agent();
    co_await engine::wait_seconds(delayShootTime);  // the gun is raised
    // A player who died while the gun came up is not shot at.
    forget_dead_target();
    // Fires at the stored point, which a turn still in progress may have updated during the delay.
    if (attackComponent && target) attackComponent->fire(lastVisibleTargetPosition);
    // Set in the future: patrol and watch give no move orders, and an Animator is kept out of
    // Idle, until it has passed.
    attackTime = static_cast<float>(now() + 2);
    const float r = engine::random().range(shotDuration, shotDuration + 0.75f);
    float pause = delayShootTime + r;
    if (!useAnimator && AnimationComponent)
        if (const auto* s = AnimationComponent->find_state("shoot")) pause += s->length();
    co_await engine::wait_seconds(pause);
    attackFinished = true;
}

// --- movement -----------------------------------------------------------------------------

void AI::MoveTowards(glm::vec3 position) {
    if (!attackFinished) return;  // dropped, not queued, during a shot
    if (agent) {
        agent->set_destination(position);
        // An earlier stop_agent() may have halted the agent, so a new destination alone is not
        // relied on.
        agent->resume();
        agent->speed = speedAmt;
    }
    SetSpeed(speedAmt);
}

void AI::SetSpeed(float speed) {
    // Sets the animation and the footstep rhythm, not the agent's speed. With a walkSpeed of 2, a
    // speed of 2 walks, 2.1 runs and 0 stands.
    if (speed > walkSpeed) {
        if (useAnimator) {
            if (AnimatorComponent) {
                // The three flags change together, so that two movement states are not on at once.
                AnimatorComponent->set_bool("Run", true);
                AnimatorComponent->set_bool("Walk", false);
                AnimatorComponent->set_bool("Idle", false);
            }
        } else if (AnimationComponent) {
            AnimationComponent->cross_fade("run", 0.3f);
        }
        stepInterval = runStepTime;
    } else if (speed > 0) {
        if (useAnimator) {
            if (AnimatorComponent) {
                AnimatorComponent->set_bool("Walk", true);
                AnimatorComponent->set_bool("Idle", false);
                AnimatorComponent->set_bool("Run", false);
            }
        } else if (AnimationComponent) {
            AnimationComponent->cross_fade("walk", 0.3f);
        }
        stepInterval = walkStepTime;
    } else {
        if (useAnimator) {
            if (AnimatorComponent) {
                // Stays out of idle while a shot runs and for 2 s after the last one.
                AnimatorComponent->set_bool("Idle", attackFinished && attackTime < now());
                AnimatorComponent->set_bool("Walk", false);
                AnimatorComponent->set_bool("Run", false);
            }
        } else if (AnimationComponent) {
            AnimationComponent->cross_fade("idle", 0.3f);
        }
        // A negative interval silences PlayFootSteps.
        stepInterval = -1;
    }
}

engine::Routine AI::RotateTowards(glm::vec3 position) {
    // Turns for 4 s from this moment, following the target as it moves, then clears the flag so
    // that AttackTarget can start another turn.
    const double turnTime = now();
    SetSpeed(0);
    stop_agent();
    for (;;) {
        if (now() >= turnTime + 4) {
            turning = false;
            co_return;
        }
        turning = true;
        forget_dead_target();
        if (engine::Transform* lean = lean_transform(); pursueTarget && lean) {
            position = lean->position();
        } else if (target) {
            lastVisibleTargetPosition = aim_point();
        } else {
            // With the target gone, the turn carries on towards the last position it was given.
            lastVisibleTargetPosition = position;
        }
        glm::vec3 direction = lastVisibleTargetPosition - myTransform->position();
        direction.y = 0;
        if (glm::length(direction) > 1e-6f) {
            // A rotationSpeed of 5 at 0.02 s a frame covers 0.4 of the remaining angle. The clamp
            // keeps a long frame from turning past the target.
            const float fraction = std::clamp(rotationSpeed * engine::time().frame_time * 4, 0.0f, 1.0f);
            myTransform->set_rotation(engine::math::slerp(
                myTransform->rotation(), engine::math::look_rotation(glm::normalize(direction)), fraction));
        }
        // Keeps the body upright by leaving only the rotation about the vertical axis.
        myTransform->set_euler_angles({0, myTransform->euler_angles().y, 0});
        co_await engine::next_frame();
    }
}

engine::Transform* AI::PickNextWaypoint(engine::Transform*, int n) {
    if (!waypointGroup) return nullptr;
    const auto& list = waypointGroup->list();
    const int k = static_cast<int>(list.size());
    if (k == 0) return nullptr;
    // A waypoint taken out of the group (or a list too short to walk) starts the route over.
    if (n < 0 || n >= k || k == 1) {
        countBackwards = false;
        return list[0];
    }
    // The route runs back and forth: three waypoints are visited as 0, 1, 2, 1, 0, 1. At least two
    // entries are certain here, so both turning points have a neighbour.
    if (countBackwards) {
        if (n != 0) return list[n - 1];
        countBackwards = false;
        return list[1];
    }
    if (n < k - 1) return list[n + 1];
    countBackwards = true;
    return list[n - 1];
}

engine::Routine AI::PlayFootSteps() {
    for (;;) {
        const double t = now();
        // Polled each frame, so a change of pace in SetSpeed affects the very next step. With an
        // interval of 0.5, a step at 10 s allows another just after 10.5 s.
        if (stepInterval > 0 && t > stepTime + stepInterval && !footSteps.empty() && footStepsFx) {
            engine::AudioClip* clip = footSteps[engine::random().range(0, static_cast<int>(footSteps.size()))];
            if (clip) {
                footStepsFx->clip = clip;
                footStepsFx->play_one_shot(clip);
            }
            // Advances even when the chosen clip is null, so an empty entry costs one silent step
            // instead of a new draw on the next frame.
            stepTime = static_cast<float>(t);
        }
        co_await engine::next_frame();
    }
}

}  // namespace game
