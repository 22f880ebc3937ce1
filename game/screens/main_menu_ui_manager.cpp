#include "game/screens/main_menu_ui_manager.h"

#include "engine/app/application.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "game/ads/ads_manager.h"
#include "game/core/event_manager.h"

namespace game {

const HubSubscriptions<MainMenuUIManager> MainMenuUIManager::kSubscriptions = {
    {EventManager::Next, &MainMenuUIManager::Play},     {EventManager::MoreApps, &MainMenuUIManager::MoreApps},
    {EventManager::RateUs, &MainMenuUIManager::RateUs}, {EventManager::Yes, &MainMenuUIManager::Yes},
    {EventManager::No, &MainMenuUIManager::No},
};

void MainMenuUIManager::on_enable() { kSubscriptions.subscribe(this); }

void MainMenuUIManager::on_disable() { kSubscriptions.unsubscribe(this); }

void MainMenuUIManager::on_start() {
    if (_exitDialogue) _exitDialogue->set_active(false);
    if (splash) splash->set_active(true);
    else engine::log::warn("MainMenuUIManager on '{}': no splash set", object().name());
    start_routine(waitforSplash());
    audioSource = get_component<engine::AudioSource>();
}

engine::Routine MainMenuUIManager::waitforSplash() {
    co_await engine::wait_seconds(3);
    if (splash) splash->set_active(false);
}

void MainMenuUIManager::click() {
    if (audioSource && buttonSound) audioSource->play_one_shot(buttonSound);
}

void MainMenuUIManager::Exit_show() {
    // Without a dialogue there is nothing to confirm, so no interstitial either.
    if (!_exitDialogue) return;
    _exitDialogue->set_active(true);
    if (AdsManager::instance) AdsManager::instance->ShowSecondNetworkInterstitial();
}

void MainMenuUIManager::Play() {
    click();
    engine::load_scene("GunSelection");
}

void MainMenuUIManager::MoreApps() {
    click();
    if (AdsManager::instance) AdsManager::instance->MoreApps();
}

void MainMenuUIManager::RateUs() {
    click();
    if (AdsManager::instance) AdsManager::instance->RateUs();
}

void MainMenuUIManager::Yes() {
    click();
    engine::app().quit();
}

void MainMenuUIManager::No() {
    if (!_exitDialogue) return;  // nothing to close
    click();
    _exitDialogue->set_active(false);
}

}  // namespace game
