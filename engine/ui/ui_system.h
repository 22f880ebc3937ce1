// Pointer input for the current scene's widgets, in screen pixels, from a window front end,
// the harness or tests. Several pointers at once (fingers), each held by the widget it went
// down on; a scene change lets go of all of them.
#pragma once

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace engine {

class UiSystem : public EngineService {
public:
    // A pointer goes down at a screen point; true when a widget took it (so the game does not
    // read it as a look drag).
    bool pointer_down(int pointer, glm::vec2 screen_pixels);
    void pointer_move(int pointer, glm::vec2 screen_pixels);
    void pointer_up(int pointer, glm::vec2 screen_pixels);
    // Every held pointer lets go, over nothing: held buttons come up without a click.
    void release_all() { input_.release_all(); }

    void scene_ending(Scene&) override { input_.reset(); }

private:
    UiInput input_;
};

HUNT_SERVICE(UiSystem, 50);

}  // namespace engine
