/*
 * Checks how the gun chosen in Constants reaches the weapon holder when the scene starts. The type
 * selects one of the holder's three lists and the number an entry in it, counted from 0; that gun
 * goes into position 4 of the order, becomes the only carried one and is in hand after the first
 * frame. Some choices also raise a gun-change press, released about two seconds of game time
 * later. The static choice and any HubRecorder must therefore be in place before start().
 */
#include "game/core/constants.h"
#include "game/player/weapon_holder_steps.h"
#include "tests/game/player/hub_recorder.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "kit/player/player_input.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using game::Constants;
using game::GunType;

namespace {

using player_test::HubRecorder;
constexpr float kFrame = 1 / 60.f;

// A holder laid out as the hunt scene's: nine guns in the order, four snipers, four rifles
// (the shotgun last) and one pistol, every one marked carried in the scene.
class ChosenGun : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        start_engine(HUNT_TEST_DATA);
        scene_ = std::make_unique<engine::Scene>("ChosenGun");
        // Tests with several cases call SetUp again on the same fixture, so pointers into the
        // previous scene have to be dropped first.
        guns.clear();
        auto& player = scene_->create_object("FPS Player");
        player.add_component<kit::PlayerInput>();
        holder = &player.add_component<kit::WeaponHolder>();
        // With no switching delay the chosen gun can be in hand after the single frame that
        // start() runs.
        holder->switch_time = 0;
        const char* names[] = {"Sniper", "Sniper2", "AccuracyL96", "SniperBarrett", "AK47",
                               "M4",     "MP5",     "Shotgun",     "m1911"};
        for (int i = 0; i < 9; ++i) {
            auto& g = scene_->create_object(names[i], &player);
            g.set_tag("gun");
            // All nine start as carried, so a single carried gun at the end proves that the others
            // were cleared.
            g.add_component<kit::Weapon>().carried = true;
            guns.push_back(&g);
            // Positions 0 to 3 go to the snipers, 4 to 7 to the rifles and 8 to the pistols. Rifle
            // number 3 is thus i = 7, the shotgun, and the gun at position 4 before any choice is
            // the AK47.
            holder->weapon_order.push_back(&g);
            (i < 4 ? holder->sniper_list : i < 8 ? holder->rifle_list : holder->pistol_list).push_back(&g);
        }
    }
    void start() {
        engine_->load_scene(std::move(scene_));
        engine_->frame(kFrame);
    }
    // The carried guns among all nine (the chosen one also keeps its own place in the order).
    std::vector<std::string> carried() const {
        std::vector<std::string> out;
        for (auto* o : guns)
            if (o->get_component<kit::Weapon>()->carried) out.push_back(o->name());
        return out;
    }

    std::unique_ptr<engine::Scene> scene_;
    kit::WeaponHolder* holder = nullptr;
    std::vector<engine::SceneObject*> guns;
};

TEST_F(ChosenGun, TheChosenGunTakesPositionFourAsTheOnlyCarriedGunAndIsInHand) {
    struct Case {
        GunType type;
        int number;
        std::string gun, log;
        // Whether the press is expected. It does not follow from the type alone: the AK47 and the
        // shotgun are both rifles but differ.
        bool gun_change;
    };
    const Case cases[] = {
        {GunType::Sniper, 2, "AccuracyL96", "sniper", true},
        {GunType::Rifle, 0, "AK47", "Rifle", true},
        {GunType::Rifle, 3, "Shotgun", "Rifle", false},
        {GunType::Pistol, 0, "m1911", "pistol", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gun);
        TearDown();
        SetUp();
        Constants::constSelectedGunType = c.type;
        Constants::constSelectedGunNumber = c.number;
        // Subscribed before start(), because the press is raised during the first frame. Its scope
        // ends with the case, so it unsubscribes before the next TearDown.
        HubRecorder rec;
        start();
        // The chosen gun replaces the entry at position 4 and is not inserted, so the order keeps
        // its length.
        ASSERT_EQ(holder->weapon_order.size(), 9u);
        EXPECT_EQ(holder->weapon_order[4]->name(), c.gun);
        EXPECT_EQ(carried(), std::vector<std::string>{c.gun});
        EXPECT_EQ(holder->first_weapon, 4);
        EXPECT_EQ(holder->current_weapon, 4);
        EXPECT_TRUE(engine::log::was_logged(c.log));
        EXPECT_EQ(rec.count("GunChangePressed"), c.gun_change ? 1 : 0);
        EXPECT_EQ(rec.count("GunChangeReleased"), 0);
        for (int i = 0; i < 125; ++i) engine_->frame(kFrame);  // 2.1 s of running game time
        EXPECT_EQ(rec.count("GunChangeReleased"), c.gun_change ? 1 : 0);
    }
}

TEST_F(ChosenGun, TheGunChangeInputStaysHeldWhileGameTimeStandsStill) {
    Constants::constSelectedGunType = GunType::Sniper;
    Constants::constSelectedGunNumber = 0;
    HubRecorder rec;
    start();
    engine_->time().time_scale = 0;
    // Five seconds' worth of frames, well past the two-second hold, yet game time does not advance
    // at scale 0.
    for (int i = 0; i < 300; ++i) engine_->frame(kFrame);
    EXPECT_EQ(rec.count("GunChangeReleased"), 0);
    engine_->time().time_scale = 1;
    // 115 frames are about 1.92 s and the 10 after them reach 2.08 s, which brackets the release
    // at two seconds of game time.
    for (int i = 0; i < 115; ++i) engine_->frame(kFrame);
    EXPECT_EQ(rec.count("GunChangeReleased"), 0);
    for (int i = 0; i < 10; ++i) engine_->frame(kFrame);
    EXPECT_EQ(rec.count("GunChangeReleased"), 1);
}

TEST_F(ChosenGun, AGunNumberTheListDoesNotHaveKeepsTheScenesGunAtPositionFour) {
    Constants::constSelectedGunType = GunType::Pistol;
    // The pistol list holds one gun, number 0, so 3 is out of range.
    Constants::constSelectedGunNumber = 3;
    start();
    // The fallback still clears the other guns: the one already at position 4 ends up as the only
    // carried gun.
    EXPECT_EQ(holder->weapon_order[4]->name(), "AK47");
    EXPECT_EQ(carried(), std::vector<std::string>{"AK47"});
    EXPECT_TRUE(engine::log::was_logged(
        "weapon holder on 'FPS Player': the pistol list has no gun number 3; position 4 keeps its gun"));
}

TEST_F(ChosenGun, AShortWeaponOrderGrowsToTakeTheChosenGun) {
    // Leaves positions 0 and 1. Filling position 4 needs 4 + 1 = 5 entries, which is the size
    // expected below.
    holder->weapon_order.resize(2);
    Constants::constSelectedGunType = GunType::Sniper;
    Constants::constSelectedGunNumber = 3;
    start();
    ASSERT_EQ(holder->weapon_order.size(), 5u);
    EXPECT_EQ(holder->weapon_order[4]->name(), "SniperBarrett");
    EXPECT_EQ(holder->current_weapon, 4);
}

}  // namespace
