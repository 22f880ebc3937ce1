/*
 * Turns an aim point into one resolved shot. fire() checks that the NPC lives and the gun is
 * ready, bends the aim by a random spread, records the shot, then walks the ray's hits and hands
 * the first foreign one to hit(), which deals the damage and reports the impact. Firing and
 * reloading meet in shared state: the rounds left, the reloading flag and the time of the last
 * shot. A shot that meets nothing still counts as fired.
 */
#include "kit/npc/npc_attack.h"

#include "engine/assets/assets.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "kit/npc/npc_brain.h"
#include "kit/npc/npc_damage.h"
#include "kit/player/player_body.h"

#include <algorithm>
#include <cmath>

namespace kit {

NpcAttack::NpcAttack() {
    // Defaults that scene data may replace (or clear with null).
    fire_sound = engine::Assets::instance().find<engine::AudioClip>("shot_rifle");
    reload_sound = engine::Assets::instance().find<engine::AudioClip>("reload");
}

void NpcAttack::on_create() {
    if (audio) return;
    // A source of its own: the NPC's other sources (footsteps) are set up for other sounds.
    audio = &object().add_component<engine::AudioSource>();
    audio->play_on_awake = false;
    audio->spatial_blend = 1;
    audio->min_distance = 2;
    audio->max_distance = 300;
}

glm::vec3 NpcAttack::fire_origin() const {
    if (muzzle && !muzzle->is_destroyed()) return muzzle->transform().position();
    const engine::Transform& t = transform();
    const NpcBrain* brain = get_component<NpcBrain>();
    // Without a brain the height is 0 and the shot starts at the NPC's origin.
    return t.position() + t.up() * (brain ? brain->npc_eye_height() : 0.0f);
}

bool NpcAttack::can_fire() const {
    // With a fire_interval of 0.5 a shot at 10.0 s allows the next from 10.5 s on; the start value
    // of -1e9 lets the very first one pass.
    return !reloading_ && bullets_left > 0 && engine::time().time >= last_shot_time_ + fire_interval;
}

void NpcAttack::reload() {
    if (reloading_ || bullets_left >= magazine_size || is_destroyed()) return;
    start_routine(reload_routine());
}

engine::Routine NpcAttack::reload_routine() {
    // Stays set across the wait, so can_fire() refuses shots and reload() refuses a second routine
    // until the rounds are in.
    reloading_ = true;
    if (audio && reload_sound && audio->is_enabled()) audio->play_one_shot(reload_sound, volume);
    co_await engine::wait_seconds(reload_time);
    bullets_left = magazine_size;
    reloading_ = false;
}

bool NpcAttack::own(const engine::SceneObject* o) const {
    // Climbs from the hit object to its root, so colliders on the NPC's children count as the NPC
    // too.
    for (; o; o = o->parent())
        if (o == &object()) return true;
    return false;
}

bool NpcAttack::fire(glm::vec3 aim_point) {
    if (const auto* health = get_component<NpcDamage>(); health && health->dead()) return false;
    if (!can_fire()) {
        // Reached with an empty gun, for example when the scene starts it with 0 rounds: the
        // refused shot still starts the reload.
        if (bullets_left <= 0) reload();
        return false;
    }
    const double now = engine::time().time;
    const glm::vec3 origin = fire_origin();
    glm::vec3 direction = aim_point - origin;
    // An aim point on top of the origin has no direction, and normalising it would divide by zero.
    direction = glm::length(direction) > 1e-5f ? glm::normalize(direction) : transform().forward();
    if (spread > 0) {
        // A uniform point in the cone of `spread` degrees around the aim.
        const glm::vec3 helper = std::abs(direction.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        // The helper axis changes for a nearly vertical aim, because a cross product with a
        // parallel axis has no length to normalise.
        const glm::vec3 side = glm::normalize(glm::cross(helper, direction));
        const glm::vec3 up = glm::cross(direction, side);
        // The offset is measured at distance 1: a spread of 2 degrees gives a disc of radius
        // tan(2°), about 0.035. The cap at 89 keeps the tangent from running off towards 90.
        const glm::vec2 r = engine::random().inside_unit_circle() * std::tan(glm::radians(std::min(spread, 89.0f)));
        direction = glm::normalize(direction + side * r.x + up * r.y);
    }

    last_shot_time_ = now;
    --bullets_left;
    // Recorded as a miss that ends at full range; a hit found below overwrites the last two
    // values.
    last_shot = NpcShot{now, origin, direction, false, origin + direction * range};
    engine::report(engine::ShotFired{&object(), origin, direction});
    if (audio && fire_sound && audio->is_enabled()) audio->play_one_shot(fire_sound, volume);

    // The nearest hit that is not the NPC itself (the ray starts inside its own capsule).
    engine::physics::raycast_all(origin, direction, range, hit_layers, hits_);
    // Stops at the first foreign hit, so it relies on hits_ being ordered from near to far.
    for (const engine::RaycastHit& h : hits_) {
        if (own(h.object)) continue;
        last_shot.hit = true;
        last_shot.hit_point = h.point;
        hit(h);
        break;
    }
    if (bullets_left <= 0) reload();
    return true;
}

void NpcAttack::hit(const engine::RaycastHit& h) {
    if (!h.object) return;
    engine::HitKind kind = engine::HitKind::Flesh;
    if (auto* body = h.object->get_component_in_parent<PlayerBody>()) {
        body->apply_damage(damage, &object());
    } else if (auto* npc = h.object->get_component_in_parent<NpcDamage>()) {
        // Passes the shooter's brain, null if it has none, so that the victim can turn on it.
        npc->apply_damage(damage, false, get_component<NpcBrain>());
    } else {
        kind = engine::HitKind::Surface;
    }
    engine::report(engine::BulletHit{h.object, h.point, h.normal, kind, &object()});
}

}  // namespace kit
