/*
 * Runs a real engine frame by frame and compares one shared string of letters with the string
 * expected, which fixes where in a frame a suspended routine resumes and when it ends for good. A
 * World holds an engine with one object; a test starts routines on that object's Host and steps
 * the frames, while the Host's moments and the routines append to the same log. The log is global,
 * so each case clears it before building its World, and reads it while the World still lives,
 * because ending the engine would add another 'D'.
 */
#include "engine/routine/routine.h"
#include "engine/routine/scheduler.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One letter per event: S on_start, P physics step, F on_frame, A on_after_frame,
// D on_destroy, '|' between frames; routines add their own letters.
std::string g_log;

class Host : public engine::Component {
public:
    // Hooks a case may set; left empty, the moment just logs its letter. Setting them after World
    // is built is early enough, since on_start runs in the first frame.
    std::function<void(Host&)> at_start, at_frame;
    bool log_physics = false;

    void on_start() override {
        g_log += 'S';
        if (at_start) at_start(*this);
    }
    void on_physics_step() override {
        if (log_physics) g_log += 'P';
    }
    void on_frame() override {
        g_log += 'F';
        if (at_frame) at_frame(*this);
    }
    void on_after_frame() override { g_log += 'A'; }
    void on_destroy() override { g_log += 'D'; }
};

engine::Routine WaitThenNote(float seconds, char note) {
    co_await engine::wait_seconds(seconds);
    g_log += note;
}

engine::Routine NextFrameThenNote(char note) {
    co_await engine::next_frame();
    g_log += note;
}

engine::Routine TwoPhysicsSteps() {
    co_await engine::next_physics_step();
    g_log += 'r';
    co_await engine::next_physics_step();
    g_log += 'R';
}

engine::Routine Child() {
    g_log += 'c';
    co_await engine::next_frame();
    g_log += 'C';
}

engine::Routine Quick() {
    g_log += 'q';
    co_return;
}

// Awaits another routine by value, without starting it by hand. 'j' can come only after 'v', so
// neither may appear once the component has ended.
engine::Routine JoinWait() {
    co_await WaitThenNote(0.5f, 'v');
    g_log += 'j';
}

// Traced over three frames: p and c come at once, because a started routine runs up to its first
// wait. Frame 2 gives C, 1 and the second child's c. Frame 3 gives C and 2, then both Quick
// routines end without waiting, so q, q and 3 follow in that same frame.
engine::Routine Parent(Host& host) {
    g_log += 'p';
    co_await host.start_routine(Child());
    g_log += '1';
    co_await Child();
    g_log += '2';
    co_await Quick();
    co_await host.start_routine(Quick());
    g_log += '3';
}

// The engine with one host object, started (step 1 done) but before its first frame.
struct World {
    engine::Engine e;
    // Points into the scene the engine owns, so it is good only until a test destroys the
    // component or loads another scene.
    Host* host;
    World() {
        auto s = std::make_unique<engine::Scene>("T");
        // The address is taken before the scene is handed over; moving the unique_ptr passes on
        // ownership and leaves the component where it is.
        host = &s->create_object("H").add_component<Host>();
        e.load_scene(std::move(s));
        e.time().max_frame_time = 1;  // frames of a whole second are taken as they are
        // Puts the scene in place now, so that a case can start routines on the host before the
        // first frame.
        e.apply_pending_load();
    }
    void frame(float dt = 1, float scale = 1) {
        e.time().time_scale = scale;
        e.frame(dt);
        g_log += '|';
    }
};

struct Step {
    float dt;
    float scale = 1;
    // Runs between frames, before this step's time scale is set.
    std::function<void(World&)> before = {};
};

struct RoutineCase {
    const char* what;
    std::function<void(World&)> setup;
    std::vector<Step> steps;
    std::string expected;
};

// Due routines log between F and A. In the case with two waits, `b` is begun by input queued for
// the third frame and lasts 0.125 s, less than that frame's 0.25 s, yet it resumes in the fourth,
// while the older `a` resumes in the third.
TEST(Routine, EachWaitResumesAtItsOwnPlaceInTheFrame) {
    const std::vector<RoutineCase> cases = {
        {"a 4 s wait begun at time 0 resumes in the routine step of the 4th one-second frame",
         [](World& w) { w.host->start_routine(WaitThenNote(4, 'w')); },
         {{1}, {1}, {1}, {1}, {1}},
         "SFA|FA|FA|FwA|FA|"},
        {"a seconds wait stands still while the time scale is 0",
         [](World& w) { w.host->start_routine(WaitThenNote(4, 'w')); },
         {{1}, {1}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1}, {1}},
         "SFA|FA|FA|FA|FA|FA|FA|FwA|"},
        {"a seconds wait due before the frame's time advance still waits for the next frame, and does not hold "
         "back an older wait that is due now",
         [](World& w) { w.host->at_start = [](Host& h) { h.start_routine(WaitThenNote(0.5f, 'a')); }; },
         {{0.25f},
          {0.25f},
          {0.25f, 1, [](World& w) { w.e.queue_input([&w] { w.host->start_routine(WaitThenNote(0.125f, 'b')); }); }},
          {0.25f}},
         "SFA|FA|FaA|FbA|"},
        {"next_frame resumes in the frame after the one it was begun in",
         [](World& w) {
             w.host->at_frame = [](Host& h) {
                 // The count is already 1 during the first frame, so the routine begins between
                 // that frame's F and A and must still not resume before the second.
                 if (engine::time().frame_count == 1) h.start_routine(NextFrameThenNote('n'));
             };
         },
         {{1}, {1}, {1}},
         "SFA|FnA|FA|"},
        {"next_frame begun before the first frame resumes in the first",
         [](World& w) { w.host->start_routine(NextFrameThenNote('n')); },
         {{1}, {1}},
         "SFnA|FA|"},
        {"next_physics_step resumes after each physics step, and never while the time scale is 0",
         [](World& w) {
             // The frames at scale 0 add no physics time. The two of 0.01 s together make one step
             // (P, r); the last, of 0.05 s, makes two, and R follows the first of them.
             w.host->log_physics = true;
             w.host->at_start = [](Host& h) { h.start_routine(TwoPhysicsSteps()); };
         },
         {{0.05f, 0}, {0.05f, 0}, {0.01f}, {0.01f}, {0.05f}},
         "SFA|FA|FA|PrFA|PRPFA|"},
        {"awaiting a routine, started by handle or by value, resumes once it has ended; one that ends at once "
         "does not wait",
         [](World& w) { w.host->at_start = [](Host& h) { h.start_routine(Parent(h)); }; },
         {{1}, {1}, {1}},
         "SpcFA|FC1cA|FC2qq3A|"},
    };
    for (const RoutineCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        World w;
        c.setup(w);
        for (const Step& s : c.steps) {
            if (s.before) s.before(w);
            w.frame(s.dt, s.scale);
        }
        EXPECT_EQ(g_log, c.expected);
        // A routine still counted here would be one whose wait never ended.
        EXPECT_EQ(w.e.scheduler().live_count(), 0u);
    }
}

TEST(Routine, EndsWithItsComponentAndNeverRunsPastItsWait) {
    struct EndCase {
        const char* what;
        std::function<void(World&)> end;
    };
    const EndCase cases[] = {
        {"object destroyed at once", [](World& w) { w.e.scene().destroy_now(w.host->object()); }},
        {"object destroyed at the end of the frame", [](World& w) { w.e.scene().destroy(w.host->object()); }},
        {"parent object destroyed",
         [](World& w) {
             // The host gets its parent only now; destroying the root must take the child and its
             // routines along.
             auto& root = w.e.scene().create_object("Root");
             w.host->object().set_parent(&root);
             w.e.scene().destroy_now(root);
         }},
        {"component destroyed at once", [](World& w) { w.e.scene().destroy_now(*w.host); }},
        {"component destroyed at the end of the frame", [](World& w) { w.e.scene().destroy(*w.host); }},
        {"scene load", [](World& w) { w.e.load_scene(std::make_unique<engine::Scene>("Next")); }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        World w;
        w.frame(0.25f);
        // Both waits last 0.5 s, and the four frames after the ending add up to 1 s, so a routine
        // that survived would have logged its letter by then.
        w.host->start_routine(WaitThenNote(0.5f, 'w'));
        w.host->start_routine(JoinWait());
        c.end(w);
        for (int i = 0; i < 4; ++i) w.frame(0.25f);
        EXPECT_EQ(g_log.find_first_of("wvj"), std::string::npos) << g_log;
        // Without a 'D' the component never ended, and the missing letters above would prove
        // nothing.
        EXPECT_NE(g_log.find('D'), std::string::npos) << g_log;
        EXPECT_EQ(w.e.scheduler().live_count(), 0u);
    }
}

// Destroys its own object in the middle of its body, then goes on as `after` says.
enum class After { BodyEnds, Waits, AwaitsAnother };
engine::Routine DestroyOwnObject(Host& host, After after) {
    co_await engine::next_frame();
    g_log += 'x';
    // Nothing below this call touches `host` again; `after` is a copy held by the routine itself.
    host.scene().destroy_now(host.object());
    g_log += 'y';  // the rest of this resumption still runs
    if (after == After::Waits) co_await engine::next_frame();
    if (after == After::AwaitsAnother) co_await Child();
    g_log += 'z';
}

// 'x' comes in the first frame, since the wait was begun before it. From then on the component
// gets no moments, so even that frame's A is missing and the later frames log only their '|'.
TEST(Routine, ARoutineThatDestroysItsOwnObjectEndsAtItsNextWait) {
    const struct {
        After after;
        const char* expected;
    } cases[] = {
        {After::BodyEnds, "SFxDyz||||"},
        {After::Waits, "SFxDy||||"},
        // The awaited routine is not started on the destroyed component.
        {After::AwaitsAnother, "SFxDy||||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        g_log.clear();
        World w;
        w.host->start_routine(DestroyOwnObject(*w.host, c.after));
        for (int i = 0; i < 4; ++i) w.frame(0.25f);
        EXPECT_EQ(g_log, c.expected);
        EXPECT_EQ(w.e.scheduler().live_count(), 0u);
    }
}

}  // namespace
