// The player's guns: the weapon order, the per-category lists the game equips from, the
// first weapon, the current weapon, switching to the next carried gun when the wheel turns
// positive (the previous on negative), drawing and holstering.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <vector>

namespace engine {
class SceneObject;
}

namespace kit {

class PlayerInput;
class Weapon;

class WeaponHolder : public engine::Component {
public:
    std::vector<engine::SceneObject*> weapon_order;  // the guns the player can carry, by position (at least five)
    std::vector<engine::SceneObject*> sniper_list;   // one gun per sniper position of the shop
    std::vector<engine::SceneObject*> rifle_list;    // one gun per rifle position
    std::vector<engine::SceneObject*> pistol_list;   // one gun per pistol position
    int first_weapon = 0;                            // position in weapon_order selected at the start
    float switch_time = 0.4f;                        // s to holster one gun and draw the next
    engine::SceneObject* input_object = nullptr;     // carries the PlayerInput (the holder's own object when none)

    // The position in weapon_order of the gun in hand, -1 when none.
    int current_weapon = -1;
    Weapon* current() const;
    // Switches to the gun at this position if it is carried (not while switching).
    void select(int position);
    // Switches to the next carried gun in weapon_order (step +1) or the previous one (-1),
    // wrapping; stays when the current gun is the only one carried.
    void select_next(int step);
    // The gun at this position is in weapon_order and carried.
    bool carried(int position) const;
    bool switching() const { return switching_; }
    // The input the guns read: on input_object, or on the holder's own object.
    PlayerInput* input() const { return input_; }

    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_frame() override;

private:
    engine::Routine switch_to(int position);
    Weapon* weapon_at(int position) const;
    PlayerInput* input_ = nullptr;
    float last_wheel_ = 0;
    bool switching_ = false;
    // The gun in hand's weapon, found for this object of weapon_order.
    mutable const engine::SceneObject* current_object_ = nullptr;
    mutable Weapon* current_gun_ = nullptr;
};

HUNT_COMPONENT(WeaponHolder, HUNT_FIELD(weapon_order), HUNT_FIELD(sniper_list), HUNT_FIELD(rifle_list),
               HUNT_FIELD(pistol_list), HUNT_FIELD(first_weapon), HUNT_FIELD(switch_time).at_least(0),
               HUNT_FIELD(input_object));

}  // namespace kit
