/*
 * Drives the shipped level screen through its buttons and checks that one choice shows alike in
 * the highlight, in Constants::level and in the log. The helpers read the screen back from which
 * LockN and HighlightN objects are active. A test that needs a stored unlock level writes it
 * before open(), because opening the scene is what turns it into locks and a preselection.
 */
#include "tests/game/screens/menu_fixture.h"

#include "game/screens/level_selection.h"

#include <optional>
#include <vector>

using game::Constants;

namespace {

class LevelSelectionTest : public MenuTest {
protected:
    // A level counts as open when its lock mark is inactive; the result is in ascending order.
    std::vector<int> open_levels() {
        std::vector<int> out;
        for (int k = 1; k <= 10; ++k)
            if (!active("Lock" + std::to_string(k))) out.push_back(k);
        return out;
    }
    std::vector<int> highlights() {
        std::vector<int> out;
        for (int k = 1; k <= 10; ++k)
            if (active("Highlight" + std::to_string(k))) out.push_back(k);
        return out;
    }
    // Gives an empty string when nothing was logged, as back() on an empty list is undefined.
    std::string last_line() { return engine::log::captured().empty() ? "" : engine::log::captured().back().text; }
};

TEST_F(LevelSelectionTest, OpeningUnlocksUpToTheStoredLevelAndPreselectsItWithinTheTenButtons) {
    struct Case {
        std::optional<int> stored;
        // The stored value itself is not clamped: 0 and 11 stay, and only the level shown is
        // brought into 1 to 10.
        int key_after;
        std::vector<int> open;
        int level;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 1, {1}, 1},                      // first run
        {4, 4, {1, 2, 3, 4}, 4},                        //
        {10, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},  //
        {11, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},  // after the last level
        {0, 0, {1}, 1},                                 // a damaged value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        // Each case needs its own empty store, or the first-run case could find a key.
        TearDown();
        SetUp();
        // No case expects 7, so a screen that left the level untouched would fail.
        Constants::level = 7;
        if (c.stored) prefs().set_int("LastLevelUnLock", *c.stored);
        open("LevelSelection");
        EXPECT_EQ(prefs().get_int("LastLevelUnLock"), c.key_after);
        EXPECT_EQ(open_levels(), c.open);
        EXPECT_EQ(highlights(), std::vector<int>{c.level});
        EXPECT_EQ(Constants::level, c.level);
        EXPECT_TRUE(engine::log::was_logged(std::to_string(c.level)));
        EXPECT_FALSE(active("Loading"));
    }
}

TEST_F(LevelSelectionTest, PlayRightAwayStartsThePreselectedLevelBehindTheLoadingOverlay) {
    prefs().set_int("LastLevelUnLock", 4);
    open("LevelSelection");
    tap("PlayButton");
    EXPECT_TRUE(active("Loading"));
    // No frame has run since the tap, so the load is still waiting.
    EXPECT_TRUE(engine_->load_pending());
    EXPECT_EQ(Constants::level, 4);
}

TEST_F(LevelSelectionTest, ChoosingALevelMovesTheOneHighlightAndAnyNumberOutsideTheButtonsIsRefused) {
    open("LevelSelection");
    tap("Level2");
    EXPECT_EQ(last_line(), "2");
    tap("Level3");
    EXPECT_EQ(highlights(), std::vector<int>{3});
    EXPECT_EQ(Constants::level, 3);
    EXPECT_TRUE(engine::log::was_logged("10"));  // the number of highlights
    EXPECT_EQ(last_line(), "3");

    // A locked level can be chosen: the lock mark over its button is what keeps fingers off it.
    tap("Level9");
    EXPECT_EQ(Constants::level, 9);

    auto& screen = component<game::LevelSelection>();
    // Called directly, since no button carries these numbers.
    for (int bad : {0, 11, -3}) {
        screen.LevelSelected(bad);
        EXPECT_EQ(Constants::level, 9);
        EXPECT_EQ(highlights(), std::vector<int>{9});
    }
}

TEST_F(LevelSelectionTest, BackLeadsToTheGunShop) {
    open("LevelSelection");
    tap("BackButton");
    step();
    EXPECT_EQ(engine_->active_scene_name(), "GunSelection");
}

}  // namespace
