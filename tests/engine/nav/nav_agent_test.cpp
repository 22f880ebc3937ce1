#include "tests/engine/nav/nav_test_world.h"

#include "engine/audio/audio_listener.h"
#include "engine/math/math.h"

#include <algorithm>

namespace {

using nav_test::add_agent;
using nav_test::distance_2d;
using nav_test::flat_ground;
using nav_test::inside_wall;
using nav_test::kFrame;
using nav_test::walled_field;

using NavAgents = nav_test::NavWorld;

const glm::vec3 kBeyondWall{40, 0, 30};

TEST_F(NavAgents, WalkAroundAWallToTheirDestinationWithoutEnteringIt) {
    start(walled_field());
    engine::NavAgent& a = agent();
    ASSERT_TRUE(a.is_on_nav_mesh());
    ASSERT_TRUE(a.set_destination(kBeyondWall));
    EXPECT_TRUE(a.has_path());
    EXPECT_GT(a.remaining_distance(), 20.0f);  // around the wall, not the 20 m straight line

    float widest = 0, fastest = 0;
    const float took = run(
        20, [&] { return !a.has_path(); },
        [&] {
            const glm::vec3 p = a.transform().position();
            ASSERT_FALSE(inside_wall(p)) << "at " << p.x << ", " << p.z;
            widest = std::max(widest, std::abs(p.z - 30));
            fastest = std::max(fastest, glm::length(a.velocity()));
        });
    ASSERT_GT(took, 0) << "never arrived";
    EXPECT_LT(took, 12.0f);
    EXPECT_GT(widest, 10.0f);  // it went round an end of the wall
    EXPECT_LE(fastest, a.speed + 0.01f);
    EXPECT_LT(distance_2d(a.transform().position(), kBeyondWall), 0.5f);
    EXPECT_NEAR(a.transform().position().y, 0, 0.2f);
    EXPECT_EQ(a.remaining_distance(), 0);
    EXPECT_LT(glm::length(a.velocity()), 0.1f);
}

TEST_F(NavAgents, HoldStillWhileStoppedAndCarryOnWhenResumed) {
    start(walled_field());
    engine::NavAgent& a = agent();
    ASSERT_TRUE(a.set_destination(kBeyondWall));
    run_for(1.5f);
    const glm::vec3 held = a.transform().position();
    ASSERT_GT(glm::distance(held, glm::vec3(20, 0, 30)), 2.0f);

    a.stop();
    const float left = a.remaining_distance();
    run_for(1, [&] { ASSERT_LT(glm::distance(a.transform().position(), held), 1e-3f); });
    EXPECT_TRUE(a.is_stopped());
    EXPECT_TRUE(a.has_path());
    EXPECT_EQ(glm::length(a.velocity()), 0);
    EXPECT_NEAR(a.remaining_distance(), left, 0.5f);
    EXPECT_LT(distance_2d(a.destination(), kBeyondWall), 0.1f);

    a.resume();
    EXPECT_GT(run(15, [&] { return !a.has_path(); }), 0) << "never arrived after resuming";
    EXPECT_LT(distance_2d(a.transform().position(), kBeyondWall), 0.5f);
}

TEST_F(NavAgents, FollowAMoveByAScriptAndKeepTheirDestination) {
    start(walled_field());
    engine::NavAgent& a = agent();
    ASSERT_TRUE(a.set_destination(kBeyondWall));
    run_for(1);

    // Put past the wall's north end, half a metre above the ground: it lands on the mesh there.
    a.transform().set_position({33, 0.5f, 45});
    e().frame(kFrame);
    const glm::vec3 p = a.transform().position();
    EXPECT_LT(distance_2d(p, {33, 0, 45}), 0.2f);
    EXPECT_NEAR(p.y, 0, 0.2f);
    EXPECT_TRUE(a.has_path());
    EXPECT_LT(distance_2d(a.destination(), kBeyondWall), 0.1f);

    // From there the way is short and does not pass the wall's end again.
    float widest = 0;
    const float took = run(
        10, [&] { return !a.has_path(); },
        [&] {
            widest = std::max(widest, std::abs(a.transform().position().z - 30));
            ASSERT_FALSE(inside_wall(a.transform().position()));
        });
    ASSERT_GT(took, 0) << "never arrived";
    EXPECT_LT(took, 6.0f);
    EXPECT_LE(widest, 15.1f);
    EXPECT_LT(distance_2d(a.transform().position(), kBeyondWall), 0.5f);
}

TEST_F(NavAgents, WarpToTheNearestPointOfTheMeshAndKeepTheirDestination) {
    start(walled_field());
    engine::NavAgent& a = agent();
    ASSERT_TRUE(a.set_destination(kBeyondWall));
    // Onto the wall's footprint: the nearest ground is beside it, not on top of it.
    EXPECT_TRUE(a.warp({30, 0, 25}));
    const glm::vec3 p = a.transform().position();
    EXPECT_NEAR(p.y, 0, 0.2f);
    EXPECT_GE(std::abs(p.x - 30), 1.0f);
    EXPECT_TRUE(a.has_path());
    EXPECT_FALSE(a.warp({500, 0, 500}));  // nowhere near the mesh
    EXPECT_EQ(a.transform().position(), p);
    EXPECT_GT(run(15, [&] { return !a.has_path(); }), 0);
}

TEST_F(NavAgents, StayOnTheGroundOfHillyTerrain) {
    auto s = std::make_unique<engine::Scene>("Hills");
    auto& t = s->create_object("Ground").add_component<engine::TerrainCollider>();
    t.size = {120, 14, 120};
    t.resolution = 65;
    t.hill_scale = 40;
    t.seed = 3;
    add_agent(*s, {10, 0, 10});
    start(std::move(s));
    auto* ground = e().scene().find("Ground")->get_component<engine::TerrainCollider>();
    engine::NavAgent& a = agent();
    ASSERT_TRUE(a.is_on_nav_mesh());
    ASSERT_TRUE(a.set_destination({110, 0, 105}));

    float worst = 0, highest = 0, lowest = 1e9f;
    const float took = run(
        60, [&] { return !a.has_path(); },
        [&] {
            const glm::vec3 p = a.transform().position();
            worst = std::max(worst, std::abs(p.y - ground->height_at(p)));
            highest = std::max(highest, p.y);
            lowest = std::min(lowest, p.y);
        });
    EXPECT_GT(took, 0) << "never arrived";
    EXPECT_LT(worst, 0.3f);
    EXPECT_GT(highest - lowest, 3.0f);  // the walk did go up and down hills
}

TEST_F(NavAgents, TurnTowardsTheirWayAndFollowSpeedChanges) {
    auto s = std::make_unique<engine::Scene>("Open");
    flat_ground(*s);
    add_agent(*s, {10, 0, 30});
    start(std::move(s));
    engine::NavAgent& a = agent();
    ASSERT_TRUE(a.set_destination({55, 0, 30}));  // due east, +x; the agent faces +z

    run_for(0.3f);
    const glm::vec3 f = a.transform().forward();
    EXPECT_GT(f.x, 0.3f);  // turning at 120 degrees a second: part of the way round
    EXPECT_LT(f.x, 0.95f);
    run_for(1.2f);
    EXPECT_GT(a.transform().forward().x, 0.999f);
    EXPECT_NEAR(glm::length(a.velocity()), 3.5f, 0.05f);

    a.speed = 1;
    run_for(1);
    EXPECT_NEAR(glm::length(a.velocity()), 1.0f, 0.02f);
    a.update_rotation = false;
    a.transform().set_rotation(engine::math::euler(0, 0, 0));
    run_for(0.5f);
    EXPECT_LT(engine::math::angle(a.transform().forward(), engine::math::kForward), 0.01f);
}

// How an agent ends its walk: where it stops, and how fast it still goes at the last metre.
struct Ending {
    const char* name;
    bool auto_braking;
    float stopping_distance;
    float min_stop, max_stop;                      // m from the destination where it stands at the end
    float min_speed_near_end, max_speed_near_end;  // m/s, fastest within the last metre
};

class NavAgentEndings : public nav_test::NavWorld, public ::testing::WithParamInterface<Ending> {};

TEST_P(NavAgentEndings, StopWhereTheirSettingsSay) {
    const Ending& c = GetParam();
    auto s = std::make_unique<engine::Scene>("Open");
    flat_ground(*s);
    add_agent(*s, {10, 0, 30});
    start(std::move(s));
    engine::NavAgent& a = agent();
    a.auto_braking = c.auto_braking;
    a.stopping_distance = c.stopping_distance;
    const glm::vec3 goal{30, 0, 30};
    ASSERT_TRUE(a.set_destination(goal));
    float near_end = 0;
    const float took = run(
        15, [&] { return !a.has_path(); },
        [&] {
            if (distance_2d(a.transform().position(), goal) < c.stopping_distance + 1)
                near_end = std::max(near_end, glm::length(a.velocity()));
        });
    ASSERT_GT(took, 0) << "never arrived";
    run_for(0.5f);
    const float d = distance_2d(a.transform().position(), goal);
    EXPECT_GE(d, c.min_stop);
    EXPECT_LE(d, c.max_stop);
    EXPECT_GE(near_end, c.min_speed_near_end);
    EXPECT_LE(near_end, c.max_speed_near_end);
    EXPECT_LT(glm::length(a.velocity()), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    , NavAgentEndings,
    ::testing::Values(Ending{"BrakingToTheSpot", true, 0, 0, 0.1f, 0.5f, 3.5f},
                      Ending{"AtFullSpeedWithoutBraking", false, 0, 0, 0.1f, 3.4f, 3.51f},
                      Ending{"ShortOfTheSpotByTheStoppingDistance", true, 2, 1.8f, 2.01f, 0.5f, 3.51f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavAgents, LeaveTheCrowdWhenDisabledAndRejoinAtTheNearestPointOfTheMesh) {
    auto s = walled_field();
    add_agent(*s, {500, 0, 500}, "Stray");  // nowhere near the mesh
    start(std::move(s));
    engine::NavAgent& a = agent();
    engine::NavAgent& stray = agent("Stray");
    EXPECT_TRUE(a.is_on_nav_mesh());
    EXPECT_EQ(nav->crowd_agent_count(), 0);  // standing agents are not in the crowd
    EXPECT_FALSE(stray.is_on_nav_mesh());
    EXPECT_FALSE(stray.set_destination(kBeyondWall));
    EXPECT_FALSE(stray.has_path());

    ASSERT_TRUE(a.set_destination(kBeyondWall));
    e().frame(kFrame);
    EXPECT_EQ(nav->crowd_agent_count(), 1);  // under way
    a.set_enabled(false);
    EXPECT_FALSE(a.is_on_nav_mesh());
    EXPECT_FALSE(a.has_path());
    EXPECT_EQ(nav->crowd_agent_count(), 0);

    // Re-enabled 3 m up in the air: it joins on the ground below and stands there.
    a.transform().set_position({15, 3, 20});
    a.set_enabled(true);
    EXPECT_TRUE(a.is_on_nav_mesh());
    run_for(0.5f);
    EXPECT_LT(glm::distance(a.transform().position(), glm::vec3(15, 0, 20)), 0.25f);

    // A stray carried onto the mesh by a script joins there.
    stray.transform().set_position({10, 0, 10});
    e().frame(kFrame);
    EXPECT_TRUE(stray.is_on_nav_mesh());
    ASSERT_TRUE(stray.set_destination({12, 0, 10}));
    ASSERT_TRUE(a.set_destination({17, 0, 20}));
    e().frame(kFrame);
    EXPECT_EQ(nav->crowd_agent_count(), 2);

    e().scene().destroy(a.object());
    e().frame(kFrame);
    EXPECT_EQ(nav->crowd_agent_count(), 1);
    run_for(0.2f);
}

// Asks its object's agent for a destination as the scene comes to life, before any mesh exists.
class NavTestEarlyOrder : public engine::Component {
public:
    void on_enable() override { accepted = get_component<engine::NavAgent>()->set_destination({40, 0, 30}); }
    bool accepted = false;
};

TEST_F(NavAgents, KeepADestinationSetWhileTheSceneIsStarting) {
    auto s = walled_field();
    auto& order = s->find("Agent", true)->add_component<NavTestEarlyOrder>();
    start(std::move(s));
    engine::NavAgent& a = agent();
    EXPECT_TRUE(order.accepted);
    EXPECT_TRUE(a.has_path());
    EXPECT_GT(run(15, [&] { return !a.has_path(); }), 0);
    EXPECT_LT(distance_2d(a.transform().position(), kBeyondWall), 0.5f);
}

TEST_F(NavAgents, KeepClearOfEachOther) {
    auto s = std::make_unique<engine::Scene>("Open");
    flat_ground(*s);
    add_agent(*s, {10, 0, 30}, "West");
    add_agent(*s, {50, 0, 30.2f}, "East");
    start(std::move(s));
    engine::NavAgent& west = agent("West");
    engine::NavAgent& east = agent("East");
    ASSERT_TRUE(west.set_destination({50, 0, 30}));
    ASSERT_TRUE(east.set_destination({10, 0, 30}));
    float closest = 1e9f;
    const float took = run(
        25, [&] { return !west.has_path() && !east.has_path(); },
        [&] { closest = std::min(closest, distance_2d(west.transform().position(), east.transform().position())); });
    EXPECT_GT(took, 0) << "not both arrived";
    EXPECT_GT(closest, 0.8f);  // two radii are 1 m; the crowd lets them brush, never pass through
}

TEST_F(NavAgents, FarFromTheListenerMoveLessOftenAndKeepThePaceOfNearOnes) {
    auto s = std::make_unique<engine::Scene>("Wide");
    flat_ground(*s, 200);
    auto& ears = s->create_object("Ears");
    ears.transform().set_position({0, 0, 35});
    ears.add_component<engine::AudioListener>();
    // Running 60 m north side by side: within 40 m of the listener, 60 to 70 m, 150 m.
    const float xs[] = {10, 60, 150};
    for (float x : xs) add_agent(*s, {x, 0, 5}, ("Runner" + std::to_string(static_cast<int>(x))).c_str());
    start(std::move(s));
    std::vector<engine::NavAgent*> runners;
    for (float x : xs) {
        runners.push_back(&agent(("Runner" + std::to_string(static_cast<int>(x))).c_str()));
        ASSERT_TRUE(runners.back()->set_destination({x, 0, 65}));
    }
    std::vector<int> moves(3, 0);
    std::vector<glm::vec3> was;
    for (auto* r : runners) was.push_back(r->transform().position());
    float widest = 0;
    const float took = run(
        30, [&] { return std::none_of(runners.begin(), runners.end(), [](auto* r) { return r->has_path(); }); },
        [&] {
            for (std::size_t i = 0; i < 3; ++i) {
                const glm::vec3 p = runners[i]->transform().position();
                moves[i] += p != was[i];
                was[i] = p;
                ASSERT_LE(glm::length(runners[i]->velocity()), runners[i]->speed + 1e-3f);
                if (runners[0]->has_path() && runners[i]->has_path())
                    widest = std::max(widest, std::abs(was[0].z - p.z));
            }
        });
    ASSERT_GT(took, 0) << "not all arrived";
    EXPECT_LT(widest, 0.5f);  // side by side all the way, the far ones a few steps behind at most
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_LT(distance_2d(runners[i]->transform().position(), {xs[i], 0, 65}), 0.1f) << xs[i];
    // The far ones stood still on most steps (all but their last few metres).
    EXPECT_LT(moves[1], moves[0] * 7 / 10);
    EXPECT_LT(moves[2], moves[1] * 3 / 4);
}

}  // namespace

namespace {

// A grid of `n` agents on a 120 m field, 3 m apart, twenty to a row.
std::unique_ptr<engine::Scene> herd(int n) {
    auto s = std::make_unique<engine::Scene>("Herd");
    flat_ground(*s, 120);
    for (int i = 0; i < n; ++i) {
        const std::string name = "Deer" + std::to_string(i);
        add_agent(*s, {10 + 3.0f * static_cast<float>(i % 20), 0, 10 + 3.0f * static_cast<float>(i / 20)}, name.c_str())
            .stopping_distance = 0.3f;
    }
    return s;
}

}  // namespace

TEST_F(NavAgents, StandOutsideTheCrowdUntilGivenADestinationAndGoBackOutOnArrival) {
    start(herd(300));
    std::vector<engine::NavAgent*> all;
    for (int i = 0; i < 300; ++i) all.push_back(&agent(("Deer" + std::to_string(i)).c_str()));
    for (engine::NavAgent* a : all) ASSERT_TRUE(a->is_on_nav_mesh());
    EXPECT_EQ(nav->crowd_agent_count(), 0);
    // A herd standing still costs the crowd nothing.
    const uint64_t updates = nav->crowd_updates();
    run_for(0.5f);
    EXPECT_EQ(nav->crowd_updates(), updates);

    // More agents under way than the crowd first holds: every one gets there, and the crowd
    // grows for them without planning anyone's path twice, whether they set off together or
    // while others are on their way.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(all[i]->set_destination(all[i]->transform().position() + glm::vec3(0, 0, 20)));
        if (i == 39) run_for(0.5f);
    }
    e().frame(kFrame);
    EXPECT_EQ(nav->crowd_agent_count(), 300);
    EXPECT_GE(nav->crowd_capacity(), 300);
    EXPECT_EQ(nav->paths_planned(), 300u);
    ASSERT_GT(run(30, [&] { return std::none_of(all.begin(), all.end(), [](auto* a) { return a->has_path(); }); }), 0);
    for (int i = 0; i < 300; ++i)
        ASSERT_LT(
            glm::distance(all[i]->transform().position(), glm::vec3(10 + 3.0f * (i % 20), 0, 30 + 3.0f * (i / 20))),
            1.0f)
            << all[i]->object().name();
    e().frame(kFrame);
    EXPECT_EQ(nav->crowd_agent_count(), 0);

    // A stopped one leaves too, and comes back when resumed.
    engine::NavAgent& a = *all[0];
    ASSERT_TRUE(a.set_destination(a.transform().position() + glm::vec3(20, 0, 0)));
    e().frame(kFrame);
    a.stop();
    e().frame(kFrame);
    EXPECT_EQ(nav->crowd_agent_count(), 0);
    EXPECT_TRUE(a.has_path());
    a.resume();
    e().frame(kFrame);
    EXPECT_EQ(nav->crowd_agent_count(), 1);
}

TEST_F(NavAgents, FollowADestinationThatMovesALittleEachStepWithoutPlanningAnew) {
    start(walled_field());
    engine::NavAgent& a = agent();
    // A target walking north past the wall's far side, as a chased player does.
    glm::vec3 target = kBeyondWall;
    ASSERT_TRUE(a.set_destination(target));
    run_for(0.5f);
    const uint64_t planned = nav->paths_planned();
    const float took = run(
        20, [&] { return distance_2d(a.transform().position(), target) < 1.0f; },
        [&] {
            ASSERT_FALSE(inside_wall(a.transform().position()));
            target.z = std::min(target.z + 0.03f, 50.0f);
            a.set_destination(target);
        });
    ASSERT_GT(took, 0) << "never caught up";
    EXPECT_LE(nav->paths_planned() - planned, 3u);
    EXPECT_GT(nav->paths_adjusted(), 100u);

    // A jump to the other side of the wall plans a new path round it.
    const uint64_t before = nav->paths_planned();
    ASSERT_TRUE(a.set_destination({20, 0, 30}));
    EXPECT_EQ(nav->paths_planned(), before + 1);
}
