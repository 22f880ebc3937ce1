/*
 * Keeps no state and checks nothing: repeated or late presses reach the hub as they come, so a
 * guard such as ignoring a pause once the level is over belongs to the subscriber.
 */
#include "game/screens/game_ui_controller.h"

#include "game/core/event_manager.h"

namespace game {

void GameUIController::GamePaused() { EventManager::GamePaused.raise(); }
void GameUIController::GameFailed() { EventManager::GameFailed.raise(); }
void GameUIController::GameCompleted() { EventManager::GameCompleted.raise(); }
void GameUIController::Resume() { EventManager::Resume.raise(); }
void GameUIController::Home() { EventManager::Home.raise(); }
void GameUIController::Restart() { EventManager::Restart.raise(); }
void GameUIController::Next() { EventManager::Next.raise(); }
void GameUIController::OK() { EventManager::OK.raise(); }
void GameUIController::RateUs() { EventManager::RateUs.raise(); }

}  // namespace game
