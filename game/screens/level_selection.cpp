#include "game/screens/level_selection.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "game/ads/ads_manager.h"
#include "game/core/constants.h"

#include <algorithm>

namespace game {

void LevelSelection::on_start() {
    if (AdsManager::instance) AdsManager::instance->HideBanner();
    if (loading) loading->set_active(false);
    aud = get_component<engine::AudioSource>();
    for (engine::SceneObject* h : hover)
        if (h) h->set_active(false);

    engine::PrefStore& prefs = engine::Engine::current().prefs();
    if (!prefs.has_key(Constants::LastLevelUnLock)) prefs.set_int(Constants::LastLevelUnLock, 1);
    lastunlock = prefs.get_int(Constants::LastLevelUnLock);

    // Completing the last level stores one more than there are buttons; the screen then shows
    // every level open and pre-selects the last. Level 1 is always open.
    const int count = static_cast<int>(std::min(levels.size(), hover.size()));
    if (lastunlock < 1)
        engine::log::warn("LevelSelection on '{}': stored {} is {}; level 1 stays open", object().name(),
                          Constants::LastLevelUnLock, lastunlock);
    const int open = std::clamp(lastunlock, 1, std::max(static_cast<int>(levels.size()), 1));
    for (int k = 0; k < open && k < static_cast<int>(levels.size()); ++k) {
        engine::SceneObject* button = levels[static_cast<size_t>(k)];
        if (button && !button->children().empty()) button->children().front()->set_active(false);
    }

    Constants::level = std::clamp(lastunlock, 1, std::max(count, 1));
    highlight(Constants::level);
    engine::log::info("{}", Constants::level);
}

void LevelSelection::click() {
    if (aud && buttonSound) aud->play_one_shot(buttonSound);
}

// Activates the highlight of level `lvl` (counted from 1), if it has one.
void LevelSelection::highlight(int lvl) {
    if (lvl >= 1 && lvl <= static_cast<int>(hover.size()) && hover[static_cast<size_t>(lvl - 1)])
        hover[static_cast<size_t>(lvl - 1)]->set_active(true);
}

void LevelSelection::LevelSelected(int lvl) {
    click();
    engine::log::info("{}", hover.size());
    if (lvl < 1 || lvl > static_cast<int>(std::min(levels.size(), hover.size()))) {
        // A button bound with a number outside the level list: keep the current choice.
        engine::log::warn("LevelSelection on '{}': no level {}", object().name(), lvl);
        return;
    }
    for (engine::SceneObject* h : hover)
        if (h) h->set_active(false);
    highlight(lvl);
    Constants::level = lvl;
    engine::log::info("{}", Constants::level);
}

void LevelSelection::Play() {
    click();
    if (loading) loading->set_active(true);
    engine::load_scene("GamePlay");
}

void LevelSelection::Back() {
    click();
    engine::load_scene("GunSelection");
}

}  // namespace game
