/*
 * Fills a local effects list with marks built by the helper below and checks that a full list
 * drops its oldest marks while the totals per kind go on counting, and that a mark is counted and
 * visited only while it is alive.
 */
#include "kit/weapons/effects.h"

#include <gtest/gtest.h>

namespace {

using kit::EffectKind;
using kit::EffectMark;
using kit::Effects;

EffectMark mark(float x, double start, float lifetime, EffectKind kind = EffectKind::Surface) {
    EffectMark m;
    m.kind = kind;
    m.position = {x, 0, 0};
    m.start_time = start;
    m.lifetime = lifetime;
    return m;
}

TEST(Effects, PastItsCapacityTheOldestMarksMakeRoomAndAllAreStillCounted) {
    Effects fx;
    // The x of a mark is its place in the adding order, so the survivors must run from 100 -
    // kCapacity up to 99. Odd turns add Flesh and even ones Surface, 50 of each.
    for (int i = 0; i < 100; ++i)
        fx.add(mark(static_cast<float>(i), 0, 10, i % 2 ? EffectKind::Flesh : EffectKind::Surface));
    ASSERT_EQ(fx.size(), Effects::kCapacity);
    EXPECT_EQ(fx[0].position.x, 100 - static_cast<float>(Effects::kCapacity)) << "oldest kept first";
    EXPECT_EQ(fx[Effects::kCapacity - 1].position.x, 99);
    EXPECT_EQ(fx.added(EffectKind::Flesh), 50u);
    EXPECT_EQ(fx.added(EffectKind::Surface), 50u);
    fx.clear();
    EXPECT_EQ(fx.size(), 0u);
    EXPECT_EQ(fx.added(EffectKind::Flesh), 0u);
}

TEST(Effects, AMarkIsAliveFromItsStartForItsLifetime) {
    Effects fx;
    fx.add(mark(1, 1.0, 0.05f, EffectKind::Muzzle));
    fx.add(mark(2, 1.0, 4));
    fx.add(mark(3, 2.0, 4));
    struct Case {
        double now;
        std::size_t alive;
    };
    // At 1.06 the 0.05 s muzzle mark is over. At 2.5 the marks at x 2 and 3 are alive, at 5.5 only
    // the later one, and at 6.0, exactly its end, none.
    for (const Case c :
         {Case{0.5, 0}, Case{1.0, 2}, Case{1.04, 2}, Case{1.06, 1}, Case{2.5, 2}, Case{5.5, 1}, Case{6.0, 0}}) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(fx.alive_count(c.now), c.alive);
    }
    float first = -1;
    fx.for_each_alive(2.5, [&](const EffectMark& m) {
        if (first < 0) first = m.position.x;
    });
    EXPECT_EQ(first, 2) << "alive ones oldest first";
    EXPECT_NEAR(fx[1].age(3.0), 0.5f, 1e-6f);
}

}  // namespace
