/*
 * Runs the gun shop: hub events move a selection through one gun category at a time, and the
 * chosen gun can be bought with coins or carried on to level selection. The selection lives in
 * Constants as a type and a number, while i and gunsArray track the category on show. Handlers
 * change the selection and the visible gun at once; price, lock and buttons are redrawn in
 * on_frame from the preference store. Buying and moving on therefore check ownership in the store
 * and not the state of the buttons.
 */
#include "game/screens/ui_manager.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "game/ads/ads_manager.h"
#include "game/core/coins.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "game/screens/rotate_camera.h"

#include <algorithm>
#include <limits>

namespace game {

namespace {

// The greatest int32, so the test gunPrice < coins in buyClick fails for every possible balance.
constexpr int32_t kNeverSold = std::numeric_limits<int32_t>::max();

engine::PrefStore& prefs() { return engine::Engine::current().prefs(); }

void set_active(engine::SceneObject* o, bool on) {
    if (o) o->set_active(on);
}

}  // namespace

const HubSubscriptions<UIManager> UIManager::kSubscriptions = {
    {EventManager::NextGun, &UIManager::NextGun},
    {EventManager::PrevGun, &UIManager::PrevGun},
    {EventManager::PistolsSelect, &UIManager::PistolsSelect},
    {EventManager::SniperSelect, &UIManager::SnipersSelect},
    {EventManager::RiflesSelect, &UIManager::RiflesSelect},
    {EventManager::NextWeaponSelection, &UIManager::NextWeaponSelection},
    {EventManager::Back, &UIManager::Back},
    {EventManager::buyClick, &UIManager::buyClick},
};

void UIManager::on_enable() { kSubscriptions.subscribe(this); }

void UIManager::on_disable() { kSubscriptions.unsubscribe(this); }

void UIManager::on_start() {
    if (AdsManager::instance) {
        AdsManager::instance->HideBanner();
        AdsManager::instance->ShowVideoAd();
    }
    audioSource = get_component<engine::AudioSource>();
    Constants::constSelectedGunType = GunType::Sniper;
    Constants::constSelectedGunNumber = 0;
    // Set here because the starting grant at the end of this method uses the key before the first
    // on_frame recomputes it.
    gunPref = gun_ownership_key(GunType::Sniper, 0);

    if (gunsCam) turntable_ = gunsCam->get_component<RotateCamera>();
    if (!turntable_) engine::log::warn("_UIManager on '{}': gunsCam carries no RotateCamera", object().name());
    check_prices("sniperPrices", sniperPrices, snipersArray.size());
    check_prices("riflePrices", riflePrices, riflesArray.size());
    check_prices("pistolPrices", pistolPrices, PistolsArray.size());

    for (engine::SceneObject* g : gunsArray) set_active(g, false);
    gunsArray.assign(snipersArray.size(), nullptr);
    for (guns = 0; guns < static_cast<int32_t>(snipersArray.size()); ++guns) gunsArray[guns] = snipersArray[guns];
    show(0);

    // Sniper 0 is granted only when its key is absent, so a new player starts with one usable gun
    // and later visits leave the stored value alone.
    if (!prefs().has_key(gunPref)) prefs().set_int(gunPref, 1);
    if (!prefs().has_key(Constants::totalCoins)) prefs().set_int(Constants::totalCoins, 0);
}

// Only warns and changes nothing; price_of deals with short lists and negative entries when asked.
// Of 5 rifles with 3 prices, rifles 3 and 4 get kNeverSold.
void UIManager::check_prices(const char* list_name, const std::vector<int32_t>& prices, std::size_t gun_count) const {
    if (prices.size() < gun_count)
        engine::log::warn("_UIManager on '{}': {} has {} prices for {} guns; the guns without one are not for sale",
                          object().name(), list_name, prices.size(), gun_count);
    for (std::size_t n = 0; n < prices.size(); ++n)
        if (prices[n] < 0)
            engine::log::warn("_UIManager on '{}': {}[{}] is {}, below 0; that gun is not for sale", object().name(),
                              list_name, n, prices[n]);
}

// Snipers 1 to 3 take their price from the fixed table and not from sniperPrices: number 2 reads
// entry 1, which is 4000. Sniper 0, snipers from 4 on, and all rifles and pistols use the list of
// their type, where a number outside the list or a negative entry gives kNeverSold.
int32_t UIManager::price_of(GunType type, int32_t number) const {
    if (type == GunType::Sniper && number >= 1 && number <= 3) {
        static constexpr int32_t kSniperPrices[] = {2000, 4000, 5000};
        return kSniperPrices[number - 1];
    }
    const std::vector<int32_t>& list = type == GunType::Sniper  ? sniperPrices
                                       : type == GunType::Rifle ? riflePrices
                                                                : pistolPrices;
    if (number < 0 || number >= static_cast<int32_t>(list.size()) || list[number] < 0) return kNeverSold;
    return list[number];
}

// Rebuilds price, ownership key and button states from the current selection, so a gun change, a
// purchase or a new balance needs no refresh call of its own.
void UIManager::on_frame() {
    const GunType type = Constants::constSelectedGunType;
    const int32_t number = Constants::constSelectedGunNumber;
    gunPrice = price_of(type, number);
    show_coins(totalCoinsText, prefs().get_int(Constants::totalCoins));
    show_coins(priceText, gunPrice);
    gunPref = gun_ownership_key(type, number);

    const int owned = prefs().get_int(gunPref);
    // Only a stored 1 counts as owned. Lock, buy button and price appear together for a gun not
    // owned; the next button takes their place once it is.
    const bool unlocked = owned == 1;
    set_active(lockImage, !unlocked);
    set_active(nextButton, unlocked);
    set_active(buyButton, !unlocked);
    if (priceText) priceText->object().set_active(!unlocked);

    engine::log::info("Gun type is {} index is  {} preferance is {} = {}", to_string(type), number, gunPref, owned);
}

void UIManager::click() {
    if (audioSource && buttonSound) audioSource->play_one_shot(buttonSound);
}

// Shows entry `index` of gunsArray alone and puts it on the turntable.
void UIManager::show(int32_t index) {
    for (engine::SceneObject* g : gunsArray) set_active(g, false);
    // All guns are hidden by now, so a missing one leaves the stand empty, and the turntable keeps
    // its former target.
    if (index < 0 || index >= static_cast<int32_t>(gunsArray.size()) || !gunsArray[index]) {
        engine::log::warn("_UIManager on '{}': the shown category has no gun {}", object().name(), index);
        return;
    }
    gunsArray[index]->set_active(true);
    if (turntable_) turntable_->OriginTransform = &gunsArray[index]->transform();
}

// Leaves only the panel of the selected gun number active.
void UIManager::refresh_panels() {
    // The panel shown before is not remembered, so all of them go off before the selected one
    // comes on.
    for (engine::SceneObject* p : sniperSprcs) set_active(p, false);
    const int32_t n = Constants::constSelectedGunNumber;
    if (n >= 0 && n < static_cast<int32_t>(sniperSprcs.size())) set_active(sniperSprcs[n], true);
    else engine::log::warn("_UIManager on '{}': sniperSprcs has no panel {}", object().name(), n);
}

void UIManager::NextGun() {
    click();
    // With 4 guns i stops at 3. The size is cast to signed before the subtraction, so an empty
    // category compares i with -1 and not with a huge unsigned number.
    if (i < static_cast<int32_t>(gunsArray.size()) - 1) {
        ++i;
        show(i);
    }
    Constants::constSelectedGunNumber = i;
    engine::log::info("{}gunpnum", i);
    refresh_panels();
}

void UIManager::PrevGun() {
    click();
    // Stops at the first gun: a press at 0 shows gun 0 again.
    i = std::max(i - 1, 0);
    show(i);
    Constants::constSelectedGunNumber = i;
    refresh_panels();
}

void UIManager::load_category(GunType type, const std::vector<engine::SceneObject*>& source) {
    Constants::constSelectedGunType = type;
    // The old category must be hidden before the array is overwritten: show() reaches only the
    // guns in gunsArray and would leave the old one visible beside the new.
    for (engine::SceneObject* g : gunsArray) set_active(g, false);
    gunsArray.assign(source.size(), nullptr);
    i = 0;
    // Reset together with i, since a number kept from a longer category could lie past the end of
    // this one.
    Constants::constSelectedGunNumber = 0;
    for (guns = 0; guns < static_cast<int32_t>(source.size()); ++guns) gunsArray[guns] = source[guns];
    show(0);
}

void UIManager::PistolsSelect() { load_category(GunType::Pistol, PistolsArray); }
void UIManager::SnipersSelect() { load_category(GunType::Sniper, snipersArray); }
void UIManager::RiflesSelect() { load_category(GunType::Rifle, riflesArray); }

void UIManager::buyClick() {
    click();
    // The key and price are taken from the gun on show now: a category or gun change in
    // the same frame as the tap must not sell the gun shown before it.
    gunPref = gun_ownership_key(Constants::constSelectedGunType, Constants::constSelectedGunNumber);
    gunPrice = price_of(Constants::constSelectedGunType, Constants::constSelectedGunNumber);
    // A second tap before the frame hides the buy button must not charge again.
    if (prefs().get_int(gunPref) == 1) return;
    const int32_t coins = prefs().get_int(Constants::totalCoins);
    // The balance must exceed the price, which keeps kNeverSold out of reach even at the greatest
    // int32. With 2500 coins a gun at 2000 is sold and 500 remain; otherwise nothing is written
    // and EnoughCash opens.
    if (gunPrice < coins) {
        // The gun and its price are one commit: a game killed part way owns the gun and
        // has paid for it, or neither.
        prefs().write_together([&] {
            prefs().set_int(gunPref, 1);
            prefs().set_int(Constants::totalCoins, coins - gunPrice);
        });
    } else {
        set_active(EnoughCash, true);
    }
}

void UIManager::Oke() { set_active(EnoughCash, false); }

void UIManager::NextWeaponSelection() {
    click();
    // The button shows only for an owned gun, but its visibility is refreshed once a frame:
    // a gun or category change in the frame of the tap must not carry an unbought gun into
    // a level.
    if (prefs().get_int(gun_ownership_key(Constants::constSelectedGunType, Constants::constSelectedGunNumber)) != 1)
        return;
    engine::load_scene("LevelSelection");
}

// Leaves with any gun selected, owned or not; on_start selects sniper 0 again on the next visit.
void UIManager::Back() {
    click();
    engine::load_scene("MainMenu");
}

}  // namespace game
