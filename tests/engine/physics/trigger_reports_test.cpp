/*
 * Checks which trigger reports the components of two overlapping objects hear, and in which step.
 * Each object carries a log component that appends its calls to one shared list, so a comparison
 * of the list covers the order across objects as well as the calls. Most tests build a small
 * scene, start it, and then run a table of moments: a change is made between two steps, one step
 * runs, and the list must match exactly. A table's rows share one scene and depend on the rows
 * before them, so they cannot be reordered freely.
 */
#include "tests/engine/physics/physics_test_scene.h"

#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using physics_test::SceneBuilder;
using Calls = std::vector<std::string>;

// Shared by every log in the scene and left over from one test to the next, so it has to be
// cleared before the calls that are to be counted.
Calls g_calls;

// Writes "<object> stay|exit <other object>" for every report its object hears.
class PhysTestTriggerLog : public engine::Component {
public:
    // Records names rather than colliders, so the entries stay valid when an object is destroyed.
    void on_trigger_stay(engine::Collider& other) override {
        g_calls.push_back(object().name() + " stay " + other.object().name());
    }
    void on_trigger_exit(engine::Collider& other) override {
        g_calls.push_back(object().name() + " exit " + other.object().name());
    }
};

// The calls of each of `steps` single-step frames, one list per step.
std::vector<Calls> run(SceneBuilder& b, int steps) {
    std::vector<Calls> out;
    for (int i = 0; i < steps; ++i) {
        g_calls.clear();
        b.step();
        // Stores a copy, which the clear of the next round leaves alone.
        out.push_back(g_calls);
    }
    return out;
}

// One row of a table: a change and the exact reports it leads to. An empty list means that the
// step must be silent.
struct Moment {
    const char* what;  // done between two steps
    std::function<void(SceneBuilder&)> act;
    Calls next_step;  // the reports of the step that follows
};

// Runs the moments in order on the same scene.
void check(SceneBuilder& b, const std::vector<Moment>& moments) {
    for (const Moment& m : moments) {
        m.act(b);
        // Cleared after the change, so calls made while it is carried out, such as during an
        // immediate destroy, would not count; only the step's own reports are compared.
        g_calls.clear();
        b.step();
        EXPECT_EQ(g_calls, m.next_step) << "after: " << m.what;
    }
}

// A trigger Zone at the origin and a solid Mover far off, each with a log.
void zone_and_mover(SceneBuilder& b) {
    // The zone reaches from -1 to 1 and the mover 0.5 to each side of its centre, so along x they
    // touch when the mover stands at 1.5.
    auto& zone = b.box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.is_trigger = true;
    zone.object().add_component<PhysTestTriggerLog>();
    b.box("Mover", {10, 0, 0}, {1, 1, 1}).object().add_component<PhysTestTriggerLog>();
    // Cleared before the start and not after it, because starting already runs a step; its reports
    // are left in the list for the caller to check.
    g_calls.clear();
    b.start();
}

// Puts the mover between x = 0 and 1, wholly inside the zone.
void move_in(SceneBuilder& b) { b.find("Mover").transform().set_position({0.5f, 0, 0}); }
void move_out(SceneBuilder& b) { b.find("Mover").transform().set_position({10, 0, 0}); }
// For rows that look at what a step reports when nothing has changed.
void nothing(SceneBuilder&) {}

// The trigger's object hears of the pair before the other one does, and the solid one is told as
// well.
const Calls kStay{"Zone stay Mover", "Mover stay Zone"};
const Calls kExit{"Zone exit Mover", "Mover exit Zone"};

TEST(TriggerReports, StayComesEveryStepOfTheOverlapAndExitOnceInTheStepAfterIt) {
    SceneBuilder b;
    zone_and_mover(b);
    EXPECT_TRUE(g_calls.empty());
    check(b, {
                 {"nothing", nothing, {}},
                 {"the mover moved into the zone", move_in, kStay},
                 {"nothing", nothing, kStay},
                 {"nothing", nothing, kStay},
                 {"the mover moved out", move_out, kExit},
                 {"nothing", nothing, {}},
                 {"in again", move_in, kStay},
                 {"moved within the zone",
                  [](SceneBuilder& s) {
                      // The overlap goes on in a new place, so this is one more stay, with no exit
                      // and new entry between.
                      s.find("Mover").transform().set_position({-0.5f, 0.3f, 0});
                  },
                  kStay},
                 {"moved to 1 cm off its side: near is not inside",
                  [](SceneBuilder& s) {
                      // The mover's near side is at 1.51 - 0.5 = 1.01, just beyond the zone's face
                      // at 1.
                      s.find("Mover").transform().set_position({1.51f, 0, 0});
                  },
                  kExit},
                 {"moved to overlap its side by 1 cm",
                  [](SceneBuilder& s) {
                      // The near side is now at 0.99, inside the face.
                      s.find("Mover").transform().set_position({1.49f, 0, 0});
                  },
                  kStay},
             });
}

// Who hears the exit depends on what was switched off. Disabling a collider leaves its object's
// log at work, so both hear it; deactivating the mover silences its log, and only the zone hears.
// After the mover's collider is destroyed, only the zone hears too, although the mover and its log
// are still there.
TEST(TriggerReports, ExitComesWhenTheOtherIsDisabledDeactivatedOrDestroyed) {
    SceneBuilder b;
    zone_and_mover(b);
    // Looks the collider up when a row runs, not when the table is built.
    auto collider = [&b]() { return b.find("Mover").get_component<engine::BoxCollider>(); };
    check(
        b,
        {
            {"in", move_in, kStay},
            // The mover's own log stays enabled, so it hears the exit too.
            {"the mover's collider disabled", [&](SceneBuilder&) { collider()->set_enabled(false); }, kExit},
            {"nothing", nothing, {}},
            {"enabled again", [&](SceneBuilder&) { collider()->set_enabled(true); }, kStay},
            {"disabled and enabled between two steps",
             [&](SceneBuilder&) {
                 // Overlaps are judged at the step, so a change undone before it leaves no trace:
                 // the report is a plain stay, without an exit.
                 collider()->set_enabled(false);
                 collider()->set_enabled(true);
             },
             kStay},
            {"the mover deactivated", [](SceneBuilder& s) { s.find("Mover").set_active(false); }, {"Zone exit Mover"}},
            {"activated", [](SceneBuilder& s) { s.find("Mover").set_active(true); }, kStay},
            {"the zone's own collider disabled",
             [](SceneBuilder& s) { s.find("Zone").get_component<engine::Collider>()->set_enabled(false); }, kExit},
            {"enabled again",
             [](SceneBuilder& s) { s.find("Zone").get_component<engine::Collider>()->set_enabled(true); }, kStay},
            {"the mover's collider destroyed",
             [&](SceneBuilder& s) { s.engine().scene().destroy_now(*collider()); },
             {"Zone exit Mover"}},
            {"nothing", nothing, {}},
        });
}

// The sphere has radius 0.5, so its near side is at x = 1.01 at first; a gap this small must not
// count as contact, before an overlap or after one.
TEST(TriggerReports, ARoundColliderCloseToTheTriggerIsNotInsideIt) {
    SceneBuilder b;
    auto& zone = b.box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.is_trigger = true;
    zone.object().add_component<PhysTestTriggerLog>();
    b.sphere("Mover", {1.51f, 0, 0}, 0.5f).object().add_component<PhysTestTriggerLog>();
    b.start();
    check(b, {
                 {"1 cm off the zone's side", nothing, {}},
                 {"1 cm into it",
                  [](SceneBuilder& s) {
                      s.find("Mover").transform().set_position({1.49f, 0, 0});
                  },
                  kStay},
                 {"5 mm off again",
                  [](SceneBuilder& s) {
                      // Leaves a gap of 5 mm, half that of the first row, with the pair having
                      // just been in contact.
                      s.find("Mover").transform().set_position({1.505f, 0, 0});
                  },
                  kExit},
             });
}

// The zone's log goes with the zone, so the mover is the only one left to tell, and it hears the
// exit in the next step.
TEST(TriggerReports, DestroyingTheTriggerTellsOnlyTheSurvivor) {
    SceneBuilder b;
    zone_and_mover(b);
    check(b, {
                 {"in", move_in, kStay},
                 {"the zone destroyed",
                  [](SceneBuilder& s) { s.engine().scene().destroy_now(s.find("Zone")); },
                  {"Mover exit Zone"}},
                 {"nothing", nothing, {}},
             });
}

TEST(TriggerReports, TwoTriggersReportToEachOtherAndATurnedOffTriggerStops) {
    SceneBuilder b;
    // Made before zone_and_mover, which starts the scene. The sphere reaches from x = -0.5 to 1.5
    // and so overlaps the zone from the beginning, while the mover stays out of it.
    auto& field = b.sphere("Field", {0.5f, 0, 0}, 1);
    field.is_trigger = true;
    field.object().add_component<PhysTestTriggerLog>();
    zone_and_mover(b);
    // Two triggers still make one report to each side, not two. Field comes first here; once it is
    // solid, the order turns round, as the remaining trigger is told first.
    const Calls both{"Field stay Zone", "Zone stay Field"};
    EXPECT_EQ(g_calls, both) << "reported from the first step";
    check(b, {
                 {"nothing", nothing, both},
                 {"the field stops being a trigger",
                  [](SceneBuilder& s) { s.find("Field").get_component<engine::Collider>()->is_trigger = false; },
                  // Still inside the zone, now as a solid collider.
                  {"Zone stay Field", "Field stay Zone"}},
                 {"the zone stops being one",
                  [](SceneBuilder& s) { s.find("Zone").get_component<engine::Collider>()->is_trigger = false; },
                  {"Zone exit Field", "Field exit Zone"}},
             });
}

TEST(TriggerReports, AFallingBodyIsReportedWhileItPassesThrough) {
    SceneBuilder b;
    auto& zone = b.box("Zone", {0, 0, 0}, {4, 1, 4});
    zone.is_trigger = true;
    zone.object().add_component<PhysTestTriggerLog>();
    b.sphere("Stone", {0, 3, 0}, 0.25f).object().add_component<engine::RigidBody>();
    b.start();
    // 80 steps of 0.02 s are 1.6 s, enough for the stone to fall right through, since a trigger
    // does not hold it up.
    std::vector<Calls> steps = run(b, 80);
    // -1 stands for a stay not seen yet.
    int first = -1, last = -1, exits = 0;
    for (int i = 0; i < static_cast<int>(steps.size()); ++i)
        for (const std::string& c : steps[i]) {
            if (c == "Zone stay Stone") {
                // The first stay is kept and the last one overwritten, which gives the span of
                // steps in which the stone was inside.
                if (first < 0) first = i;
                last = i;
            }
            if (c == "Zone exit Stone") {
                ++exits;
                EXPECT_EQ(i, last + 1) << "exit in the step after the last stay";
            }
        }
    // Must hold before the loop below, which would otherwise index the list with -1.
    ASSERT_GE(first, 0);
    EXPECT_EQ(exits, 1);
    // No step within the span may be silent or hold a second report; the stone has no log, so the
    // zone's call is the only one.
    for (int i = first; i <= last; ++i) EXPECT_EQ(steps[i], Calls{"Zone stay Stone"}) << "step " << i;
    // Free fall of 2.25 m into the zone's top and 3.75 m out of its bottom: 0.68 s and 0.87 s.
    EXPECT_NEAR(first * 0.02, 0.68, 0.06);
    // A step's index times 0.02 s gives its time; the tolerance is three steps.
    EXPECT_NEAR(last * 0.02, 0.87, 0.06);
}

TEST(TriggerReports, CollidersOfOneObjectNeverReportToEachOther) {
    SceneBuilder b;
    auto& zone = b.box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.is_trigger = true;
    zone.object().add_component<engine::SphereCollider>();
    zone.object().add_component<PhysTestTriggerLog>();
    // Empties the list before the start, so the step run by it is covered along with the three
    // that follow.
    g_calls.clear();
    b.start();
    b.step(3);
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace

namespace {

// Body's own transform is not touched once the scene runs; its place in the world changes only
// through the objects above it, two levels up for the herd.
TEST(TriggerReports, AColliderMovedByAnObjectAboveItOrByANewParentIsReportedWhereItNowStands) {
    SceneBuilder b;
    auto& zone = b.box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.is_trigger = true;
    zone.object().add_component<PhysTestTriggerLog>();
    engine::SceneObject& herd = b.object("Herd", {10, 0, 0});
    engine::SceneObject& cart = b.object("Cart", {0, 0, 30});
    engine::SceneObject& deer = b.object("Deer", {10, 0, 0});
    // Keeps the deer where it stands in the world, as the next parenting does for Body. That is
    // why moving the herd from 10 to 0.3 brings Body to 0.3 as well.
    deer.set_parent(&herd);
    engine::SceneObject& body = b.box("Body", {10, 0, 0}, {1, 1, 1}).object();
    body.set_parent(&deer);
    body.add_component<PhysTestTriggerLog>();
    b.start();
    const Calls stay{"Zone stay Body", "Body stay Zone"};
    const Calls exit{"Zone exit Body", "Body exit Zone"};
    check(b, {
                 {"the herd moved onto the zone",
                  [&](SceneBuilder&) {
                      herd.transform().set_position({0.3f, 0, 0});
                  },
                  stay},
                 {"the herd's pose read, then moved off",
                  [&](SceneBuilder&) {
                      (void)herd.transform().position();
                      // Reading the pose just before must not keep this move from reaching the
                      // collider two levels below.
                      herd.transform().set_position({10, 0, 0});
                  },
                  exit},
                 {"the deer put under the cart, on the zone",
                  [&](SceneBuilder&) {
                      cart.transform().set_position({0, 0, 0});
                      // With false the deer does not hold its place in the world; the zero local
                      // position set next puts it exactly on the cart, which is at the origin by
                      // then.
                      deer.set_parent(&cart, false);
                      deer.transform().set_local_position({0, 0, 0});
                  },
                  stay},
                 {"the herd moved: the deer is no longer under it",
                  [&](SceneBuilder&) {
                      // Body now follows the cart, so this changes nothing for it and the stay
                      // goes on.
                      herd.transform().set_position({0, 0, 0});
                  },
                  stay},
             });
}

}  // namespace

namespace {

// After thousands of still steps, every step still reports the standing overlap, and a
// trigger or a solid that starts to move is reported where it goes.
TEST(TriggerReports, CollidersThatMoveAfterALongRestAreReportedWhereTheyGo) {
    SceneBuilder b;
    zone_and_mover(b);
    move_in(b);
    // A minute of simulated time without movement, so whatever the world does to save work on
    // resting colliders has had time to set in.
    b.step(3000);
    check(b, {
                 {"nothing for 3,000 steps", nothing, kStay},
                 {"nothing", nothing, kStay},
                 {"the zone itself moved away",
                  [](SceneBuilder& s) {
                      // This time the trigger moves and the solid rests, so the exit has to come
                      // from the trigger's side of the pair.
                      s.find("Zone").transform().set_position({0, 0, 20});
                  },
                  kExit},
                 {"nothing", nothing, {}},
                 {"the zone back over the mover",
                  [](SceneBuilder& s) {
                      // The zone now reaches from x = -0.6 to 1.4 and the mover, still at 0.5, is
                      // inside it again.
                      s.find("Zone").transform().set_position({0.4f, 0, 0});
                  },
                  kStay},
             });
    // The exit this causes falls within the long run and is dropped when check clears the list.
    move_out(b);
    b.step(3000);
    check(b, {
                 {"the mover in after 3,000 steps apart", move_in, kStay},
                 {"the mover out again", move_out, kExit},
             });
    // Queries that take triggers see the zone where it moved.
    engine::RaycastHit hit;
    // The last argument lets the ray hit triggers, without which the zone would be passed over.
    ASSERT_TRUE(engine::physics::raycast({0.4f, 5, 0}, {0, -1, 0}, 10, engine::physics::kAllLayers, hit, true));
    EXPECT_EQ(hit.object->name(), "Zone");
    // From y = 5 down to the zone's top at y = 1.
    EXPECT_NEAR(hit.distance, 4, 1e-3f);
    // Nothing may be left where the zone stood before it was moved back.
    EXPECT_FALSE(engine::physics::raycast({0, 5, 20}, {0, -1, 0}, 10, engine::physics::kAllLayers, hit, true));
}

}  // namespace
