/*
 * Turns gun categories into the text that ownership keys are built from.
 */
#include "game/core/gun_types.h"

namespace game {

const char* to_string(GunType type) {
    switch (type) {
        case GunType::Pistol: return "Pistol";
        case GunType::Sniper: return "Sniper";
        case GunType::Rifle: return "Rifle";
    }
    // Reached only by values outside the enumeration, which read as pistols.
    return "Pistol";
}

std::string gun_ownership_key(GunType type, int32_t position) { return to_string(type) + std::to_string(position); }

}  // namespace game
