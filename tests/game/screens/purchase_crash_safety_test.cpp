// A purchase (the gun owned, its price paid) and a level's completion (the reward paid,
// the next level unlocked) each reach the store whole or not at all. A child process
// plays the shipped scene up to the moment and is killed with SIGKILL at each point the
// store's database is written: every row it changes, and every commit. The reopened
// store then holds either everything of the moment or none of it.
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "game/ads/ads_manager.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "game/screens/game_ui_controller.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The kill point of this child: the n-th row change or the n-th commit after arming.
enum class Point { RowChange, Commit };
Point g_point = Point::RowChange;
long g_countdown = -1;  // below 0: not armed

void count_down() {
    if (g_countdown > 0 && --g_countdown == 0) raise(SIGKILL);  // as kill -9 from outside
}
void on_update(void*, int, const char*, const char*, sqlite3_int64) {
    if (g_point == Point::RowChange) count_down();
}
int on_commit(void*) {
    if (g_point == Point::Commit) count_down();
    return 0;  // let the commit go on
}
// Installed on every connection the child opens, the store's included.
int install_hooks(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_update_hook(db, on_update, nullptr);
    sqlite3_commit_hook(db, on_commit, nullptr);
    return SQLITE_OK;
}

struct Moment {
    std::function<void(engine::Engine&)> before;  // plays up to the moment
    std::function<void(engine::Engine&)> moment;  // the writes that belong together
};

constexpr float kFrame = 1 / 60.f;

void press(engine::Engine& e, const std::string& name) {
    engine::SceneObject* o = e.scene().find(name, true);
    auto* b = o ? o->get_component<engine::Button>() : nullptr;
    if (!b) _exit(4);
    b->pointer_down();
    b->pointer_up(true);
}

// Runs the moment in a child killed at `point` number `n`; true when it was killed there
// (false: the moment has fewer such points and ran to its end).
bool run_child(const fs::path& file, const Moment& m, Point point, long n) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        test_support::reset_shared_state();  // the child ends with _exit: nothing to put back
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(install_hooks));
        engine::Engine e(HUNT_ASSETS);
        e.set_prefs(std::make_unique<engine::PrefStore>(file));
        m.before(e);
        g_point = point;
        g_countdown = n;
        m.moment(e);
        g_countdown = -1;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the child could not play up to the moment";
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Kills the child at every point of the moment in turn; `check` sees the store after
// each kill and after the moment ran whole. Returns the number of kills.
int kill_at_every_point(const std::string& name, const Moment& m, const std::function<void(engine::PrefStore&)>& seed,
                        const std::function<void(engine::PrefStore&, const std::string&)>& check) {
    const fs::path dir = fs::temp_directory_path() / ("hunt-moment-" + name + "-" + std::to_string(getpid()));
    const fs::path file = dir / "prefs.sqlite";
    int kills = 0;
    for (Point point : {Point::RowChange, Point::Commit}) {
        for (long n = 1;; ++n) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            {
                engine::PrefStore store(file);
                seed(store);
            }
            const bool killed = run_child(file, m, point, n);
            const std::string at = (point == Point::RowChange ? "row change " : "commit ") + std::to_string(n) +
                                   (killed ? "" : " (not reached: the moment ran whole)");
            engine::PrefStore store(file);
            EXPECT_FALSE(store.in_memory()) << at;
            check(store, at);
            if (!killed || n > 20) break;
            ++kills;
        }
    }
    fs::remove_all(dir);
    return kills;
}

TEST(MomentsInTheStore, APurchaseKilledAtAnyWriteIsOwnedAndPaidOrNeither) {
    engine::log::set_terminal(false);
    const Moment buy{[](engine::Engine& e) {
                         e.load_scene("GunSelection");
                         e.frame(kFrame);
                         press(e, "NextGunButton");  // the second sniper, 2000 $
                         e.frame(kFrame);
                     },
                     [](engine::Engine& e) { press(e, "BuyButton"); }};
    const int kills = kill_at_every_point(
        "buy", buy, [](engine::PrefStore& s) { s.set_int("totalCoins", 5000); },
        [](engine::PrefStore& s, const std::string& at) {
            const int owned = s.get_int("Sniper1"), coins = s.get_int("totalCoins");
            EXPECT_TRUE((owned == 1 && coins == 3000) || (owned == 0 && coins == 5000))
                << "killed at " << at << ": Sniper1 = " << owned << ", totalCoins = " << coins;
        });
    EXPECT_GE(kills, 2);  // at least its rows and its commit were kill points
}

TEST(MomentsInTheStore, ACompletionKilledAtAnyWritePaysAndUnlocksOrNeither) {
    engine::log::set_terminal(false);
    const Moment complete{[](engine::Engine& e) {
                              game::Constants::level = 1;
                              e.load_scene("GamePlay");
                              e.frame(kFrame);
                              e.scene().find_component<game::GameUIController>()->OK();
                              e.frame(kFrame);
                              game::EventManager::GameCompleted.raise();
                          },
                          [](engine::Engine& e) {
                              for (int i = 0; i < 5 * 60; ++i) e.frame(kFrame);  // the ending's 4 s and the dialogue
                          }};
    const int kills = kill_at_every_point(
        "complete", complete,
        [](engine::PrefStore& s) {
            s.set_int("totalCoins", 10);
            s.set_int("LastLevelUnLock", 1);
        },
        [](engine::PrefStore& s, const std::string& at) {
            const int unlocked = s.get_int("LastLevelUnLock"), coins = s.get_int("totalCoins");
            EXPECT_TRUE((unlocked == 2 && coins == 510) || (unlocked == 1 && coins == 10))
                << "killed at " << at << ": LastLevelUnLock = " << unlocked << ", totalCoins = " << coins;
        });
    EXPECT_GE(kills, 2);
}

}  // namespace
