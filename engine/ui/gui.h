// The immediate-mode GUI pass: components draw labels into it every frame in on_gui;
// a window front end draws them, the headless one keeps them for tests.
#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {

class Gui {
public:
    struct Label {
        glm::vec4 rect;  // x, y, width, height in screen pixels from the top left
        std::string text;
        glm::vec4 color;
        int font_size;
    };

    // A text label for this frame only.
    void label(glm::vec4 rect, std::string text, glm::vec4 color = {1, 1, 1, 1}, int font_size = 0);

    const std::vector<Label>& labels() const { return labels_; }
    // Forgets the last frame's labels (the engine calls it before each pass).
    void begin_frame() { labels_.clear(); }

private:
    std::vector<Label> labels_;
};

}  // namespace engine
