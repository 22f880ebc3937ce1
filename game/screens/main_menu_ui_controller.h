// The main menu's buttons: each handler raises one hub event and does nothing else.
// Play raises Next, the same event the in-level next button raises; the two never meet
// because each manager listens only while its own scene is loaded.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace game {

class MainMenuUIController : public engine::Component {
public:
    void Play();      // raises Next
    void MoreApps();  // raises MoreApps
    void RateUs();    // raises RateUs
    void Yes();       // raises Yes
    void No();        // raises No
};

HUNT_COMPONENT(MainMenuUIController, HUNT_HANDLER(Play), HUNT_HANDLER(MoreApps), HUNT_HANDLER(RateUs),
               HUNT_HANDLER(Yes), HUNT_HANDLER(No));

}  // namespace game
