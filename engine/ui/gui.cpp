/*
 * Appends a label to the list that begin_frame() empties before each pass.
 */
#include "engine/ui/gui.h"

namespace engine {

void Gui::label(glm::vec4 rect, std::string text, glm::vec4 color, int font_size) {
    labels_.push_back({rect, std::move(text), color, font_size});
}

}  // namespace engine
