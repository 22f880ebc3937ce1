// What the scene's UI shows, as flat shapes in screen pixels (top-left origin), back to
// front: the active widgets in hierarchy order, the immediate-mode labels, and the front
// end's own overlays. Collecting is separate from painting so the layout can be checked
// without a GPU; painting fills a Dear ImGui draw list.
#pragma once

#include "display/ui_icons.h"
#include "engine/ui/widgets.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace engine {
class Gui;
class Scene;
}  // namespace engine

namespace display {

struct UiShape {
    enum class Kind {
        Rect,       // a filled rectangle (`rounding` in pixels)
        Circle,     // a filled circle inscribed in `rect`
        Text,       // `text` laid out inside `rect` by `align`, wrapped at its width when `wrap`
        Scope,      // a sniper scope: black around a clear circle (`rounding` its radius, if > 0), with a thin cross
        Crosshair,  // four short lines around the middle of `rect`
        HitMarker,  // an X around the middle of `rect`
        Cue,        // a wedge at the edge of `rect` pointing `angle` radians clockwise from up
        Ring,       // a circle's outline inscribed in `rect`, `rounding` pixels thick
        Glyph,      // `icon` drawn in the square `rect`
        Arrow,      // a triangle filling `rect`, pointing right, or left for a negative `angle`
    };
    Kind kind = Kind::Rect;
    glm::vec4 rect{0};      // x, y, width, height in screen pixels from the top left
    glm::vec4 color{1};     // rgba 0..1
    std::string_view text;  // the widget's or label's own text: valid until the scene changes it
    float font_px = 0;
    engine::TextAlign align = engine::TextAlign::MiddleCenter;
    bool wrap = false;
    float rounding = 0;
    float angle = 0;
    Icon icon = Icon::None;
    float shadow = 0;    // pixels of soft shadow under a Rect or Circle, of dark outline round a Text; 0 for none
    bool gloss = false;  // a Rect with a lighter upper half, as a raised button
};

// A widget's rectangle on screen, in pixels from the top left.
glm::vec4 screen_rect(const engine::Widget& w);

// Appends the shapes of every active, enabled widget of the scene, back to front; the
// `chosen` button (an entry picked from a list, as the shop's category) shows in the accent.
void collect_widgets(const engine::Scene& scene, std::vector<UiShape>& out, const engine::Button* chosen = nullptr);
// Appends this frame's immediate-mode labels (upper-left aligned in their rectangles).
void collect_labels(const engine::Gui& gui, std::vector<UiShape>& out);

// Paints the shapes into a draw list. Texts take the smallest of the fonts (baked at
// growing sizes, smallest first) that is about as large as they are, so they stay sharp.
void paint(const std::vector<UiShape>& shapes, ImDrawList& list, const std::vector<ImFont*>& fonts);

}  // namespace display
