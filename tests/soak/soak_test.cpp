// The soak: the autoplay bot plays 200 levels in one process, coming back through the
// menus after each. Each time it comes back to level selection, the scene holds the same
// routines, objects and hub subscriptions as the first time, and the process's resident
// memory stays within 5 MB of where it was after the first level.
#include "engine/app/application.h"
#include "engine/log/log.h"
#include "engine/nav/navigation.h"
#include "engine/prefs/pref_store.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "headless/autoplay.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

long resident_kb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Census {
    std::size_t routines = 0, components = 0, subscriptions = 0;
    bool operator==(const Census&) const = default;
};

Census census(engine::Engine& e) {
    Census c;
    c.routines = e.scheduler().live_count();
    c.components = e.scene().component_count();
    for (const auto& named : game::EventManager::all()) c.subscriptions += named.event->size();
    return c;
}

}  // namespace

TEST(Soak, TwoHundredLevelsLeaveNoRoutineObjectSubscriptionOrMemoryBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "two hundred levels take too long under the sanitizers; the monkey covers them there";
#endif
    test_support::SharedState state;
    const auto dir = std::filesystem::temp_directory_path() / ("hunt-soak-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::random().seed(5);
    engine::app().headless = true;
    engine::Engine e(HUNT_ASSETS);
    if (auto* nav = e.service<engine::Navigation>()) nav->set_cache_dir(dir / "navmesh");
    e.set_prefs(std::make_unique<engine::PrefStore>(dir / "prefs.sqlite"));
    e.load_scene("MainMenu");

    Census first;
    bool have_first = false;
    long memory_after_first_level = 0, memory_now = 0;
    int visits = 0;
    headless::AutoplayOptions options;
    options.levels = 200;
    options.max_seconds = 1e7;
    options.home_after_failure = true;  // every level, won or lost, comes back through the menus
    options.on_scene_entered = [&](const std::string& scene, int played) {
        if (scene != "LevelSelection" || played == 0) return;
        ++visits;
        const Census now = census(e);
        memory_now = resident_kb();
        if (!have_first) {
            first = now;
            have_first = true;
            memory_after_first_level = memory_now;
            return;
        }
        EXPECT_EQ(now.routines, first.routines) << "after " << played << " levels";
        EXPECT_EQ(now.components, first.components) << "after " << played << " levels";
        EXPECT_EQ(now.subscriptions, first.subscriptions) << "after " << played << " levels";
    };
    std::ostringstream out;
    ASSERT_EQ(headless::autoplay(e, 1.0f / 30.0f, options, out), 0)
        << out.str();  // 30 fps: the same game in half the frames
    EXPECT_GE(visits, 20) << "the bot completed too few levels to compare:\n" << out.str();
    EXPECT_LE(memory_now - memory_after_first_level, 5 * 1024)
        << "resident memory grew from " << memory_after_first_level << " kB to " << memory_now << " kB";
    RecordProperty("resident_kb_after_first_level", static_cast<int>(memory_after_first_level));
    RecordProperty("resident_kb_at_the_end", static_cast<int>(memory_now));
    std::filesystem::remove_all(dir);
}
