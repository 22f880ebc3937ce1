// The in-level buttons: the pause button and the buttons of the objective, pause,
// failure, time-up and completion dialogues. Each handler raises the hub event of its
// own name and does nothing else; GameUIManager does the work while it is enabled.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace game {

class GameUIController : public engine::Component {
public:
    void GamePaused();     // raises GamePaused: opens the pause dialogue
    void GameFailed();     // raises GameFailed: fails the level after 4 s
    void GameCompleted();  // raises GameCompleted: completes the level after 4 s
    void Resume();         // raises Resume: closes the pause dialogue
    void Home();           // raises Home: to the main menu
    void Restart();        // raises Restart: plays the level again
    void Next();           // raises Next: to level selection
    void OK();             // raises OK: closes the objective dialogue and starts the level
    void RateUs();         // raises RateUs: the store page
};

HUNT_COMPONENT_NAMED(GameUIController, "_GameUIController", HUNT_HANDLER(GamePaused), HUNT_HANDLER(GameFailed),
                     HUNT_HANDLER(GameCompleted), HUNT_HANDLER(Resume), HUNT_HANDLER(Home), HUNT_HANDLER(Restart),
                     HUNT_HANDLER(Next), HUNT_HANDLER(OK), HUNT_HANDLER(RateUs));

}  // namespace game
