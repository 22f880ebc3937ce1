// The event hub: 38 class-wide, parameterless multicast events through which screens
// and level rules talk. Controllers raise them from their button handlers; managers
// subscribe while enabled and unsubscribe when disabled. The lists start empty with the
// process and live until it ends; a scene change neither empties nor replaces them.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "game/core/hub_event.h"

#include <array>

namespace game {

class EventManager : public engine::Component {
public:
    static inline HubEvent FirePressed;
    static inline HubEvent FireReleased;
    static inline HubEvent ZoomPressed;
    static inline HubEvent ZoomReleased;
    static inline HubEvent GunChangePressed;
    static inline HubEvent GunChangeReleased;
    static inline HubEvent RunPressed;
    static inline HubEvent RunReleased;
    static inline HubEvent PlayerHealth;
    static inline HubEvent AmmoCount;
    static inline HubEvent Reload;
    static inline HubEvent Crouch;
    static inline HubEvent SitStand;
    static inline HubEvent ZoomValueChange;
    static inline HubEvent JumpPressed;
    static inline HubEvent JumpUnPressed;
    static inline HubEvent GamePaused;
    static inline HubEvent GameFailed;
    static inline HubEvent GameCompleted;
    static inline HubEvent Restart;
    static inline HubEvent Resume;
    static inline HubEvent Next;
    static inline HubEvent Home;
    static inline HubEvent OK;
    static inline HubEvent AlertMessageShow;
    static inline HubEvent NextGun;
    static inline HubEvent PrevGun;
    static inline HubEvent SelectGun;
    static inline HubEvent PistolsSelect;
    static inline HubEvent SniperSelect;
    static inline HubEvent RiflesSelect;
    static inline HubEvent NextWeaponSelection;
    static inline HubEvent Back;
    static inline HubEvent buyClick;
    static inline HubEvent MoreApps;
    static inline HubEvent RateUs;
    static inline HubEvent Yes;
    static inline HubEvent No;

    // Every event with its name, in declaration order.
    struct Named {
        const char* name;
        HubEvent* event;
    };
    static const std::array<Named, 38>& all();
};

HUNT_COMPONENT_NAMED(EventManager, "_EventManager");

}  // namespace game
