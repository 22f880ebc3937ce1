/*
 * Runs the NPC spawner inside a live engine and checks what comes out: who is alive, where they
 * stand and what was logged. A fixture test first edits the spawner's fields, then calls start(),
 * which hands the scene to the engine and runs the first frame, then run() to let game time pass.
 * The pointers gathered in SetUp stay good across that handover, because only the owning
 * unique_ptr moves and the objects stay where they are. The last test checks waypoint lists on an
 * engine and scene of its own, without the fixture.
 */
#include "kit/npc/npc_spawner.h"
#include "engine/log/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "kit/npc/npc_damage.h"
#include "kit/npc/npc_registry.h"
#include "kit/npc/waypoint_group.h"
#include "tests/kit/npc/npc_test_brain.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using npc_test::KitTestNpcBrain;

constexpr float kFrame = 1.0f / 60;

// An engine on a data folder of its own that holds one NPC template, "kit_test/soldier",
// and a scene with the registry, a spawner "Spawner", two spawn points and a waypoint group.
class NpcSpawnerTest : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The process number and the test's name together keep runs side by side from writing into
        // each other's folder.
        dir_ =
            std::filesystem::temp_directory_path() / ("hunt_kit_npc_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "templates" / "kit_test");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the engine is started on the folder.
        std::ofstream(dir_ / "templates" / "kit_test" / "soldier.json") << R"({"objects": [
            {"id": "soldier", "name": "Soldier", "components": [
                {"type": "KitTestNpcBrain", "fields": {"faction": 2}},
                {"type": "NpcDamage"},
                {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}},
                {"type": "NavAgent"}]},
            {"id": "gun", "name": "Gun", "parent": "soldier", "position": [0.3, 1.4, 0.4]}]})";
        start_engine(dir_);
        scene_ = std::make_unique<engine::Scene>("T");
        registry = &scene_->create_object("NPC Manager").add_component<kit::NpcRegistry>();
        auto& points = scene_->create_object("Points");
        point_a = &scene_->create_object("A", &points);
        point_a->transform().set_position({10, 0, 0});
        point_b = &scene_->create_object("B", &points);
        point_b->transform().set_position({-10, 0, 5});
        // Only B is turned, so a test can tell that an NPC takes its point's rotation as well as
        // its position.
        point_b->transform().set_euler_angles({0, 90, 0});
        auto& route = scene_->create_object("Route");
        scene_->create_object("W1", &route);
        scene_->create_object("W2", &route);
        group = &route.add_component<kit::WaypointGroup>();
        spawner = &scene_->create_object("Spawner").add_component<kit::NpcSpawner>();
        spawner->npc_template = "kit_test/soldier";
        // The order matters: A is used first, and the tests count on it.
        spawner->spawn_points = {point_a, point_b};
    }
    void TearDown() override {
        GameTest::TearDown();
        // The folder goes last, once the base class has finished its own teardown.
        std::filesystem::remove_all(dir_);
    }

    // Call it once, after the spawner's fields are set: scene_ is null afterwards, and the first
    // NPC is expected within this very frame.
    void start() {
        engine_->load_scene(std::move(scene_));
        engine_->frame(kFrame);
    }
    // Steps whole frames until the time is reached, so run(1.05f) gives about 63 frames, a little
    // more than a one-second spawn interval.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) engine_->frame(kFrame);
    }
    // The index follows the spawner's list of living NPCs, so it shifts when one dies. A bad index
    // throws; the cast is unchecked and relies on the template's brain being a KitTestNpcBrain.
    KitTestNpcBrain& npc(std::size_t i) { return static_cast<KitTestNpcBrain&>(*spawner->alive().at(i)); }

    std::filesystem::path dir_;
    std::unique_ptr<engine::Scene> scene_;
    kit::NpcRegistry* registry = nullptr;
    kit::NpcSpawner* spawner = nullptr;
    kit::WaypointGroup* group = nullptr;
    engine::SceneObject* point_a = nullptr;
    engine::SceneObject* point_b = nullptr;
};

TEST_F(NpcSpawnerTest, TellsTheNpcItsOrdersBeforeItsEnableAndStartsItsSpawnRoutineOnce) {
    spawner->waypoints = group;
    spawner->first_waypoint = 2;
    spawner->hunt_player = true;
    spawner->max_alive = 1;
    start();
    ASSERT_EQ(spawner->alive().size(), 1u);
    KitTestNpcBrain& b = npc(0);
    EXPECT_EQ(b.enables, 1);
    // The enable_saw values are compared, not the brain's present state, so orders that arrive
    // after the enable would fail here.
    EXPECT_TRUE(b.enable_saw_spawned);
    EXPECT_EQ(b.enable_saw_spawner, spawner);
    EXPECT_EQ(b.enable_saw_waypoints, group);
    EXPECT_EQ(b.enable_saw_first_waypoint, 2);
    EXPECT_TRUE(b.enable_saw_hunt_player);
    EXPECT_EQ(b.spawn_routines, 1);
    EXPECT_EQ(b.object().get_component<kit::NpcDamage>()->spawner, spawner);

    // Out in the scene at the first spawn point, alive, registered, with its children.
    EXPECT_EQ(b.object().parent(), nullptr);
    EXPECT_TRUE(b.object().active_in_hierarchy());
    EXPECT_TRUE(b.is_started());
    EXPECT_TRUE(registry->contains(b));
    // Exact equality works because only one frame has run and the NPC has not walked off yet.
    EXPECT_EQ(b.object().transform().position(), point_a->transform().position());
    EXPECT_NE(b.object().find_child("Gun"), nullptr);
    EXPECT_TRUE(b.object().get_component<engine::NavAgent>()->is_enabled());

    // Three more seconds would show a spawn routine that starts again, or a second NPC in spite of
    // max_alive being 1.
    run(3);
    EXPECT_EQ(b.spawn_routines, 1);
    EXPECT_EQ(spawner->spawned_count(), 1);
}

TEST_F(NpcSpawnerTest, KeepsToMaxAliveAndADeathFreesAPlace) {
    spawner->max_alive = 2;
    spawner->spawn_interval = 1;
    start();
    EXPECT_EQ(spawner->spawned_count(), 1);
    // The first NPC came in the first frame, the second is due one interval later; the extra 0.05
    // seconds are three frames of margin.
    run(1.05f);
    EXPECT_EQ(spawner->spawned_count(), 2);
    // Time enough for about three more spawns, so the count staying at 2 is the work of max_alive.
    run(3);
    EXPECT_EQ(spawner->spawned_count(), 2);
    ASSERT_EQ(spawner->alive().size(), 2u);

    KitTestNpcBrain& first = npc(0);
    first.object().get_component<kit::NpcDamage>()->apply_damage(1000, true, nullptr);
    // No frame runs between the damage and these checks: the death must leave the spawner's list
    // and the registry at once. The reference to the dead NPC is still used, so its object has to
    // outlive the blow.
    EXPECT_EQ(spawner->alive().size(), 1u);
    EXPECT_NE(spawner->alive()[0], &first);
    EXPECT_FALSE(registry->contains(first));
    run(1.05f);
    EXPECT_EQ(spawner->spawned_count(), 3);
    EXPECT_EQ(spawner->alive().size(), 2u);
}

TEST_F(NpcSpawnerTest, StopsAfterTotalToSpawnAndUsesItsPointsInTurn) {
    // A limit of 10 is never reached, which leaves total_to_spawn as the only thing that can stop
    // the spawning.
    spawner->max_alive = 10;
    spawner->spawn_interval = 0.5f;
    spawner->total_to_spawn = 3;
    start();
    // Four seconds at half a second each leave room for about nine spawns, yet three are expected.
    run(4);
    ASSERT_EQ(spawner->spawned_count(), 3);
    ASSERT_EQ(spawner->alive().size(), 3u);
    std::vector<engine::SceneObject*> soldiers;
    // The spawner's own list could miss a stray NPC, so the scene's objects are counted by name as
    // well.
    for (const auto& o : engine_->scene().objects())
        if (o->name() == "Soldier") soldiers.push_back(o.get());
    EXPECT_EQ(soldiers.size(), 3u);
    // Three spawns over two points go A, B, A: the turn wraps round to the first point.
    EXPECT_EQ(npc(0).object().transform().position(), point_a->transform().position());
    EXPECT_EQ(npc(1).object().transform().position(), point_b->transform().position());
    EXPECT_NEAR(npc(1).object().transform().euler_angles().y, 90, 1e-3);
    EXPECT_EQ(npc(2).object().transform().position(), point_a->transform().position());
}

TEST_F(NpcSpawnerTest, AMissingTemplateIsReportedOnceAndNothingSpawns) {
    spawner->npc_template = "kit_test/nobody";
    spawner->spawn_interval = 0.5f;
    start();
    // About four intervals pass, so a spawner that tried again each time would report more than
    // once.
    run(2);
    EXPECT_EQ(spawner->spawned_count(), 0);
    EXPECT_TRUE(
        engine::log::was_logged("NpcSpawner 'Spawner': cannot make NPC template 'kit_test/nobody'; spawning stops"));
    int reports = 0;
    // Counts every captured line that mentions the spawner, so a second message with other wording
    // would fail too.
    for (const auto& line : engine::log::captured())
        if (line.text.find("NpcSpawner") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
}

TEST(WaypointGroup, TakesItsChildrenInOrderWhenItsListIsEmpty) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_TEST_DATA);
    auto s = std::make_unique<engine::Scene>("T");
    auto& route = s->create_object("Route");
    auto& w1 = s->create_object("W1", &route);
    auto& w2 = s->create_object("W2", &route);
    w2.transform().set_position({4, 0, 0});
    auto& group = route.add_component<kit::WaypointGroup>();
    auto& other = s->create_object("Other");
    auto& fixed = other.add_component<kit::WaypointGroup>();
    // Reverse order with a gap in the middle, so that neither the children's order nor a closed-up
    // list could pass for it.
    fixed.waypoints = {&w2.transform(), nullptr, &w1.transform()};
    e.load_scene(std::move(s));
    e.frame(kFrame);

    EXPECT_EQ(group.list(), (std::vector<engine::Transform*>{&w1.transform(), &w2.transform()}));
    EXPECT_EQ(fixed.list().size(), 3u) << "a list set in the scene is kept, empty entries too";
    // Empty entries keep their index: W2 is 0, the gap is 1 and W1 is 2.
    EXPECT_EQ(fixed.index_of(&w1.transform()), 2);
    // Looking up null gives -1 although the list holds a null at index 1.
    EXPECT_EQ(fixed.index_of(nullptr), -1);
    std::vector<glm::vec3> legs;
    fixed.debug_segments(legs);
    // The points come out in pairs, one pair a leg. The gap is stepped over, which leaves a single
    // leg from W2 at (4, 0, 0) to W1 at the origin.
    EXPECT_EQ(legs, (std::vector<glm::vec3>{w2.transform().position(), w1.transform().position()}));
}

}  // namespace
