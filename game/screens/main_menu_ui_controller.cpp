/*
 * Forwards each menu button press to the hub as an event, holding no state and calling no manager
 * directly.
 */
#include "game/screens/main_menu_ui_controller.h"

#include "game/core/_event_manager.h"

void MainMenuUIController::Play() { _EventManager::Next.raise(); }
void MainMenuUIController::MoreApps() { _EventManager::MoreApps.raise(); }
void MainMenuUIController::RateUs() { _EventManager::RateUs.raise(); }
void MainMenuUIController::Yes() { _EventManager::Yes.raise(); }
void MainMenuUIController::No() { _EventManager::No.raise(); }
