// The in-level screens' work. At start-up it shows the objective dialogue with the world
// stopped; OK starts the level. It pauses and resumes, shows the alert image for four
// seconds when an animal notices the player, and ends the level four seconds after a
// GameFailed (failure or time-up dialogue) or a GameCompleted (completion dialogue,
// 500 coins, the next level unlocked when this was the highest one). Every frame it
// shows the kill target and the coin balance. The world is stopped and started through
// the engine's time scale; the level is silenced by muting every audio source.
//
// Every GameFailed or GameCompleted starts a routine of its own. The first routine to end
// decides the outcome and stops game time; any other that still comes to its end (in the
// same frame, or later should time run again) does nothing, so a level is never both
// failed and completed and the bonus is paid once. Once the outcome is shown, pause and
// resume are ignored: the dialogue on screen only leaves the level. A pause taken behind
// the objective dialogue resumes to the still world, and a second alert keeps the image
// up for four seconds of its own.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"
#include "game/core/hub_subscriptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

class GameUIManager : public engine::Component {
private:
    std::vector<engine::AudioSource*> allAudioSources;  // the sources found by the last sound switch

public:
    engine::SceneObject* GamePausedDialogue = nullptr;     // the pause dialogue
    engine::SceneObject* GameFailedDialogue = nullptr;     // shown when the player died
    engine::SceneObject* GameCompletedDialogue = nullptr;  // shown when the kill target was reached
    engine::Text* cashText = nullptr;                      // the coin balance, "1250 $"
    engine::Text* totalTargetAmountText = nullptr;         // the level's kill target
    engine::SceneObject* objectiveDialogue = nullptr;      // shown at start-up until OK
    engine::SceneObject* timeUpDialogue = nullptr;         // shown when the countdown ran out
    engine::SceneObject* alertMessageShoeImage = nullptr;  // shown for 4 s when an animal notices the player

    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_frame() override;

    // Bound straight to the pause dialogue's frame-rate switch: shows or hides the scene
    // object named "FPSDisplay"; nothing when the scene has none.
    void ToggleFPSDisplay();

    // Seconds of game time from the deciding event to its dialogue, and the alert's time on screen.
    static constexpr float kEndDelay = 4;
    static constexpr float kAlertTime = 4;
    // Coins paid for completing a level.
    static constexpr int32_t kCompletionBonus = 500;

    // A counter's number and the text written for it, last frame it was written.
    struct Shown {
        int value = 0;
        std::string text;
        bool known = false;
    };

private:
    // Hub handlers, subscribed while enabled.
    void GamePaused();
    void GameFailed();
    void GameCompleted();
    void Resume();
    void Restart();
    void Next();
    void Home();
    void OK();
    void RateUs();
    void AlertMessgaeShow();

    void allSoundOn();
    void allSoundOff();

    engine::Routine WaitForGameFailed();
    engine::Routine WaitForGameCompleted();
    engine::Routine waitForMessgae();

    static const HubSubscriptions<GameUIManager> kSubscriptions;  // the hub handlers above
    void switch_sound(bool on);
    // Activates or deactivates a dialogue; nothing when the scene left the field unset.
    static void show(engine::SceneObject* dialogue, bool on);

    bool levelOver = false;  // a failure, time-up or completion dialogue is up
    Shown target_shown_, cash_shown_;
};

HUNT_COMPONENT_NAMED(GameUIManager, "_GameUIManager", HUNT_FIELD(GamePausedDialogue).required(),
                     HUNT_FIELD(GameFailedDialogue).required(), HUNT_FIELD(GameCompletedDialogue).required(),
                     HUNT_FIELD(cashText).required(), HUNT_FIELD(totalTargetAmountText).required(),
                     HUNT_FIELD(objectiveDialogue).required(), HUNT_FIELD(timeUpDialogue).required(),
                     HUNT_FIELD(alertMessageShoeImage).required(), HUNT_HANDLER(ToggleFPSDisplay));

}  // namespace game
