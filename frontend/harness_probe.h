// A small component of the harness's own, for the demonstration scenes under the tests'
// data: buttons and sliders bound to it show the harness working end to end.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"

#include <string>

namespace frontend {

class HarnessProbe : public engine::Component {
public:
    int counter = 0;                   // raised by the handlers
    engine::Text* label = nullptr;     // shows "count N" every frame
    engine::Slider* slider = nullptr;  // its value is shown by `valueLabel`
    engine::Text* valueLabel = nullptr;
    bool held = false;                  // true between Press and Release
    engine::Text* axisLabel = nullptr;  // shows the "Horizontal" axis every frame

    void on_start() override;
    void on_frame() override;

    void Increment();
    void Add(int amount);
    void Press();
    void Release();
    void SliderMoved(float value);
    void LoadScene(std::string name);
};

HUNT_COMPONENT(HarnessProbe, HUNT_FIELD(counter), HUNT_FIELD(label), HUNT_FIELD(slider), HUNT_FIELD(valueLabel),
               HUNT_FIELD(held), HUNT_FIELD(axisLabel), HUNT_HANDLER(Increment), HUNT_HANDLER(Add), HUNT_HANDLER(Press),
               HUNT_HANDLER(Release), HUNT_HANDLER(SliderMoved), HUNT_HANDLER(LoadScene));

}  // namespace frontend
