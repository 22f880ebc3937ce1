// Holds game time still while something outside the game stands in front of it: the
// settings panel is open, the window has lost its focus, the application went to the
// background. Time stops when the first reason begins and runs again at the scale it had
// when the last one ends, if the game has not set a scale of its own meanwhile (a level
// that was paused already stays paused).
#pragma once

namespace engine {
struct Time;
}

namespace display {

class PauseHold {
public:
    enum Reason : unsigned { Panel = 1, Focus = 2, Background = 4 };

    // The reason begins (on) or ends (off); calls for a state already in force do nothing.
    void set(engine::Time& time, Reason reason, bool on);
    bool held() const { return reasons_ != 0; }

private:
    unsigned reasons_ = 0;
    float resume_scale_ = 0;  // the scale to give back, 0 when time stood still already
};

}  // namespace display
