/*
 * Tests the `Animator`, which moves through the states of an `AnimatorController` by boolean
 * parameters, exit times and direct calls. `AnimatorScene` sets up an engine with one animator,
 * and the tests step it by frames of known length and check state, transition and pose against
 * worked-out values. Controllers come from the test data or are parsed here and put in the shared
 * asset store, which has to happen before a scene looks them up by name. The last test compares an
 * animator that may sleep with one that cannot.
 */
#include "engine/anim/animator.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::AnimationClip;
using engine::AnimatorController;
using engine::PoseKind;
using engine::WrapMode;

// An animator on `Hunter` with the named controller (none for ""), after a frame of nothing.
struct AnimatorScene {
    // Owns the scene that `animator` points into, so the pointer is good only as long as this
    // struct lives.
    engine::Engine e{HUNT_TEST_DATA};
    engine::Animator* animator = nullptr;

    explicit AnimatorScene(const std::string& controller) {
        engine::log::set_terminal(false);
        auto s = std::make_unique<engine::Scene>("T");
        animator = &s->create_object("Hunter").add_component<engine::Animator>();
        // Null when no controller has the name. A test that needs one from the data files checks
        // this first.
        animator->controller = engine::Assets::instance().find<AnimatorController>(controller);
        e.load_scene(std::move(s));
        // Brings the animator into its first state without moving time; messages from setting up
        // are then dropped.
        e.frame(0);
        engine::log::clear_capture();
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
};

// A: a one-second clip that moves on to B when it ends; B: a two-second loop that goes
// to C when Go is set.
void chain_controller() {
    // The clips have to be in the store before the parse, which looks up each state's clip by name
    // and leaves it null if it is not found.
    AnimationClip::make("animr_t_a", 1, WrapMode::Once, PoseKind::Bite);
    AnimationClip::make("animr_t_b", 2, WrapMode::Loop, PoseKind::Walk);
    const auto doc = nlohmann::json::parse(R"({"name": "animr_t_chain", "parameters": ["Go"], "layers": [{
        "states": [{"name": "A", "clip": "animr_t_a"}, {"name": "B", "clip": "animr_t_b"}, {"name": "C"}],
        "transitions": [{"from": "A", "to": "B", "exit_time": 1, "duration": 0},
                        {"from": "B", "to": "C", "when": {"Go": true}, "duration": 0}]}]})");
    AnimatorController c;
    std::string problem;
    std::vector<std::string> notes;
    EXPECT_TRUE(AnimatorController::parse(doc, engine::Assets::instance(), c, problem, notes)) << problem;
    // Several tests call this function, so clips and controller may be stored again under names
    // already in use.
    AnimatorController::store(engine::Assets::instance(), std::move(c));
}

TEST(Animator, BooleansFireTheNpcTransitionsFromAnyState) {
    AnimatorScene a("npc");
    ASSERT_NE(a.animator->controller, nullptr);
    engine::Animator& an = *a.animator;
    EXPECT_EQ(an.current_state(), "Idle");

    an.set_bool("Walk", true);
    // The transition starts and moves on in the same frame: 0.125 of 0.2 s gives the blend of
    // 0.625 below. Until it is complete the current state is still the one being left.
    a.frames(1, 0.125f);  // the 0.2 s transition is under way
    EXPECT_TRUE(an.is_in_transition());
    EXPECT_EQ(an.current_state(), "Idle");
    EXPECT_EQ(an.next_state(), "Walk");
    engine::Pose p = an.pose();
    EXPECT_EQ(p.kind, PoseKind::Walk);
    EXPECT_EQ(p.from_kind, PoseKind::Idle);
    EXPECT_FLOAT_EQ(p.blend, 0.625f);
    a.frames(1, 0.125f);
    EXPECT_EQ(an.current_state(), "Walk");
    EXPECT_FALSE(an.is_in_transition());

    an.set_bool("Run", true);  // Walk still set: Run takes precedence
    a.frames(2, 0.125f);
    EXPECT_EQ(an.current_state(), "Run");
    a.frames(4, 0.125f);  // held conditions do not fire again into the current state
    EXPECT_FALSE(an.is_in_transition());
    // Run's time counts from the start of its transition: two frames to arrive and four more make
    // 0.75 s of a 0.7 s clip.
    EXPECT_NEAR(an.normalized_time(), 0.75f / 0.7f, 1e-5);  // past 1: the loop goes on

    an.set_bool("Run", false);
    an.set_bool("Walk", false);
    an.set_bool("Idle", true);
    a.frames(2, 0.125f);
    EXPECT_EQ(an.current_state(), "Idle");
    EXPECT_TRUE(an.get_bool("Idle"));
}

// A condition set early is not lost: Go stays true through A and takes effect once B is the
// current state.
TEST(Animator, StateTransitionsWaitForTheirSourceStateAndItsExitTime) {
    chain_controller();
    AnimatorScene a("animr_t_chain");
    engine::Animator& an = *a.animator;
    an.set_bool("Go", true);  // B -> C only: nothing happens while in A
    a.frames(4, 0.25f);
    EXPECT_EQ(an.current_state(), "A");
    // Four frames bring A exactly to its exit time, yet it is still current. Transitions are
    // tested before time moves, so the change to B comes with the fifth frame, and the one to C
    // with the sixth.
    EXPECT_FLOAT_EQ(an.normalized_time(), 1.0f);
    a.frames(1, 0.25f);
    EXPECT_EQ(an.current_state(), "B");
    a.frames(1, 0.25f);
    EXPECT_EQ(an.current_state(), "C");
    EXPECT_EQ(an.pose().kind, PoseKind::Other);  // a state without a clip
}

TEST(Animator, CrossFadeScalesItsDurationByTheCurrentStateAndStartsAtTheGivenTime) {
    chain_controller();
    AnimatorScene a("animr_t_chain");
    engine::Animator& an = *a.animator;
    // Takes effect at once, without a frame between: the fade below already measures its duration
    // by B's two seconds.
    an.play("B");
    an.cross_fade("A", 0.25f, 0, 0.5f);  // 0.5 s (a quarter of B's 2 s), A from 0.5 s of its 1
    a.frames(1, 0.25f);
    EXPECT_TRUE(an.is_in_transition());
    engine::Pose p = an.pose();
    EXPECT_EQ(p.kind, PoseKind::Bite);
    EXPECT_EQ(p.from_kind, PoseKind::Walk);
    // One frame is 0.25 of the 0.5 s fade. A began at 0.5 and has moved by the same 0.25 s, which
    // gives the phase of 0.75.
    EXPECT_FLOAT_EQ(p.blend, 0.5f);
    EXPECT_FLOAT_EQ(p.phase, 0.75f);
    a.frames(1, 0.25f);
    EXPECT_FALSE(an.is_in_transition());
    EXPECT_EQ(an.current_state(), "A");
    // A stands at its exit time, but its transition to B is not taken before the next frame.
    EXPECT_FLOAT_EQ(an.normalized_time(), 1.0f);
}

TEST(Animator, UnknownStatesAndParametersAreLoggedAndChangeNothing) {
    {
        AnimatorScene bare("");
        // Without a controller, setting a parameter and running a frame have to pass quietly, and
        // the state name is empty.
        bare.animator->set_bool("Go", true);
        bare.frames(1, 0.25f);
        EXPECT_EQ(bare.animator->current_state(), "");
    }
    chain_controller();
    AnimatorScene a("animr_t_chain");
    engine::Animator& an = *a.animator;
    an.cross_fade("Nope", 0.1f);
    EXPECT_TRUE(engine::log::was_logged(
        "Animator on 'Hunter': controller 'animr_t_chain' has no state 'Nope' to cross-fade to"));
    an.set_bool("Nope", true);
    EXPECT_TRUE(engine::log::was_logged("Animator on 'Hunter': controller 'animr_t_chain' has no parameter 'Nope'"));
    EXPECT_FALSE(an.get_bool("Nope"));
    // The state exists but layer 3 does not, so the call is ignored instead of reaching past the
    // end of the layers.
    an.play("B", 3);  // no such layer
    a.frames(1, 0.25f);
    EXPECT_EQ(an.current_state(), "A");
    EXPECT_FALSE(an.is_in_transition());
}

}  // namespace

// Two hunters on a walk-or-stand controller: one may sleep, the other is kept awake by a
// second layer whose transition waits all test long for its exit time, so that it steps
// every frame as an animator that never sleeps.
TEST(Animator, ASleepingAnimatorsStatesStandWhereStepsEveryFrameWouldHaveTakenThem) {
    // Made before the controllers are parsed, as their states look these clips up by name.
    AnimationClip::make("animr_s_stand", 1.3f, WrapMode::Loop, PoseKind::Idle);
    AnimationClip::make("animr_s_walk", 0.9f, WrapMode::Loop, PoseKind::Walk);
    const std::string layer = R"({"name": "Base", "states": [{"name": "Stand", "clip": "animr_s_stand"},
        {"name": "Walk", "clip": "animr_s_walk", "speed": 1.5}],
        "transitions": [{"from": "Any", "to": "Walk", "when": {"Walk": true}, "duration": 0.3},
                        {"from": "Any", "to": "Stand", "when": {"Walk": false}, "duration": 0.3}]})";
    const std::string hold = R"(, {"name": "Hold", "states": [{"name": "H"}, {"name": "Later"}],
        "transitions": [{"from": "H", "to": "Later", "exit_time": 1e9}]})";
    // Both controllers share the text of the Base layer, which is layer 0 in each, so any
    // difference between them can only come from the added Hold layer.
    for (const auto& [name, layers] : {std::pair{"animr_s_sleeper", layer}, std::pair{"animr_s_stepped", layer + hold}}) {
        AnimatorController c;
        std::string problem;
        std::vector<std::string> notes;
        const auto doc = nlohmann::json::parse(std::string(R"({"name": ")") + name +
                                               R"(", "parameters": ["Walk"], "layers": [)" + layers + "]}");
        ASSERT_TRUE(AnimatorController::parse(doc, engine::Assets::instance(), c, problem, notes)) << problem;
        AnimatorController::store(engine::Assets::instance(), std::move(c));
    }
    AnimatorScene a("animr_s_sleeper");
    engine::Animator& sleeper = *a.animator;
    // Added to a scene that is already running, so it needs the frame of no length below to enter
    // its first state. Neither animator has moved in time by then.
    engine::Animator& stepped = a.e.scene().create_object("Stepped").add_component<engine::Animator>();
    stepped.controller = engine::Assets::instance().find<AnimatorController>("animr_s_stepped");
    a.frames(1, 0);

    // One round of the five times is about 0.103 s, so 3600 frames are about 74 s.
    static const float kTimes[] = {1 / 60.f, 1 / 45.f, 1 / 60.f, 1 / 72.f, 1 / 30.f};
    int count = 0;
    struct Stage {
        const char* what;
        std::function<void(engine::Animator&)> change;  // to both
        int frames;
        bool asleep;  // the sleeper sleeps after the stage's frames
    };
    // The stages build on each other: state, parameter and time scale carry over, so their order
    // matters. Ten frames are about 0.21 s, which leaves the 0.3 s transition unfinished and the
    // sleeper awake. From the half-speed stage on, all later ones run at scale 0.5.
    const Stage stages[] = {
        {"standing a minute", [](engine::Animator&) {}, 3600, true},
        {"told to walk: a transition", [](engine::Animator& an) { an.set_bool("Walk", true); }, 10, false},
        {"walking", [](engine::Animator&) {}, 900, true},
        {"told to walk again: nothing changes", [](engine::Animator& an) { an.set_bool("Walk", true); }, 0, true},
        {"paused", [&a](engine::Animator&) { a.e.time().time_scale = 0; }, 300, true},
        {"running again at half speed", [&a](engine::Animator&) { a.e.time().time_scale = 0.5f; }, 600, true},
        {"cross-faded to standing", [](engine::Animator& an) { an.cross_fade("Stand", 0.5f, 0, 0.25f); }, 5, false},
        {"told to stand", [](engine::Animator& an) { an.set_bool("Walk", false); }, 700, true},
        {"played walking at once, held by its flag",
         [](engine::Animator& an) {
             // The flag is set before the play. Were it still false, the transition from Any to
             // Stand would lead out of Walk again.
             an.set_bool("Walk", true);
             an.play("Walk", 0, 0.5f);
         },
         400, true},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.what);
        s.change(sleeper);
        s.change(stepped);
        for (int i = 0; i < s.frames; ++i) a.e.frame(kTimes[count++ % std::size(kTimes)]);
        // In the stage of 0 frames this shows that setting a parameter to the value it already has
        // does not wake the animator.
        EXPECT_EQ(sleeper.is_sleeping(), s.asleep);
        EXPECT_FALSE(stepped.is_sleeping());
        EXPECT_EQ(sleeper.current_state(), stepped.current_state());
        EXPECT_EQ(sleeper.next_state(), stepped.next_state());
        // The normalized time of a loop runs on past 1, to about 57 after the first stage, so
        // rounding weighs more here than in a blend, which ends at 1.
        EXPECT_NEAR(sleeper.normalized_time(), stepped.normalized_time(), 1e-3);
        const engine::Pose p = sleeper.pose(), q = stepped.pose();
        EXPECT_EQ(p.kind, q.kind);
        EXPECT_EQ(p.from_kind, q.from_kind);
        EXPECT_NEAR(p.phase, q.phase, 1e-3);
        EXPECT_NEAR(p.blend, q.blend, 1e-5);
    }
    a.e.time().time_scale = 1;
}
