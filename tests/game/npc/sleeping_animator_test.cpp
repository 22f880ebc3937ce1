// The shipped hunting ground's poachers: an animator whose gait holds sleeps, its state's
// time follows game time all the same, and a change of gait wakes it into its transition.
#include "engine/anim/animator.h"
#include "engine/scene/scene_object.h"
#include "game/npc/ai.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HuntSceneNpc, APoachersAnimatorSleepsWhileItsGaitHoldsAndKeepsItsStatesTime) {
    HuntLevel hunt(4);
    hunt.confirm_objective();
    std::vector<engine::Animator*> found;
    hunt.scene().find_components(found);
    std::vector<const engine::Animator*> animators;
    for (engine::Animator* an : found)
        if (an->object().parent() && an->object().parent()->get_component<game::AI>()) animators.push_back(an);
    ASSERT_GE(animators.size(), 2u);

    struct Seen {
        std::string state;
        float time = 0;  // normalized
        bool asleep = false;
    };
    std::vector<Seen> last(animators.size());
    int asleep_frames = 0, checked = 0, transition_frames = 0;
    for (int frame = 0; frame < 600; ++frame) {
        hunt.frames(1);
        for (size_t i = 0; i < animators.size(); ++i) {
            const engine::Animator& an = *animators[i];
            // Read through the const calls, which leave it asleep.
            const Seen now{an.current_state(), an.normalized_time(), an.is_sleeping()};
            if (an.is_in_transition()) {
                EXPECT_FALSE(now.asleep) << "frame " << frame;
                ++transition_frames;
            }
            if (now.asleep) ++asleep_frames;
            if (now.asleep && last[i].asleep && now.state == last[i].state) {
                // One frame of its state at speed 1 (the npc controller's), over the clip's length.
                const auto* c = an.controller;
                const auto& states = c->layers[0].states;
                const int at = c->layers[0].state_index(now.state);
                const float length = states[static_cast<size_t>(at)].clip->length;
                EXPECT_NEAR(now.time - last[i].time, HuntLevel::kFrame / length, 1e-4) << "frame " << frame;
                ++checked;
            }
            last[i] = now;
        }
    }
    EXPECT_GT(asleep_frames, 600);
    EXPECT_GT(checked, 300);
    EXPECT_GT(transition_frames, 0);  // the patrol sets off: standing to its gait
}

}  // namespace
