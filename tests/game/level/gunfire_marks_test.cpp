// Bullet marks on the shipped level 1: blood on an animal rides on it, the boundary posts
// (tagged to stay clean) take none, and nothing is left pointing into a scene that ended.
#include "engine/physics/physics_world.h"
#include "kit/weapons/effects.h"
#include "kit/weapons/weapon.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>

namespace {

engine::SceneObject* first_animal(HuntLevel& level) {
    for (const auto& o : level.scene().objects())
        if (o->active_in_hierarchy() && o->compare_tag("Animal")) return o.get();
    return nullptr;
}

// Builds the hit by hand, so no ray has to be aimed. The offset runs along world axes, and the
// normal faces +z, against the {0, 0, -1} the shots below travel.
engine::RaycastHit hit_on(engine::SceneObject& o, glm::vec3 offset) {
    engine::RaycastHit hit;
    hit.object = &o;
    hit.point = o.transform().position() + offset;
    hit.normal = {0, 0, 1};
    return hit;
}

TEST(GunfireMarksOnTheShippedLevel, BloodMovesWithTheAnimalAndThePostsStayClean) {
    HuntLevel level(1);
    level.confirm_objective();
    level.frames(2);
    kit::Weapon* gun = level.active<kit::Weapon>();
    ASSERT_NE(gun, nullptr);
    engine::SceneObject* animal = first_animal(level);
    ASSERT_NE(animal, nullptr);
    kit::Effects& fx = kit::Effects::instance();
    // The effects are one shared instance; clearing it lets the counts below cover this test's
    // hits alone.
    fx.clear();

    const glm::vec3 offset(0.2f, 0.8f, 0.1f);
    gun->handle_hit(hit_on(*animal, offset), {0, 0, -1});
    ASSERT_EQ(fx.added(kit::EffectKind::Flesh), 1u);
    const kit::EffectMark& blood = fx[fx.size() - 1];
    glm::vec3 p, n;
    ASSERT_TRUE(blood.placed(p, n));
    EXPECT_NEAR(glm::distance(p, animal->transform().position() + offset), 0, 1e-3f);

    const glm::vec3 before = p;
    animal->transform().set_position(animal->transform().position() + glm::vec3(5, 0, -3));
    ASSERT_TRUE(blood.placed(p, n));
    EXPECT_NEAR(glm::distance(p, before + glm::vec3(5, 0, -3)), 0, 1e-3f) << "the mark moves with the animal";
    // A half turn about y takes the mark's normal from {0, 0, 1} to {0, 0, -1}, so n.z must come
    // out near -1.
    animal->transform().set_rotation(glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0)) * animal->transform().rotation());
    ASSERT_TRUE(blood.placed(p, n));
    EXPECT_LT(n.z, -0.99f) << "and turns with it";

    // The normal and direction match the shot at the animal, so the missing mark comes down to the
    // object hit.
    gun->handle_hit(hit_on(level.object("Boundary1"), {0, 1, 0}), {0, 0, -1});
    EXPECT_EQ(fx.added(kit::EffectKind::Surface), 0u) << "a boundary post takes no mark";

    // Destroyed at once, with no frame in between; the animal pointer must not be used from here
    // on.
    level.scene().destroy_now(*animal);
    EXPECT_FALSE(blood.placed(p, n)) << "a mark goes with the animal it was on";

    gun->handle_hit(hit_on(level.object("Boundary1"), {0, 1, 0}), {0, 0, -1});
    // Added directly, so the restart has a mark to remove and the zero below proves something.
    fx.add(kit::EffectKind::Surface, {1, 2, 3}, {0, 1, 0});
    level.restart();
    EXPECT_EQ(fx.size(), 0u) << "a scene that ends takes its marks with it";
}

}  // namespace
