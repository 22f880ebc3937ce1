#include "display/pause_hold.h"

#include "engine/time/time.h"

namespace display {

void PauseHold::set(engine::Time& time, Reason reason, bool on) {
    const unsigned before = reasons_;
    reasons_ = on ? reasons_ | reason : reasons_ & ~static_cast<unsigned>(reason);
    if (before == 0 && reasons_ != 0) {
        resume_scale_ = time.time_scale;
        time.time_scale = 0;
    } else if (before != 0 && reasons_ == 0) {
        // The game may have stopped time itself meanwhile (a dialogue): that stays.
        if (time.time_scale == 0) time.time_scale = resume_scale_;
        resume_scale_ = 0;
    }
}

}  // namespace display
