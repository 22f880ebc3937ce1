// The event hub: 38 class-wide, parameterless multicast events through which screens
// and level rules talk. Controllers raise them from their button handlers; managers
// subscribe while enabled and unsubscribe when disabled. The lists start empty with the
// process and live until it ends; a scene change neither empties nor replaces them.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "game/core/hub_event.h"

#include <array>

class EventManager : public engine::Component {
public:
    static inline game::HubEvent FirePressed;
    static inline game::HubEvent FireReleased;
    static inline game::HubEvent ZoomPressed;
    static inline game::HubEvent ZoomReleased;
    static inline game::HubEvent GunChangePressed;
    static inline game::HubEvent GunChangeReleased;
    static inline game::HubEvent RunPressed;
    static inline game::HubEvent RunReleased;
    static inline game::HubEvent PlayerHealth;
    static inline game::HubEvent AmmoCount;
    static inline game::HubEvent Reload;
    static inline game::HubEvent Crouch;
    static inline game::HubEvent SitStand;
    static inline game::HubEvent ZoomValueChange;
    static inline game::HubEvent JumpPressed;
    static inline game::HubEvent JumpUnPressed;
    static inline game::HubEvent GamePaused;
    static inline game::HubEvent GameFailed;
    static inline game::HubEvent GameCompleted;
    static inline game::HubEvent Restart;
    static inline game::HubEvent Resume;
    static inline game::HubEvent Next;
    static inline game::HubEvent Home;
    static inline game::HubEvent OK;
    static inline game::HubEvent AlertMessageShow;
    static inline game::HubEvent NextGun;
    static inline game::HubEvent PrevGun;
    static inline game::HubEvent SelectGun;
    static inline game::HubEvent PistolsSelect;
    static inline game::HubEvent SniperSelect;
    static inline game::HubEvent RiflesSelect;
    static inline game::HubEvent NextWeaponSelection;
    static inline game::HubEvent Back;
    static inline game::HubEvent buyClick;
    static inline game::HubEvent MoreApps;
    static inline game::HubEvent RateUs;
    static inline game::HubEvent Yes;
    static inline game::HubEvent No;

    // Every event with its name, in declaration order.
    struct Named {
        const char* name;
        game::HubEvent* event;
    };
    static const std::array<Named, 38>& all();
};

HUNT_COMPONENT_NAMED(EventManager, "_EventManager");
