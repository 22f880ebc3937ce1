/*
 * Runs the main menu: opening it puts up the splash and hides the exit dialogue, then button
 * events from the hub lead to a scene change, an advertising page or quitting. The exit button
 * calls ExitShow directly, and Yes or No answers it through the hub. A missing dialogue, splash,
 * sound or ads manager skips just the steps that need it.
 */
#include "game/screens/main_menu_ui_manager.h"

#include "engine/app/application.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "game/ads/ads_manager.h"
#include "game/core/event_manager.h"

namespace game {

// Both on_enable and on_disable walk this one table, so an entry added here is also unsubscribed.
const HubSubscriptions<MainMenuUIManager> MainMenuUIManager::kSubscriptions = {
    {EventManager::Next, &MainMenuUIManager::Play},     {EventManager::MoreApps, &MainMenuUIManager::MoreApps},
    {EventManager::RateUs, &MainMenuUIManager::RateUs}, {EventManager::Yes, &MainMenuUIManager::Yes},
    {EventManager::No, &MainMenuUIManager::No},
};

void MainMenuUIManager::on_enable() { kSubscriptions.subscribe(this); }

void MainMenuUIManager::on_disable() { kSubscriptions.unsubscribe(this); }

void MainMenuUIManager::on_start() {
    if (exitDialogue) exitDialogue->set_active(false);
    if (splash) splash->set_active(true);
    else engine::log::warn("MainMenuUIManager on '{}': no splash set", object().name());
    start_routine(WaitForSplash());
    audioSource = get_component<engine::AudioSource>();
}

// The routine gives control back at the wait, so on_start finishes while the splash is still up.
engine::Routine MainMenuUIManager::WaitForSplash() {
    co_await engine::wait_seconds(3);
    if (splash) splash->set_active(false);
}

void MainMenuUIManager::Click() {
    if (audioSource && buttonSound) audioSource->play_one_shot(buttonSound);
}

void MainMenuUIManager::ExitShow() {
    // Without a dialogue there is nothing to confirm, so no interstitial either.
    if (!exitDialogue) return;
    exitDialogue->set_active(true);
    if (AdsManager::instance) AdsManager::instance->ShowSecondNetworkInterstitial();
}

void MainMenuUIManager::Play() {
    Click();
    engine::load_scene("GunSelection");
}

void MainMenuUIManager::MoreApps() {
    Click();
    if (AdsManager::instance) AdsManager::instance->MoreApps();
}

void MainMenuUIManager::RateUs() {
    Click();
    if (AdsManager::instance) AdsManager::instance->RateUs();
}

void MainMenuUIManager::Yes() {
    Click();
    engine::app().quit();
}

void MainMenuUIManager::No() {
    // Tested before the click, so without a dialogue the press makes no sound either.
    if (!exitDialogue) return;  // nothing to close
    Click();
    exitDialogue->set_active(false);
}

}  // namespace game
