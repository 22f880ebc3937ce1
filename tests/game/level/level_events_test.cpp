// The frame's events on the shipped level 1, played through the harness as a script would.
#include "engine/log/log.h"
#include "engine/nav/navigation.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "frontend/harness.h"
#include "game/core/constants.h"
#include "game/level/animal_damage.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "tests/support/game_fixture.h"

#include <sstream>

namespace {

TEST(ShippedLevelEvents, AHitOnTheTargetDeerAndTheScriptsDamageAreInTheLastFramesEventsWithTheirSources) {
    test_support::SharedState state;
    engine::Engine e(HUNT_ASSETS);
    e.service<engine::Navigation>()->set_cache_dir({});
    e.events().keep_sounds(true);
    e.load_scene("GamePlay");
    std::vector<frontend::Command> commands;
    std::string error;
    ASSERT_TRUE(frontend::parse_script("set _Constants.level 1\nframes 2\ntap _GameUIController.OK\nwait 0.5\n"
                                       "hit @target\ndamage 5\n",
                                       commands, error))
        << error;
    std::ostringstream out;
    frontend::Harness harness(e, 1.0f / 60, out);
    ASSERT_EQ(harness.run(commands), frontend::kScriptPassed) << out.str();

    // Both came after the last frame: they are in its list, as the next frame's news.
    const engine::FrameEvents& events = e.events();
    ASSERT_EQ(events.hits().size(), 1u);
    const engine::BulletHit& hit = events.hits()[0];
    EXPECT_EQ(hit.kind, engine::HitKind::Flesh);
    ASSERT_NE(hit.object, nullptr);
    const auto* deer = hit.object->get_component_in_parent<game::AnimalDamage>();
    ASSERT_NE(deer, nullptr) << "the hit fell on " << engine::object_path(*hit.object);
    EXPECT_TRUE(deer->targetKilling);
    const kit::WeaponHolder* holder = e.scene().find_component<kit::WeaponHolder>();
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->current(), nullptr);
    EXPECT_EQ(hit.shooter, &holder->current()->object()) << "the gun in hand";
    ASSERT_EQ(events.damage().size(), 1u);
    EXPECT_FLOAT_EQ(events.damage()[0].amount, 5);
    EXPECT_EQ(events.damage()[0].source, nullptr) << "a script's damage comes from no object";

    const nlohmann::json j = events.to_json();
    EXPECT_EQ(j["hits"][0]["kind"], "flesh");
    EXPECT_EQ(j["hits"][0]["object"], engine::object_path(*hit.object));
    EXPECT_TRUE(j["damage"][0]["source"].is_null());
    // The script's dump prints the same list.
    EXPECT_EQ(nlohmann::json::parse(harness.dump())["events"], j);

    // The deer's death sound, kept from the scene with the path to its source.
    bool death_heard = false;
    for (const engine::KeptSound& s : events.kept_sounds())
        if (s.clip == "death_deer") death_heard = s.scene == "GamePlay" && s.count == 1;
    EXPECT_TRUE(death_heard) << j.dump();
}

}  // namespace
