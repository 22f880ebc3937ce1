/*
 * Repeats by hand the initial values written in the header, so a default changed there must be
 * changed here too, or tests start from different state.
 */
#include "game/core/constants.h"

namespace game {

void Constants::reset_for_tests() {
    timeUp = false;
    GameCompleted = false;
    GamePaused = false;
    GameFailed = false;
    level = 1;
    killCounter = 0;
    totalEnemies = 1;
    LastLevelUnLock = "LastLevelUnLock";
    totalCoins = "totalCoins";
    constSelectedSniper = SniperType::Sniper;
    constSelectedRifle = RiflesType::AK47;
    constSelectedPistol = Pistols::m1911;
    constSelectedGunType = GunType::Pistol;
    constSelectedGunNumber = 0;
}

}  // namespace game
