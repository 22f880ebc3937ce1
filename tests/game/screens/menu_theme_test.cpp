// The menus' theme as the shipped scenes play it.
#include "engine/audio/audio.h"
#include "engine/scene/engine.h"
#include "engine/scene/frame_events.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

float loudest(engine::Audio& audio, float seconds) {
    constexpr int kBlock = 735;
    std::vector<float> out(2 * kBlock);
    float top = 0;
    for (int n = 0; n < static_cast<int>(seconds * engine::Audio::kRate) / kBlock; ++n) {
        audio.render(out.data(), kBlock);
        for (float s : out) top = std::max(top, std::abs(s));
    }
    return top;
}

TEST(MenuTheme, EveryMenuPlaysAQuietThemeAtThePlayersMusicVolume) {
    test_support::SharedState state;
    for (const char* scene : {"MainMenu", "GunSelection", "LevelSelection"}) {
        SCOPED_TRACE(scene);
        auto e = test_support::make_engine(HUNT_ASSETS, scene);
        e->events().keep_sounds(true);
        e->frame(1 / 60.f);
        ASSERT_EQ(e->active_scene_name(), scene);
        const auto& kept = e->events().kept_sounds();
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const auto& k) { return k.clip == "menu_theme"; }));
        engine::Audio& audio = *engine::Audio::current();
        const float theme = loudest(audio, 3);
        EXPECT_GT(theme, 0.02f);  // heard
        EXPECT_LT(theme, 0.3f);   // and quiet under the game's own sounds
        // Turned off it fades out within a block, and nothing else plays in a menu until a
        // button is pressed.
        audio.set_music_volume(0);
        loudest(audio, 0.02f);
        EXPECT_EQ(loudest(audio, 1), 0);
        audio.set_music_volume(0.5f);
        loudest(audio, 0.02f);
        EXPECT_NEAR(loudest(audio, 3), theme / 2, theme / 5);
    }
}

}  // namespace
