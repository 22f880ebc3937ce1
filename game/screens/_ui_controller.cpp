/*
 * Relays the gun shop's button taps to the event hub, so the buttons need no reference to
 * _UIManager, which subscribes to these events while enabled and does the selecting, buying and
 * scene changes.
 */
#include "game/screens/_ui_controller.h"

#include "game/core/_event_manager.h"

void _UIController::NextGun() { _EventManager::NextGun.raise(); }
void _UIController::PrevGun() { _EventManager::PrevGun.raise(); }
void _UIController::PistolsSelect() { _EventManager::PistolsSelect.raise(); }
void _UIController::SniperSelect() { _EventManager::SniperSelect.raise(); }
void _UIController::RiflesSelect() { _EventManager::RiflesSelect.raise(); }
void _UIController::NextWeaponSelection() { _EventManager::NextWeaponSelection.raise(); }
void _UIController::buyClick() { _EventManager::buyClick.raise(); }
void _UIController::Back() { _EventManager::Back.raise(); }
