// What the four simulated networks (banner_network.cpp, video_network.cpp,
// second_network.cpp, third_network.cpp) share with networks.cpp: real time, the journal
// of calls, the ad covering the screen and a load that finishes after its role's delay;
// and each network's part of update() and reset_for_tests(), called in that order.
#pragma once

#include "game/ads/networks.h"

#include <functional>
#include <string>
#include <string_view>

namespace game::ads::detail {

// Seconds of real (unscaled) time; 0 while no engine exists.
double now();
// Notes a call in the journal while it is on.
void note(std::string entry);

// How a full-screen ad ended.
enum class Ending { Closed, Skipped, Clicked, Failed };

// Covers the screen with an ad; false when something covers it already. Without a
// presenter the ad ends at once as closed: there is nobody to watch it.
bool cover(OverlayKind kind, std::string network, bool can_skip, double length, std::function<void(Ending)> on_end);

// A load that finishes after the role's delay, with an ad, empty, or with an error.
struct Load {
    enum class State { Idle, Loading, Ready, Empty, Failed };
    State state = State::Idle;
    double due = 0;
    Simulation sim;

    void start(std::string_view role) {
        sim = simulation(role);
        state = State::Loading;
        due = now() + sim.ready_after;
    }
    // True when the load finished in this call.
    bool advance() {
        if (state != State::Loading || now() < due) return false;
        state = sim.fail ? State::Failed : sim.fill ? State::Ready : State::Empty;
        return true;
    }
    bool ready() {
        advance();
        return state == State::Ready;
    }
    bool busy_or_ready() {
        advance();
        return state == State::Loading || state == State::Ready;
    }
};

// Each network's share of update(): runs the callbacks that came due.
void update_banner_network();
void update_video_network();
void update_second_network();
void update_third_network();
// Each network's share of reset_for_tests(): forgets its state (the third network its
// callbacks too).
void reset_banner_network();
void reset_video_network();
void reset_second_network();
void reset_third_network();

}  // namespace game::ads::detail
