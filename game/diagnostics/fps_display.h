// A smoothed frame time and frame rate in a UI text: "16.7 ms (60 fps)". The average is
// over game time, so while the game stands still (time scale 0) it decays towards 0 and
// the rate shown grows, read as ">9999 fps" once it passes four digits and "∞" at the end.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"

#include <string>

namespace game {

class FPSDisplay : public engine::Component {
private:
    float deltaTime = 0;  // s, smoothed frame time (weight 0.1 on the newest frame)
    float msec = 0;       // ms, the same
    float fps = 0;        // frames per second
    std::string text;     // what the top-left label shows: the reading when there is no fpsText

public:
    engine::Text* fpsText = nullptr;  // shows the reading

    void on_frame() override;
    void on_gui(engine::Gui& gui) override;

    static constexpr float kMaxShownRate = 9999;  // fps; a rate rounding higher reads ">9999"

    // "{ms with one decimal} ms ({whole fps} fps)"; a rate over kMaxShownRate reads
    // ">9999", an endless one "∞".
    static std::string format(float msec, float fps);
};

HUNT_COMPONENT(FPSDisplay, HUNT_FIELD(fpsText).required());

}  // namespace game
