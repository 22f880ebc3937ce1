// The main menu's work: a splash that covers the menu for three seconds of game time each
// time the scene opens, Play into the gun shop, the more-apps and rating pages through the
// advertising facade, and the exit dialogue that quits on Yes. Its handlers hear the hub
// only while it is enabled. The scenes know the dialogue as "_exitDialogue" and the exit
// button's handler as "Exit_show".
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "game/core/hub_subscriptions.h"

namespace game {

class MainMenuUIManager : public engine::Component {
public:
    engine::SceneObject* exitDialogue = nullptr;  // exit confirmation with Yes and No; may be unset
    engine::SceneObject* splash = nullptr;        // covers the menu while it opens
    engine::AudioClip* buttonSound = nullptr;     // click
    engine::AudioSource* audioSource = nullptr;   // replaced by the source on this object at start

    void on_enable() override;
    void on_disable() override;
    void on_start() override;

    // Bound straight to the exit button: opens the dialogue with an interstitial.
    void ExitShow();

    // Hub handlers.
    void Play();      // on Next: into the gun shop
    void MoreApps();  // the more-apps page
    void RateUs();    // the rating page
    void Yes();       // quits the application
    void No();        // closes the exit dialogue

private:
    engine::Routine WaitForSplash();
    void Click();

    static const HubSubscriptions<MainMenuUIManager> kSubscriptions;  // hub handlers, while enabled
};

HUNT_COMPONENT(MainMenuUIManager, HUNT_FIELD_NAMED(exitDialogue, "_exitDialogue"), HUNT_FIELD(splash).required(),
               HUNT_FIELD(buttonSound), HUNT_FIELD(audioSource), HUNT_HANDLER_NAMED(ExitShow, "Exit_show"));

}  // namespace game
