#include "engine/physics/rigid_body.h"
#include "kit/npc/npc_damage.h"
#include "tests/kit/npc/npc_test_brain.h"
#include "tests/kit/weapons/weapon_rig.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using weapon_test::kFrame;
using weapon_test::WeaponRig;

class WeaponTest : public WeaponRig {};

// --- firing ---------------------------------------------------------------------------------

TEST_F(WeaponTest, HeldTriggerFiresAtMostOneShotPerFireInterval) {
    struct Case {
        float interval;
        int frames;  // held at 60 frames a second
        int shots;
    };
    kit::Weapon& w = gun("Rifle");
    // With 1000 rounds no case can run the magazine dry, so no reload gets in among the counted
    // shots.
    w.magazine_size = w.bullets_left = 1000;
    start();
    // 0.1 s is 6 frames, so 60 frames give 10 shots, and 0.25 s is 15 frames, so they give 4. An
    // interval of 0.01 s is shorter than a frame, and the gun then fires once a frame, not more.
    // In the last case the second shot would only be due after the 59 frames.
    for (const Case c : {Case{0.1f, 60, 10}, Case{0.25f, 60, 4}, Case{0.01f, 30, 30}, Case{1.0f, 59, 1}}) {
        SCOPED_TRACE(c.interval);
        w.fire_interval = c.interval;
        input_->fire_held = false;
        run_seconds(1.5f);  // whatever the last case left, the gun is ready again
        shots_ = 0;
        const int before = w.bullets_left;
        input_->fire_held = true;
        run_frames(c.frames);
        EXPECT_EQ(shots_, c.shots);
        EXPECT_EQ(before - w.bullets_left, c.shots) << "a round a shot";
    }
}

TEST_F(WeaponTest, AShotSetsTheShotTimeAndPlaysTheFireSoundOnTheGun) {
    kit::Weapon& w = gun("Rifle");
    start();
    // Before the first shot the field holds -10, not 0, so a gun that has never fired can be told
    // from one fired at the scene's start.
    EXPECT_EQ(w.shot_start_time, -10);
    input_->fire_held = true;
    run_frames(1);
    EXPECT_DOUBLE_EQ(w.shot_start_time, e_.time().time);
    ASSERT_EQ(heard("shot_rifle"), 1);
    EXPECT_TRUE(e_.events().kept_sounds().back().from(w.object().name())) << "the gun itself fires the sound";
    EXPECT_EQ(kit::Effects::instance().added(kit::EffectKind::Muzzle), 1u);
}

TEST_F(WeaponTest, FiringStopsWhileReloadingAndWhenEmptyAndTheEmptyClickSoundsOncePerPress) {
    kit::Weapon& w = gun("Pistol");
    w.magazine_size = w.bullets_left = 3;
    w.ammo = 3;
    w.fire_interval = 0.05f;
    w.reload_time = 0.5f;
    start();
    // At 0.05 s a shot, the three rounds are gone well within 0.2 s and the reload of 0.5 s
    // begins. It is still running at 0.6 s and over by 0.9 s, with time left for the next three
    // shots.
    input_->fire_held = true;
    run_seconds(0.2f);
    EXPECT_EQ(shots_, 3);
    EXPECT_TRUE(w.reloading()) << "an empty magazine with ammunition left reloads by itself";
    run_seconds(0.4f);
    EXPECT_EQ(shots_, 3) << "no shot while reloading";
    run_seconds(0.3f);
    EXPECT_FALSE(w.reloading());
    EXPECT_EQ(shots_, 6) << "the refilled magazine fires on with the trigger still held";
    // The single refill used up all 3 spare rounds, so the gun is now empty for good: 3 + 3 = 6
    // shots in all. A whole second with the trigger held may click only once.
    run_seconds(1);
    EXPECT_EQ(shots_, 6);
    EXPECT_EQ(w.bullets_left, 0);
    EXPECT_EQ(heard("empty_click"), 1);
    input_->fire_held = false;
    run_frames(2);
    input_->fire_held = true;
    run_frames(10);
    EXPECT_EQ(heard("empty_click"), 2) << "a new press clicks again";
    EXPECT_EQ(shots_, 6);
}

TEST_F(WeaponTest, OnlyTheHoldersCurrentGunFiresAndNotWhileSwitching) {
    kit::Weapon& a = gun("A");
    kit::Weapon& b = gun("B");
    start();
    input_->fire_held = true;
    input_->wheel = 1;
    run_frames(1);
    EXPECT_TRUE(holder_->switching());
    // Taken after the frame in which trigger and wheel came together, so the test doesn't depend
    // on whether a shot got out in that frame; only later ones would break it.
    int during = shots_;
    run_seconds(0.3f);
    EXPECT_EQ(shots_, during) << "no shot while one gun is holstered and the next drawn";
    run_seconds(0.2f);
    EXPECT_FALSE(holder_->switching());
    EXPECT_EQ(holder_->current(), &b);
    // Read once B is in hand, with the trigger still held, so a round missing from A later could
    // only have been fired while it was holstered.
    const int a_rounds = a.bullets_left;
    run_seconds(0.5f);
    EXPECT_GT(shots_, during);
    EXPECT_EQ(a.bullets_left, a_rounds) << "the holstered gun keeps its rounds";
}

TEST_F(WeaponTest, ShotsPassThroughThePlayersOwnCollidersWhateverItsLayer) {
    for (int layer : {0, 8}) {
        SCOPED_TRACE(layer);
        new_scene();
        player_->set_layer(layer);
        // A collider of the player's own right in the line of fire, like a lean sphere.
        engine::SceneObject& lean = scene_->create_object("Lean", player_);
        lean.set_layer(layer);
        // The sphere covers z from 0.5 to 1.1 at eye height, right across the ray. The capsule
        // reaches from the ground to 2 m, so the eyes at 1.6 m are inside it and the shot begins
        // within the player's own collider.
        lean.transform().set_position({0, weapon_test::kEyeHeight, 0.8f});
        lean.add_component<engine::SphereCollider>().radius = 0.3f;
        gun("Rifle");
        ahead("Wall", 5);
        // hits_ outlives the scene, so without this the second layer would also count the first
        // one's hit.
        hits_.clear();
        start();
        input_->fire_held = true;
        run_frames(1);
        input_->fire_held = false;
        ASSERT_EQ(hits_.size(), 1u);
        EXPECT_EQ(hits_[0].object, e_.scene().find("Wall"));
        EXPECT_NEAR(hits_[0].point.z, 5 - 0.25f, 1e-3f)
            << "the player's capsule around the eyes and its sphere ahead are passed";
    }
}

TEST_F(WeaponTest, RaysSpreadByTheHipSpreadOrByTheZoomSpreadWhileZoomed) {
    struct Case {
        bool zoomed;
        float spread, zoom_spread;
        float most;  // m off the aim point at 20 m, at the most
        bool some_off;
    };
    // At 20 m a spread of 4 degrees allows about 1.40 m off the aim point and 2 degrees about 0.70
    // m. The two zoomed cases swap which spread is 0, so using the hip spread while zoomed fails
    // both: the first would scatter and the second would not.
    for (const Case c : {Case{false, 4, 0, 20 * std::tan(glm::radians(4.0f)), true}, Case{true, 4, 0, 1e-3f, false},
                         Case{true, 0, 2, 20 * std::tan(glm::radians(2.0f)), true}}) {
        SCOPED_TRACE(c.zoomed);
        new_scene();
        kit::Weapon& w = gun("Shotgun");
        w.pellets = 40;
        w.spread = c.spread;
        w.zoom_spread = c.zoom_spread;
        // The box is made wide enough to catch the whole spread and almost flat, so that every
        // pellet is measured at very nearly 20 m.
        ahead("Wall", 20).get_component<engine::BoxCollider>()->size = {30, 30, 0.01f};
        hits_.clear();
        start();
        body_->zoomed = c.zoomed;
        input_->fire_held = true;
        run_frames(1);
        ASSERT_EQ(hits_.size(), 40u);
        float worst = 0;
        for (const engine::BulletHit& h : hits_)
            worst = std::max(worst, glm::length(glm::vec2(h.point.x, h.point.y - weapon_test::kEyeHeight)));
        EXPECT_LE(worst, c.most + 1e-3f);
        // 40 pellets make it all but certain that at least one lands more than 5 cm off when there
        // is a spread, so the check also catches a gun that ignores it.
        EXPECT_EQ(worst > 0.05f, c.some_off);
    }
}

TEST_F(WeaponTest, RecoilLiftsTheViewModelAndItSettlesBack) {
    kit::Weapon& w = gun("Sniper");
    w.recoil = 5;
    start();
    engine::Transform& mesh = *w.transform().find("Mesh");
    const glm::quat rest = mesh.local_rotation();
    input_->fire_held = true;
    run_frames(1);
    input_->fire_held = false;
    EXPECT_FLOAT_EQ(w.recoil_kick(), 5);
    // The kick is in degrees: a full lift of 5 gives a forward y of about 0.087, against the 0.070
    // of the 4 degrees asked for here.
    EXPECT_GT(mesh.forward().y, std::sin(glm::radians(4.0f))) << "the muzzle points up";
    run_seconds(1);
    EXPECT_EQ(w.recoil_kick(), 0);
    // The dot product of two unit quaternions is 1 when they are the same rotation, so this
    // compares the whole pose, not just the lift.
    EXPECT_NEAR(glm::dot(mesh.local_rotation(), rest), 1, 1e-6f);
}

// --- reloading ------------------------------------------------------------------------------

TEST_F(WeaponTest, AReloadTellsTheGameFirstThenSoundsThenRefillsFromTheAmmunition) {
    struct Case {
        int bullets, magazine, ammo;
        int bullets_after, ammo_after;
    };
    kit::Weapon& w = gun("Rifle");
    w.reload_time = 1;
    start();
    std::vector<std::string> events;
    rules_->on_reload_begins = [&](kit::Weapon& g) {
        EXPECT_EQ(&g, &w);
        // The count of reload sounds is taken inside the step itself; 0 there and 1 right after
        // reload() returns prove that the game is told before the sound starts.
        events.push_back("hook with " + std::to_string(heard("reload")) + " reload sounds and " +
                         std::to_string(g.bullets_left) + " rounds");
    };
    // The first reload takes 30 of 120 and leaves 90. The second needs 20 but finds only 5, so it
    // ends at 15 rounds. The third is one short and takes 1 of 7, keeping the 29 already loaded.
    for (const Case c : {Case{0, 30, 120, 30, 90}, Case{10, 30, 5, 15, 0}, Case{29, 30, 7, 30, 6}}) {
        SCOPED_TRACE(c.bullets);
        events.clear();
        // heard() adds up all kept sounds since the scene began, so the earlier cases' reloads
        // have to be dropped first.
        e_.events().clear_kept_sounds();
        w.bullets_left = c.bullets;
        w.magazine_size = c.magazine;
        w.ammo = c.ammo;
        w.reload();
        events.push_back("sounds " + std::to_string(heard("reload")));
        // At 0.9 s of a 1 s reload the old count must still stand, as the rounds arrive together
        // at the end; 0.2 s more takes it past that point.
        run_seconds(0.9f);
        events.push_back("rounds " + std::to_string(w.bullets_left));
        run_seconds(0.2f);
        events.push_back("rounds " + std::to_string(w.bullets_left) + " ammo " + std::to_string(w.ammo));
        const std::vector<std::string> want = {
            "hook with 0 reload sounds and " + std::to_string(c.bullets) + " rounds", "sounds 1",
            "rounds " + std::to_string(c.bullets),
            "rounds " + std::to_string(c.bullets_after) + " ammo " + std::to_string(c.ammo_after)};
        EXPECT_EQ(events, want);
    }
}

TEST_F(WeaponTest, AReloadRequestIsClearedAndAFullOrAmmunitionlessGunDoesNotReload) {
    kit::Weapon& w = gun("Rifle");
    int begun = 0;
    rules_->on_reload_begins = [&](kit::Weapon&) { ++begun; };
    start();
    input_->reload_requested = true;  // full magazine
    run_frames(1);
    EXPECT_FALSE(input_->reload_requested);
    EXPECT_EQ(begun, 0);
    // Now there is room in the magazine but nothing to fill it with. The request is dropped here
    // too, so the reload further down needs a request of its own after ammunition is added.
    w.bullets_left = 5;
    w.ammo = 0;
    input_->reload_requested = true;
    run_frames(1);
    EXPECT_FALSE(input_->reload_requested);
    EXPECT_EQ(begun, 0);
    w.ammo = 50;
    input_->reload_requested = true;
    run_frames(1);
    EXPECT_FALSE(input_->reload_requested);
    EXPECT_EQ(begun, 1);
    EXPECT_TRUE(w.reloading());
    // A second call during a reload does nothing, so the game's step doesn't run twice for one
    // reload.
    w.reload();  // already reloading
    EXPECT_EQ(begun, 1);
}

// --- the hit step ---------------------------------------------------------------------------

// A stand-in for the game's animal: 2.0 off its life per counted hit, none while dying.
struct StandInAnimals {
    std::map<const engine::SceneObject*, float> life;
    std::vector<const engine::SceneObject*> reached;
    bool hit(engine::SceneObject& animal, const engine::RaycastHit& h) {
        EXPECT_EQ(h.object, &animal);
        reached.push_back(&animal);
        // try_emplace gives an animal its life of 4 at the first hit and leaves the stored value
        // alone later, so hits take it to 2, then 0, and the third is refused.
        float& l = life.try_emplace(&animal, 4.0f).first->second;
        if (l <= 0) return false;  // dying: the hit changes nothing
        l -= 2.0f;
        return true;
    }
};

TEST_F(WeaponTest, AnAnimalHitGoesToTheGamesRulesWhateverTheGunsDamageAndShowsFleshOnlyWhenItCounted) {
    for (float damage : {10.0f, 250.0f}) {
        SCOPED_TRACE(damage);
        new_scene();
        shots_ = 0;
        hits_.clear();
        kit::Weapon& w = gun("Rifle");
        w.damage = damage;
        w.fire_interval = 0.05f;
        w.impact_impulse = 10;
        engine::SceneObject& deer = ahead("Deer", 7, "Animal");
        auto& rb = deer.add_component<engine::RigidBody>();
        // Without gravity the body gets no speed of its own, so the check at the end sees only
        // what a hit would have added.
        rb.use_gravity = false;
        // Made anew for each damage value, so the animal starts at full life again; the rule is
        // set again below because it refers to this object.
        StandInAnimals animals;
        rules_->on_animal_hit = [&](engine::SceneObject& a, const engine::RaycastHit& h) { return animals.hit(a, h); };
        kit::Effects::instance().clear();
        start();
        input_->fire_held = true;
        run_frames(9);  // three shots: two count, the third finds the animal dying
        input_->fire_held = false;
        EXPECT_EQ(shots_, 3);
        // The refused third hit is listed as well: the gun asks the rules every time, and only
        // their answer decides whether flesh and an event follow.
        EXPECT_EQ(animals.reached, (std::vector<const engine::SceneObject*>{&deer, &deer, &deer}));
        EXPECT_FLOAT_EQ(animals.life[&deer], 0) << "2.0 a hit, not the gun's damage";
        EXPECT_EQ(kit::Effects::instance().added(kit::EffectKind::Flesh), 2u) << "none for the refused hit";
        EXPECT_EQ(kit::Effects::instance().added(kit::EffectKind::Surface), 0u);
        ASSERT_EQ(hits_.size(), 2u) << "the frame's events hold the hits that counted";
        for (const engine::BulletHit& h : hits_) {
            EXPECT_EQ(h.object, &deer);
            EXPECT_EQ(h.kind, engine::HitKind::Flesh);
            EXPECT_EQ(h.shooter, &w.object());
        }
        EXPECT_EQ(rb.pending_velocity + rb.velocity, glm::vec3(0)) << "an animal is not pushed about";
    }
}

// With no step set, the kit's own animal rule answers. The hit is handed straight to the gun
// without firing, so there is no muzzle mark either and the effects list must be wholly empty.
TEST_F(WeaponTest, AnAnimalHitUnderTheKitsDefaultRulesShowsNothing) {
    kit::Weapon& w = gun("Rifle");
    engine::SceneObject& deer = ahead("Deer", 7, "Animal");
    start();
    engine::RaycastHit hit;
    hit.object = &deer;
    hit.point = deer.transform().position();
    w.handle_hit(hit, {0, 0, 1});
    EXPECT_EQ(kit::Effects::instance().size(), 0u);
    EXPECT_TRUE(e_.events().hits().empty());
}

TEST_F(WeaponTest, AShotgunsPelletsAreSeparateHitsFromOneRound) {
    kit::Weapon& w = gun("Shotgun");
    w.pellets = 8;
    w.spread = 3;
    w.magazine_size = w.bullets_left = 6;
    // At 10 m a spread of 3 degrees strays about 0.52 m, well within the box's half width of 3 m,
    // so all 8 pellets must strike.
    ahead("Wall", 10);
    start();
    input_->fire_held = true;
    run_frames(1);
    EXPECT_EQ(shots_, 1);
    EXPECT_EQ(w.bullets_left, 5);
    ASSERT_EQ(hits_.size(), 8u);
    for (const engine::BulletHit& h : hits_) EXPECT_EQ(h.kind, engine::HitKind::Surface);
}

TEST_F(WeaponTest, AnNpcHitDamagesItsDamageComponentAsThePlayersAndShowsFlesh) {
    kit::Weapon& w = gun("Rifle");
    w.damage = 30;
    engine::SceneObject& npc = scene_->create_object("Npc");
    auto& brain = npc.add_component<npc_test::KitTestNpcBrain>();
    auto& health = npc.add_component<kit::NpcDamage>();
    health.health = 100;
    engine::SceneObject& part = ahead("Npc Chest", 8);
    // The collider is on the child while the health is on its parent, so the gun has to look up
    // from the part it struck to find who takes the damage: 100 - 30 = 70.
    part.set_parent(&npc);
    start();
    input_->fire_held = true;
    run_frames(1);
    EXPECT_FLOAT_EQ(health.health, 70);
    ASSERT_EQ(brain.hits.size(), 1u);
    EXPECT_TRUE(brain.hits[0].by_player);
    // A hit by the player is told by the by_player flag alone; the attacker stays null.
    EXPECT_EQ(brain.hits[0].attacker, nullptr);
    EXPECT_EQ(kit::Effects::instance().added(kit::EffectKind::Flesh), 1u);
    EXPECT_EQ(kit::Effects::instance().added(kit::EffectKind::Surface), 0u);
}

TEST_F(WeaponTest, ASurfaceHitMarksTheSurfaceAndPushesALooseBody) {
    kit::Weapon& w = gun("Rifle");
    w.impact_impulse = 4;
    engine::SceneObject& crate = ahead("Crate", 6);
    auto& rb = crate.add_component<engine::RigidBody>();
    rb.mass = 2;
    rb.use_gravity = false;
    start();
    input_->fire_held = true;
    run_frames(1);
    ASSERT_EQ(kit::Effects::instance().size(), 2u);  // the muzzle flash and the bullet's mark
    // Marks are kept in the order they were added, so index 0 is the muzzle flash of the shot and
    // index 1 the mark it left on the crate.
    const kit::EffectMark& mark = kit::Effects::instance()[1];
    EXPECT_EQ(mark.kind, kit::EffectKind::Surface);
    EXPECT_EQ(mark.on, &crate) << "the mark sits on the crate it hit";
    glm::vec3 at, normal;
    ASSERT_TRUE(mark.placed(at, normal));
    EXPECT_NEAR(at.z, 6 - 0.25f, 1e-3f);
    // The face that was struck looks back at the shooter, so its normal is against the +z line of
    // fire.
    EXPECT_NEAR(normal.z, -1, 1e-3f);
    // The push may still be pending or already be part of the velocity, depending on whether a
    // physics step has run since; the sum holds either way.
    EXPECT_NEAR(rb.pending_velocity.z + rb.velocity.z, 2, 1e-3f) << "4 N·s on 2 kg, along the shot";
}

}  // namespace
