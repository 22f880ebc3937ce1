#include "display/feedback.h"

#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "kit/npc/npc_attack.h"
#include "kit/player/player_body.h"
#include "kit/weapons/weapon.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// The player at the origin looking along +z (its camera with it), a wolf 5 m to its right,
// a rifle in the player's hands and a poacher's gun (an NPC's) 30 m ahead.
const char* kField = R"({"objects": [
  {"id": "player", "name": "FPS Player", "tag": "Player", "components": [{"type": "PlayerBody"}]},
  {"id": "cam", "name": "Main Camera", "parent": "player"},
  {"id": "rifle", "name": "Rifle", "parent": "cam", "components": [{"type": "Weapon"}]},
  {"id": "wolf", "name": "Wolf", "tag": "Animal", "position": [5, 0, 0]},
  {"id": "npc", "name": "Poacher", "position": [0, 0, 30], "components": [{"type": "NpcAttack"}]}
]})";

struct FeedbackFixture : ::testing::Test {
    engine::Engine e;
    display::Feedback feedback;
    kit::PlayerBody* body = nullptr;

    void SetUp() override {
        engine::log::set_terminal(false);
        auto r = e.loader().load_text(kField, "Field", "field.json");
        ASSERT_NE(r.scene, nullptr) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
        body = e.scene().find_component<kit::PlayerBody>();
        ASSERT_NE(body, nullptr);
    }
    engine::SceneObject* named(const char* name) { return e.scene().find(name); }
    // What happened since the last frame joins that frame's events; the front end reads them.
    void update_at(double t) { feedback.update(e.events(), e.scene(), t); }
    void frame_at(double t) {
        e.frame(1 / 60.f);
        update_at(t);
    }
    // The red share of the first full-screen flash drawn now, 0 without one.
    float flash(double t) {
        std::vector<display::UiShape> out;
        feedback.collect(out, {1280, 720}, t);
        for (const auto& s : out)
            if (s.kind == display::UiShape::Kind::Rect && s.rect.z == 1280) return s.color.w;
        return 0;
    }
};

TEST_F(FeedbackFixture, OnlyThePlayersBulletsInFleshShowTheHitMarkerBriefly) {
    struct Case {
        const char* what;
        engine::HitKind kind;
        const char* shooter;
        bool marker;
    };
    const Case cases[] = {
        {"the player's bullet in the wolf", engine::HitKind::Flesh, "Rifle", true},
        {"the player's bullet in the ground", engine::HitKind::Surface, "Rifle", false},
        {"an NPC's bullet in the wolf", engine::HitKind::Flesh, "Poacher", false},
    };
    double t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t += 10;
        frame_at(t);
        // As the harness's `hit` does it, between two frames: the next frame has it.
        engine::report(engine::BulletHit{named("Wolf"), {5, 1, 0}, {-1, 0, 0}, c.kind, named(c.shooter)});
        frame_at(t);
        EXPECT_EQ(feedback.hit_marker_shown(t + 0.1), c.marker);
        EXPECT_FALSE(feedback.hit_marker_shown(t + display::Feedback::kHitMarkerTime));
        frame_at(t + 0.1);  // a frame later the hit is no news
        EXPECT_FALSE(feedback.hit_marker_shown(t + display::Feedback::kHitMarkerTime));
    }
}

TEST_F(FeedbackFixture, ABiteFlashesRedAndPointsAtTheAttacker) {
    frame_at(0);
    EXPECT_EQ(flash(0), 0);
    body->pain_fade_time = 0;  // only the front end's own flash counts here
    body->apply_damage(10, named("Wolf"));
    frame_at(1);
    EXPECT_GT(flash(1), 0.3f);
    EXPECT_EQ(flash(1 + display::Feedback::kFlashTime + 0.01), 0);
    ASSERT_TRUE(feedback.cue_shown(1.5));
    EXPECT_NEAR(feedback.cue_angle(), std::numbers::pi / 2, 1e-3);  // to the right
    frame_at(2);
    EXPECT_EQ(flash(2), 0) << "the bite was news one frame only";

    // Turned to face the wolf, the next bite comes from straight ahead.
    named("FPS Player")->transform().set_local_euler_angles({0, 90, 0});
    body->apply_damage(10, named("Wolf"));
    frame_at(3);
    EXPECT_NEAR(feedback.cue_angle(), 0, 1e-3);
    EXPECT_FALSE(feedback.cue_shown(3 + display::Feedback::kCueTime));
}

TEST_F(FeedbackFixture, DamageFromNoObjectFlashesWithoutACueEvenWithAnAnimalNearby) {
    frame_at(0);
    body->apply_damage(10, nullptr);  // as the harness's `damage N` does
    frame_at(1);
    EXPECT_GT(flash(1), 0);
    EXPECT_FALSE(feedback.cue_shown(1));
}

// The shipped poacher 20 m to the player's right shoots; the shipped deer stands 4 m to the
// left. A front end that guessed the nearest animal would point at the deer.
TEST(FeedbackOnShippedTemplates, TheHurtCuePointsAtTheNpcThatShotNotTheNearerDeer) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_ASSETS);
    auto scene = std::make_unique<engine::Scene>("Field");
    engine::SceneObject& player = scene->create_object("FPS Player");
    player.set_tag("Player");
    auto& capsule = player.add_component<engine::CapsuleCollider>();
    capsule.center = {0, 1, 0};
    capsule.radius = 0.4f;
    capsule.height = 2;
    player.add_component<kit::PlayerBody>();
    scene->create_object("Main Camera", &player).transform().set_local_position({0, 1.6f, 0});
    std::string error;
    engine::SceneObject* poacher = e.loader().instantiate(*scene, "npc/poacher", nullptr, &error);
    ASSERT_NE(poacher, nullptr) << error;
    engine::SceneObject* deer = e.loader().instantiate(*scene, "animals/deer", nullptr, &error);
    ASSERT_NE(deer, nullptr) << error;
    poacher->transform().set_position({20, 0, 0});
    poacher->transform().look_at({0, 0, 0});
    deer->transform().set_position({-4, 0, 0});
    e.load_scene(std::move(scene));
    e.frame(1 / 60.f);

    kit::NpcAttack* gun = e.scene().find("Poacher")->get_component<kit::NpcAttack>();
    ASSERT_NE(gun, nullptr);
    gun->spread = 0;
    display::Feedback feedback;
    e.frame(1 / 60.f);
    ASSERT_TRUE(gun->fire({0, 1, 0}));
    feedback.update(e.events(), e.scene(), 1);

    ASSERT_FALSE(e.events().damage().empty()) << "the poacher's bullet reached the player";
    EXPECT_EQ(e.events().damage().back().source, e.scene().find("Poacher"));
    ASSERT_TRUE(feedback.cue_shown(1.1));
    EXPECT_NEAR(feedback.cue_angle(), std::numbers::pi / 2, 0.05) << "to the right, where the poacher is";
}

}  // namespace
