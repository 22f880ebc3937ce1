/*
 * Lays widgets out on a canvas that scales with the screen, and turns pointer events into button
 * handlers, slider values and axis feeds. UiInput hit-tests the scene when a pointer goes down,
 * remembers the pointer with its widget in held_, and sends later moves and the lift there without
 * testing again, so a drag may leave the rectangle it began in. Widgets work in canvas points, so
 * pixels pass through Canvas::screen_to_canvas first. Touch areas gather movement between frames
 * and feed their axes in on_frame.
 */
#include "engine/ui/widgets.h"

#include "engine/scene/scene.h"
#include "engine/ui/virtual_axes.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
glm::vec2 g_screen = Canvas::reference_size();
}

// Each side stays at 1 pixel or more: a screen of 0 x 0 would make scale() zero, and size() and
// screen_to_canvas() divide by it.
void Canvas::set_screen_size(glm::vec2 pixels) { g_screen = glm::max(pixels, glm::vec2(1)); }
glm::vec2 Canvas::screen_size() { return g_screen; }
// The smaller ratio wins, so the whole reference area fits: 1280 x 960 gives min(1, 1.33) = 1 and
// a canvas 960 units high.
float Canvas::scale() {
    glm::vec2 r = reference_size();
    return std::min(g_screen.x / r.x, g_screen.y / r.y);
}
glm::vec2 Canvas::size() { return g_screen / scale(); }
// The flip uses the height in pixels, so it comes before the division: at 2560 x 1440 the scale is
// 2 and pixel (200, 1340) becomes (200, 100) / 2 = (100, 50).
glm::vec2 Canvas::screen_to_canvas(glm::vec2 pixels) { return glm::vec2(pixels.x, g_screen.y - pixels.y) / scale(); }
glm::vec2 Canvas::canvas_to_screen(glm::vec2 point) {
    glm::vec2 p = point * scale();
    return {p.x, g_screen.y - p.y};
}

glm::vec4 Widget::rect() const {
    glm::vec4 parent_rect(0, 0, Canvas::size().x, Canvas::size().y);
    // The nearest ancestor with a widget is the parent; objects without one are passed over. Its
    // rect() climbs further in turn, and nothing is cached, so a moved parent shows at once.
    for (SceneObject* p = object().parent(); p; p = p->parent())
        if (auto* w = p->get_component<Widget>()) {
            parent_rect = w->rect();
            break;
        }
    // On a 1280 x 720 canvas, anchor and pivot (1, 0), offset (-20, 20) and size (100, 30) give at
    // = (1260, 20) and a lower left of (1160, 20).
    glm::vec2 at = glm::vec2(parent_rect.x, parent_rect.y) + anchor * glm::vec2(parent_rect.z, parent_rect.w) + offset;
    glm::vec2 lower_left = at - pivot * size;
    return {lower_left.x, lower_left.y, size.x, size.y};
}

bool Widget::contains(glm::vec2 p) const {
    glm::vec4 r = rect();
    return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
}

void Button::pointer_down() {
    if (!interactable || !is_enabled()) return;
    pressed_ = true;
    for (const Binding& b : std::vector<Binding>(on_pointer_down)) b.invoke();
}

void Button::pointer_up(bool over) {
    if (!pressed_) return;
    pressed_ = false;
    // Copies: a handler may load a scene or change the bindings.
    for (const Binding& b : std::vector<Binding>(on_pointer_up)) b.invoke();
    // Tested after the handlers above have run, so one that disables the button or clears
    // interactable also stops the click.
    if (over && is_enabled() && interactable)
        for (const Binding& b : std::vector<Binding>(on_click)) b.invoke();
}

bool Button::bound_to(const Component& target, std::string_view handler) const {
    for (const auto* list : {&on_pointer_down, &on_pointer_up, &on_click})
        for (const Binding& b : *list)
            if (b.calls(target, handler)) return true;
    return false;
}

void TouchAxisArea::drag(glm::vec2 point) {
    if (!held_) {
        held_ = true;
        ++touches_;
        landed_ = last_ = point;
        return;
    }
    // Summed, since several moves may arrive within a frame: steps of 5 and 3 units at sensitivity
    // 0.1 feed 0.8.
    moved_ += point - last_;
    last_ = point;
}

void TouchAxisArea::release() {
    if (held_) ++touches_;
    held_ = false;
}

void TouchAxisArea::on_frame() {
    // Fed even when nothing moved, which is what brings the axis back to 0 once the finger rests.
    if (!horizontal_axis.empty()) horizontal_slot_.feed(horizontal_axis, moved_.x * sensitivity);
    if (!vertical_axis.empty()) vertical_slot_.feed(vertical_axis, moved_.y * sensitivity);
    moved_ = glm::vec2(0);
}

void TouchAxisArea::on_disable() {
    release();
    moved_ = glm::vec2(0);
    if (!horizontal_axis.empty()) VirtualAxes::feed(horizontal_axis, 0);
    if (!vertical_axis.empty()) VirtualAxes::feed(vertical_axis, 0);
}

void Slider::on_start() {
    // Scene data may hold a value outside the range: it is kept within it, quietly.
    value = std::clamp(value, std::min(min_value, max_value), std::max(min_value, max_value));
}

void Slider::set_value(float v) {
    float lo = std::min(min_value, max_value);
    float hi = std::max(min_value, max_value);
    if (std::isnan(v)) return;
    if (whole_numbers) v = std::round(v);
    // With whole numbers and a range of 0 to 2.5, 2.7 rounds to 3 and is clamped back to 2.5.
    v = std::clamp(v, lo, hi) + 0.0f;  // after rounding, so fractional ends hold; no -0
    // Stopping here also lets a handler set the value it was just given without calling the
    // bindings again.
    if (v == value) return;
    value = v;
    BindingValue arg;
    arg.number = v;
    for (const Binding& b : std::vector<Binding>(on_value_changed)) b.invoke(&arg);
}

// The left edge is min_value even when it is the larger end: from 10 to 0, a quarter of the way
// along gives 7.5. A slider without width gives min_value.
void Slider::drag_to(glm::vec2 point) {
    glm::vec4 r = rect();
    float t = r.z > 0 ? (point.x - r.x) / r.z : 0;
    set_value(min_value + std::clamp(t, 0.0f, 1.0f) * (max_value - min_value));
}

namespace {
// Visits an object before its children and siblings in order, each match replacing `top`, so the
// last one drawn wins. A button or slider that is not interactable is no match and lets the
// pointer through to what lies below.
void collect_hits(SceneObject& o, glm::vec2 point, Widget*& top) {
    if (!o.active_in_hierarchy()) return;
    for (const auto& c : o.components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (!w || !w->is_enabled() || !w->raycast_target || !w->contains(point)) continue;
        if (auto* b = dynamic_cast<Button*>(w); b && b->interactable) top = w;
        if (auto* s = dynamic_cast<Slider*>(w); s && s->interactable) top = w;
        if (dynamic_cast<TouchAxisArea*>(w)) top = w;
        // An image over a button blocks it, as a panel laid over a screen does.
        if (dynamic_cast<Image*>(w)) top = w;
    }
    for (SceneObject* k : o.children()) collect_hits(*k, point, top);
}
}  // namespace

Widget* UiInput::hit(Scene& scene, glm::vec2 point) {
    Widget* top = nullptr;
    for (SceneObject* r : scene.roots()) collect_hits(*r, point, top);
    return top;
}

bool UiInput::pointer_down(Scene& scene, int pointer, glm::vec2 point) {
    Widget* w = hit(scene, point);
    if (!w) return false;
    if (auto* b = dynamic_cast<Button*>(w)) {
        b->pointer_down();
    } else if (auto* s = dynamic_cast<Slider*>(w)) {
        s->drag_to(point);
    } else if (auto* a = dynamic_cast<TouchAxisArea*>(w)) {
        // A second finger on a held area takes it over: the first one's moves and lift
        // reach it no more, and the drag starts again where the new finger landed.
        for (std::size_t i = 0; i < held_.size(); ++i)
            if (held_[i].widget == w) {
                held_.erase(held_.begin() + static_cast<long>(i));
                // The area must be let go of before drag() below, or the jump to the new finger
                // would count as movement.
                a->release();
                break;
            }
        a->drag(point);
    } else {
        return true;  // an image swallowed it
    }
    held_.push_back({pointer, w});
    return true;
}

void UiInput::pointer_move(Scene&, int pointer, glm::vec2 point) {
    for (const Held& h : held_) {
        if (h.pointer != pointer || h.widget->is_destroyed() || !h.widget->is_enabled()) continue;
        if (auto* s = dynamic_cast<Slider*>(h.widget)) s->drag_to(point);
        if (auto* a = dynamic_cast<TouchAxisArea*>(h.widget)) a->drag(point);
    }
}

void UiInput::release_all() {
    // Moved out first, so handlers that reach this UiInput cannot alter the list being walked.
    const std::vector<Held> held = std::move(held_);
    held_.clear();
    for (const Held& h : held) {
        if (h.widget->is_destroyed()) continue;
        if (auto* b = dynamic_cast<Button*>(h.widget)) b->pointer_up(false);
        if (auto* a = dynamic_cast<TouchAxisArea*>(h.widget)) a->release();
    }
}

void UiInput::pointer_up(Scene&, int pointer, glm::vec2 point) {
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].pointer != pointer) continue;
        Widget* w = held_[i].widget;
        // Removed before the handlers run, since one that calls reset() would leave the index
        // pointing at nothing.
        held_.erase(held_.begin() + static_cast<long>(i));
        if (auto* b = dynamic_cast<Button*>(w); b && !b->is_destroyed()) b->pointer_up(b->contains(point));
        if (auto* a = dynamic_cast<TouchAxisArea*>(w); a && !a->is_destroyed()) a->release();
        return;
    }
}

}  // namespace engine
