#include "game/screens/_game_ui_manager.h"

#include "engine/app/application.h"
#include "engine/audio/audio_listener.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/ads/ads_manager.h"
#include "game/core/_constants.h"
#include "game/core/_event_manager.h"

#include "game/core/coins.h"

#include <algorithm>
#include <limits>
#include <utility>

const game::HubSubscriptions<_GameUIManager> _GameUIManager::kSubscriptions = {
    {_EventManager::GamePaused, &_GameUIManager::GamePaused},
    {_EventManager::GameFailed, &_GameUIManager::GameFailed},
    {_EventManager::GameCompleted, &_GameUIManager::GameCompleted},
    {_EventManager::Resume, &_GameUIManager::Resume},
    {_EventManager::Restart, &_GameUIManager::Restart},
    {_EventManager::Next, &_GameUIManager::Next},
    {_EventManager::Home, &_GameUIManager::Home},
    {_EventManager::OK, &_GameUIManager::OK},
    {_EventManager::RateUs, &_GameUIManager::RateUs},
    {_EventManager::AlertMessageShow, &_GameUIManager::AlertMessgaeShow},
};

void _GameUIManager::on_enable() { kSubscriptions.subscribe(this); }

void _GameUIManager::on_disable() { kSubscriptions.unsubscribe(this); }

void _GameUIManager::on_start() {
    // A scene without one of these still runs; the screen that needs it just stays away.
    const std::pair<const void*, const char*> needed[] = {{GamePausedDialogue, "GamePausedDialogue"},
                                                          {GameFailedDialogue, "GameFailedDialogue"},
                                                          {GameCompletedDialogue, "GameCompletedDialogue"},
                                                          {cashText, "cashText"},
                                                          {totalTargetAmountText, "totalTargetAmountText"},
                                                          {objectiveDialogue, "objectiveDialogue"},
                                                          {timeUpDialogue, "timeUpDialogue"},
                                                          {alertMessageShoeImage, "alertMessageShoeImage"}};
    for (const auto& [set, name] : needed)
        if (!set) engine::log::warn("_GameUIManager on '{}': no {} set", object().name(), name);

    show(objectiveDialogue, true);
    engine::time().time_scale = 0;
    _Constants::killCounter = 0;
    if (AdsManager::instance) AdsManager::instance->HideBanner();
    allSoundOn();
}

void _GameUIManager::on_frame() {
    if (totalTargetAmountText) totalTargetAmountText->show("{}", _Constants::totalEnemies);
    game::show_coins(cashText, engine::Engine::current().prefs().get_int(_Constants::totalCoins));
}

void _GameUIManager::show(engine::SceneObject* dialogue, bool on) {
    if (dialogue && !dialogue->is_destroyed()) dialogue->set_active(on);
}

void _GameUIManager::switch_sound(bool on) {
    allAudioSources.clear();
    for (const auto& o : scene().objects())
        if (o->active_in_hierarchy() && !o->is_destroyed()) o->get_components(allAudioSources);

    engine::SceneObject* camera = scene().find("Main Camera");
    auto* listener = camera ? camera->get_component<engine::AudioListener>() : nullptr;
    if (listener) listener->set_enabled(on);
    else engine::log::warn("_GameUIManager on '{}': no \"Main Camera\" with an audio listener", object().name());

    for (engine::AudioSource* source : allAudioSources) source->mute = !on;
}

void _GameUIManager::allSoundOn() { switch_sound(true); }
void _GameUIManager::allSoundOff() { switch_sound(false); }

void _GameUIManager::OK() {
    show(objectiveDialogue, false);
    engine::time().time_scale = 1;
}

void _GameUIManager::GamePaused() {
    if (levelOver) return;  // the end dialogue is up: nothing left to pause
    show(GamePausedDialogue, true);
    _Constants::GamePaused = true;
    allSoundOff();
    if (AdsManager::instance) AdsManager::instance->ShowInterstitial();
    engine::time().time_scale = 0;
}

void _GameUIManager::Resume() {
    if (levelOver) return;
    show(GamePausedDialogue, false);
    allSoundOn();
    // Paused behind the objective dialogue, the world stays stopped until OK.
    const bool objective_up = objectiveDialogue && objectiveDialogue->active_in_hierarchy();
    engine::time().time_scale = objective_up ? 0.0f : 1.0f;
}

// Once a dialogue has decided the level, a raise starts nothing: a routine waiting on game
// time that stands still would never end (a dead player's health bar raises GameFailed
// every frame behind the completion dialogue).
void _GameUIManager::GameFailed() {
    if (!levelOver) start_routine(WaitForGameFailed());
}
void _GameUIManager::GameCompleted() {
    if (!levelOver) start_routine(WaitForGameCompleted());
}

void _GameUIManager::AlertMessgaeShow() {
    show(alertMessageShoeImage, true);
    ++alertsRaised;
    start_routine(waitForMessgae());
}

void _GameUIManager::Restart() {
    // The reloaded level's own start-up sets the time scale.
    engine::load_scene(scene().name());
}

void _GameUIManager::Next() {
    // The menus run their timed steps on game time, so they must not open frozen.
    engine::time().time_scale = 1;
    engine::load_scene("LevelSelection");
}

void _GameUIManager::Home() {
    engine::time().time_scale = 1;
    if (AdsManager::instance) AdsManager::instance->ShowVideoAd();
    engine::load_scene("MainMenu");
}

void _GameUIManager::RateUs() {
    const std::string link = AdsManager::RateLink();
    if (link.empty()) {
        engine::log::warn("_GameUIManager.RateUs: no package_identifier in the settings");
        return;
    }
    engine::app().open_url(link);
}

void _GameUIManager::ToggleFPSDisplay() {
    if (engine::SceneObject* fps = scene().find("FPSDisplay", true)) fps->set_active(!fps->active_self());
}

engine::Routine _GameUIManager::WaitForGameFailed() {
    co_await engine::wait_seconds(kEndDelay);  // the world keeps running meanwhile
    if (levelOver) co_return;                  // another routine has already ended the level
    levelOver = true;
    allSoundOff();
    if (_Constants::timeUp) show(timeUpDialogue, true);
    else show(GameFailedDialogue, true);
    _Constants::GameFailed = true;  // stops the countdown
    if (AdsManager::instance) AdsManager::instance->ShowInterstitial();
    engine::time().time_scale = 0;
}

engine::Routine _GameUIManager::WaitForGameCompleted() {
    co_await engine::wait_seconds(kEndDelay);
    if (levelOver) co_return;
    levelOver = true;
    allSoundOff();
    show(GameCompletedDialogue, true);
    _Constants::GameCompleted = true;

    // The reward and the next level's unlock are one commit.
    auto& prefs = engine::Engine::current().prefs();
    prefs.write_together([&] {
        prefs.set_int(_Constants::totalCoins, game::add_coins(prefs.get_int(_Constants::totalCoins), kCompletionBonus));
        // Only the highest unlocked level opens the next one; replaying an earlier level does not.
        // A store that has never seen level selection counts level 1 as unlocked, as that
        // screen would have stored it.
        const int32_t unlocked = prefs.get_int(_Constants::LastLevelUnLock, 1);
        if (_Constants::level == unlocked && unlocked < std::numeric_limits<int32_t>::max())
            prefs.set_int(_Constants::LastLevelUnLock, unlocked + 1);
    });

    if (AdsManager::instance) AdsManager::instance->ShowVideoAd();
    engine::time().time_scale = 0;
}

engine::Routine _GameUIManager::waitForMessgae() {
    const uint32_t mine = alertsRaised;
    co_await engine::wait_seconds(kAlertTime);
    // A newer alert keeps the image up for its own four seconds.
    if (mine == alertsRaised) show(alertMessageShoeImage, false);
}
