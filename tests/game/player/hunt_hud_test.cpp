// The HUD of the hunt scene as shipped: its texts are written only when what they show
// changes, so these check that each change still reaches the screen.
#include "game/core/event_manager.h"
#include "game/level/time_manager.h"
#include "game/player/player_ui_manager.h"
#include "tests/game/hunt_level.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <string>
#include <vector>

using game::EventManager;

namespace {

std::string counts(const kit::Weapon& gun) { return fmt::format("{}/{}", gun.bullets_left, gun.ammo); }

TEST(HuntSceneHud, TheAmmunitionTextFollowsAShotAReloadAndAGunChange) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(2);
    auto& ui = hunt.component<game::PlayerUIManager>();
    const engine::Text& text = *ui.ammoText;
    kit::Weapon* first = ui.current_gun();
    ASSERT_NE(first, nullptr);
    const std::string full = counts(*first);
    EXPECT_EQ(text.text, full);

    // One shot: the text drops with the magazine.
    EventManager::FirePressed.raise();
    for (int i = 0; i < 60 && counts(*first) == full; ++i) hunt.frames(1);
    EventManager::FireReleased.raise();
    ASSERT_NE(counts(*first), full) << "the gun did not fire";
    hunt.frames(1);
    EXPECT_EQ(text.text, counts(*first));

    // The reload refills the magazine from the ammunition carried.
    const std::string after_shots = counts(*first);
    EventManager::Reload.raise();
    hunt.seconds(first->reload_time + 0.5f);
    ASSERT_NE(counts(*first), after_shots) << "the gun did not reload";
    EXPECT_EQ(text.text, counts(*first));

    // Another gun in hand, with other counts: the text shows that gun's.
    auto& holder = hunt.component<kit::WeaponHolder>();
    kit::Weapon* second = nullptr;
    int position = 0;
    for (; position < static_cast<int>(holder.weapon_order.size()); ++position) {
        engine::SceneObject* o = holder.weapon_order[static_cast<std::size_t>(position)];
        auto* w = o ? o->get_component<kit::Weapon>() : nullptr;
        if (w && w != first && counts(*w) != counts(*first)) {
            second = w;
            break;
        }
    }
    ASSERT_NE(second, nullptr);
    second->carried = true;
    holder.select(position);
    for (int i = 0; i < 120 && ui.current_gun() != second; ++i) hunt.frames(1);
    ASSERT_EQ(ui.current_gun(), second) << "the gun change did not happen";
    hunt.frames(1);
    EXPECT_EQ(text.text, counts(*second));
}

TEST(HuntSceneHud, TheCountdownTextTicksOnceASecond) {
    HuntLevel hunt(1);  // 120 s
    const engine::Text& text = *hunt.component<game::TimeManager>().timerText;
    hunt.confirm_objective();
    std::vector<std::string> shown{text.text};
    std::vector<int> changed_at;
    for (int frame = 0; frame < 210; ++frame) {  // 3.5 s
        hunt.frames(1);
        if (text.text != shown.back()) {
            shown.push_back(text.text);
            changed_at.push_back(frame);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"2 : 0", "1 : 59", "1 : 58", "1 : 57", "1 : 56"}));
    for (std::size_t i = 1; i < changed_at.size(); ++i)
        EXPECT_NEAR(changed_at[i] - changed_at[i - 1], 60, 1) << "tick " << i;
}

}  // namespace
