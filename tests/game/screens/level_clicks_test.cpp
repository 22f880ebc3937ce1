#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/frame_events.h"
#include "engine/ui/widgets.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// How many times the button click started since the last frame began.
int clicks(HuntLevel& level) {
    int n = 0;
    for (const engine::SoundStarted& s : level.engine().events().sounds())
        if (s.clip && s.clip->name == "button_click") ++n;
    return n;
}

// On the shipped level the player's own buttons click as the menus' do; fire and reload
// have sounds of their own and stay out of it.
TEST(LevelClicks, TheLevelsButtonsClickAsTheyArePressedButFireAndReload) {
    HuntLevel level(1);
    level.confirm_objective();
    level.frames(30);
    const struct {
        const char* button;
        int clicks;
    } cases[] = {{"JumpButton", 1},      {"ZoomButton", 1}, {"RunButton", 1},
                 {"GunChangeButton", 1}, {"FireButton", 0}, {"ReloadButton", 0}};
    for (const auto& c : cases) {
        auto* b = level.object(c.button).get_component<engine::Button>();
        ASSERT_NE(b, nullptr) << c.button;
        level.frames(1);
        b->pointer_down();
        EXPECT_EQ(clicks(level), c.clicks) << c.button;
        b->pointer_up(true);
        level.frames(20);
    }
}

// The objective's OK and, after a pause, Resume click; the sound plays on from the level's
// UI although their dialogues close. (The pause itself silences the level, its click too.)
TEST(LevelClicks, TheObjectivesOkAndResumeClickAndAreHeard) {
    HuntLevel level(1);
    auto press = [&](const char* name) {
        auto* b = level.object(name).get_component<engine::Button>();
        ASSERT_NE(b, nullptr) << name;
        level.frames(1);
        b->pointer_down();
        b->pointer_up(true);
    };
    press("OKButton");
    EXPECT_EQ(clicks(level), 1);
    level.frames(1);
    EXPECT_TRUE(level.object("DialogueClick").get_component<engine::AudioSource>()->is_playing());
    level.frames(30);
    press("PauseButton");
    level.frames(2);
    ASSERT_EQ(level.time().time_scale, 0);
    press("ResumeButton");
    EXPECT_EQ(clicks(level), 1);
    auto* source = level.object("DialogueClick").get_component<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->mute);
    EXPECT_TRUE(source->is_playing());
}

}  // namespace
