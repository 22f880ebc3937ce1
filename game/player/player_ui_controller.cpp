/*
 * Passes each control's call on as an EventManager event and keeps no state of its own, so the
 * subscribers decide what a press does.
 */
#include "game/player/player_ui_controller.h"

#include "game/core/event_manager.h"

namespace game {

void PlayerUIController::FirePressed() { EventManager::FirePressed.raise(); }
void PlayerUIController::FireReleased() { EventManager::FireReleased.raise(); }
void PlayerUIController::JumpPressed() { EventManager::JumpPressed.raise(); }
void PlayerUIController::JumpUnPressed() { EventManager::JumpUnPressed.raise(); }
void PlayerUIController::ZoomPressed() { EventManager::ZoomPressed.raise(); }
void PlayerUIController::ZoomReleased() { EventManager::ZoomReleased.raise(); }
void PlayerUIController::RunPressed() { EventManager::RunPressed.raise(); }
void PlayerUIController::RunReleased() { EventManager::RunReleased.raise(); }
void PlayerUIController::GunChangePressed() { EventManager::GunChangePressed.raise(); }
void PlayerUIController::GunChangeReleased() { EventManager::GunChangeReleased.raise(); }
// The event carries no value; PlayerUIManager reads the slider itself.
void PlayerUIController::ZoomValueChange() { EventManager::ZoomValueChange.raise(); }

void PlayerUIController::Reload(int i) {
    if (i == 0) EventManager::Reload.raise();
}

void PlayerUIController::on_frame() {
    // PlayerUIManager answers this by also raising GameFailed when the health bar reads 0.
    EventManager::PlayerHealth.raise();
    // Its handler there also hides the zoom slider once the zoom is over.
    EventManager::AmmoCount.raise();
}

}  // namespace game
