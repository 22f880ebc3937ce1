#include "kit/weapons/weapon.h"

#include "engine/audio/audio_source.h"
#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "kit/npc/npc_damage.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/weapons/effects.h"
#include "kit/weapons/game_rules.h"
#include "kit/weapons/weapon_holder.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

constexpr float kRecoilReturn = 10;    // 1/s, how fast the view model's kick settles
constexpr float kHolsterDrop = 0.35f;  // m the view model sinks when holstered
constexpr float kSkip = 0.02f;         // m a ray goes on past the player's own collider
constexpr int kMaxSkips = 4;           // the player's capsule, lean sphere and view models at most

}  // namespace

void Weapon::on_create() {
    audio_ = get_component<engine::AudioSource>();
    if (!audio_) {
        audio_ = &object().add_component<engine::AudioSource>();
        audio_->play_on_awake = false;
    }
    // The view model's resting pose: recoil and holstering move it from there.
    if (engine::Transform* m = transform().find("Mesh")) {
        mesh_ = &m->object();
        mesh_position_ = m->local_position();
        mesh_rotation_ = m->local_rotation();
    }
}

void Weapon::on_enable() {
    camera_ = scene().find("Main Camera", true);
    next_shot_time_ = std::min(next_shot_time_, engine::time().time);
    empty_clicked_ = false;
}

void Weapon::on_disable() {
    // A holstered gun's reload is broken off; its rounds stay as they were.
    if (reloading_) {
        stop_routine(reload_handle_);
        reloading_ = false;
    }
    kick_ = 0;
    place_mesh();
}

void Weapon::attach(WeaponHolder* holder) {
    holder_ = holder;
    input_ = holder ? holder->input() : nullptr;
    body_ = nullptr;
    if (holder) {
        engine::SceneObject& owner = holder->input_object ? *holder->input_object : holder->object();
        body_ = owner.get_component<PlayerBody>();
        if (!body_) body_ = holder->object().get_component<PlayerBody>();
    }
}

bool Weapon::in_hand() const {
    return holder_ && holder_->is_enabled() && !holder_->switching() && holder_->current() == this;
}

bool Weapon::ready() const { return is_enabled() && in_hand() && !reloading_; }

void Weapon::set_drawn(float amount) {
    drawn_ = std::clamp(amount, 0.0f, 1.0f);
    place_mesh();
}

void Weapon::place_mesh() {
    if (!mesh_ || mesh_->is_destroyed()) return;
    engine::Transform& t = mesh_->transform();
    t.set_local_position(mesh_position_ + glm::vec3(0, -kHolsterDrop * (1 - drawn_), 0));
    // A turn about -x lifts the muzzle.
    t.set_local_rotation(mesh_rotation_ * glm::angleAxis(glm::radians(-kick_), glm::vec3(1, 0, 0)));
}

void Weapon::on_frame() {
    if (kick_ > 0) {
        kick_ -= kick_ * std::min(1.0f, engine::time().frame_time * kRecoilReturn);
        if (kick_ < 1e-3f) kick_ = 0;
        place_mesh();
    }
    if (!input_ || !input_->is_enabled() || !in_hand()) return;

    if (input_->reload_requested) {
        input_->reload_requested = false;
        reload();
    }
    if (!reloading_ && bullets_left <= 0 && ammo > 0) reload();

    if (!input_->fire_held) {
        empty_clicked_ = false;
        return;
    }
    if (reloading_) return;
    if (bullets_left <= 0) {
        if (!empty_clicked_) {
            empty_clicked_ = true;
            if (empty_sound) audio_->play_one_shot(empty_sound);
        }
        return;
    }
    // A tolerance of a microsecond, so that an interval of whole frames is not a frame late.
    if (engine::time().time + 1e-6 >= next_shot_time_) fire();
}

void Weapon::fire() {
    const double now = engine::time().time;
    next_shot_time_ = now + fire_interval;
    --bullets_left;
    shot_start_time = now;

    if (camera_ && camera_->is_destroyed()) camera_ = nullptr;
    if (!camera_) {
        camera_ = scene().find("Main Camera", true);
        if (!camera_) {
            engine::log::warn("weapon '{}': no object named 'Main Camera'; it fires along its own forward",
                              object().name());
            camera_ = &object();
        }
    }
    const engine::Transform& eye = camera_->transform();
    const glm::vec3 origin = eye.position(), forward = eye.forward(), right = eye.right(), up = eye.up();

    engine::report(engine::ShotFired{&object(), origin, forward});
    if (fire_sound) audio_->play_one_shot(fire_sound);
    const engine::SceneObject& flash = muzzle && !muzzle->is_destroyed() ? *muzzle : object();
    Effects::instance().add(EffectKind::Muzzle, flash.transform().position(), forward);
    kick_ += recoil;
    place_mesh();

    // The player's own layer is left out (unless it is the default layer everything shares).
    uint32_t mask = engine::physics::kDefaultRaycastLayers;
    if (holder_ && holder_->object().layer() != 0) mask &= ~(1u << holder_->object().layer());
    const float deviation = glm::radians(body_ && body_->zoomed ? zoom_spread : spread);
    const int rays = std::max(1, pellets);
    for (int i = 0; i < rays; ++i) {
        const glm::vec2 d = engine::random().inside_unit_circle() * deviation;
        cast_ray(origin, glm::normalize(forward + right * std::tan(d.x) + up * std::tan(d.y)), mask);
    }
}

bool Weapon::is_own(const engine::SceneObject& o) const {
    const engine::SceneObject* player = holder_ ? &holder_->object() : nullptr;
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == player || p == camera_) return true;
    return false;
}

void Weapon::cast_ray(glm::vec3 origin, glm::vec3 direction, uint32_t mask) {
    engine::RaycastHit hit;
    float travelled = 0;
    for (int i = 0; i <= kMaxSkips && travelled < range; ++i) {
        if (!engine::physics::raycast(origin + direction * travelled, direction, range - travelled, mask, hit)) return;
        if (!hit.object || !is_own(*hit.object)) {
            hit.distance += travelled;
            handle_hit(hit, direction);
            return;
        }
        // The player's capsule or lean collider: the bullet goes on beyond it.
        travelled += hit.distance + kSkip;
    }
}

void Weapon::handle_hit(const engine::RaycastHit& hit, glm::vec3 direction) {
    if (!hit.object || hit.object->is_destroyed()) return;
    engine::SceneObject& target = *hit.object;
    if (target.compare_tag("Animal")) {
        // Animals take what the game's rules give them, whatever this gun's damage; a hit
        // they refuse (a dying animal) leaves no mark.
        if (game_rules().animal_hit(target, hit)) impact(hit, engine::HitKind::Flesh);
        return;
    }
    if (auto* npc = target.get_component_in_parent<NpcDamage>()) {
        npc->apply_damage(damage, true, nullptr);
        impact(hit, engine::HitKind::Flesh);
        return;
    }
    if (hit.collider && impact_impulse > 0)
        if (engine::RigidBody* rb = hit.collider->attached_rigidbody(); rb && !rb->is_kinematic && rb->mass > 0)
            rb->add_velocity(glm::normalize(direction) * (impact_impulse / rb->mass));
    impact(hit, engine::HitKind::Surface);
}

void Weapon::impact(const engine::RaycastHit& hit, engine::HitKind kind) {
    // The level's boundary posts are tagged to stay clean; the hit still counts as one.
    if (!(hit.object && hit.object->compare_tag("NoHitMark")))
        Effects::instance().add(kind == engine::HitKind::Flesh ? EffectKind::Flesh : EffectKind::Surface, hit.point,
                                hit.normal, hit.object);
    engine::report(engine::BulletHit{hit.object, hit.point, hit.normal, kind, &object()});
}

void Weapon::reload() {
    if (reloading_ || !is_enabled() || bullets_left >= magazine_size || ammo <= 0) return;
    reloading_ = true;
    // Before anything else: the game ends a sniper zoom here.
    game_rules().reload_begins(*this);
    if (!is_enabled()) {  // the rules holstered the gun
        reloading_ = false;
        return;
    }
    if (reload_sound) audio_->play_one_shot(reload_sound);
    reload_handle_ = start_routine(reload_routine());
}

engine::Routine Weapon::reload_routine() {
    co_await engine::wait_seconds(reload_time);
    const int rounds = std::clamp(magazine_size - bullets_left, 0, ammo);
    bullets_left += rounds;
    ammo -= rounds;
    reloading_ = false;
}

}  // namespace kit
