/*
 * Tests how an NPC's shots travel, whom they hurt and when they are refused. Each test builds an
 * AttackScene, which loads a small scene and runs one frame, then fires at the player's chest and
 * reads the outcome from last_shot, from the health of whoever was struck or from the engine's
 * frame events. Game time passes only through frame(), so fire intervals and reloads are waited
 * out by running frames.
 */
#include "kit/npc/npc_attack.h"
#include "engine/audio/audio_source.h"
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "kit/npc/npc_damage.h"
#include "kit/player/player_body.h"
#include "tests/kit/npc/npc_test_brain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using npc_test::KitTestNpcBrain;

// A fixed step keeps the timing tests independent of how fast the machine runs them.
constexpr float kFrame = 1.0f / 60;

// A shooter NPC at the origin facing +z, inside its own body capsule, holding a rifle with a
// collider of its own just ahead of its eye, and the player's body 10 m ahead; `extra` adds
// to the scene before it starts.
struct AttackScene {
    // Takes over the scene in the constructor. The pointers below lead into that scene, so they
    // are good only as long as this engine keeps it.
    engine::Engine e{HUNT_TEST_DATA};
    KitTestNpcBrain* shooter = nullptr;
    kit::NpcAttack* attack = nullptr;
    kit::PlayerBody* player = nullptr;
    engine::SceneObject* muzzle = nullptr;  // not used unless a test sets attack->muzzle
    glm::vec3 player_chest{0, 1.2f, 10};

    // extra runs before load_scene, so what it adds is loaded together with the rest.
    explicit AttackScene(const std::function<void(engine::Scene&)>& extra = {}) {
        engine::log::set_terminal(false);
        auto s = std::make_unique<engine::Scene>("T");
        auto& npc = s->create_object("Shooter");
        shooter = &npc.add_component<KitTestNpcBrain>();
        auto& body = npc.add_component<engine::CapsuleCollider>();
        // With a height of 1.8 around 0.9 the capsule reaches from the ground to 1.8 m.
        body.center = {0, 0.9f, 0};
        body.height = 1.8f;
        attack = &npc.add_component<kit::NpcAttack>();
        // Without scatter a shot goes exactly where it is aimed, so the tests can work out what it
        // strikes.
        attack->spread = 0;
        auto& rifle = s->create_object("Rifle", &npc);
        rifle.transform().set_local_position({0, shooter->eye_height, 0.5f});
        // The box is 0.6 long and centred 0.5 ahead, so it fills z 0.2 to 0.8, right in front of
        // the eye.
        rifle.add_component<engine::BoxCollider>().size = {0.1f, 0.1f, 0.6f};
        muzzle = &s->create_object("Muzzle", &rifle);
        // Puts the muzzle at z 0.5 + 0.35 = 0.85, just past the front of the rifle's box at 0.8.
        muzzle->transform().set_local_position({0, 0, 0.35f});
        auto& p = s->create_object("FPS Player");
        p.transform().set_position({0, 0, 10});
        player = &p.add_component<kit::PlayerBody>();
        auto& capsule = p.add_component<engine::CapsuleCollider>();
        capsule.center = {0, 1, 0};
        // Brings the near side of the player's body to z 10 - 0.4 = 9.6, where shots are expected
        // to land.
        capsule.radius = 0.4f;
        if (extra) extra(*s);
        e.load_scene(std::move(s));
        e.frame(kFrame);
    }
    // Rounds up to whole frames: 0.12 s takes 8 of them, as 7 are only 0.117 s.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) e.frame(kFrame);
    }
};

TEST(NpcAttack, ShotsReachThePlayerBodyAlongARayAndKeepToTheFireInterval) {
    AttackScene w;
    w.attack->damage = 12;
    w.attack->fire_interval = 0.5f;
    ASSERT_TRUE(w.attack->can_fire());

    EXPECT_TRUE(w.attack->fire(w.player_chest));
    // One hit of 12 from 100 hit points.
    EXPECT_FLOAT_EQ(w.player->hit_points, 88);
    EXPECT_DOUBLE_EQ(w.attack->last_shot.time, engine::time().time);
    EXPECT_EQ(w.attack->last_shot.position, glm::vec3(0, w.shooter->eye_height, 0)) << "from the eye without a muzzle";
    // Through its own rifle: the NPC's own colliders never take its shots.
    EXPECT_TRUE(w.attack->last_shot.hit);
    EXPECT_NEAR(w.attack->last_shot.hit_point.z, 9.6f, 0.05f);
    // One shot takes one bullet from the default magazine of 30.
    EXPECT_EQ(w.attack->bullets_left, 29);

    EXPECT_FALSE(w.attack->fire(w.player_chest)) << "inside the fire interval";
    w.run(0.4f);
    EXPECT_FALSE(w.attack->can_fire());
    EXPECT_FALSE(w.attack->fire(w.player_chest));
    EXPECT_FLOAT_EQ(w.player->hit_points, 88);
    // Together with the 0.4 s above this makes at least 0.55 s, past the interval of 0.5.
    w.run(0.15f);
    EXPECT_TRUE(w.attack->fire(w.player_chest));
    // Two hits of 12 leave 76, so the refused shots in between did no damage.
    EXPECT_FLOAT_EQ(w.player->hit_points, 76);
}

TEST(NpcAttack, AnEmptyMagazineReloadsByItselfAndNothingFiresMeanwhile) {
    AttackScene w;
    w.attack->magazine_size = 2;
    w.attack->bullets_left = 2;
    w.attack->fire_interval = 0.1f;
    w.attack->reload_time = 1;

    EXPECT_TRUE(w.attack->fire(w.player_chest));
    w.run(0.12f);
    EXPECT_TRUE(w.attack->fire(w.player_chest));
    EXPECT_EQ(w.attack->bullets_left, 0);
    // The shot that empties the magazine starts the reload by itself; no further call to fire is
    // needed.
    EXPECT_TRUE(w.attack->reloading());
    w.run(0.5f);
    EXPECT_FALSE(w.attack->fire(w.player_chest));
    // Two hits at the default damage of 10. The shot tried halfway through the reload took
    // nothing.
    EXPECT_FLOAT_EQ(w.player->hit_points, 80);
    // Brings the wait to at least 1.05 s, just past the reload time of 1.
    w.run(0.55f);
    EXPECT_FALSE(w.attack->reloading());
    EXPECT_EQ(w.attack->bullets_left, 2);
    EXPECT_TRUE(w.attack->fire(w.player_chest));
    EXPECT_FLOAT_EQ(w.player->hit_points, 70);
}

TEST(NpcAttack, AShotAtAnotherNpcHurtsItWithTheShooterAsAttacker) {
    KitTestNpcBrain* victim = nullptr;
    kit::NpcDamage* victim_health = nullptr;
    // The lambda runs inside the constructor and fills in both pointers, so they are declared
    // before the scene.
    AttackScene w([&](engine::Scene& s) {
        auto& o = s.create_object("Victim");
        o.transform().set_position({0, 0, 5});
        victim = &o.add_component<KitTestNpcBrain>();
        victim_health = &o.add_component<kit::NpcDamage>();
        auto& c = o.add_component<engine::CapsuleCollider>();
        c.center = {0, 0.9f, 0};
        c.height = 1.8f;
    });
    EXPECT_TRUE(w.attack->fire(w.player_chest));  // the victim stands in the line of fire
    EXPECT_FLOAT_EQ(victim_health->health, 90);
    ASSERT_EQ(victim->hits.size(), 1u);
    EXPECT_EQ(victim->hits[0].attacker, w.shooter);
    EXPECT_FALSE(victim->hits[0].by_player);
    // The victim's capsule stops the shot, so nothing reaches the player behind it.
    EXPECT_FLOAT_EQ(w.player->hit_points, 100);
}

TEST(NpcAttack, AWallTakesTheShotFiredFromTheMuzzleAndTheDeadDoNotShoot) {
    AttackScene w([](engine::Scene& s) {
        auto& wall = s.create_object("Wall");
        wall.transform().set_position({0, 1, 5});
        wall.add_component<engine::BoxCollider>().size = {4, 4, 0.2f};
    });
    w.attack->muzzle = w.muzzle;
    EXPECT_TRUE(w.attack->fire(w.player_chest));
    EXPECT_FLOAT_EQ(w.player->hit_points, 100);
    EXPECT_EQ(w.attack->last_shot.position, w.muzzle->transform().position());
    // The wall is 0.2 thick and centred at z 5, so its near face is at 4.9.
    EXPECT_NEAR(w.attack->last_shot.hit_point.z, 4.9f, 0.05f);

    // Health is added only now, to a scene already running, so the shot above came from an NPC
    // without an NpcDamage.
    auto& health = w.shooter->object().add_component<kit::NpcDamage>();
    health.apply_damage(1000, true, nullptr);
    w.run(1);
    EXPECT_FALSE(w.attack->fire(w.player_chest));
}

TEST(NpcAttack, EachShotGoesIntoTheFrameEventsWithWhatItStruckAndThePlayersDamageNamesTheShooter) {
    struct Case {
        const char* in_the_way;  // what stands 5 m ahead: nothing, another NPC, a wall
        const char* struck;
        engine::HitKind kind;
        bool player_hurt;
    };
    const Case cases[] = {
        {"", "FPS Player", engine::HitKind::Flesh, true},
        {"Victim", "Victim", engine::HitKind::Flesh, false},
        {"Wall", "Wall", engine::HitKind::Surface, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.struck);
        const std::string in_the_way = c.in_the_way;
        AttackScene w([&](engine::Scene& s) {
            if (in_the_way.empty()) return;
            auto& o = s.create_object(in_the_way);
            o.transform().set_position({0, 1, 5});
            // Victim and wall share the same box in the same place. Apart from the name only this
            // component differs, and the victim's hit must count as flesh.
            if (in_the_way == "Victim") o.add_component<kit::NpcDamage>();
            o.add_component<engine::BoxCollider>().size = {4, 4, 0.2f};
        });
        w.e.frame(kFrame);
        ASSERT_TRUE(w.attack->fire(w.player_chest));
        // Read straight after the shot with no frame in between, so the lists hold this shot
        // alone.
        const engine::FrameEvents& events = w.e.events();
        ASSERT_EQ(events.shots().size(), 1u);
        EXPECT_EQ(events.shots()[0].shooter, &w.shooter->object());
        EXPECT_EQ(events.shots()[0].origin, w.attack->last_shot.position);
        ASSERT_EQ(events.hits().size(), 1u);
        EXPECT_EQ(events.hits()[0].object, w.e.scene().find(c.struck));
        EXPECT_EQ(events.hits()[0].kind, c.kind);
        EXPECT_EQ(events.hits()[0].shooter, &w.shooter->object());
        // Damage events are expected for the player only: the victim's row has a hit but no damage
        // entry.
        ASSERT_EQ(events.damage().size(), c.player_hurt ? 1u : 0u);
        if (c.player_hurt) {
            EXPECT_EQ(events.damage()[0].source, &w.shooter->object());
            EXPECT_FLOAT_EQ(events.damage()[0].amount, w.attack->damage);
        }
    }
}

TEST(NpcAttack, ShotsScatterWithinTheSpreadConeAndSoundFromTheirOwnSource) {
    AttackScene w;
    w.attack->spread = 5;
    // No interval and 1000 bullets let all 200 shots go off within one frame, with no reload.
    w.attack->fire_interval = 0;
    w.attack->magazine_size = w.attack->bullets_left = 1000;
    // The angle is measured from where shots start, so that aim and last_shot.direction can be
    // compared.
    const glm::vec3 aim = glm::normalize(w.player_chest - w.attack->fire_origin());
    float widest = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(w.attack->fire(w.player_chest));
        widest = std::max(widest, engine::math::angle(aim, w.attack->last_shot.direction));
    }
    // The extra 0.01 allows for rounding at the edge of the cone.
    EXPECT_LE(widest, 5.01f);
    // Guards against a spread that is ignored: among 200 shots at least one must stray past half
    // the cone.
    EXPECT_GT(widest, 2.5f);

    // The test sets neither the source nor the sound, so both must come from the component itself.
    ASSERT_NE(w.attack->audio, nullptr);
    EXPECT_EQ(&w.attack->audio->object(), &w.shooter->object());
    ASSERT_NE(w.attack->fire_sound, nullptr);
    EXPECT_EQ(w.attack->fire_sound->name, "shot_rifle");
    EXPECT_TRUE(w.attack->audio->is_playing());
}

}  // namespace
