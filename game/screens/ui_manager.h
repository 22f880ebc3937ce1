// The gun shop: shows one gun model at a time from the snipers, rifles or pistols, turns it
// on the turntable, shows whether it is owned, its price and the coin total, sells locked
// guns for coins, and leads on to level selection or back to the main menu. The shown
// category and position live in Constants, where the hunt level's weapon holder reads
// them. Its handlers hear the hub only while it is enabled.
//
// Prices: snipers 1 to 3 cost 2000, 4000 and 5000 coins; every other gun costs what the
// scene's price list of its category gives at its position. A gun whose list has no valid
// price there cannot be bought. A purchase needs strictly more coins than the price.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"
#include "game/core/gun_types.h"
#include "game/core/hub_subscriptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

class RotateCamera;

class UIManager : public engine::Component {
public:
    std::vector<engine::SceneObject*> gunsArray;    // shown category; in the scene: the guns hidden at opening
    std::vector<engine::SceneObject*> sniperSprcs;  // one panel per gun number, whatever the category

private:
    int32_t i = 0;     // index of the shown gun in gunsArray
    int32_t guns = 0;  // entries copied when the category was loaded

public:
    engine::SceneObject* gunsCam = nullptr;          // carries the RotateCamera
    std::vector<engine::SceneObject*> snipersArray;  // sniper models in display order
    std::vector<engine::SceneObject*> riflesArray;   // rifle models in display order
    std::vector<engine::SceneObject*> PistolsArray;  // pistol models in display order
    engine::Text* priceText = nullptr;               // price of the shown gun; shown while it is locked
    engine::SceneObject* nextButton = nullptr;       // on to level selection; shown while the gun is owned
    engine::SceneObject* lockImage = nullptr;        // shown while the gun is locked
    engine::Text* totalCoinsText = nullptr;          // coin total
    engine::SceneObject* buyButton = nullptr;        // shown while the gun is locked
    engine::SceneObject* EnoughCash = nullptr;       // the not-enough-coins panel

private:
    std::string gunPref;   // ownership key of the shown gun
    int32_t gunPrice = 0;  // coins

public:
    engine::AudioClip* buttonSound = nullptr;    // click
    engine::AudioSource* audioSource = nullptr;  // replaced by the source on this object at start

    // Prices of the guns that have no fixed price, by position in their category (coins, >= 0).
    std::vector<int32_t> sniperPrices;
    std::vector<int32_t> riflePrices;
    std::vector<int32_t> pistolPrices;

    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_frame() override;

    // Hub handlers.
    void NextGun();
    void PrevGun();
    void PistolsSelect();
    void SnipersSelect();
    void RiflesSelect();
    void NextWeaponSelection();  // on to level selection
    void Back();                 // back to the main menu
    void buyClick();

    // Bound straight to the close button of the not-enough-coins panel.
    void Oke();

    // The price of a gun: fixed for snipers 1 to 3, else from the category's price list;
    // a gun with no valid price there costs the most a balance can hold, so it is never sold.
    int32_t price_of(GunType type, int32_t number) const;

private:
    void load_category(GunType type, const std::vector<engine::SceneObject*>& source);
    void show(int32_t index);
    void refresh_panels();
    void click();
    void check_prices(const char* list_name, const std::vector<int32_t>& prices, std::size_t gun_count) const;

    RotateCamera* turntable_ = nullptr;  // the RotateCamera on gunsCam, found at start

    static const HubSubscriptions<UIManager> kSubscriptions;  // hub handlers, while enabled
};

HUNT_COMPONENT_NAMED(
    UIManager, "_UIManager", HUNT_FIELD(gunsArray), HUNT_FIELD(sniperSprcs), HUNT_FIELD(gunsCam).required(),
    HUNT_FIELD(snipersArray).required(), HUNT_FIELD(riflesArray).required(), HUNT_FIELD(PistolsArray).required(),
    HUNT_FIELD(priceText).required(), HUNT_FIELD(nextButton).required(), HUNT_FIELD(lockImage).required(),
    HUNT_FIELD(totalCoinsText).required(), HUNT_FIELD(buyButton).required(), HUNT_FIELD(EnoughCash).required(),
    HUNT_FIELD(buttonSound), HUNT_FIELD(audioSource), HUNT_FIELD(sniperPrices).at_least(0),
    HUNT_FIELD(riflePrices).at_least(0), HUNT_FIELD(pistolPrices).at_least(0), HUNT_HANDLER(Oke));

}  // namespace game
