// The state that screens and level rules share: class-wide fields, one copy per process,
// given their initial values once and never reset by a scene change. Instances hold
// nothing; the component exists so that a scene can carry it.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "game/core/gun_types.h"

#include <cstdint>
#include <string>

namespace game {

class Constants : public engine::Component {
public:
    static inline bool timeUp = false;         // the current level's countdown has run out
    static inline bool GameCompleted = false;  // a completion dialogue has been shown (never cleared)
    static inline bool GamePaused = false;     // the pause dialogue has been opened (never cleared)
    static inline bool GameFailed = false;     // the failure or time-up dialogue has been shown
    static inline int32_t level = 1;           // [1, 10] the level being played or to be played next
    static inline int32_t killCounter = 0;     // target animals killed in the current level
    static inline int32_t totalEnemies = 1;    // the current level's kill target
    static inline std::string LastLevelUnLock = "LastLevelUnLock";  // key of the highest unlocked level
    static inline std::string totalCoins = "totalCoins";            // key of the coin balance
    static inline SniperType constSelectedSniper = SniperType::Sniper;
    static inline RiflesType constSelectedRifle = RiflesType::AK47;
    static inline Pistols constSelectedPistol = Pistols::m1911;
    static inline GunType constSelectedGunType = GunType::Pistol;  // category of the gun chosen in the shop
    static inline int32_t constSelectedGunNumber = 0;              // its position in the category, from 0

    // Puts every field back to its initial value, as a new process has them (tests only).
    static void reset_for_tests();
};

HUNT_COMPONENT_NAMED(Constants, "_Constants", HUNT_STATIC_FIELD(timeUp), HUNT_STATIC_FIELD(GameCompleted),
                     HUNT_STATIC_FIELD(GamePaused), HUNT_STATIC_FIELD(GameFailed), HUNT_STATIC_FIELD(level),
                     HUNT_STATIC_FIELD(killCounter), HUNT_STATIC_FIELD(totalEnemies),
                     HUNT_STATIC_FIELD(LastLevelUnLock), HUNT_STATIC_FIELD(totalCoins),
                     HUNT_STATIC_FIELD(constSelectedSniper), HUNT_STATIC_FIELD(constSelectedRifle),
                     HUNT_STATIC_FIELD(constSelectedPistol), HUNT_STATIC_FIELD(constSelectedGunType),
                     HUNT_STATIC_FIELD(constSelectedGunNumber));

}  // namespace game
