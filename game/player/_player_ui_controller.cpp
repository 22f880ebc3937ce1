/*
 * Turns calls for player controls into argument-free events on _EventManager, so whatever handles
 * fire, jump, zoom, run or gun change is reached only through those events. No state is kept here:
 * a press and its release are raised independently, and repeated calls raise repeatedly.
 */
#include "game/player/_player_ui_controller.h"

#include "game/core/_event_manager.h"

void _PlayerUIController::FirePressed() { _EventManager::FirePressed.raise(); }
void _PlayerUIController::FireReleased() { _EventManager::FireReleased.raise(); }
void _PlayerUIController::JumpPressed() { _EventManager::JumpPressed.raise(); }
void _PlayerUIController::JumpUnPressed() { _EventManager::JumpUnPressed.raise(); }
void _PlayerUIController::ZoomPressed() { _EventManager::ZoomPressed.raise(); }
void _PlayerUIController::ZoomReleased() { _EventManager::ZoomReleased.raise(); }
void _PlayerUIController::RunPressed() { _EventManager::RunPressed.raise(); }
void _PlayerUIController::RunReleased() { _EventManager::RunReleased.raise(); }
void _PlayerUIController::GunChangePressed() { _EventManager::GunChangePressed.raise(); }
void _PlayerUIController::GunChangeReleased() { _EventManager::GunChangeReleased.raise(); }
void _PlayerUIController::ZoomValueChange() { _EventManager::ZoomValueChange.raise(); }

void _PlayerUIController::Reload(int i) {
    // Only 0 raises the event; Reload(1), for instance, does nothing.
    if (i == 0) _EventManager::Reload.raise();
}

void _PlayerUIController::on_frame() {
    // Raised on every call, with no check for a change and no value passed, so handlers should
    // stay cheap.
    _EventManager::PlayerHealth.raise();
    _EventManager::AmmoCount.raise();
}
