// The level's countdown: gives the level its time, writes the time allowed into the
// objective dialogue, shows minutes and seconds on the HUD, and fails the level once when
// less than one second is left. It runs on game time, so it stands still at time scale 0.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"

#include <cstdint>
#include <string>

namespace game {

class TimeManager : public engine::Component {
public:
    float levelTime = 0;  // seconds allowed; replaced from the level table for levels 1 to 10

private:
    float timer = 0;      // seconds remaining
    int32_t minutes = 0;  // whole minutes of the remaining time
    int32_t seconds = 0;  // seconds beyond the whole minutes, 0 to 59

public:
    engine::Text* timerText = nullptr;                  // the HUD countdown
    engine::Text* timeTextObjectiveDialogue = nullptr;  // the objective dialogue's time line

private:
    std::string note;  // kept with the component, never used

public:
    void on_start() override;
    void on_frame() override;

    // The seconds allowed for levels 1 to 10; 0 for any other level.
    static float level_seconds(int level);

private:
    void split(float time);

    int32_t shown_minutes_ = -1;  // what timerText shows; -1 before the first frame
    int32_t shown_seconds_ = -1;
};

HUNT_COMPONENT(TimeManager, HUNT_FIELD(levelTime).at_least(0), HUNT_FIELD(timerText).required(),
               HUNT_FIELD(timeTextObjectiveDialogue).required());

}  // namespace game
