// One gun: its kind and feel, its rounds and ammunition, firing while the trigger is held
// (hitscan rays from the camera, one per bullet or pellet), reloading, and the bullet hit
// step. The view model is the weapon's object, tagged "gun", with its model child "Mesh".
#pragma once

#include "engine/audio/audio_clip.h"  // the clip fields' scene-data traits need the whole type
#include "engine/scene/component.h"
#include "engine/scene/frame_events.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace engine {
class AudioSource;
class SceneObject;
struct RaycastHit;
}  // namespace engine

namespace kit {

class PlayerBody;
class PlayerInput;
class WeaponHolder;

enum class WeaponKind { Sniper, Rifle, Pistol, Shotgun };

class Weapon : public engine::Component {
public:
    WeaponKind kind = WeaponKind::Rifle;
    int bullets_left = 30;              // rounds in the gun now
    int magazine_size = 30;             // magazine size
    int ammo = 120;                     // rounds carried outside the gun
    int pellets = 1;                    // rays per shot (a shotgun fires several)
    float fire_interval = 0.1f;         // s between shots
    float spread = 0.5f;                // degrees of random deviation per ray (hip fire)
    float zoom_spread = 0.1f;           // degrees while zoomed
    float range = 500;                  // m
    float damage = 10;                  // hit points taken from an NPC or the player per ray
    float reload_time = 1.5f;           // s
    float zoom_fov = 40;                // degrees of view while zoomed
    bool show_aiming_crosshair = true;  // false for sniper rifles (the scope is the aim)
    bool silent_shots = false;          // shots that NPCs do not hear
    bool carried = false;               // the carried flag: the player has this gun
    float recoil = 1;                   // degrees of upward kick per shot
    engine::AudioClip* fire_sound = nullptr;
    engine::AudioClip* reload_sound = nullptr;
    engine::AudioClip* empty_sound = nullptr;
    float impact_impulse = 2;               // N·s a hit gives a loose rigid body along the shot
    engine::SceneObject* muzzle = nullptr;  // where the muzzle flash shows (the gun's own object when none)

    // Game time of the last shot (the shot start time NPCs listen for); -10 before any.
    double shot_start_time = -10;
    bool reloading() const { return reloading_; }
    // The gun fires now if the trigger is held: it is its holder's current gun, the holder
    // is not switching, and the gun is not reloading.
    bool ready() const;
    WeaponHolder* holder() const { return holder_; }
    // Degrees of upward kick the view model shows now (rises by `recoil` a shot, then settles).
    float recoil_kick() const { return kick_; }

    // Reloads now if possible (not full, ammunition left, not already reloading).
    void reload();
    // One ray's hit: the bullet hit step (animals through the game's rules, NPCs through their
    // damage component, surfaces otherwise).
    void handle_hit(const engine::RaycastHit& hit, glm::vec3 direction);

    // Set by the holder that lists this gun: the gun fires only as that holder's current gun,
    // from its input, and its shots pass through the holder's object and its children.
    void attach(WeaponHolder* holder);
    // How far the view model is drawn: 0 holstered (lowered out of view), 1 in hand.
    void set_drawn(float amount);

    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_frame() override;

private:
    bool in_hand() const;
    void fire();
    void cast_ray(glm::vec3 origin, glm::vec3 direction, uint32_t mask);
    bool is_own(const engine::SceneObject& o) const;
    // A bullet's mark where it struck, and the hit in the frame's events.
    void impact(const engine::RaycastHit& hit, engine::HitKind kind);
    void place_mesh();
    engine::Routine reload_routine();

    double next_shot_time_ = 0;
    bool reloading_ = false;
    bool empty_clicked_ = false;  // the empty click of this trigger press has sounded
    WeaponHolder* holder_ = nullptr;
    PlayerInput* input_ = nullptr;
    PlayerBody* body_ = nullptr;
    engine::SceneObject* camera_ = nullptr;
    engine::AudioSource* audio_ = nullptr;
    engine::SceneObject* mesh_ = nullptr;
    glm::vec3 mesh_position_{0};
    glm::quat mesh_rotation_{1, 0, 0, 0};
    float kick_ = 0;
    float drawn_ = 1;
    engine::RoutineHandle reload_handle_;
};

}  // namespace kit

HUNT_ENUM(kit::WeaponKind, Sniper, Rifle, Pistol, Shotgun);

namespace kit {
HUNT_COMPONENT(Weapon, HUNT_FIELD(kind), HUNT_FIELD(bullets_left).at_least(0), HUNT_FIELD(magazine_size).at_least(1),
               HUNT_FIELD(ammo).at_least(0), HUNT_FIELD(pellets).at_least(1), HUNT_FIELD(fire_interval).at_least(0),
               HUNT_FIELD(spread).at_least(0), HUNT_FIELD(zoom_spread).at_least(0), HUNT_FIELD(range).at_least(0),
               HUNT_FIELD(damage), HUNT_FIELD(reload_time).at_least(0), HUNT_FIELD(zoom_fov).range(1, 179),
               HUNT_FIELD(show_aiming_crosshair), HUNT_FIELD(silent_shots), HUNT_FIELD(carried), HUNT_FIELD(recoil),
               HUNT_FIELD(fire_sound), HUNT_FIELD(reload_sound), HUNT_FIELD(empty_sound), HUNT_FIELD(impact_impulse),
               HUNT_FIELD(muzzle), HUNT_HANDLER(reload));
}  // namespace kit
