/*
 * Checks the order in which the engine calls its components' moments, and how loads, activation,
 * time scale, sleep and teardown change that order. Small components append text entries to one
 * shared global list while a test drives an engine through loads and frames; the list is then
 * compared whole with an expected sequence, or filtered first in the sleep test. Since the list
 * outlives engines and tests, it has to be cleared before a run whose calls are to be judged.
 * Further tests cover the clock a scene sees on its first frame, the limit of one living engine,
 * and service lookup per engine.
 */
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lives outside the engines, so entries written while an engine is being destroyed can still be
// read afterwards.
std::vector<std::string> g_calls;

// Writes "<object>:<moment>" for every moment it receives.
class Recorder : public engine::Component {
public:
    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_disable() override { note("disable"); }
    void on_start() override { note("start"); }
    void on_physics_step() override { note("physics"); }
    void on_frame() override { note("frame"); }
    void on_after_frame() override { note("after"); }
    void on_gui(engine::Gui&) override { note("gui"); }
    void on_destroy() override { note("destroy"); }

private:
    // The object still has its name during on_destroy, so teardown entries read like the others,
    // for example "A:destroy".
    void note(const char* moment) { g_calls.push_back(object().name() + ":" + moment); }
};

using Calls = std::vector<std::string>;

// A scene of root objects with one recorder each, put in place by the next frame.
void load(engine::Engine& e, std::initializer_list<const char*> names) {
    auto s = std::make_unique<engine::Scene>("T");
    for (const char* n : names) s->create_object(n).add_component<Recorder>();
    // Ownership passes to the engine here. The recorders come to life when the pending load is
    // applied, either by the next frame or by an explicit apply_pending_load().
    e.load_scene(std::move(s));
}

engine::SceneObject& obj(engine::Engine& e, const char* name) {
    // The cases look up P and Q while these are inactive, so the search has to reach inactive
    // objects as well.
    engine::SceneObject* o = e.scene().find(name, true);
    EXPECT_NE(o, nullptr) << name;
    return *o;
}

// A divider between steps of a case. It shows whether a moment came during a direct call such as
// set_active() or had to wait for the following frame.
void mark() { g_calls.push_back("|"); }

// The moments of one frame after the physics steps, for these objects in list order.
Calls frame_of(std::initializer_list<const char*> names) {
    Calls out;
    // The moment is the outer loop because one moment goes round the whole scene before the next
    // begins: for A and B this gives A:frame, B:frame, A:after, B:after, A:gui, B:gui.
    for (const char* m : {"frame", "after", "gui"})
        for (const char* n : names) out.push_back(std::string(n) + ":" + m);
    return out;
}

// Joins sequences in the expected lists. A bare braced list cannot be an operand of +, so the
// pieces are written as Calls{...}.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One situation: run drives a fresh engine, and expected is the complete log it must leave, so a
// surplus call fails the case just as a missing one does.
struct OrderCase {
    const char* what;
    std::function<void(engine::Engine&)> run;
    Calls expected;
};

TEST(MomentOrder, EachSituationCallsTheWholeExpectedSequence) {
    const OrderCase cases[] = {
        {"two objects come to life, start, then run two physics steps for 0.05 s",
         [](engine::Engine& e) {
             load(e, {"A", "B"});
             // With steps of 0.02 s, 0.05 s holds two of them and leaves 0.01 s over. Both objects
             // take the first step before either takes the second.
             e.frame(0.05f);
         },
         Calls{"A:create", "A:enable", "B:create", "B:enable", "A:start", "B:start", "A:physics", "B:physics",
               "A:physics", "B:physics"} +
             frame_of({"A", "B"})},
        {"physics steps run only once 0.02 s has accumulated",
         [](engine::Engine& e) {
             load(e, {"A"});
             // The accumulated time goes 0.01 (no step), 0.02 (one step, nothing left), then 0.05
             // (two steps, 0.01 left).
             e.frame(0.01f);
             mark();
             e.frame(0.01f);
             mark();
             e.frame(0.05f);
         },
         Calls{"A:create", "A:enable", "A:start"} + frame_of({"A"}) + Calls{"|", "A:physics"} + frame_of({"A"}) +
             Calls{"|", "A:physics", "A:physics"} + frame_of({"A"})},
        {"a scene load disables every old component before destroying any, then starts the new scene afresh "
         "(the physics time of the old one is dropped)",
         [](engine::Engine& e) {
             load(e, {"A", "B"});
             e.frame(0.01f);
             mark();
             load(e, {"C"});
             // The old scene left 0.01 s unspent. Were it carried over, this frame would reach
             // 0.02 s and log C:physics, which the expected list does not contain.
             e.frame(0.01f);
         },
         Calls{"A:create", "A:enable", "B:create", "B:enable", "A:start", "B:start"} + frame_of({"A", "B"}) +
             Calls{"|", "A:disable", "B:disable", "A:destroy", "B:destroy", "C:create", "C:enable", "C:start"} +
             frame_of({"C"})},
        {"deactivating disables an object and its children; activating enables them, creating only the first time",
         [](engine::Engine& e) {
             auto s = std::make_unique<engine::Scene>("T");
             auto& p = s->create_object("P");
             p.add_component<Recorder>();
             s->create_object("K", &p).add_component<Recorder>();
             auto& q = s->create_object("Q", &p);
             q.add_component<Recorder>();
             // Inactive before the scene is loaded, so Q gets neither create nor enable along with
             // P and K.
             q.set_active(false);
             e.load_scene(std::move(s));
             e.time().fixed_frame_time = 0;  // no physics steps in this one
             e.frame(0.01f);
             mark();
             // Q is switched off by itself already, so this disables P and K alone, and switching
             // P on again leaves Q off.
             obj(e, "P").set_active(false);
             mark();
             obj(e, "P").set_active(true);
             mark();
             // Q's first activation under an active parent: create and enable come at once, while
             // start waits for the next frame.
             obj(e, "Q").set_active(true);
             mark();
             // Off and on again before Q has started: Q is disabled and enabled with the others
             // and still starts just once, in the frame below. P and K, started long ago, do not
             // start again.
             obj(e, "P").set_active(false);
             obj(e, "P").set_active(true);
             e.frame(0.01f);
         },
         Calls{"P:create", "P:enable", "K:create", "K:enable", "P:start", "K:start"} + frame_of({"P", "K"}) +
             Calls{"|", "P:disable", "K:disable", "|", "P:enable", "K:enable", "|", "Q:create", "Q:enable", "|",
                   "P:disable", "K:disable", "Q:disable", "P:enable", "K:enable", "Q:enable", "Q:start"} +
             frame_of({"P", "K", "Q"})},
        {"a component disabled before its start starts only once it is enabled again",
         [](engine::Engine& e) {
             load(e, {"A"});
             // Brings the scene to life without running a frame, leaving A created and enabled but
             // not yet started, which is the state this case needs.
             e.apply_pending_load();
             obj(e, "A").get_component<Recorder>()->set_enabled(false);
             e.time().fixed_frame_time = 0;
             // A is disabled here, so this frame logs nothing, not even the start.
             e.frame(0.01f);
             mark();
             obj(e, "A").get_component<Recorder>()->set_enabled(true);
             mark();
             e.frame(0.01f);
         },
         Calls{"A:create", "A:enable", "A:disable", "|", "A:enable", "|", "A:start"} + frame_of({"A"})},
        {"a component added at runtime is created and enabled at once and starts in the next frame",
         [](engine::Engine& e) {
             load(e, {"A"});
             e.time().fixed_frame_time = 0;
             e.frame(0.01f);
             mark();
             // N is created after A, so it also comes after A in the frame's moments.
             e.scene().create_object("N").add_component<Recorder>();
             mark();
             e.frame(0.01f);
         },
         Calls{"A:create", "A:enable", "A:start"} + frame_of({"A"}) +
             Calls{"|", "N:create", "N:enable", "|", "N:start"} + frame_of({"A", "N"})},
        {"at time scale 0 frames still run, with no physics steps",
         [](engine::Engine& e) {
             load(e, {"A"});
             e.time().time_scale = 0;
             e.frame(0.05f);
             mark();
             e.frame(0.05f);
             // The engine still counts both frames, but game time does not advance, and so no
             // physics time builds up.
             EXPECT_EQ(e.time().frame_time, 0.0f);
             EXPECT_EQ(e.time().time, 0.0);
             EXPECT_EQ(e.time().physics_step_count, 0u);
             EXPECT_EQ(e.time().frame_count, 2u);
         },
         Calls{"A:create", "A:enable", "A:start"} + frame_of({"A"}) + Calls{"|"} + frame_of({"A"})},
        {"a delayed destruction waits for game time and happens at the end of the frame that reaches it",
         [](engine::Engine& e) {
             load(e, {"A", "B"});
             e.time().fixed_frame_time = 0;
             // Quarters of a second are exact in binary floating point, so the clock lands
             // precisely on 0.75 and rounding cannot shift the destruction by a frame.
             e.frame(0.25f);                        // t = 0.25
             e.scene().destroy(obj(e, "A"), 0.5f);  // due at 0.75
             mark();
             e.time().time_scale = 0;
             e.frame(0.25f);
             e.frame(0.25f);  // game time stands still: not yet
             mark();
             // Removes B's recorder, not the object B. It still gets its frame, after and gui
             // moments before disable and destroy, and the stopped game time does not hold it
             // back.
             e.scene().destroy(*obj(e, "B").get_component<Recorder>());  // no delay: at this frame's end
             e.frame(0.25f);
             mark();
             e.time().time_scale = 1;
             e.frame(0.25f);  // t = 0.5
             mark();
             e.frame(0.25f);  // t = 0.75
             mark();
             // Both recorders are gone by now, so nothing may follow the last divider.
             e.frame(0.25f);
         },
         Calls{"A:create", "A:enable", "B:create", "B:enable", "A:start", "B:start"} + frame_of({"A", "B"}) +
             Calls{"|"} + frame_of({"A", "B"}) + frame_of({"A", "B"}) + Calls{"|"} + frame_of({"A", "B"}) +
             Calls{"B:disable", "B:destroy", "|"} + frame_of({"A"}) + Calls{"|"} + frame_of({"A"}) +
             Calls{"A:disable", "A:destroy", "|"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        Calls got;
        {
            // A new engine for each case, so that no scene, clock setting or leftover physics time
            // passes from one case to the next.
            engine::Engine e;
            c.run(e);
            got = g_calls;  // before the engine's own teardown ends the scene
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(MomentOrder, EndingTheEngineDisablesEveryComponentBeforeDestroyingAny) {
    g_calls.clear();
    {
        engine::Engine e;
        load(e, {"A", "B"});
        e.apply_pending_load();
        // Drops the create and enable entries, so what remains is what the engine's destructor
        // causes. No frame has run: components that never started are disabled and destroyed too.
        g_calls.clear();
    }
    EXPECT_EQ(g_calls, (Calls{"A:disable", "B:disable", "A:destroy", "B:destroy"}));
}

// Sets the time scale in its start-up and notes the frame time its first frame sees.
class ScaleAtStart : public engine::Component {
public:
    // Set by the test before the scene is loaded, as on_start reads it.
    float scale = 0;
    std::vector<float> seen;
    void on_start() override { engine::time().time_scale = scale; }
    // Frame times here are 0 or 0.025, so -1 cannot be confused with one, and its place in the
    // list shows the step came before the frame.
    void on_physics_step() override { seen.push_back(-1); }
    void on_frame() override { seen.push_back(engine::time().frame_time); }
};

TEST(MomentOrder, AStartThatSetsTheTimeScaleSetsItForItsOwnFirstFrame) {
    struct Case {
        float before, set;
        std::vector<float> seen;  // -1 for a physics step
    } cases[] = {
        {1, 0, {0}},           // a level that opens behind a dialogue: no time passes
        {0, 1, {-1, 0.025f}},  // a scene that starts the world: its first frame runs
        {1, 1, {-1, 0.025f}},
    };
    for (const Case& c : cases) {
        engine::Engine e;
        e.time().time_scale = c.before;
        // Runs a frame before the probe's scene exists, so the clock already stands at 0.025 or 0,
        // depending on the earlier scale. The test therefore measures the difference from this
        // point.
        e.frame(0.025f);
        const double clock = e.time().time;
        auto s = std::make_unique<engine::Scene>("T");
        // The reference stays valid after the scene is handed over, because moving the unique_ptr
        // does not move the scene it points to.
        auto& probe = s->create_object("Probe").add_component<ScaleAtStart>();
        probe.scale = c.set;
        e.load_scene(std::move(s));
        e.frame(0.025f);
        EXPECT_EQ(probe.seen, c.seen) << c.before << " -> " << c.set;
        // The frame's entry is the last one in seen, after a possible -1, so back() is the time by
        // which the clock must have advanced.
        EXPECT_NEAR(e.time().time - clock, c.seen.back(), 1e-6);
    }
}

}  // namespace

// A second engine while one lives would share its physics world and clock; release builds
// stop it as debug ones do.
TEST(EngineLifetime, ASecondEngineWhileOneLivesStopsTheProgram) {
    // In this style the child process runs the test binary anew instead of continuing from a bare
    // fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            engine::Engine first;
            engine::Engine second;
        },
        "only one engine runs at a time");
}

namespace {

// Sleeps at its first frame; its flag wakes it.
class Sleeper : public engine::Component {
public:
    engine::WakeFlag alarm{this};
    void on_frame() override {
        g_calls.push_back(object().name() + ":frame");
        // The entry is written before going to sleep, so the frame in which the component falls
        // asleep still counts. While the flag is true it stays awake and runs each frame.
        if (!alarm) sleep();
    }
    void on_wake() override { g_calls.push_back(object().name() + ":wake"); }
};

TEST(MomentOrder, ASleepingComponentMissesItsMomentsUntilWokenThenRunsInItsOwnPlaceAgain) {
    engine::Engine e("");
    auto s = std::make_unique<engine::Scene>("T");
    for (const char* n : {"A", "B", "C"}) s->create_object(n).add_component<Sleeper>();
    e.load_scene(std::move(s));
    auto sleeper = [&](const char* n) { return obj(e, n).get_component<Sleeper>(); };
    const Calls all{"A:frame", "B:frame", "C:frame"};
    // The cases share one engine and build on each other: who sleeps at the start of a case is
    // what the previous one left behind, so their order matters.
    struct Case {
        const char* what;
        std::function<void()> act;
        Calls next_frame;
    } cases[] = {
        {"the first frame: all three fall asleep", [] {}, all},
        {"asleep", [] {}, {}},
        {"B's flag set: B wakes at once and runs", [&] { sleeper("B")->alarm = true; }, {"B:wake", "B:frame"}},
        {"B awake while its flag holds", [] {}, {"B:frame"}},
        {"the same value set again wakes nobody", [&] { sleeper("A")->alarm = false; }, {"B:frame"}},
        {"A woken by its object, C by a new component",
         [&] {
             obj(e, "A").wake_components();
             // The single C:frame expected here is the new recorder's. C's sleeper sleeps on,
             // otherwise there would be a C:wake and a second C:frame.
             obj(e, "C").add_component<Recorder>();
         },
         {"A:wake", "C:start", "A:frame", "B:frame", "C:frame"}},
        {"A asleep again; C's sleeper disabled and enabled starts awake, after C's recorder",
         [&] {
             // Enabling again ends the sleep without a C:wake, and C:frame now appears twice, once
             // from the recorder and once from the sleeper.
             sleeper("C")->set_enabled(false);
             sleeper("C")->set_enabled(true);
         },
         {"B:frame", "C:frame", "C:frame"}},
    };
    for (const Case& c : cases) {
        // Cleared before act(), so that a wake logged right when the flag is set counts towards
        // this case.
        g_calls.clear();
        c.act();
        e.frame(0.02f);
        Calls frames;
        // Keeps frame, wake and start entries. The recorder added to C also logs create, enable,
        // after and others, which would clutter the comparison.
        for (const std::string& call : g_calls)
            if (call.find(":frame") != std::string::npos || call.find(":wake") != std::string::npos ||
                call.find(":start") != std::string::npos)
                frames.push_back(call);
        EXPECT_EQ(frames, c.next_frame) << c.what;
    }
}

// Services are looked up once per type and kept: a service added later must still be
// found, also after a lookup that found none, and two engines must not share answers.
class LateService : public engine::EngineService {};

TEST(EngineServices, AServiceAddedAfterALookupIsFoundAndEachEngineHasItsOwn) {
    LateService* first = nullptr;
    {
        engine::Engine e;
        // A lookup that fails first, so that a remembered "none" would show up as an error once
        // the service is added.
        EXPECT_EQ(e.service<LateService>(), nullptr);
        first = &e.add_service<LateService>();
        EXPECT_EQ(e.service<LateService>(), first);
        // Asked a second time to check that the kept answer is the same object.
        EXPECT_EQ(e.service<LateService>(), first);
    }
    engine::Engine e;
    // The earlier engine had a service of this type and is gone; an answer kept per type across
    // engines would return its dangling address here.
    EXPECT_EQ(e.service<LateService>(), nullptr);
    LateService& second = e.add_service<LateService>();
    EXPECT_EQ(e.service<LateService>(), &second);
}

}  // namespace
