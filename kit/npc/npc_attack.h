// An NPC's gun: one call of fire() shoots one round at an aim point, from the muzzle (or
// the NPC's eye), with some spread, along a ray that damages the player's body or another
// NPC it hits. Nothing is fired inside the fire interval of the last shot or while the gun
// reloads; an empty magazine reloads by itself.
#pragma once

#include "engine/audio/audio_clip.h"  // the sound fields' scene-data traits need the whole types
#include "engine/audio/audio_source.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {
class SceneObject;
}

namespace kit {

class NpcBrain;

// The last shot, for a front end's muzzle flash and tracer.
struct NpcShot {
    double time = -1;              // game time of the shot, -1 before any
    glm::vec3 position{0};         // where it left the gun
    glm::vec3 direction{0, 0, 1};  // unit direction it flew
    bool hit = false;              // it hit something within range
    glm::vec3 hit_point{0};        // where it hit, or the end of its range
};

class NpcAttack : public engine::Component {
public:
    float damage = 10;                      // taken from the player's hit points or an NPC's health per hit
    float fire_interval = 0.5f;             // s, the shortest time between two shots
    int magazine_size = 30;                 // rounds after a reload
    int bullets_left = 30;                  // rounds in the gun now
    float reload_time = 2;                  // s
    float range = 200;                      // m
    float spread = 2;                       // degrees, the largest deviation of a shot from the aim
    engine::SceneObject* muzzle = nullptr;  // where shots leave the gun; none: the NPC's eye
    uint32_t hit_layers = engine::physics::kDefaultRaycastLayers;  // what shots can hit
    engine::AudioClip* fire_sound = nullptr;                       // "shot_rifle" unless the scene says otherwise
    engine::AudioClip* reload_sound = nullptr;                     // "reload" unless the scene says otherwise
    float volume = 1;
    // Plays the sounds; none: the attack adds its own fully 3D source when created.
    engine::AudioSource* audio = nullptr;

    NpcShot last_shot;

    NpcAttack();

    // Fires one round at `aim_point` when can_fire(); true when it fired.
    bool fire(glm::vec3 aim_point);
    // The fire interval has passed since the last shot, the gun does not reload, rounds are left.
    bool can_fire() const;
    bool reloading() const { return reloading_; }
    // Starts a reload unless one runs or the magazine is full.
    void reload();
    // Where shots leave the gun now.
    glm::vec3 fire_origin() const;

    void on_create() override;

private:
    engine::Routine reload_routine();
    void hit(const engine::RaycastHit& hit);
    bool own(const engine::SceneObject* o) const;

    bool reloading_ = false;
    double last_shot_time_ = -1e9;
    std::vector<engine::RaycastHit> hits_;
};

HUNT_COMPONENT(NpcAttack, HUNT_FIELD(damage), HUNT_FIELD(fire_interval).at_least(0),
               HUNT_FIELD(magazine_size).at_least(1), HUNT_FIELD(bullets_left).at_least(0),
               HUNT_FIELD(reload_time).at_least(0), HUNT_FIELD(range).at_least(0), HUNT_FIELD(spread).at_least(0),
               HUNT_FIELD(muzzle), HUNT_FIELD(hit_layers), HUNT_FIELD(fire_sound), HUNT_FIELD(reload_sound),
               HUNT_FIELD(volume).range(0, 1), HUNT_FIELD(audio), HUNT_HANDLER(reload));

}  // namespace kit
