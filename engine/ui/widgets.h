// UI widgets: anchored rectangles on a canvas laid out against a reference resolution,
// texts, images, buttons with handler bindings, and sliders. The same pointer events
// drive them from a window, the harness and tests.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/virtual_axes.h"

#include <fmt/format.h>
#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Scene;

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A rectangle placed against its parent widget's rectangle (or the canvas): the anchor
// point in the parent (0..1 from the lower left), the pivot in itself, an offset and a size,
// both in reference units.
class Widget : public Component {
public:
    glm::vec2 anchor{0.5f, 0.5f};  // [0, 1] point of the parent rectangle
    glm::vec2 pivot{0.5f, 0.5f};   // [0, 1] point of this rectangle placed at the anchor
    glm::vec2 offset{0, 0};        // reference units from the anchor
    glm::vec2 size{100, 30};       // reference units
    bool raycast_target = true;    // takes pointer events when it is a button or slider

    // x, y (lower left) and width, height in reference units of the canvas.
    glm::vec4 rect() const;
    bool contains(glm::vec2 point) const;
};

// The canvas: widgets are laid out in reference units against a 1280 × 720 reference
// resolution. On a screen of another shape the canvas keeps the reference size on the
// shorter side and grows on the other, so a 19.5:9 phone gets a wider canvas (1560 × 720)
// and anchored widgets follow its edges. Screen points are pixels from the top left;
// canvas points are reference units from the lower left.
class Canvas {
public:
    static glm::vec2 reference_size() { return {1280, 720}; }
    // The screen in pixels (the headless front end keeps the reference size).
    static void set_screen_size(glm::vec2 pixels);
    static glm::vec2 screen_size();
    // The canvas in reference units, and pixels per reference unit.
    static glm::vec2 size();
    static float scale();
    static glm::vec2 screen_to_canvas(glm::vec2 pixels);
    static glm::vec2 canvas_to_screen(glm::vec2 point);
};

class Text : public Widget {
    template <typename T>
    static constexpr bool plain_number =
        std::is_same_v<T, int> || std::is_same_v<T, long> || std::is_same_v<T, long long> ||
        std::is_same_v<T, unsigned> || std::is_same_v<T, unsigned long> || std::is_same_v<T, unsigned long long>;

public:
    std::string text;             // what it shows
    int font_size = 24;           // reference units
    glm::vec4 color{1, 1, 1, 1};  // rgba 0..1
    TextAlign alignment = TextAlign::MiddleCenter;

    // Shows the formatted text (at most 63 characters), reusing the text's storage: a HUD
    // text set every frame allocates nothing once it has grown to fit.
    template <typename... Args>
    void show(fmt::format_string<Args...> format, Args&&... args) {
        if constexpr (sizeof...(Args) == 1 && (plain_number<std::remove_cvref_t<Args>> && ...)) {
            // A HUD counter, a number with words round it, every frame: no formatter needed.
            const fmt::string_view fv = format;
            const std::string_view f(fv.data(), fv.size());
            const std::size_t at = f.find("{}");
            const fmt::format_int digits(args...);
            if (at != std::string_view::npos && f.find_first_of("{}") == at &&
                f.find_first_of("{}", at + 2) == std::string_view::npos && f.size() - 2 + digits.size() < 64) {
                text.assign(f.data(), at);
                text.append(digits.data(), digits.size());
                text.append(f.substr(at + 2));
                return;
            }
        }
        char buf[64];
        const auto written = fmt::format_to_n(buf, sizeof buf - 1, format, std::forward<Args>(args)...);
        text.assign(buf, written.out);
    }
};

class Image : public Widget {
public:
    glm::vec4 color{1, 1, 1, 1};  // rgba 0..1
    std::string sprite;           // a named sprite the front end draws, empty for a plain rectangle
    float fill_amount = 1;        // [0, 1] share of the image shown
};

class Button : public Widget {
public:
    bool interactable = true;
    std::vector<Binding> on_pointer_down;  // called when a pointer goes down on it
    std::vector<Binding> on_pointer_up;    // called when that pointer comes up, wherever it is
    std::vector<Binding> on_click;         // called when it comes up over the button

    bool pressed() const { return pressed_; }
    void pointer_down();
    void pointer_up(bool over);
    // True when any of its bindings calls this handler of this component.
    bool bound_to(const Component& target, std::string_view handler) const;

    void on_disable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

// A touch area that feeds named virtual axes while a finger drags on it: the drag since
// the last frame, in reference units, times `sensitivity`; 0 when nothing drags. It also
// keeps where the finger holding it landed and where it is now, for a stick drawn under
// the thumb. One finger holds it at a time: a second one landing on it takes it over.
class TouchAxisArea : public Widget {
public:
    std::string horizontal_axis = "Horizontal";  // axis fed by sideways drags ("" for none)
    std::string vertical_axis;                   // axis fed by up and down drags ("" for none)
    float sensitivity = 0.1f;                    // axis units per reference unit dragged

    void drag(glm::vec2 point);  // a held pointer moved here (the first call: it landed here)
    void release();              // the finger lifted, or the area was let go of
    bool held() const { return held_; }
    glm::vec2 landed() const { return landed_; }  // canvas point where the holding finger landed
    glm::vec2 point() const { return last_; }     // canvas point of the holding finger now
    // Counts landings and releases: a holder that sees it change knows the finger changed.
    unsigned touches() const { return touches_; }
    void on_frame() override;
    void on_disable() override;

private:
    bool held_ = false;
    unsigned touches_ = 0;
    glm::vec2 landed_{0};
    glm::vec2 last_{0};
    glm::vec2 moved_{0};
    AxisSlot horizontal_slot_, vertical_slot_;
};

class Slider : public Widget {
public:
    float min_value = 0;
    float max_value = 1;
    float value = 0;             // kept within [min_value, max_value]
    bool whole_numbers = false;  // rounds the value
    bool interactable = true;
    std::vector<Binding> on_value_changed;  // called with the new value when it changes

    // Sets the value as a drag would: clamped, rounded when whole, bindings called on change.
    void set_value(float v);
    // Sets the value from a pointer at this reference point along the slider.
    void drag_to(glm::vec2 point);
    void on_start() override;
};

// Pointer input for the widgets of a scene: the top-most active button or slider under a
// pointer gets it. Later objects in the hierarchy are drawn over earlier ones.
class UiInput {
public:
    // A pointer (finger or mouse) goes down at a reference point; true when a widget took it.
    bool pointer_down(Scene& scene, int pointer, glm::vec2 point);
    void pointer_move(Scene& scene, int pointer, glm::vec2 point);
    void pointer_up(Scene& scene, int pointer, glm::vec2 point);
    // The top-most widget under the point that takes pointers, or nullptr.
    static Widget* hit(Scene& scene, glm::vec2 point);
    // Forgets pointers (a scene change).
    void reset() { held_.clear(); }
    // Lets go of everything held, as if every pointer lifted where it is, over nothing
    // (the window lost its focus, the game went to the background).
    void release_all();

private:
    struct Held {
        int pointer;
        Widget* widget;
    };
    std::vector<Held> held_;
};

}  // namespace engine

HUNT_ENUM(engine::TextAlign, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
          LowerCenter, LowerRight);

namespace engine {
HUNT_COMPONENT(Widget, HUNT_FIELD(anchor), HUNT_FIELD(pivot), HUNT_FIELD(offset), HUNT_FIELD(size),
               HUNT_FIELD(raycast_target));
HUNT_COMPONENT(Text, HUNT_BASE(Widget), HUNT_FIELD(text), HUNT_FIELD(font_size), HUNT_FIELD(color),
               HUNT_FIELD(alignment));
HUNT_COMPONENT(Image, HUNT_BASE(Widget), HUNT_FIELD(color), HUNT_FIELD(sprite), HUNT_FIELD(fill_amount));
HUNT_COMPONENT(Button, HUNT_BASE(Widget), HUNT_FIELD(interactable), HUNT_FIELD(on_pointer_down),
               HUNT_FIELD(on_pointer_up), HUNT_FIELD(on_click));
HUNT_COMPONENT(TouchAxisArea, HUNT_BASE(Widget), HUNT_FIELD(horizontal_axis), HUNT_FIELD(vertical_axis),
               HUNT_FIELD(sensitivity));
HUNT_COMPONENT(Slider, HUNT_BASE(Widget), HUNT_FIELD(min_value), HUNT_FIELD(max_value), HUNT_FIELD(value),
               HUNT_FIELD(whole_numbers), HUNT_FIELD(interactable), HUNT_FIELD(on_value_changed));
}  // namespace engine
