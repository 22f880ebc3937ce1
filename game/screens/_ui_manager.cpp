/*
 * Runs the gun shop: it shows one gun at a time, sells it for coins and leads on to the next
 * scene. The hub handlers change the selection, held as i here and as type and number in
 * _Constants, and show the matching entry of gunsArray, the current category's list. on_frame
 * derives price, ownership key and button states from that selection, so the handlers need not
 * update them. buyClick works out key and price again before it writes to the store.
 */
#include "game/screens/_ui_manager.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "game/ads/ads_manager.h"
#include "game/core/_constants.h"
#include "game/core/_event_manager.h"
#include "game/core/coins.h"
#include "game/screens/rotate_camera.h"

#include <algorithm>
#include <limits>

namespace {

// As a price this can't be paid: buyClick sells only when the balance is greater than the price,
// and no int32_t is greater than this.
constexpr int32_t kNeverSold = std::numeric_limits<int32_t>::max();

engine::PrefStore& prefs() { return engine::Engine::current().prefs(); }

void set_active(engine::SceneObject* o, bool on) {
    if (o) o->set_active(on);
}

}  // namespace

const game::HubSubscriptions<_UIManager> _UIManager::kSubscriptions = {
    {_EventManager::NextGun, &_UIManager::NextGun},
    {_EventManager::PrevGun, &_UIManager::PrevGun},
    {_EventManager::PistolsSelect, &_UIManager::PistolsSelect},
    {_EventManager::SniperSelect, &_UIManager::SnipersSelect},
    {_EventManager::RiflesSelect, &_UIManager::RiflesSelect},
    {_EventManager::NextWeaponSelection, &_UIManager::NextWeaponSelection},
    {_EventManager::Back, &_UIManager::Back},
    {_EventManager::buyClick, &_UIManager::buyClick},
};

void _UIManager::on_enable() { kSubscriptions.subscribe(this); }

void _UIManager::on_disable() { kSubscriptions.unsubscribe(this); }

void _UIManager::on_start() {
    if (AdsManager::instance) {
        AdsManager::instance->HideBanner();
        AdsManager::instance->ShowVideoAd();
    }
    audioSource = get_component<engine::AudioSource>();
    // The stored choice is reset to sniper 0 to match the gun that show(0) puts on display below.
    _Constants::constSelectedGunType = GunType::Sniper;
    _Constants::constSelectedGunNumber = 0;
    gunPref = gun_ownership_key(GunType::Sniper, 0);

    // This must come before show(0), which hands the gun's transform to the turntable.
    if (gunsCam) turntable_ = gunsCam->get_component<RotateCamera>();
    if (!turntable_) engine::log::warn("_UIManager on '{}': gunsCam carries no RotateCamera", object().name());
    check_prices("sniperPrices", sniperPrices, snipersArray.size());
    check_prices("riflePrices", riflePrices, riflesArray.size());
    check_prices("pistolPrices", pistolPrices, PistolsArray.size());

    // Whatever the scene put in gunsArray is hidden before the list is replaced by the snipers.
    for (engine::SceneObject* g : gunsArray) set_active(g, false);
    gunsArray.assign(snipersArray.size(), nullptr);
    for (guns = 0; guns < static_cast<int32_t>(snipersArray.size()); ++guns) gunsArray[guns] = snipersArray[guns];
    show(0);

    // gunPref still holds the key of sniper 0, so a new store starts with that gun owned. A value
    // already stored is kept.
    if (!prefs().has_key(gunPref)) prefs().set_int(gunPref, 1);
    if (!prefs().has_key(_Constants::totalCoins)) prefs().set_int(_Constants::totalCoins, 0);
}

// Only logs; price_of is what keeps such guns from being sold. With 5 prices for 7 guns, numbers 5
// and 6 have none.
void _UIManager::check_prices(const char* list_name, const std::vector<int32_t>& prices, std::size_t gun_count) const {
    if (prices.size() < gun_count)
        engine::log::warn("_UIManager on '{}': {} has {} prices for {} guns; the guns without one are not for sale",
                          object().name(), list_name, prices.size(), gun_count);
    for (std::size_t n = 0; n < prices.size(); ++n)
        if (prices[n] < 0)
            engine::log::warn("_UIManager on '{}': {}[{}] is {}, below 0; that gun is not for sale", object().name(),
                              list_name, n, prices[n]);
}

int32_t _UIManager::price_of(GunType type, int32_t number) const {
    // Snipers 1 to 3 have fixed prices that override the scene's list: sniper 2 costs 4000
    // whatever sniperPrices says. Sniper 0 and those from 4 up use the list.
    if (type == GunType::Sniper && number >= 1 && number <= 3) {
        static constexpr int32_t kSniperPrices[] = {2000, 4000, 5000};
        return kSniperPrices[number - 1];
    }
    const std::vector<int32_t>& list = type == GunType::Sniper  ? sniperPrices
                                       : type == GunType::Rifle ? riflePrices
                                                                : pistolPrices;
    // A negative price must not get through: it would pass the balance test in buyClick and add
    // coins instead of taking them.
    if (number < 0 || number >= static_cast<int32_t>(list.size()) || list[number] < 0) return kNeverSold;
    return list[number];
}

void _UIManager::on_frame() {
    const GunType type = _Constants::constSelectedGunType;
    const int32_t number = _Constants::constSelectedGunNumber;
    gunPrice = price_of(type, number);
    game::show_coins(totalCoinsText, prefs().get_int(_Constants::totalCoins));
    game::show_coins(priceText, gunPrice);
    gunPref = gun_ownership_key(type, number);

    const int owned = prefs().get_int(gunPref);
    // Only the value 1 counts as owned. The next button and the buy controls are opposites, so a
    // locked gun can't be taken onward with the next button.
    const bool unlocked = owned == 1;
    set_active(lockImage, !unlocked);
    set_active(nextButton, unlocked);
    set_active(buyButton, !unlocked);
    if (priceText) priceText->object().set_active(!unlocked);

    engine::log::info("Gun type is {} index is  {} preferance is {} = {}", to_string(type), number, gunPref, owned);
}

void _UIManager::click() {
    if (audioSource && buttonSound) audioSource->play_one_shot(buttonSound);
}

// Shows entry `index` of gunsArray alone and puts it on the turntable.
void _UIManager::show(int32_t index) {
    // Everything is hidden first, so an index without a gun leaves the display empty and the
    // turntable on its previous target.
    for (engine::SceneObject* g : gunsArray) set_active(g, false);
    if (index < 0 || index >= static_cast<int32_t>(gunsArray.size()) || !gunsArray[index]) {
        engine::log::warn("_UIManager on '{}': the shown category has no gun {}", object().name(), index);
        return;
    }
    gunsArray[index]->set_active(true);
    // The turntable gets the address of the gun's own transform, not a copy, so it depends on that
    // object staying alive.
    if (turntable_) turntable_->OriginTransform = &gunsArray[index]->transform();
}

// Leaves only the panel of the selected gun number active.
void _UIManager::refresh_panels() {
    // Panels are picked by gun number alone, whichever category is selected.
    for (engine::SceneObject* p : sniperSprcs) set_active(p, false);
    const int32_t n = _Constants::constSelectedGunNumber;
    if (n >= 0 && n < static_cast<int32_t>(sniperSprcs.size())) set_active(sniperSprcs[n], true);
    else engine::log::warn("_UIManager on '{}': sniperSprcs has no panel {}", object().name(), n);
}

void _UIManager::NextGun() {
    click();
    // The selection stops at the last gun and does not wrap: with 5 guns, i stays at 4. The cast
    // comes before the subtraction so that an empty list gives -1 and not a huge unsigned value.
    if (i < static_cast<int32_t>(gunsArray.size()) - 1) {
        ++i;
        show(i);
    }
    _Constants::constSelectedGunNumber = i;
    engine::log::info("{}gunpnum", i);
    refresh_panels();
}

void _UIManager::PrevGun() {
    click();
    // At gun 0 the index stays 0 and the same gun is shown again.
    i = std::max(i - 1, 0);
    show(i);
    _Constants::constSelectedGunNumber = i;
    refresh_panels();
}

void _UIManager::load_category(GunType type, const std::vector<engine::SceneObject*>& source) {
    _Constants::constSelectedGunType = type;
    // The old category's guns must be hidden while gunsArray still lists them; after the assign,
    // show reaches only the new ones.
    for (engine::SceneObject* g : gunsArray) set_active(g, false);
    gunsArray.assign(source.size(), nullptr);
    // i and the stored number go back to 0 together, because the old index may lie beyond the new
    // list.
    i = 0;
    _Constants::constSelectedGunNumber = 0;
    for (guns = 0; guns < static_cast<int32_t>(source.size()); ++guns) gunsArray[guns] = source[guns];
    show(0);
}

void _UIManager::PistolsSelect() { load_category(GunType::Pistol, PistolsArray); }
void _UIManager::SnipersSelect() { load_category(GunType::Sniper, snipersArray); }
void _UIManager::RiflesSelect() { load_category(GunType::Rifle, riflesArray); }

void _UIManager::buyClick() {
    click();
    // The key and price are taken from the gun on show now: a category or gun change in
    // the same frame as the tap must not sell the gun shown before it.
    gunPref = gun_ownership_key(_Constants::constSelectedGunType, _Constants::constSelectedGunNumber);
    gunPrice = price_of(_Constants::constSelectedGunType, _Constants::constSelectedGunNumber);
    // A second tap before the frame hides the buy button must not charge again.
    if (prefs().get_int(gunPref) == 1) return;
    // The balance is read once and used for both the test and the new total: 5000 coins and a
    // price of 4000 leave 1000.
    const int32_t coins = prefs().get_int(_Constants::totalCoins);
    if (gunPrice < coins) {
        // The gun and its price are one commit: a game killed part way owns the gun and
        // has paid for it, or neither.
        prefs().write_together([&] {
            prefs().set_int(gunPref, 1);
            prefs().set_int(_Constants::totalCoins, coins - gunPrice);
        });
    } else {
        set_active(EnoughCash, true);
    }
}

// Closes the notice that buyClick opens when the coins don't suffice; it is not among the hub
// subscriptions above.
void _UIManager::Oke() { set_active(EnoughCash, false); }

// Nothing is passed to the next scene here: the choice stays in the _Constants type and number,
// where equip_chosen_gun reads it.
void _UIManager::NextWeaponSelection() {
    click();
    engine::load_scene("LevelSelection");
}

void _UIManager::Back() {
    click();
    engine::load_scene("MainMenu");
}
