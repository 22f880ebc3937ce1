// How a clip player sleeps while its clips only run on: it notes the game time it fell
// asleep at, and a call that reads its clip times first steps them over the time gone by
// since. The game time it catches up to is the one at which the frame now running has
// stepped it: until the frame's moments and routines are over that is the frame before's
// (a player stepped every frame may not have had this frame's step yet either), after them
// this frame's.
#pragma once

namespace engine {

class SleepClock {
public:
    // This frame's step for a player that runs its frame moment: the frame time, or after
    // waking the game time since its clips were last brought up to date.
    float frame_step();
    // After the frame's step: its clips stand at this frame's game time (the caller sleeps).
    void fall_asleep();
    // Asleep: s of game time gone by since its clips were last brought up to date, which
    // the caller now steps them over; 0 while awake.
    double take_span();
    // Woken (after the caller has caught up): its next frame step starts from where the
    // clips stand.
    void woken();
    // Disabled (after the caller has caught up): a disabled player stands still.
    void stopped();
    bool asleep() const { return asleep_; }

private:
    double clock_ = 0;     // s of game time the clip times stand at
    bool asleep_ = false;  // fell asleep and has not been woken or disabled since
    bool owed_ = false;    // woken: the next frame step runs from clock_
};

}  // namespace engine
