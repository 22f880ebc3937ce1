// The shipped hunting ground: an animal waiting for the player has its clip player asleep,
// its idle clip's time follows game time all the same, and a shot wakes it into its run.
#include "engine/anim/animation.h"
#include "game/animals/animal_ai_collider.h"
#include "game/level/animal_damage.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using game::AnimalAiCollider;

namespace {

// The clip's time that playing from game time `since` on gives at game time `now`.
float looped(double since, double now, const engine::AnimationState& s) {
    return static_cast<float>(std::fmod((now - since) * s.speed, static_cast<double>(s.length())));
}

TEST(SleepingClips, AWaitingAnimalsIdleClipSleepsOnTimeAndAShotOrAHurryPlaysItsRun) {
    struct Case {
        int level;
        const char* roused;  // the animal woken into its run: the first of this name
        bool shot;           // shot, or hurried by the player standing beside it
    };
    // Level 10's herd (bears, gorillas, a wolf, a fox, a hippo...), and a level with deer.
    const Case cases[] = {{10, "BEAR", true}, {2, "Deer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        HuntLevel level(c.level);
        level.confirm_objective();
        level.seconds(2);
        ASSERT_EQ(level.time().time_scale, 1.0f);

        std::vector<AnimalAiCollider*> animals, waiting;
        level.scene().find_components(animals);
        for (AnimalAiCollider* a : animals)
            if (!a->follow && !a->hitted && a->idleAnim && a->runAnim) waiting.push_back(a);
        ASSERT_GE(waiting.size(), 5u);

        // Each waiting animal's idle clip stands where it would had it been stepped since the
        // level was loaded (it starts then): read through the const calls, which leave it asleep.
        level.seconds(20);
        const double loaded = level.time().scene_load_time;
        AnimalAiCollider* roused = nullptr;
        for (AnimalAiCollider* a : waiting) {
            SCOPED_TRACE(a->object().name());
            if (!roused && a->object().name() == c.roused) roused = a;
            const engine::Animation& anim = *a->get_component<engine::Animation>();
            EXPECT_TRUE(anim.is_sleeping());
            const engine::AnimationState* idle = anim.find_state(a->idleAnim->name);
            ASSERT_NE(idle, nullptr);
            EXPECT_TRUE(idle->enabled);
            EXPECT_NEAR(idle->time, looped(loaded, level.time().time, *idle), 1e-3);
            EXPECT_EQ(anim.pose().kind, engine::PoseKind::Idle);
            EXPECT_TRUE(anim.is_sleeping());
        }
        ASSERT_NE(roused, nullptr);

        // The animal runs with its run clip playing and the idle one stopped; the run loops
        // on while its player sleeps again.
        if (c.shot) {
            roused->get_component<game::AnimalDamage>()->AnimalDamaged(1);
        } else {
            level.player().transform().set_position(roused->transform().position() + glm::vec3(2, 0, 0));
        }
        level.frames(10);
        EXPECT_TRUE(c.shot ? roused->hitted : roused->follow);
        engine::Animation* anim = roused->get_component<engine::Animation>();
        const std::string& run_clip = roused->runAnim->name;
        EXPECT_TRUE(anim->is_playing(run_clip));
        EXPECT_FALSE(anim->is_playing(roused->idleAnim->name));
        const engine::Animation& view = *anim;
        const float run_from = view.find_state(run_clip)->time;
        const double from = level.time().time;
        level.seconds(1.5f);               // a deer runs 6 m in that time: still in reach of its volume
        EXPECT_TRUE(anim->is_sleeping());  // played again every step, at no cost
        const engine::AnimationState* run = view.find_state(run_clip);
        EXPECT_TRUE(run->enabled);
        const float expect = std::fmod(run_from + looped(from, level.time().time, *run), run->length());
        EXPECT_NEAR(run->time, expect, 1e-3);
        EXPECT_EQ(view.pose().kind, engine::PoseKind::Run);
        // The others sleep on.
        for (AnimalAiCollider* a : waiting) {
            if (a != roused && !a->follow) {
                EXPECT_TRUE(a->get_component<engine::Animation>()->is_sleeping()) << a->object().name();
            }
        }
    }
}

}  // namespace
