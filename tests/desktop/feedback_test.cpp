#include "desktop/feedback.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "kit/player/player_body.h"
#include "kit/weapons/effects.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// The player at the origin looking along +z (its camera with it), a wolf 5 m to its right.
const char* kField = R"({"objects": [
  {"id": "player", "name": "FPS Player", "tag": "Player", "components": [{"type": "PlayerBody"}]},
  {"id": "cam", "name": "Main Camera", "parent": "player"},
  {"id": "wolf", "name": "Wolf", "tag": "Animal", "position": [5, 0, 0]}
]})";

struct FeedbackFixture : ::testing::Test {
    engine::Engine e;
    desktop::Feedback feedback;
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
    void frame_at(double t) {
        e.frame(1 / 60.f);
        feedback.update(e.scene(), t);
    }
    // The red share of the first full-screen flash drawn now, 0 without one.
    float flash(double t) {
        std::vector<desktop::UiShape> out;
        feedback.collect(out, {1280, 720}, t);
        for (const auto& s : out)
            if (s.kind == desktop::UiShape::Kind::Rect && s.rect.z == 1280) return s.color.w;
        return 0;
    }
};

TEST_F(FeedbackFixture, ABulletInAnAnimalShowsTheHitMarkerBriefly) {
    kit::Effects::instance().add(kit::EffectKind::Flesh, {0, 0, 0}, {0, 1, 0});
    frame_at(0);  // marks from before the front end looked are not news
    EXPECT_FALSE(feedback.hit_marker_shown(0));

    kit::Effects::instance().add(kit::EffectKind::Surface, {0, 0, 0}, {0, 1, 0});
    frame_at(1);
    EXPECT_FALSE(feedback.hit_marker_shown(1));  // a miss on the ground
    kit::Effects::instance().add(kit::EffectKind::Flesh, {0, 0, 0}, {0, 1, 0});
    frame_at(2);
    EXPECT_TRUE(feedback.hit_marker_shown(2.1));
    EXPECT_FALSE(feedback.hit_marker_shown(2 + desktop::Feedback::kHitMarkerTime));
}

TEST_F(FeedbackFixture, ABiteFlashesRedAndPointsAtTheAttacker) {
    frame_at(0);
    EXPECT_EQ(flash(0), 0);
    body->pain_fade_time = 0;  // only the front end's own flash counts here
    body->apply_damage(10);
    frame_at(1);
    EXPECT_GT(flash(1), 0.3f);
    EXPECT_EQ(flash(1 + desktop::Feedback::kFlashTime + 0.01), 0);
    ASSERT_TRUE(feedback.cue_shown(1.5));
    EXPECT_NEAR(feedback.cue_angle(), std::numbers::pi / 2, 1e-3);  // to the right

    // Turned to face the wolf, the next bite comes from straight ahead.
    e.scene().find("FPS Player")->transform().set_local_euler_angles({0, 90, 0});
    body->apply_damage(10);
    frame_at(3);
    EXPECT_NEAR(feedback.cue_angle(), 0, 1e-3);
    EXPECT_FALSE(feedback.cue_shown(3 + desktop::Feedback::kCueTime));
}

TEST_F(FeedbackFixture, DamageWithNoAttackerInRangeFlashesWithoutACue) {
    e.scene().find("Wolf")->transform().set_position({200, 0, 0});
    frame_at(0);
    body->apply_damage(10);
    frame_at(1);
    EXPECT_GT(flash(1), 0);
    EXPECT_FALSE(feedback.cue_shown(1));
}

}  // namespace
