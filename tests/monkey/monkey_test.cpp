// The monkey: seeded random taps, drags, slider moves, key presses and pauses across the
// game's scenes, from the main menu on, with the rules of stored progress checked after
// every event:
// - the coin balance is never negative and changes only by the kill rewards of animals that
//   died, the 500 completion bonus, or the price of a gun that became owned;
// - the highest unlocked level never falls and rises by at most one per event;
// - every hub subscriber is an enabled component of the current scene.
#include "engine/app/application.h"
#include "engine/log/log.h"
#include "engine/nav/navigation.h"
#include "engine/prefs/pref_store.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "game/level/animal_damage.h"
#include "kit/player/player_input.h"

#include <gtest/gtest.h>
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using game::AnimalDamage;
using game::Constants;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The keys of the window front end, as the on-screen controls they stand for.
struct Key {
    const char* type;
    const char* down;  // handler pressed
    // Null also means that the button is released without a frame in between.
    const char* up;    // handler released, or null for a tap
};
// The type and handler names are looked up in the current scene's buttons, so they must match the
// names bound there; a key with no such button does nothing.
const Key kKeys[] = {
    {"_PlayerUIController", "FirePressed", "FireReleased"},
    {"_PlayerUIController", "JumpPressed", "JumpUnPressed"},
    {"_PlayerUIController", "RunPressed", "RunReleased"},
    {"_PlayerUIController", "ZoomPressed", "ZoomReleased"},
    {"_PlayerUIController", "GunChangePressed", "GunChangeReleased"},
    {"_GameUIController", "GamePaused", nullptr},
    {"_GameUIController", "OK", nullptr},
};

// Plays one event at a time and keeps the figures of the last check, so that each event answers
// only for its own changes. Call begin() once a scene is loaded and before the first event(); the
// engine is held by reference and must outlive the monkey.
class Monkey {
public:
    Monkey(engine::Engine& e, uint32_t seed) : e_(e), random_(seed) {}

    // One random event and the frames it lasts; then the rules.
    void event(int n) {
        // Out of 100: 35 taps anywhere, 30 taps on a button, 10 drags, 5 slider moves, 12 keys and
        // 8 pauses. Blind taps seldom hit a control, so buttons get a large share of their own.
        const int kind = pick(100);
        if (kind < 35) {
            tap(random_point());
        } else if (kind < 65) {
            tap_a_button();
        } else if (kind < 75) {
            drag();
        } else if (kind < 80) {
            move_a_slider();
        } else if (kind < 92) {
            press_a_key();
        } else {
            frames(30 + pick(150));  // a player looking around
        }
        // One to four more frames let the event take effect, and its kills be counted, before the
        // rules are checked.
        frames(1 + pick(4));
        if (engine::app().quit_requested()) {  // Exit, Yes: the player starts the game again
            engine::app().clear_quit();
            e_.load_scene("MainMenu");
            frames(1);
        }
        check(n);
    }

    // Takes the starting figures. Without them the first check would measure from zero coins and
    // no guns, and see the stored values as changes.
    void begin() {
        coins_ = e_.prefs().get_int(Constants::totalCoins);
        unlock_ = e_.prefs().get_int(Constants::LastLevelUnLock);
        owned_ = owned_guns();
        snapshot_scene();
    }

    int kills = 0;
    int purchases = 0;
    std::set<std::string> scenes_seen;

private:
    // Gives 0 to n - 1, both ends included, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    glm::vec2 random_point() {
        const glm::vec2 s = engine::Canvas::screen_size();
        // The braces fix the order of the two draws, x before y, which keeps a seed's run
        // repeatable.
        return {std::uniform_real_distribution<float>(0, s.x)(random_),
                std::uniform_real_distribution<float>(0, s.y)(random_)};
    }
    engine::UiSystem& ui() { return *e_.service<engine::UiSystem>(); }

    // The frame between press and release lets the game see the pointer held down. Taps use
    // pointer 0 and drags pointer 1.
    void tap(glm::vec2 p) {
        ui().pointer_down(0, p);
        frames(1);
        ui().pointer_up(0, p);
    }
    void tap_a_button() {
        std::vector<engine::Button*> buttons, shown;
        e_.scene().find_components(buttons);
        for (engine::Button* b : buttons)
            if (frontend::on_screen(*b)) shown.push_back(b);
        if (shown.empty()) return;
        engine::Button* b = shown[static_cast<std::size_t>(pick(static_cast<int>(shown.size())))];
        // The rect holds a corner in x and y and the size in z and w, so {100, 40, 60, 20} has its
        // centre at (130, 50). That is in canvas units, and the pointer needs screen units.
        const glm::vec4 r = b->rect();
        tap(engine::Canvas::canvas_to_screen({r.x + r.z / 2, r.y + r.w / 2}));
    }
    void drag() {
        glm::vec2 p = random_point();
        ui().pointer_down(1, p);
        // Two to 21 steps of up to 40 either way on each axis. The point is not held inside the
        // screen, so drags can run off its edge.
        for (int i = 0, steps = 2 + pick(20); i < steps; ++i) {
            p += glm::vec2(pick(81) - 40, pick(81) - 40);
            ui().pointer_move(1, p);
            frames(1);
        }
        ui().pointer_up(1, p);
    }
    void move_a_slider() {
        std::vector<engine::Slider*> sliders, shown;
        e_.scene().find_components(sliders);
        for (engine::Slider* s : sliders)
            if (s->interactable && s->object().active_in_hierarchy()) shown.push_back(s);
        if (shown.empty()) return;
        engine::Slider* s = shown[static_cast<std::size_t>(pick(static_cast<int>(shown.size())))];
        // Draws from one below the minimum to one above the maximum, so a slider from 0 to 1 is
        // also asked for values such as -0.7 or 1.8.
        s->set_value(std::uniform_real_distribution<float>(s->min_value - 1, s->max_value + 1)(random_));
    }
    void press_a_key() {
        // W A S D move the player as the stick does; the rest press their on-screen button.
        if (pick(3) == 0) {
            // Each axis gets -1, 0 or 1. The monkey does not reset it afterwards, so the player
            // may keep walking through later events; a draw of (0, 0) stops him.
            if (auto* input = e_.scene().find_component<kit::PlayerInput>())
                input->move = glm::vec2(pick(3) - 1, pick(3) - 1);
            return;
        }
        const Key& k = kKeys[pick(static_cast<int>(std::size(kKeys)))];
        engine::Button* b = frontend::button_bound_to(e_.scene(), k.type, k.down);
        if (!b) return;
        b->pointer_down();
        // A held key lasts 1 to 30 frames, half a second at most; a tap gets none.
        frames(k.up ? 1 + pick(30) : 0);
        if (frontend::on_screen(*b)) b->pointer_up(true);
    }

    // Every frame of the monkey goes through here, because a frame run elsewhere could hide a
    // death or a change of scene. A failed assertion leaves only this function; the test's loop
    // then stops on HasFailure.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            e_.frame(kFrame);
            ASSERT_TRUE(e_.last_load_error().empty()) << e_.last_load_error();
            if (&e_.scene() != scene_) {
                // The animals in the set belong to the scene before, so it is rebuilt here and not
                // read once more.
                snapshot_scene();  // the frame began with a new scene
            } else {
                count_kills();
            }
        }
    }

    // The living animals of the scene, so that deaths and their rewards can be counted.
    void snapshot_scene() {
        scene_ = &e_.scene();
        scenes_seen.insert(e_.active_scene_name());
        alive_.clear();
        std::vector<AnimalDamage*> animals;
        scene_->find_components(animals, true);
        for (AnimalDamage* a : animals)
            if (a->animalLife > 0) alive_.insert(a);
    }
    // A dead animal leaves the set as it is counted, so its reward is added once: two deaths worth
    // 50 and 80 in one event make 130.
    void count_kills() {
        for (auto it = alive_.begin(); it != alive_.end();) {
            if ((*it)->animalLife <= 0) {
                rewards_ += (*it)->animalKillReward;
                ++kills;
                it = alive_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::map<std::string, int> owned_guns() const {
        std::map<std::string, int> out;
        // Guns are found by the start of their key; searching backwards from position 0 can match
        // only there.
        for (const auto& [key, value] : e_.prefs().all_ints())
            if (key.rfind("Sniper", 0) == 0 || key.rfind("Rifle", 0) == 0 || key.rfind("Pistol", 0) == 0)
                out[key] = value;
        return out;
    }

    void check(int n) {
        const int coins = e_.prefs().get_int(Constants::totalCoins);
        const int unlock = e_.prefs().get_int(Constants::LastLevelUnLock);
        const auto owned = owned_guns();
        int newly_owned = 0;
        for (const auto& [key, value] : owned) {
            // The first visit to the shop gives the first sniper for nothing.
            const bool first_gift = key == "Sniper0" && !owned_.count(key);
            // A gun is new when its value is not zero now and its key was missing or zero at the
            // last check.
            if (value != 0 && !first_gift && (!owned_.count(key) || owned_.at(key) == 0)) ++newly_owned;
        }
        // What the kill rewards do not explain. From 1000 to 1650 coins with 150 of rewards leaves
        // 500, the completion bonus; from 1000 to 400 with none leaves -600, which needs exactly
        // one new gun.
        const int rest = coins - coins_ - rewards_;
        EXPECT_GE(coins, 0) << "event " << n;
        EXPECT_TRUE(rest == 0 || rest == 500 || (rest < 0 && newly_owned == 1))
            << "event " << n << ": the balance went from " << coins_ << " to " << coins << " with " << rewards_
            << " of kill rewards and " << newly_owned << " guns bought, in scene " << e_.active_scene_name();
        // The other way round: a new gun must come with a fall in the balance, so one given for
        // nothing fails, the first sniper aside.
        EXPECT_TRUE(newly_owned == 0 || rest < 0) << "event " << n << ": a gun became owned without a price paid";
        EXPECT_GE(unlock, unlock_) << "event " << n << ": the highest unlocked level fell";
        EXPECT_LE(unlock, unlock_ + 1) << "event " << n << ": more than one level unlocked at once";
        if (rest < 0) ++purchases;
        // The new figures become the base for the next event, and the rewards start again from
        // zero.
        coins_ = coins;
        unlock_ = unlock;
        owned_ = owned;
        rewards_ = 0;
        check_subscribers(n);
    }

    void check_subscribers(int n) {
        std::set<const void*> enabled;
        std::vector<engine::Component*> components;
        e_.scene().find_components(components);
        // The cast gives the address of the whole object. A component with several bases can have
        // a different address through each, so plain base pointers might not match the
        // subscribers' addresses.
        for (engine::Component* c : components) enabled.insert(dynamic_cast<const void*>(c));
        for (const auto& named : game::EventManager::all())
            for (const void* s : named.event->subscribers())
                EXPECT_TRUE(enabled.count(s)) << "event " << n << ": " << named.name
                                              << " holds a subscriber that is not an enabled component of scene '"
                                              << e_.active_scene_name() << "'";
    }

    engine::Engine& e_;
    std::mt19937 random_;
    // Compared with the engine's current scene after each frame to notice a change.
    engine::Scene* scene_ = nullptr;
    std::set<AnimalDamage*> alive_;
    // Kill rewards since the last check, not for the whole run.
    int rewards_ = 0;
    int coins_ = 0;
    int unlock_ = 0;
    std::map<std::string, int> owned_;
};

class MonkeyRun : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MonkeyRun, TenThousandRandomEventsKeepProgressAndSubscriptionsSound) {
    test_support::SharedState state;
    const auto dir = std::filesystem::temp_directory_path() / ("hunt-monkey-" + std::to_string(GetParam()));
    // The folder's name depends only on the seed, so leftovers of a broken run are cleared first;
    // old progress would change the course of the game.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The game's own random numbers get the same seed as the monkey's, since both shape the run.
    engine::random().seed(GetParam());
    engine::app().headless = true;
    engine::Engine e(HUNT_ASSETS);
    if (auto* nav = e.service<engine::Navigation>()) nav->set_cache_dir(dir / "navmesh");
    // The store is set before the main menu loads, so the game reads and writes its progress in
    // the test's folder from the first scene on.
    e.set_prefs(std::make_unique<engine::PrefStore>(dir / "prefs.sqlite"));
    e.load_scene("MainMenu");
    e.frame(kFrame);
    ASSERT_TRUE(e.last_load_error().empty()) << e.last_load_error();

    Monkey monkey(e, GetParam());
    monkey.begin();
    // Stops at the first failure: later events would build on a broken state and bury the message
    // that matters.
    for (int n = 0; n < 10000 && !HasFailure(); ++n) monkey.event(n);
    EXPECT_GE(monkey.scenes_seen.size(), 3u) << "the monkey hardly left the main menu";
    // The counts go into the test report only; a run without a kill or a purchase still passes.
    RecordProperty("kills", monkey.kills);
    RecordProperty("purchases", monkey.purchases);
    std::filesystem::remove_all(dir);
}

// Each seed is a test of its own with its own folder, so a failure names the seed that repeats it.
INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyRun, ::testing::Values(1u, 2u, 3u));

}  // namespace
