#include "engine/anim/clip_clock.h"

#include "engine/scene/engine.h"
#include "engine/time/time.h"

#include <algorithm>
#include <cstdint>

namespace engine {
namespace {

// Notes the game time at which each frame's moments are over (navigation comes after the
// frame moments and routines), so that a sleeping player knows whether the frame now running
// has stepped it yet.
class FrameMomentsClock : public EngineService {
public:
    FrameMomentsClock() { current_ = this; }
    ~FrameMomentsClock() override {
        if (current_ == this) current_ = nullptr;
    }
    void navigation_step(Scene&, float) override {
        const Time& t = engine::time();
        frame_ = t.frame_count;
        time_ = t.time;
    }
    // The game time the clip times of a sleeping player stand at now.
    static double settled_time() {
        const Time& t = engine::time();
        if (!current_ || current_->frame_ == t.frame_count) return t.time;
        return current_->time_;
    }

private:
    static inline FrameMomentsClock* current_ = nullptr;
    uint64_t frame_ = 0;
    double time_ = 0;
};

}  // namespace

HUNT_SERVICE(FrameMomentsClock, 400);

float SleepClock::frame_step() {
    const Time& t = time();
    if (!owed_) return t.frame_time;
    owed_ = false;
    return static_cast<float>(std::max(0.0, t.time - clock_));
}

void SleepClock::fall_asleep() {
    clock_ = time().time;
    asleep_ = true;
}

double SleepClock::take_span() {
    if (!asleep_) return 0;
    const double now = FrameMomentsClock::settled_time();
    const double span = now - clock_;
    if (!(span > 0)) return 0;
    clock_ = now;
    return span;
}

void SleepClock::woken() {
    if (!asleep_) return;
    asleep_ = false;
    owed_ = true;
}

void SleepClock::stopped() {
    asleep_ = false;
    owed_ = false;
}

}  // namespace engine
