// The game's two steps of the kit's weapon holder: when the holder is enabled, the gun
// chosen in the shop goes into position 4 of the weapon order as the only carried gun and
// the first weapon; once before its first frame the holder presses the gun-change input
// for 2 seconds of game time through the hub (except for the shotgun and the m1911).
#pragma once

#include "engine/routine/routine.h"

namespace kit {
class WeaponHolder;
}

namespace game {

// The position in the weapon order that the chosen gun takes.
inline constexpr int kChosenGunSlot = 4;

// A holder with none of the three category lists is not set up for the shop's guns: both
// steps leave it as the scene has it.
bool shop_holder(const kit::WeaponHolder& holder);
// Clears every carried flag, puts the chosen gun at position 4, carries it, selects it first.
void equip_chosen_gun(kit::WeaponHolder& holder);
// Starts the gun-change routine on the holder unless the chosen gun is rifle 3 or pistol 0.
void start_gun_change(kit::WeaponHolder& holder);
// GunChangePressed, 2 s of game time, GunChangeReleased.
engine::Routine gun_change();

}  // namespace game
