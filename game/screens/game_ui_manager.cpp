#include "game/screens/game_ui_manager.h"

#include "engine/app/application.h"
#include "engine/audio/audio_listener.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/ads/ads_manager.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"

#include "game/core/coins.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace game {

const HubSubscriptions<GameUIManager> GameUIManager::kSubscriptions = {
    {EventManager::GamePaused, &GameUIManager::GamePaused},
    {EventManager::GameFailed, &GameUIManager::GameFailed},
    {EventManager::GameCompleted, &GameUIManager::GameCompleted},
    {EventManager::Resume, &GameUIManager::Resume},
    {EventManager::Restart, &GameUIManager::Restart},
    {EventManager::Next, &GameUIManager::Next},
    {EventManager::Home, &GameUIManager::Home},
    {EventManager::OK, &GameUIManager::OK},
    {EventManager::RateUs, &GameUIManager::RateUs},
    {EventManager::AlertMessageShow, &GameUIManager::AlertMessgaeShow},
};

void GameUIManager::on_enable() { kSubscriptions.subscribe(this); }

void GameUIManager::on_disable() { kSubscriptions.unsubscribe(this); }

void GameUIManager::on_start() {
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
    Constants::killCounter = 0;
    if (AdsManager::instance) AdsManager::instance->HideBanner();
    allSoundOn();
}

namespace {
// The counters change seldom: one is written again only when its number changes or
// something else has written over it, not formatted and copied every frame for nothing.
template <typename Show>
void refresh(engine::Text* text, GameUIManager::Shown& shown, int value, Show show) {
    if (!text || (shown.known && shown.value == value && text->text == shown.text)) return;
    show(text, value);
    shown.value = value;
    shown.text = text->text;
    shown.known = true;
}
}  // namespace

void GameUIManager::on_frame() {
    refresh(totalTargetAmountText, target_shown_, Constants::totalEnemies,
            [](engine::Text* text, int value) { text->show("{}", value); });
    refresh(cashText, cash_shown_, engine::Engine::current().prefs().get_int(Constants::totalCoins), show_coins);
}

void GameUIManager::show(engine::SceneObject* dialogue, bool on) {
    if (dialogue && !dialogue->is_destroyed()) dialogue->set_active(on);
}

void GameUIManager::switch_sound(bool on) {
    allAudioSources.clear();
    for (const auto& o : scene().objects())
        if (o->active_in_hierarchy() && !o->is_destroyed()) o->get_components(allAudioSources);

    engine::SceneObject* camera = scene().find("Main Camera");
    auto* listener = camera ? camera->get_component<engine::AudioListener>() : nullptr;
    if (listener) listener->set_enabled(on);
    else engine::log::warn("_GameUIManager on '{}': no \"Main Camera\" with an audio listener", object().name());

    for (engine::AudioSource* source : allAudioSources) source->mute = !on;
}

void GameUIManager::allSoundOn() { switch_sound(true); }
void GameUIManager::allSoundOff() { switch_sound(false); }

void GameUIManager::OK() {
    show(objectiveDialogue, false);
    engine::time().time_scale = 1;
}

void GameUIManager::GamePaused() {
    if (levelOver) return;  // the end dialogue is up: nothing left to pause
    show(GamePausedDialogue, true);
    Constants::GamePaused = true;
    allSoundOff();
    if (AdsManager::instance) AdsManager::instance->ShowInterstitial();
    engine::time().time_scale = 0;
}

void GameUIManager::Resume() {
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
void GameUIManager::GameFailed() {
    if (!levelOver) start_routine(WaitForGameFailed());
}
void GameUIManager::GameCompleted() {
    if (!levelOver) start_routine(WaitForGameCompleted());
}

void GameUIManager::AlertMessgaeShow() {
    show(alertMessageShoeImage, true);
    start_routine(waitForMessgae());
}

void GameUIManager::Restart() {
    // The reloaded level's own start-up sets the time scale.
    engine::load_scene(scene().name());
}

void GameUIManager::Next() {
    // The menus run their timed steps on game time, so they must not open frozen.
    engine::time().time_scale = 1;
    engine::load_scene("LevelSelection");
}

void GameUIManager::Home() {
    engine::time().time_scale = 1;
    if (AdsManager::instance) AdsManager::instance->ShowVideoAd();
    engine::load_scene("MainMenu");
}

void GameUIManager::RateUs() {
    const std::string link = AdsManager::RateLink();
    if (link.empty()) {
        engine::log::warn("_GameUIManager.RateUs: no package_identifier in the settings");
        return;
    }
    engine::app().open_url(link);
}

void GameUIManager::ToggleFPSDisplay() {
    if (engine::SceneObject* fps = scene().find("FPSDisplay", true)) fps->set_active(!fps->active_self());
}

engine::Routine GameUIManager::WaitForGameFailed() {
    co_await engine::wait_seconds(kEndDelay);  // the world keeps running meanwhile
    if (levelOver) co_return;                  // another routine has already ended the level
    levelOver = true;
    allSoundOff();
    if (Constants::timeUp) show(timeUpDialogue, true);
    else show(GameFailedDialogue, true);
    Constants::GameFailed = true;  // stops the countdown
    if (AdsManager::instance) AdsManager::instance->ShowInterstitial();
    engine::time().time_scale = 0;
}

engine::Routine GameUIManager::WaitForGameCompleted() {
    co_await engine::wait_seconds(kEndDelay);
    if (levelOver) co_return;
    levelOver = true;
    allSoundOff();
    show(GameCompletedDialogue, true);
    Constants::GameCompleted = true;

    // The reward and the next level's unlock are one commit.
    auto& prefs = engine::Engine::current().prefs();
    prefs.write_together([&] {
        prefs.set_int(Constants::totalCoins, add_coins(prefs.get_int(Constants::totalCoins), kCompletionBonus));
        // Only the highest unlocked level opens the next one; replaying an earlier level does not.
        // A store that has never seen level selection counts level 1 as unlocked, as that
        // screen would have stored it.
        const int32_t unlocked = prefs.get_int(Constants::LastLevelUnLock, 1);
        if (Constants::level == unlocked && unlocked < std::numeric_limits<int32_t>::max())
            prefs.set_int(Constants::LastLevelUnLock, unlocked + 1);
    });

    if (AdsManager::instance) AdsManager::instance->ShowVideoAd();
    engine::time().time_scale = 0;
}

engine::Routine GameUIManager::waitForMessgae() {
    // Each alert's routine hides the image four seconds after its own raise: an alert that
    // comes while the image is up does not keep it up longer.
    co_await engine::wait_seconds(kAlertTime);
    show(alertMessageShoeImage, false);
}

}  // namespace game
