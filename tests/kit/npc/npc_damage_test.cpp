/*
 * Tests what damage does to an NPC, from the first hit to the removal of its corpse. Each test
 * builds a DamageScene and calls apply_damage directly, with no shot fired, then checks what the
 * test brain recorded and what became of the registry entry, the agent, the capsule and the
 * animation. The effects of a hit are checked right after the call, and frames are run only to
 * move the clock on.
 */
#include "kit/npc/npc_damage.h"
#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/assets/assets.h"
#include "engine/log/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "kit/npc/npc_registry.h"
#include "tests/kit/npc/npc_test_brain.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using npc_test::KitTestNpcBrain;

constexpr float kFrame = 1.0f / 60;

// One NPC as the game builds it (brain, health, body capsule, agent), in a scene with the
// registry, and a second NPC that shoots it.
struct DamageScene {
    engine::Engine e{HUNT_TEST_DATA};
    kit::NpcRegistry* registry = nullptr;
    KitTestNpcBrain* brain = nullptr;
    KitTestNpcBrain* shooter = nullptr;
    kit::NpcDamage* health = nullptr;
    engine::CapsuleCollider* capsule = nullptr;
    engine::NavAgent* agent = nullptr;
    engine::SceneObject* npc = nullptr;

    // extra gets the NPC once its usual components are on it but before the scene loads, which is
    // how tests add an animation or an animator.
    explicit DamageScene(float initial_health = 100, const std::function<void(engine::SceneObject&)>& extra = {}) {
        engine::log::set_terminal(false);
        auto s = std::make_unique<engine::Scene>("T");
        registry = &s->create_object("NPC Manager").add_component<kit::NpcRegistry>();
        npc = &s->create_object("Soldier");
        brain = &npc->add_component<KitTestNpcBrain>();
        health = &npc->add_component<kit::NpcDamage>();
        // Set before the scene loads, because the component is expected to take its initial_health
        // from this value.
        health->health = initial_health;
        capsule = &npc->add_component<engine::CapsuleCollider>();
        agent = &npc->add_component<engine::NavAgent>();
        if (extra) extra(*npc);
        shooter = &s->create_object("Shooter").add_component<KitTestNpcBrain>();
        e.load_scene(std::move(s));
        e.frame(kFrame);
    }
};

// hits and heavy run in parallel and must be equally long, since the test reads heavy at the index
// of each hit.
struct HeavyCase {
    const char* name;
    float initial_health;
    std::vector<float> hits;
    std::vector<bool> heavy;  // expected flag per hit
};

// Lets the test library print a case by its name.
std::ostream& operator<<(std::ostream& os, const HeavyCase& c) { return os << c.name; }

// The line is 65% of the initial health and must be crossed, not just reached. From 100, a hit of
// 35 leaves exactly 65 and is not heavy; the next hit of 1 leaves 64 and is. From 200 the line is
// 130, so 70 only reaches it and 0.5 more crosses it. Later hits are never heavy again.
const HeavyCase kHeavyCases[] = {
    {"ExactlySixtyFivePercentIsNotYetHeavy", 100, {35, 1, 10}, {false, true, false}},
    {"FirstHitBelowIsHeavy", 100, {40, 10, 10}, {true, false, false}},
    {"ShareOfTheInitialHealthNotOfAHundred", 200, {70, 0.5f, 50}, {false, true, false}},
    {"SmallHitsCrossTheLineOnce", 100, {20, 20, 20, 20}, {false, true, false, false}},
    {"KillingFirstHitIsHeavy", 100, {150}, {true}},
};

class HeavyHit : public ::testing::TestWithParam<HeavyCase> {};

TEST_P(HeavyHit, ComesOnceOnTheFirstHitBelowSixtyFivePercent) {
    const HeavyCase& c = GetParam();
    DamageScene w(c.initial_health);
    EXPECT_FLOAT_EQ(w.health->initial_health, c.initial_health);
    for (std::size_t i = 0; i < c.hits.size(); ++i) {
        // Moves the clock between hits, so that the time passed to the brain is checked against a
        // new value for each hit.
        w.e.frame(kFrame);
        // Hits alternate between the player, who comes without an attacker, and the second NPC.
        const bool by_player = i % 2 == 0;
        w.health->apply_damage(c.hits[i], by_player, by_player ? nullptr : w.shooter);
        // Must hold before hits.back() is read, which needs a list that is not empty.
        ASSERT_EQ(w.brain->hits.size(), i + 1) << "every hit reaches the brain";
        const auto& h = w.brain->hits.back();
        EXPECT_EQ(h.heavy, c.heavy[i]) << "hit " << i;
        EXPECT_EQ(h.by_player, by_player);
        EXPECT_EQ(h.attacker, by_player ? nullptr : w.shooter);
        EXPECT_DOUBLE_EQ(h.now, engine::time().time);
    }
}

INSTANTIATE_TEST_SUITE_P(NpcDamage, HeavyHit, ::testing::ValuesIn(kHeavyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NpcDamage, DeathLeavesTheRegistryStopsAgentAndBrainAndRemovesTheCorpseLater) {
    DamageScene w;
    w.health->corpse_time = 2;
    ASSERT_TRUE(w.registry->contains(*w.brain));

    w.health->apply_damage(60, true, nullptr);
    EXPECT_FALSE(w.health->dead());
    EXPECT_TRUE(w.registry->contains(*w.brain));
    w.health->apply_damage(60, true, nullptr);
    EXPECT_TRUE(w.health->dead());
    // 100 - 60 - 60 would be -20; health stops at 0.
    EXPECT_FLOAT_EQ(w.health->health, 0);
    EXPECT_FALSE(w.registry->contains(*w.brain));
    EXPECT_TRUE(w.agent->is_stopped());
    EXPECT_EQ(w.brain->deaths, 1);
    EXPECT_FALSE(w.capsule->is_enabled()) << "bullets pass through the corpse";

    w.health->apply_damage(10, true, nullptr);
    EXPECT_EQ(w.brain->hits.size(), 2u) << "hits on the dead are ignored";
    EXPECT_EQ(w.brain->deaths, 1);

    // Stops short of the corpse time of 2 s; the 0.2 s after it carries the clock past.
    for (float t = 0; t < 1.9f; t += kFrame) w.e.frame(kFrame);
    EXPECT_FALSE(w.npc->is_destroyed());
    for (float t = 0; t < 0.2f; t += kFrame) w.e.frame(kFrame);
    EXPECT_TRUE(w.npc->is_destroyed());
}

TEST(NpcDamage, DeathPlaysTheDeathClipOrSetsTheAnimatorIdle) {
    // Made to loop on purpose, so that the ClampForever found below can only have been set by the
    // death.
    engine::AnimationClip& death = engine::AnimationClip::make("death", 1.2f, engine::WrapMode::Loop);
    {
        DamageScene w(100, [&](engine::SceneObject& npc) { npc.add_component<engine::Animation>().clips = {&death}; });
        // Exactly the whole health: reaching 0 is enough to die.
        w.health->apply_damage(100, true, nullptr);
        auto* anim = w.npc->get_component<engine::Animation>();
        EXPECT_TRUE(anim->is_playing("death"));
        EXPECT_EQ(anim->state("death").wrap, engine::WrapMode::ClampForever) << "a corpse does not get up";
    }
    {
        auto* controller = engine::Assets::instance().find<engine::AnimatorController>("npc");
        ASSERT_NE(controller, nullptr);
        DamageScene w(100,
                      [&](engine::SceneObject& npc) { npc.add_component<engine::Animator>().controller = controller; });
        auto* animator = w.npc->get_component<engine::Animator>();
        // Run is switched on first, so finding it off afterwards shows that the death cleared it.
        animator->set_bool("Run", true);
        w.health->apply_damage(100, false, w.shooter);
        EXPECT_TRUE(animator->get_bool("Idle"));
        EXPECT_FALSE(animator->get_bool("Run"));
    }
}

}  // namespace
