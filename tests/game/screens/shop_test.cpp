/*
 * Plays the gun shop with taps and compares what is on show (model, panel, lock, price, buttons)
 * with what is kept: the selection in Constants and preference keys made of gun type and number,
 * such as Sniper1. A tap changes the selection and the model at once, while the price, the lock
 * and the Buy and Next buttons follow in the next frame, so tests call step() before reading
 * those. Two tests leave that step out on purpose, to check that a tap in between goes by the gun
 * now on show and not by the stale buttons.
 */
#include "tests/game/screens/menu_fixture.h"

#include "engine/math/math.h"
#include "game/screens/rotate_camera.h"
#include "game/screens/ui_manager.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <limits>
#include <vector>

using game::Constants;
using game::GunType;

namespace {

// The four snipers, then the four rifles, then the pistol, by the names of their scene objects.
// shown() reports in this order.
const std::vector<std::string> kGuns = {"Sniper", "Sniper2", "AccuracyL96", "SniperBarrett", "AK47",
                                        "M4",     "MP5",     "Shotgun",     "m1911"};

class ShopTest : public MenuTest {
protected:
    // The names of the gun models on show.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const auto& g : kGuns)
            if (active(g)) out.push_back(g);
        return out;
    }
    // Lists every active panel, so comparing with a single name also proves that the others are
    // hidden.
    std::vector<std::string> panels() {
        std::vector<std::string> out;
        for (int k = 1; k <= 4; ++k)
            if (active("GunPanel" + std::to_string(k))) out.push_back("GunPanel" + std::to_string(k));
        return out;
    }
    // Returns the transform being turned; tests compare its address with that of the shown gun, so
    // an equal pose on another object would not pass.
    const engine::Transform* on_turntable() { return component<game::RotateCamera>().OriginTransform; }
    // Counts whole-line matches over the entire captured log, which lets a test tell a line
    // written twice from one written once.
    long lines(const std::string& text) {
        const auto& c = engine::log::captured();
        return std::count_if(c.begin(), c.end(), [&](const engine::log::Line& l) { return l.text == text; });
    }
    std::string text_of(const std::string& name) { return object(name).get_component<engine::Text>()->text; }
};

TEST_F(ShopTest, TheFirstRunShowsTheFirstSniperOwnedWithNoCoinsWhateverGunWasChosenBefore) {
    // The selection is static and outlives a scene, so a rifle from an earlier visit is set up
    // here; opening the shop must replace it.
    Constants::constSelectedGunType = GunType::Rifle;
    Constants::constSelectedGunNumber = 2;
    open("GunSelection");
    EXPECT_EQ(prefs().get_int("Sniper0"), 1);
    // get_int gives 0 for an absent key too, so only has_key shows that the default was really
    // written.
    EXPECT_TRUE(prefs().has_key("totalCoins"));
    EXPECT_EQ(prefs().get_int("totalCoins"), 0);
    EXPECT_EQ(Constants::constSelectedGunType, GunType::Sniper);
    EXPECT_EQ(Constants::constSelectedGunNumber, 0);
    EXPECT_EQ(shown(), std::vector<std::string>{"Sniper"});
    EXPECT_EQ(on_turntable(), &object("Sniper").transform());

    EXPECT_FALSE(active("GunLock"));
    EXPECT_FALSE(active("BuyButton"));
    EXPECT_FALSE(active("Price"));
    EXPECT_TRUE(active("NextButton"));
    EXPECT_FALSE(active("EnoughCash"));
    EXPECT_EQ(text_of("TotalCoins"), "0 $");
    EXPECT_TRUE(engine::log::was_logged("Gun type is Sniper index is  0 preferance is Sniper0 = 1"));
}

TEST_F(ShopTest, StoredCoinsAndOwnershipAreNeverOverwrittenByTheDefaults) {
    prefs().set_int("totalCoins", 700);
    // A stored 0 is not a missing key. The first run would write 1 here, so the 0 surviving shows
    // that defaults fill only gaps.
    prefs().set_int("Sniper0", 0);
    open("GunSelection");
    EXPECT_EQ(prefs().get_int("totalCoins"), 700);
    EXPECT_EQ(prefs().get_int("Sniper0"), 0);
    EXPECT_EQ(text_of("TotalCoins"), "700 $");
    EXPECT_TRUE(active("BuyButton"));
}

TEST_F(ShopTest, ASniperIsSoldOnlyForStrictlyMoreCoinsThanItsPrice) {
    struct Case {
        int coins;
        bool sold;
        int coins_after;
    };
    // The price is 2000: a balance equal to it is refused, while 2001 buys the gun and leaves 1.
    for (const Case c : {Case{2000, false, 2000}, Case{2001, true, 1}, Case{0, false, 0}}) {
        SCOPED_TRACE(c.coins);
        TearDown();
        SetUp();
        prefs().set_int("totalCoins", c.coins);
        open("GunSelection");
        tap("NextGunButton");
        step();
        EXPECT_TRUE(engine::log::was_logged("Gun type is Sniper index is  1 preferance is Sniper1 = 0"));
        EXPECT_EQ(text_of("Price"), "2000 $");
        EXPECT_TRUE(active("GunLock"));
        EXPECT_FALSE(active("NextButton"));

        tap("BuyButton");
        EXPECT_EQ(prefs().get_int("Sniper1"), c.sold ? 1 : 0);
        // A refusal writes nothing, not even a 0 under the gun's key.
        EXPECT_EQ(prefs().has_key("Sniper1"), c.sold);
        EXPECT_EQ(prefs().get_int("totalCoins"), c.coins_after);
        // Despite its name, this object appears when the purchase is refused.
        EXPECT_EQ(active("EnoughCash"), !c.sold);
        // The sale is stored at once, but the buttons and the total on screen follow only with
        // this frame.
        step();
        EXPECT_EQ(active("NextButton"), c.sold);
        EXPECT_EQ(active("BuyButton"), !c.sold);
        EXPECT_EQ(text_of("TotalCoins"), std::to_string(c.coins_after) + " $");
        if (!c.sold) {
            tap("OkeButton");
            EXPECT_FALSE(active("EnoughCash"));
        }
    }
}

TEST_F(ShopTest, EachSniperHasItsPriceAndTheOtherGunsThePricesOfTheSceneData) {
    open("GunSelection");
    auto& shop = component<game::UIManager>();
    struct Case {
        GunType type;
        int number;
        int price;
    };
    for (const Case c : {Case{GunType::Sniper, 1, 2000}, Case{GunType::Sniper, 2, 4000}, Case{GunType::Sniper, 3, 5000},
                         Case{GunType::Rifle, 0, 1500}, Case{GunType::Rifle, 1, 2500}, Case{GunType::Rifle, 2, 3000},
                         Case{GunType::Rifle, 3, 3500}, Case{GunType::Pistol, 0, 800}})
        EXPECT_EQ(shop.price_of(c.type, c.number), c.price) << to_string(c.type) << c.number;
    // A gun the price list leaves out is not for sale at any balance.
    EXPECT_EQ(shop.price_of(GunType::Pistol, 1), std::numeric_limits<int32_t>::max());
    // Two entries for four rifles: number 1 has a negative price and number 2 has none. Both must
    // come out as the largest int, the mark of a gun that is not for sale.
    shop.riflePrices = {1500, -20};
    EXPECT_EQ(shop.price_of(GunType::Rifle, 1), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(shop.price_of(GunType::Rifle, 2), std::numeric_limits<int32_t>::max());

    // A sale needs strictly more coins than the price, and no balance can exceed the largest int,
    // so even the fullest purse is refused.
    prefs().set_int("totalCoins", std::numeric_limits<int32_t>::max());
    tap("RiflesButton");
    tap("NextGunButton");
    step();
    tap("BuyButton");
    EXPECT_EQ(prefs().get_int("Rifle1"), 0);
    EXPECT_EQ(prefs().get_int("totalCoins"), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(active("EnoughCash"));
}

TEST_F(ShopTest, NextStopsOnTheLastGunButStillWritesTheNumberLogsAndRefreshesThePanel) {
    open("GunSelection");
    // Three taps lead from number 0 to number 3, the last sniper.
    for (int k = 0; k < 3; ++k) tap("NextGunButton");
    EXPECT_EQ(shown(), std::vector<std::string>{"SniperBarrett"});
    EXPECT_EQ(panels(), std::vector<std::string>{"GunPanel4"});
    EXPECT_EQ(lines("3gunpnum"), 1);

    // The panel is hidden and the number falsified by hand, so finding both right again proves
    // that the tap at the end of the list rewrites them and does not simply return.
    object("GunPanel4").set_active(false);
    Constants::constSelectedGunNumber = 0;
    tap("NextGunButton");
    EXPECT_EQ(shown(), std::vector<std::string>{"SniperBarrett"});
    EXPECT_EQ(on_turntable(), &object("SniperBarrett").transform());
    EXPECT_EQ(Constants::constSelectedGunNumber, 3);
    EXPECT_EQ(panels(), std::vector<std::string>{"GunPanel4"});
    EXPECT_EQ(lines("3gunpnum"), 2);
}

TEST_F(ShopTest, PreviousOnTheFirstGunShowsItAgainWithNumberZeroAndLogsNothing) {
    open("GunSelection");
    tap("NextGunButton");
    // The first tap goes back from number 1 to 0; the second has nowhere to go and must show the
    // same gun again.
    tap("PrevButton");
    tap("PrevButton");
    EXPECT_EQ(shown(), std::vector<std::string>{"Sniper"});
    EXPECT_EQ(on_turntable(), &object("Sniper").transform());
    EXPECT_EQ(Constants::constSelectedGunNumber, 0);
    EXPECT_EQ(panels(), std::vector<std::string>{"GunPanel1"});
    // Number 0 was reached twice, yet no such line exists: stepping back does not log the way
    // stepping forward does.
    EXPECT_EQ(lines("0gunpnum"), 0);
}

TEST_F(ShopTest, ACategoryOpensOnItsFirstGunAndLeavesThePanelsAlone) {
    open("GunSelection");
    tap("NextGunButton");
    tap("NextGunButton");
    tap("RiflesButton");
    EXPECT_EQ(Constants::constSelectedGunType, GunType::Rifle);
    EXPECT_EQ(Constants::constSelectedGunNumber, 0);
    EXPECT_EQ(shown(), std::vector<std::string>{"AK47"});
    EXPECT_EQ(on_turntable(), &object("AK47").transform());
    // Still the panel of sniper number 2, reached by the two taps before the category changed.
    EXPECT_EQ(panels(), std::vector<std::string>{"GunPanel3"});
    step();
    EXPECT_TRUE(engine::log::was_logged("Gun type is Rifle index is  0 preferance is Rifle0 = 0"));
    EXPECT_EQ(text_of("Price"), "1500 $");

    // One tap more than needed: three lead from 0 to 3, and the fourth is held at the last rifle.
    for (int k = 0; k < 4; ++k) tap("NextGunButton");
    EXPECT_EQ(shown(), std::vector<std::string>{"Shotgun"});
    EXPECT_EQ(Constants::constSelectedGunNumber, 3);

    tap("PistolsButton");
    // The pistols have one gun in the scene, so this tap must stay on number 0.
    tap("NextGunButton");
    EXPECT_EQ(Constants::constSelectedGunType, GunType::Pistol);
    EXPECT_EQ(shown(), std::vector<std::string>{"m1911"});
    EXPECT_EQ(Constants::constSelectedGunNumber, 0);

    tap("SnipersButton");
    EXPECT_EQ(Constants::constSelectedGunType, GunType::Sniper);
    EXPECT_EQ(shown(), std::vector<std::string>{"Sniper"});
}

TEST_F(ShopTest, ABuyTappedInTheFrameOfAGunChangeSellsTheGunNowOnShowAndOnlyOnce) {
    // Enough for either gun, so the balance tells which was sold: 4000 - 1500 = 2500 for the rifle
    // once, 1000 if it were sold twice, 2000 for the sniper.
    prefs().set_int("totalCoins", 4000);
    open("GunSelection");
    tap("NextGunButton");
    step();  // sniper 1 for 2000 is on show, locked
    // No frame runs between these taps, so the Buy button still on screen was put there for the
    // sniper.
    tap("RiflesButton");
    tap("BuyButton");
    tap("BuyButton");
    EXPECT_EQ(prefs().get_int("Rifle0"), 1);
    EXPECT_FALSE(prefs().has_key("Sniper1"));
    EXPECT_EQ(prefs().get_int("totalCoins"), 2500);
}

TEST_F(ShopTest, TheTurntableTurnsTheShownGunWithTheAxisAndGameTime) {
    open("GunSelection");
    engine::Transform& gun = object("Sniper").transform();
    const glm::quat before = gun.local_rotation();
    engine::VirtualAxes::hold("Horizontal", 2);
    step(60);  // one second: 2 x 15 degrees
    // The inverse of the old rotation times the new one is the turn made since. Its angle has no
    // sign, so this checks the amount and not the direction.
    const float turned = glm::degrees(glm::angle(glm::inverse(before) * gun.local_rotation()));
    EXPECT_NEAR(turned, 30, 0.5);
    const glm::vec3 up = gun.local_rotation() * glm::inverse(before) * glm::vec3(0, 1, 0);
    EXPECT_NEAR(up.y, 1, 1e-4) << "turns about its own up axis";

    const glm::quat held = gun.local_rotation();
    // The axis is still held at 2, so only the stopped clock can keep the gun still.
    engine_->time().time_scale = 0;
    step(60);
    EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(held) * gun.local_rotation())), 0, 1e-3);
    engine_->time().time_scale = 1;
}

TEST_F(ShopTest, NextTappedInTheFrameOfAChangeToAnUnboughtGunStaysInTheShop) {
    for (const char* change : {"NextGunButton", "RiflesButton", "PistolsButton"}) {
        SCOPED_TRACE(change);
        // Each opening goes back to the first sniper, which is owned, so the Next button is on
        // screen when it is tapped below.
        open("GunSelection");
        tap(change);
        tap("NextButton");  // still on screen: the frame has not refreshed it
        step();
        EXPECT_EQ(engine_->active_scene_name(), "GunSelection");
        EXPECT_TRUE(active("BuyButton")) << "the gun now on show is for sale";
        EXPECT_FALSE(active("NextButton"));
    }
    // Bought, the same gun leads on.
    prefs().set_int("Rifle0", 1);
    open("GunSelection");
    tap("RiflesButton");
    tap("NextButton");
    step();
    EXPECT_EQ(engine_->active_scene_name(), "LevelSelection");
    EXPECT_EQ(Constants::constSelectedGunType, GunType::Rifle);
}

TEST_F(ShopTest, NextAndBackLeadToLevelSelectionAndTheMainMenu) {
    // The first run already owns the gun on show, so Next is available without a purchase.
    open("GunSelection");
    tap("NextButton");
    step();
    EXPECT_EQ(engine_->active_scene_name(), "LevelSelection");
    open("GunSelection");
    tap("BackButton");
    step();
    EXPECT_EQ(engine_->active_scene_name(), "MainMenu");
}

}  // namespace
