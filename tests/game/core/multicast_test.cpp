#include "game/core/multicast.h"

#include "game/ads/networks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace ads = game::ads;

// The shape of the third network's failure callback, as the advertising facade uses it.
using FailedToLoad = game::Multicast<const ads::Location&, ads::ThirdError>;

std::string g_calls;

struct Recorder {
    void Failed(const ads::Location& where, ads::ThirdError error) {
        g_calls += "pair:" + where.name + ":" + ads::to_string(error) + " ";
    }
};

TEST(Multicast, PairsAndOwnedCallablesTakeTheArgumentsInSubscriptionOrderAndAnOwnerTakesAllItsOwnBack) {
    FailedToLoad ev;
    int owner = 0;
    Recorder recorder;
    ev.subscribe(&owner, [](const ads::Location& where, ads::ThirdError) { g_calls += "first:" + where.name + " "; });
    ev.subscribe(&recorder, &Recorder::Failed);
    ev.subscribe(&owner, [](const ads::Location&, ads::ThirdError) { g_calls += "second "; });
    g_calls.clear();
    ev.raise(ads::Location::Default(), ads::ThirdError::NoAdFound);
    EXPECT_EQ(g_calls, "first:Default pair:Default:NoAdFound second ");
    EXPECT_EQ(ev.subscribers(), (std::vector<const void*>{&owner, &recorder, &owner}));

    ev.unsubscribe(&owner);
    EXPECT_FALSE(ev.has_subscriber(&owner));
    EXPECT_TRUE(ev.contains(&recorder, &Recorder::Failed));
    g_calls.clear();
    ev.raise({"Level"}, ads::ThirdError::Internal);
    EXPECT_EQ(g_calls, "pair:Level:Internal ");
}

// Kept at namespace scope: the callables of a raise reach it from inside.
game::Multicast<bool> g_initialized;
int g_first, g_second, g_third;

TEST(Multicast, AnOwnerWhoseCallbacksAreTakenBackDuringARaiseIsStillCalledInThatRaiseOnly) {
    // The first owner, as a facade going away would, takes its own and the second's
    // callbacks back and subscribes a third; the raise under way still calls the second.
    g_initialized.subscribe(&g_first, [](bool started) {
        g_calls += started ? "first " : "first-failed ";
        g_initialized.unsubscribe(&g_first);
        g_initialized.unsubscribe(&g_second);
        g_initialized.subscribe(&g_third, [](bool) { g_calls += "third "; });
    });
    g_initialized.subscribe(&g_second, [](bool) { g_calls += "second "; });
    g_calls.clear();
    g_initialized.raise(true);
    EXPECT_EQ(g_calls, "first second ");
    g_calls.clear();
    g_initialized.raise(false);
    EXPECT_EQ(g_calls, "third ");
    g_initialized.clear();
    EXPECT_TRUE(g_initialized.empty());
}

}  // namespace
