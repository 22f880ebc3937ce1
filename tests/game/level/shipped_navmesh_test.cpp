// The navigation meshes shipped in assets/navmesh.pack are those of the hunt scene as it
// stands: every level reads its mesh from there, so a first start builds none.
#include "engine/nav/navigation.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

namespace {

TEST(ShippedNavigationMesh, EveryLevelReadsItsMeshFromTheDataFolder) {
    for (int level = 1; level <= 10; ++level) {
        HuntLevel hunt(level);
        auto* nav = hunt.engine().service<engine::Navigation>();
        ASSERT_NE(nav, nullptr);
        ASSERT_TRUE(nav->has_mesh()) << "level " << level;
        EXPECT_TRUE(nav->last_build().from_shipped)
            << "level " << level << ": assets/navmesh.pack has no mesh of the hunt scene as it stands (key " << std::hex
            << nav->last_build().key << "); run scripts/bake-navmesh";
    }
}

}  // namespace
