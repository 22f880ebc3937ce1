/*
 * Forwards each menu button press to the static event hub, so the buttons need no pointer to the
 * object that acts on it.
 */
#include "game/screens/main_menu_ui_controller.h"

#include "game/core/event_manager.h"

namespace game {

void MainMenuUIController::Play() { EventManager::Next.raise(); }
void MainMenuUIController::MoreApps() { EventManager::MoreApps.raise(); }
void MainMenuUIController::RateUs() { EventManager::RateUs.raise(); }
void MainMenuUIController::Yes() { EventManager::Yes.raise(); }
void MainMenuUIController::No() { EventManager::No.raise(); }

}  // namespace game
