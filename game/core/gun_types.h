// The gun enumerations, each held as a 32-bit signed integer. Where a GunType is turned
// into text (a gun's ownership key), the text is the member's name as spelled here.
#pragma once

#include "engine/scene/field_traits.h"

#include <cstdint>
#include <string>

namespace game {

enum class GunType : int32_t { Pistol = 0, Sniper = 1, Rifle = 2 };
enum class SniperType : int32_t { Sniper = 0, Sniper2 = 1, AccuracyL96 = 2, SniperBarrett = 3 };
enum class RiflesType : int32_t { AK47 = 0, M4 = 1, MP5 = 2, Shotgun = 3 };
enum class Pistols : int32_t { m1911 = 0 };

// The member's name: "Pistol", "Sniper" or "Rifle".
const char* to_string(GunType type);
// The preference key that says whether a gun is owned: the category's name followed by the
// gun's position in decimal ("Sniper0", "Rifle3").
std::string gun_ownership_key(GunType type, int32_t position);

}  // namespace game

HUNT_ENUM(game::GunType, Pistol, Sniper, Rifle);
HUNT_ENUM(game::SniperType, Sniper, Sniper2, AccuracyL96, SniperBarrett);
HUNT_ENUM(game::RiflesType, AK47, M4, MP5, Shotgun);
HUNT_ENUM(game::Pistols, m1911);
