/*
 * Loads the shipped guns' figures and compares them, then loads a folder without a scene into the
 * same object to see the old figures go and the reason logged.
 */
#include "display/shop_stats.h"

#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ShopStats, TheShippedGunsRankByTheirOwnFiguresAndAnUnreadableSceneGivesNoBars) {
    display::ShopStats stats;
    stats.load(HUNT_ASSETS);
    for (const char* gun :
         {"Sniper", "Sniper2", "AccuracyL96", "SniperBarrett", "AK47", "M4", "MP5", "Shotgun", "m1911"})
        ASSERT_NE(stats.find(gun), nullptr) << gun;
    // References to what find returned, used only before the second load below.
    const auto& mp5 = *stats.find("MP5");
    const auto& m4 = *stats.find("M4");
    const auto& ak = *stats.find("AK47");
    EXPECT_FLOAT_EQ(mp5.rate, 1.0f);  // the quickest
    EXPECT_GT(m4.rate, ak.rate);
    EXPECT_FLOAT_EQ(stats.find("SniperBarrett")->zoom, 1.0f);  // the narrowest zoom
    // Even the widest spread keeps a bar of 0.15, not an empty one.
    EXPECT_FLOAT_EQ(stats.find("Shotgun")->accuracy, 0.15f);   // the widest spread
    EXPECT_FLOAT_EQ(ak.magazine, 1.0f);
    EXPECT_LT(stats.find("Sniper")->magazine, ak.magazine);
    EXPECT_EQ(stats.find("Stand"), nullptr);

    engine::log::set_terminal(false);
    engine::log::clear_capture();
    // Only a path is made here, no folder, so there is no scene file to read.
    const auto empty = std::filesystem::temp_directory_path() / "hunt_no_scenes";
    stats.load(empty);
    EXPECT_EQ(stats.find("AK47"), nullptr);
    EXPECT_TRUE(engine::log::was_logged("gun shop: " + (empty / "scenes" / "GamePlay.json").string() +
                                        " cannot be read; the shop shows no stats"));
}

}  // namespace
