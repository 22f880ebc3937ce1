// The player's movement on a capsule character body: walk, sprint, jump, gravity, crouch,
// prone and lean, with the values the camera and the NPCs read. It moves in physics steps,
// relative to the main object's yaw; on the ground the input sets the pace, in the air the
// body keeps the horizontal velocity it left with. Only a standing walker jumps.
//
// The "FPS Player" layout (assets/templates/kit/fps_player.json; the object's origin is at
// its feet):
//   "FPS Player"  PlayerBody, PlayerInput, Walker, CharacterBody, Sights, HeadBob (and the
//                 WeaponHolder the game scene adds), at the root of the scene (PlayerBody::remove_root)
//     "Lean"      the lean object: moves sideways with the lean, carries the lean collider (a trigger)
//     "Camera Rig"   CameraRig: placed at the eye each frame, turned with the player
//       "Main Camera"  Camera, AudioListener, Animation; the game puts its camera component here
//         "Weapons"    the weapon holder's guns (view models tagged "gun" with a child "Mesh")
#pragma once

#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {
class CharacterBody;
}  // namespace engine

namespace kit {

class PlayerInput;
class PlayerBody;

enum class Stance { Standing, Crouching, Prone };

class Walker : public engine::Component {
public:
    float walk_speed = 4;                             // m/s
    float sprint_speed = 7.5f;                        // m/s, forward only
    float crouch_speed = 2;                           // m/s
    float prone_speed = 1;                            // m/s
    float jump_speed = 5;                             // m/s upwards at take-off
    float gravity = 20;                               // m/s²
    float standing_height = 2;                        // m, capsule height standing
    float crouching_height = 1.2f;                    // m
    float prone_height = 0.6f;                        // m
    float lean_distance = 0.5f;                       // m, sideways shift of the view at full lean
    float lean_speed = 4;                             // 1/s, how fast the lean follows its input
    engine::SceneObject* main_object = nullptr;       // the walker's main object (the player's own by default)
    engine::SceneObject* lean_object = nullptr;       // moves with the lean; carries lean_collider
    engine::SphereCollider* lean_collider = nullptr;  // the collider NPCs see around a corner

    // Read by the camera and the NPCs.
    Stance stance() const { return stance_; }
    bool crouched() const { return stance_ == Stance::Crouching; }
    bool prone() const { return stance_ == Stance::Prone; }
    bool sprint_active() const { return sprint_active_; }
    bool jumping() const { return jumping_; }
    bool grounded() const;
    float lean_amount() const { return lean_amount_; }      // [-1, 1], 0 when upright
    float lean_position() const { return lean_position_; }  // m, sideways camera shift of the lean
    float sideways_input() const { return sideways_input_; }
    // Height fallen in the last fall, set on landing (m, 0 while airborne or before any).
    float falling_distance() const { return falling_distance_; }
    glm::vec3 velocity() const { return velocity_; }
    engine::CharacterBody* body() const { return body_; }
    // The body capsule (the character body's capsule).
    engine::CapsuleCollider* capsule() const;
    // Changes stance now (the capsule shrinks or grows, its feet staying at the object's
    // origin); false, with the stance kept, when a roof leaves no room to rise.
    bool set_stance(Stance s);
    // The capsule height of a stance.
    float height_of(Stance s) const;
    // Stops all movement for good (the player has died).
    void freeze() { frozen_ = true; }

    void on_create() override;
    void on_start() override;
    void on_physics_step() override;
    void on_frame() override;

private:
    bool room_to_rise(float to_height);
    bool dead() const;
    void update_lean(float dt);

    PlayerInput* input_ = nullptr;
    PlayerBody* player_body_ = nullptr;
    engine::CharacterBody* body_ = nullptr;
    Stance stance_ = Stance::Standing;
    bool sprint_active_ = false;
    bool jumping_ = false;
    bool frozen_ = false;
    bool was_grounded_ = true;
    bool crouch_was_ = false, prone_was_ = false;
    float lean_amount_ = 0;
    float lean_position_ = 0;
    float sideways_input_ = 0;
    float falling_distance_ = 0;
    float fall_start_y_ = 0;
    glm::vec3 velocity_{0};
    glm::vec3 lean_base_{0};                // the lean object's local position upright and standing
    std::vector<engine::RaycastHit> hits_;  // scratch for the roof check
};

HUNT_COMPONENT(Walker, HUNT_FIELD(walk_speed).at_least(0), HUNT_FIELD(sprint_speed).at_least(0),
               HUNT_FIELD(crouch_speed).at_least(0), HUNT_FIELD(prone_speed).at_least(0), HUNT_FIELD(jump_speed),
               HUNT_FIELD(gravity), HUNT_FIELD(standing_height), HUNT_FIELD(crouching_height), HUNT_FIELD(prone_height),
               HUNT_FIELD(lean_distance), HUNT_FIELD(lean_speed), HUNT_FIELD(main_object), HUNT_FIELD(lean_object),
               HUNT_FIELD(lean_collider));

}  // namespace kit

HUNT_ENUM(kit::Stance, Standing, Crouching, Prone);
