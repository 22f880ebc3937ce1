/*
 * Pairs each hub event with its name in one table, so that code can walk the events or find one by
 * text. The entries point at the class-wide events themselves, so raising or subscribing through
 * the table acts on the same lists as using the members directly.
 */
#include "game/core/event_manager.h"

namespace game {

const std::array<EventManager::Named, 38>& EventManager::all() {
    // Built on the first call and shared afterwards. A new event needs the count raised here and
    // in both signatures; a count larger than the rows leaves null entries at the end.
    static const std::array<Named, 38> events = {{
        {"FirePressed", &FirePressed},
        {"FireReleased", &FireReleased},
        {"ZoomPressed", &ZoomPressed},
        {"ZoomReleased", &ZoomReleased},
        {"GunChangePressed", &GunChangePressed},
        {"GunChangeReleased", &GunChangeReleased},
        {"RunPressed", &RunPressed},
        {"RunReleased", &RunReleased},
        {"PlayerHealth", &PlayerHealth},
        {"AmmoCount", &AmmoCount},
        {"Reload", &Reload},
        {"Crouch", &Crouch},
        {"SitStand", &SitStand},
        {"ZoomValueChange", &ZoomValueChange},
        {"JumpPressed", &JumpPressed},
        {"JumpUnPressed", &JumpUnPressed},
        {"GamePaused", &GamePaused},
        {"GameFailed", &GameFailed},
        {"GameCompleted", &GameCompleted},
        {"Restart", &Restart},
        {"Resume", &Resume},
        {"Next", &Next},
        {"Home", &Home},
        {"OK", &OK},
        {"AlertMessageShow", &AlertMessageShow},
        {"NextGun", &NextGun},
        {"PrevGun", &PrevGun},
        {"SelectGun", &SelectGun},
        {"PistolsSelect", &PistolsSelect},
        {"SniperSelect", &SniperSelect},
        {"RiflesSelect", &RiflesSelect},
        {"NextWeaponSelection", &NextWeaponSelection},
        {"Back", &Back},
        {"buyClick", &buyClick},
        {"MoreApps", &MoreApps},
        {"RateUs", &RateUs},
        {"Yes", &Yes},
        {"No", &No},
    }};
    return events;
}

}  // namespace game
