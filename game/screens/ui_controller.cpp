/*
 * Turns the shop's button presses into events on the static hub. No selection or price is kept
 * here; UIManager, while enabled, hears all eight events and does the work.
 */
#include "game/screens/ui_controller.h"

#include "game/core/event_manager.h"

namespace game {

void UIController::NextGun() { EventManager::NextGun.raise(); }
void UIController::PrevGun() { EventManager::PrevGun.raise(); }
void UIController::PistolsSelect() { EventManager::PistolsSelect.raise(); }
void UIController::SniperSelect() { EventManager::SniperSelect.raise(); }
void UIController::RiflesSelect() { EventManager::RiflesSelect.raise(); }
void UIController::NextWeaponSelection() { EventManager::NextWeaponSelection.raise(); }
void UIController::buyClick() { EventManager::buyClick.raise(); }
void UIController::Back() { EventManager::Back.raise(); }

}  // namespace game
