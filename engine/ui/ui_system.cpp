/*
 * Turns pointer positions from screen pixels into canvas units and passes them, with the engine's
 * current scene, to the UiInput that remembers which widget each pointer holds.
 */
#include "engine/ui/ui_system.h"

namespace engine {

bool UiSystem::pointer_down(int pointer, glm::vec2 screen_pixels) {
    return input_.pointer_down(Engine::current().scene(), pointer, Canvas::screen_to_canvas(screen_pixels));
}

void UiSystem::pointer_move(int pointer, glm::vec2 screen_pixels) {
    input_.pointer_move(Engine::current().scene(), pointer, Canvas::screen_to_canvas(screen_pixels));
}

void UiSystem::pointer_up(int pointer, glm::vec2 screen_pixels) {
    input_.pointer_up(Engine::current().scene(), pointer, Canvas::screen_to_canvas(screen_pixels));
}

}  // namespace engine
