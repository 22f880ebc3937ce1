/*
 * Turns taps on the in-level buttons into hub events; the handlers keep no state and check
 * nothing, so a repeated tap raises its event again and the subscribers must cope with that.
 */
#include "game/screens/_game_ui_controller.h"

#include "game/core/_event_manager.h"

void _GameUIController::GamePaused() { _EventManager::GamePaused.raise(); }
void _GameUIController::GameFailed() { _EventManager::GameFailed.raise(); }
void _GameUIController::GameCompleted() { _EventManager::GameCompleted.raise(); }
void _GameUIController::Resume() { _EventManager::Resume.raise(); }
void _GameUIController::Home() { _EventManager::Home.raise(); }
void _GameUIController::Restart() { _EventManager::Restart.raise(); }
void _GameUIController::Next() { _EventManager::Next.raise(); }
void _GameUIController::OK() { _EventManager::OK.raise(); }
void _GameUIController::RateUs() { _EventManager::RateUs.raise(); }
