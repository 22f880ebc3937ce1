// The guns on the "FPS Player" template: the player's own body, walker and camera rig
// around the shot.
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"
#include "tests/kit/player/player_test_scene.h"

#include <string>
#include <vector>

namespace {

TEST(FpsPlayerWeapons, ShotsFromTheTemplatesCameraHitWhatIsAheadNotThePlayer) {
    player_test::PlayerScene w;
    auto& holder = w.player().add_component<kit::WeaponHolder>();
    engine::SceneObject& rifle = w.scene().create_object("Rifle", &w.weapons());
    rifle.set_tag("gun");
    w.scene().create_object("Mesh", &rifle);
    auto& gun = rifle.add_component<kit::Weapon>();
    gun.carried = true;
    holder.weapon_order.push_back(&rifle);
    engine::SceneObject& wall = w.scene().create_object("Wall");
    // The box is 1 deep around z = 12, so its near face, where the shots must land, is at z =
    // 11.5.
    wall.transform().set_position({0, 1.5f, 12});
    wall.add_component<engine::BoxCollider>().size = {20, 6, 1};
    w.start();
    w.run(0.5f);  // settled on the ground
    ASSERT_EQ(holder.current(), &gun);
    w.input().fire_held = true;
    std::vector<std::string> hits;
    for (int i = 0; i < 15; ++i) {
        // The hits are read after each single frame, so that those of every frame in the burst are
        // gathered.
        w.engine().frame(player_test::kFrame);
        for (const engine::BulletHit& h : w.engine().events().hits())
            hits.push_back(std::string(h.kind == engine::HitKind::Surface ? "surface" : "flesh") +
                           (h.object == &wall && std::abs(h.point.z - 11.5f) < 0.05f ? " on the wall" : " elsewhere"));
    }
    w.input().fire_held = false;
    // The gun begins with 30 rounds, so 30 - bullets_left is the number fired, and each must have
    // given exactly one hit, on the wall. The next check keeps an unfired gun from passing with
    // two empty lists.
    EXPECT_EQ(hits, std::vector<std::string>(static_cast<std::size_t>(30 - gun.bullets_left), "surface on the wall"));
    EXPECT_GE(hits.size(), 2u);
}

}  // namespace
