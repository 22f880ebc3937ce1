// The controller half of the in-level player controls: the touch buttons and the zoom
// slider call its handlers, and each handler raises one event of the hub. Every frame it
// also raises the two events on which the player HUD refreshes.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace game {

class PlayerUIController : public engine::Component {
public:
    void FirePressed();
    void FireReleased();
    void JumpPressed();
    void JumpUnPressed();
    void ZoomPressed();
    void ZoomReleased();
    void RunPressed();
    void RunReleased();
    void GunChangePressed();
    void GunChangeReleased();
    void ZoomValueChange();
    // Raises Reload for 0 only; the reload button is bound with 0.
    void Reload(int i);

    // PlayerHealth, then AmmoCount.
    void on_frame() override;
};

HUNT_COMPONENT_NAMED(PlayerUIController, "_PlayerUIController", HUNT_HANDLER(FirePressed), HUNT_HANDLER(FireReleased),
                     HUNT_HANDLER(JumpPressed), HUNT_HANDLER(JumpUnPressed), HUNT_HANDLER(ZoomPressed),
                     HUNT_HANDLER(ZoomReleased), HUNT_HANDLER(RunPressed), HUNT_HANDLER(RunReleased),
                     HUNT_HANDLER(GunChangePressed), HUNT_HANDLER(GunChangeReleased), HUNT_HANDLER(ZoomValueChange),
                     HUNT_HANDLER(Reload));

}  // namespace game
