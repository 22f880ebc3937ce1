/*
 * Drives the weapon holder through the player's wheel input and the game's rule steps, and reads
 * back which gun is in hand, which gun objects are active and whether a switch is running. A test
 * first puts its guns in the order and sets the holder's fields, then calls start(), which hands
 * the scene to the engine and runs the first frame. After that it writes input between frames and
 * lets a switch run out before checking, except where a half-done switch is itself the subject.
 */
#include "tests/kit/weapons/weapon_rig.h"

#include <string>
#include <vector>

namespace {

using weapon_test::WeaponRig;

class WeaponHolderTest : public WeaponRig {
protected:
    // The names of the guns whose objects are active.
    std::vector<std::string> active_guns() const {
        std::vector<std::string> out;
        for (engine::SceneObject* o : holder_->weapon_order)
            if (o->active_in_hierarchy()) out.push_back(o->name());
        return out;
    }
    std::string current_name() const { return holder_->current() ? holder_->current()->object().name() : "none"; }
    // One turn of the wheel (up for +1, down for -1), then the switch to its end.
    void turn(float wheel) {
        input_->wheel = wheel;
        run_frames(1);
        // The wheel goes back to 0 so that the next call counts as a new turn; a wheel left up
        // would not change guns again.
        input_->wheel = 0;
        run_seconds(holder_->switch_time + 0.1f);
    }
};

TEST_F(WeaponHolderTest, TheWheelSelectsTheNextCarriedGunSkippingUncarriedOnesAndWrapping) {
    gun("A");
    gun("B", false);
    gun("C");
    gun("D", false);
    gun("E");
    holder_->first_weapon = 2;
    start();
    EXPECT_EQ(current_name(), "C");
    EXPECT_EQ(active_guns(), std::vector<std::string>{"C"});
    std::vector<std::string> seen;
    for (float wheel : {1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0.5f}) {
        turn(wheel);
        seen.push_back(current_name());
        EXPECT_EQ(active_guns(), std::vector<std::string>{current_name()}) << "only the gun in hand is active";
    }
    // From C, up skips D to E, wraps to A, then skips B to C. Down skips B to A and wraps back to
    // E. The last turn of 0.5 still moves one whole gun, from E to A.
    EXPECT_EQ(seen, (std::vector<std::string>{"E", "A", "C", "A", "E", "A"}));
}

TEST_F(WeaponHolderTest, AHeldWheelChangesGunsOnceAndTheOnlyCarriedGunStays) {
    gun("A");
    gun("B");
    start();
    input_->wheel = 1;
    // 1.5 s is longer than three switches of 0.4 s, so a wheel that repeated while held would have
    // gone on past B.
    run_seconds(1.5f);
    EXPECT_EQ(current_name(), "B") << "the wheel turned once, however long it is held";
    input_->wheel = 0;
    // With A no longer carried, B is the only choice in either direction, and a turn must not
    // start a switch from B to itself.
    holder_->weapon_order[0]->get_component<kit::Weapon>()->carried = false;
    turn(1);
    turn(-1);
    EXPECT_EQ(current_name(), "B");
    EXPECT_FALSE(holder_->switching());
}

TEST_F(WeaponHolderTest, TheFirstWeaponIsSelectedWhenCarriedElseTheFirstCarriedOne) {
    struct Case {
        int first_weapon;
        std::vector<bool> carried;
        std::string selected;
    };
    // The second case names a gun that isn't carried and the third an index past the end; both
    // fall back to the first carried gun. With none carried, no gun is in hand and none is active.
    for (const Case& c : {Case{1, {true, true, true}, "G1"}, Case{0, {false, false, true}, "G2"},
                          Case{7, {false, true, true}, "G1"}, Case{0, {false, false, false}, "none"}}) {
        SCOPED_TRACE(c.first_weapon);
        new_scene();
        for (std::size_t i = 0; i < c.carried.size(); ++i) gun("G" + std::to_string(i), c.carried[i]);
        holder_->first_weapon = c.first_weapon;
        start();
        EXPECT_EQ(current_name(), c.selected);
        EXPECT_EQ(active_guns().size(), c.selected == "none" ? 0u : 1u);
    }
}

TEST_F(WeaponHolderTest, TheGamesEnabledStepRunsBeforeTheKitsEnableWorkAndItsStartingStepBeforeTheFirstFrame) {
    for (int i = 0; i < 5; ++i) gun("Slot" + std::to_string(i));
    // The game's chosen gun, not in the order yet.
    engine::SceneObject& chosen = scene_->create_object("Chosen Sniper", weapons_);
    chosen.set_tag("gun");
    scene_->create_object("Mesh", &chosen);
    chosen.add_component<kit::Weapon>();
    std::vector<std::string> events;
    rules_->on_holder_enabled = [&](kit::WeaponHolder& h) {
        events.push_back("enabled: current " + std::to_string(h.current_weapon) + ", " +
                         std::to_string(active_guns().size()) + " guns active");
        for (engine::SceneObject* o : h.weapon_order) o->get_component<kit::Weapon>()->carried = false;
        // The chosen gun takes the place of Slot4, which from here on is in no slot of the order,
        // so a holder that put away only the guns in its order would leave it active.
        h.weapon_order[4] = &chosen;
        chosen.get_component<kit::Weapon>()->carried = true;
        h.first_weapon = 4;
    };
    rules_->on_holder_starting = [&](kit::WeaponHolder& h) {
        events.push_back("starting: current " + current_name() + (h.switching() ? " switching" : ""));
    };
    start();
    run_frames(2);
    // At the enabled step nothing is selected (-1) and all five guns are still active, so the
    // changes made there decide the first selection. By the starting step the chosen gun is in
    // hand, without a switch.
    EXPECT_EQ(events,
              (std::vector<std::string>{"enabled: current -1, 5 guns active", "starting: current Chosen Sniper"}));
    EXPECT_EQ(holder_->current_weapon, 4);
    EXPECT_EQ(active_guns(), std::vector<std::string>{"Chosen Sniper"});
    EXPECT_EQ(e_.scene().find("Slot4"), nullptr) << "the gun the game replaced is put away too";
}

TEST_F(WeaponHolderTest, ASwitchHolstersOverHalfTheTimeAndDrawsOverTheOtherHalf) {
    gun("A");
    gun("B");
    holder_->switch_time = 0.4f;
    start();
    engine::Transform& mesh_a = *holder_->weapon_order[0]->transform().find("Mesh");
    engine::Transform& mesh_b = *holder_->weapon_order[1]->transform().find("Mesh");
    // One rest position serves for both guns, since the rig places every "Mesh" at the same local
    // offset.
    const glm::vec3 rest = mesh_a.local_position();
    input_->wheel = 1;
    run_seconds(0.1f);
    EXPECT_TRUE(holder_->switching());
    EXPECT_EQ(current_name(), "A");
    EXPECT_LT(mesh_a.local_position().y, rest.y - 0.05f) << "the gun in hand sinks";
    // This reaches 0.3 s of the 0.4 s switch. The change of guns falls at 0.2 s, so B is in hand
    // but still partly lowered; the last 0.2 s run past the end.
    run_seconds(0.2f);
    EXPECT_EQ(current_name(), "B");
    EXPECT_EQ(active_guns(), std::vector<std::string>{"B"});
    EXPECT_LT(mesh_b.local_position().y, rest.y - 0.05f) << "the next one rises";
    run_seconds(0.2f);
    EXPECT_FALSE(holder_->switching());
    EXPECT_NEAR(mesh_b.local_position().y, rest.y, 1e-5f);
    EXPECT_NEAR(mesh_a.local_position().y, rest.y, 1e-5f) << "the holstered model is back at rest for its next draw";
}

}  // namespace
