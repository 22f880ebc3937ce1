/*
 * Seeds a countdown at start and takes frame time off it until its whole minutes and seconds both
 * read 0, when it raises the failure event.
 */
#include "game/level/time_manager.h"

#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"

#include <fmt/format.h>
#include <array>

namespace game {

namespace {
constexpr std::array<float, 10> kLevelSeconds = {120, 120, 140, 160, 180, 200, 240, 260, 300, 350};
}

float TimeManager::level_seconds(int level) {
    return level >= 1 && level <= 10 ? kLevelSeconds[static_cast<size_t>(level - 1)] : 0;
}

void TimeManager::split(float time) {
    // 119.5 s becomes 119, so 1 minute and 59 seconds.
    const auto whole = static_cast<int32_t>(time);  // truncates toward zero
    minutes = whole / 60;
    seconds = whole % 60;
}

void TimeManager::on_start() {
    if (Constants::level >= 1 && Constants::level <= 10) levelTime = level_seconds(Constants::level);
    timer = levelTime;
    split(levelTime);
    if (timeTextObjectiveDialogue)
        // A seconds value of 0 gets the second zero from the suffix: 120 s reads "2:00 min.".
        timeTextObjectiveDialogue->text = fmt::format("{}:{}{}", minutes, seconds, seconds != 0 ? " min." : "0 min.");
    // These flags live outside the component: one left set from an earlier level would hold this
    // countdown still.
    Constants::GameFailed = false;
    Constants::timeUp = false;
}

void TimeManager::on_frame() {
    if (!Constants::GameFailed && !Constants::timeUp) {
        timer -= engine::time().frame_time;
        split(timer);
    }
    // Truncation makes 0.9 s read 0 and 0, which ends the level. timeUp is set before the event,
    // so later frames do not raise it again.
    if (!Constants::timeUp && minutes == 0 && seconds == 0) {
        Constants::timeUp = true;
        EventManager::GameFailed.raise();
    }
    // The text changes once a second: it is written only then.
    if (timerText && (minutes != shown_minutes_ || seconds != shown_seconds_)) {
        shown_minutes_ = minutes;
        shown_seconds_ = seconds;
        timerText->show("{} : {}", minutes, seconds);
    }
}

}  // namespace game
