// The gun shop's buttons: each handler raises the hub event of its own name and does
// nothing else.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace game {

class UIController : public engine::Component {
public:
    void NextGun();
    void PrevGun();
    void PistolsSelect();
    void SniperSelect();
    void RiflesSelect();
    void NextWeaponSelection();
    void buyClick();
    void Back();
};

HUNT_COMPONENT_NAMED(UIController, "_UIController", HUNT_HANDLER(NextGun), HUNT_HANDLER(PrevGun),
                     HUNT_HANDLER(PistolsSelect), HUNT_HANDLER(SniperSelect), HUNT_HANDLER(RiflesSelect),
                     HUNT_HANDLER(NextWeaponSelection), HUNT_HANDLER(buyClick), HUNT_HANDLER(Back));

}  // namespace game
