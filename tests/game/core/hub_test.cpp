#include "game/core/event_manager.h"
#include "game/core/gun_types.h"
#include "game/core/hub_event.h"
#include "game/core/hub_subscriptions.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using game::EventManager;
using game::gun_ownership_key;
using game::GunType;

namespace {

using game::HubEvent;

std::string g_calls;

// Writes its letter when called; `then` lets a test act from inside a raise.
struct Listener {
    char letter;
    void (*then)(Listener&) = nullptr;
    void Handle() {
        g_calls += letter;
        if (then) then(*this);
    }
    void Other() { g_calls += static_cast<char>(letter - 'a' + 'A'); }
};

TEST(HubEvent, EveryEventOfTheHubIsItsOwnAndRaisesNothingWhileEmpty) {
    const auto& all = EventManager::all();
    std::set<std::string> names;
    std::set<const HubEvent*> events;
    for (const auto& named : all) {
        SCOPED_TRACE(named.name);
        EXPECT_TRUE(names.insert(named.name).second);
        EXPECT_TRUE(events.insert(named.event).second);
        ASSERT_TRUE(named.event->empty());
        named.event->raise();
        EXPECT_TRUE(named.event->empty());
    }
    EXPECT_EQ(events.size(), 38u);
}

TEST(HubEvent, CallsInSubscriptionOrderAndUnsubscribeRemovesTheLastEqualPair) {
    HubEvent ev;
    Listener a{'a'}, b{'b'};
    ev.subscribe(&a, &Listener::Handle);
    ev.subscribe(&b, &Listener::Handle);
    ev.subscribe(&a, &Listener::Handle);
    ev.subscribe(&a, &Listener::Other);
    g_calls.clear();
    ev.raise();
    EXPECT_EQ(g_calls, "abaA");

    ev.unsubscribe(&a, &Listener::Handle);  // the later of a's two: b stays between them
    g_calls.clear();
    ev.raise();
    EXPECT_EQ(g_calls, "abA");

    ev.unsubscribe(&b, &Listener::Other);  // not there: nothing changes
    ev.unsubscribe(&a, &Listener::Handle);
    ev.unsubscribe(&a, &Listener::Handle);  // none left
    g_calls.clear();
    ev.raise();
    EXPECT_EQ(g_calls, "bA");
    EXPECT_FALSE(ev.contains(&a, &Listener::Handle));
    EXPECT_TRUE(ev.contains(&a, &Listener::Other));
}

// Kept at namespace scope: the handlers of a raise reach it from inside.
HubEvent g_event;
Listener g_a{'a'}, g_b{'b'}, g_c{'c'};

TEST(HubEvent, ARaiseCallsTheListAsItStoodWhenTheRaiseBegan) {
    // a, on its first call, unsubscribes itself and b, subscribes c and raises again; the
    // outer raise still calls b, the inner one sees only c. Then a's removal stands.
    static int depth = 0;
    g_a.then = [](Listener& self) {
        if (depth > 0) return;
        ++depth;
        g_event.unsubscribe(&self, &Listener::Handle);
        g_event.unsubscribe(&g_b, &Listener::Handle);
        g_event.subscribe(&g_c, &Listener::Handle);
        g_event.raise();
        --depth;
    };
    g_event.subscribe(&g_a, &Listener::Handle);
    g_event.subscribe(&g_b, &Listener::Handle);
    g_calls.clear();
    g_event.raise();
    EXPECT_EQ(g_calls, "acb");
    g_calls.clear();
    g_event.raise();
    EXPECT_EQ(g_calls, "c");
    g_event.unsubscribe(&g_c, &Listener::Handle);
    EXPECT_TRUE(g_event.empty());
    g_a.then = nullptr;
}

TEST(HubEvent, AHandlerRaisingTheSameEventSeesTheListChangedBeforeIt) {
    // Nested raises each hold their own list: a subscribes b, raises (sees a, b), and the
    // inner b subscribes c; the outer raise had only a.
    static int depth = 0;
    g_a.then = [](Listener&) {
        if (depth++ == 0) {
            g_event.subscribe(&g_b, &Listener::Handle);
            g_event.raise();
        }
        --depth;
    };
    g_b.then = [](Listener&) {
        if (!g_event.contains(&g_c, &Listener::Handle)) g_event.subscribe(&g_c, &Listener::Handle);
    };
    g_event.subscribe(&g_a, &Listener::Handle);
    g_calls.clear();
    g_event.raise();
    EXPECT_EQ(g_calls, "aab");
    g_calls.clear();
    g_event.raise();
    EXPECT_EQ(g_calls, "aabcbbc");  // outer a, b, c; a's nested raise sees the b it just added
    g_a.then = g_b.then = nullptr;
    for (Listener* l : {&g_a, &g_b, &g_b, &g_c}) g_event.unsubscribe(l, &Listener::Handle);
    EXPECT_TRUE(g_event.empty()) << g_event.size();
}

TEST(HubSubscriptions, SubscribeMakesEveryPairInListOrderAndUnsubscribeTakesBackOnlyItsOwn) {
    HubEvent first, second;
    Listener a{'a'}, b{'b'};
    const game::HubSubscriptions<Listener> list = {
        {first, &Listener::Handle},
        {second, &Listener::Other},
        {first, &Listener::Other},
    };
    first.subscribe(&b, &Listener::Handle);  // already there before a
    list.subscribe(&a);
    g_calls.clear();
    first.raise();
    second.raise();
    EXPECT_EQ(g_calls, "baAA");

    // Subscribed twice, unsubscribed once: one set of a's pairs stays, after b.
    list.subscribe(&a);
    list.unsubscribe(&a);
    g_calls.clear();
    first.raise();
    EXPECT_EQ(g_calls, "baA");

    list.unsubscribe(&a);
    g_calls.clear();
    first.raise();
    second.raise();
    EXPECT_EQ(g_calls, "b");
    EXPECT_TRUE(second.empty());
}

// Subscribes while enabled, as the game's managers do.
class HubManager : public engine::Component {
public:
    int calls = 0;
    void on_enable() override { kSubscriptions.subscribe(this); }
    void on_disable() override { kSubscriptions.unsubscribe(this); }
    void OnNext() { ++calls; }
    static const game::HubSubscriptions<HubManager> kSubscriptions;
};
const game::HubSubscriptions<HubManager> HubManager::kSubscriptions = {{EventManager::Next, &HubManager::OnNext}};

TEST(HubEvent, AManagerEnabledDisabledAndEnabledAgainIsCalledOncePerRaise) {
    engine::Engine e;
    auto s = std::make_unique<engine::Scene>("T");
    auto& m = s->create_object("M").add_component<HubManager>();
    e.load_scene(std::move(s));
    e.frame(1 / 60.f);
    m.set_enabled(false);
    EventManager::Next.raise();
    EXPECT_EQ(m.calls, 0);
    m.set_enabled(true);
    m.object().set_active(false);
    m.object().set_active(true);
    EventManager::Next.raise();
    EXPECT_EQ(m.calls, 1);
    e.load_scene(std::make_unique<engine::Scene>("Next"));
    e.frame(1 / 60.f);
    EXPECT_TRUE(EventManager::Next.empty());
}

TEST(GunTypes, TheOwnershipKeyIsTheCategoryNameAndThePosition) {
    EXPECT_EQ(gun_ownership_key(GunType::Sniper, 0), "Sniper0");
    EXPECT_EQ(gun_ownership_key(GunType::Rifle, 3), "Rifle3");
    EXPECT_EQ(gun_ownership_key(GunType::Pistol, 12), "Pistol12");
}

}  // namespace
