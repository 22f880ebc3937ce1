/*
 * Finds buttons by the component handler they are bound to, decides whether a pointer can reach
 * them where they show, and taps them through the UI input. A search starts from a registered type
 * name, takes that type's enabled component in the scene, then filters the scene's buttons by
 * on_screen() and by their bindings. press_blocker() judges one button by its middle point and
 * gives a reason as text, where an empty string means reachable; the reachable search and
 * tap_where_shown() both rest on it. drawn() and covering_widget() answer the separate question of
 * what is visible, from drawing order and rectangles instead of a hit test.
 */
#include "frontend/controls.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/ads/networks.h"

#include <cstdlib>
#include <vector>

namespace ads = game::ads;

namespace frontend {

// Says nothing about place or cover: a button outside the canvas or under another widget still
// passes. press_blocker() checks those.
bool on_screen(const engine::Button& b) { return b.is_enabled() && b.interactable && b.object().active_in_hierarchy(); }

engine::Component* first_enabled(engine::Scene& scene, std::string_view type_name) {
    const engine::TypeInfo* type = engine::TypeRegistry::instance().find(std::string(type_name));
    return type ? scene.find_component(*type) : nullptr;
}

namespace {
// Whether a binding's argument is the one asked for: the same text for a string handler,
// the same number for a numeric one.
bool same_arg(const engine::Binding& bind, const std::string& arg) {
    // A binding without an argument never matches a requested one, not even an empty string or 0.
    if (!bind.has_arg) return false;
    if (bind.handler->arg == engine::HandlerArg::String) return bind.arg.text == arg;
    char* end = nullptr;
    const double want = std::strtod(arg.c_str(), &end);
    // The whole text must be a number: "2.0" matches a bound 2, while "2x" and "" match nothing.
    return end != arg.c_str() && *end == '\0' && want == bind.arg.number;
}

// Whether one of the button's bindings calls the handler (with the argument, when given).
bool binds(const engine::Button& b, const engine::Component& target, std::string_view handler, const std::string* arg) {
    for (const auto* list : {&b.on_pointer_down, &b.on_pointer_up, &b.on_click})
        for (const engine::Binding& bind : *list)
            if (bind.calls(target, handler) && (!arg || same_arg(bind, *arg))) return true;
    return false;
}
}  // namespace

engine::Button* button_bound_to(engine::Scene& scene, const engine::Component& target, std::string_view handler,
                                const std::string* arg) {
    std::vector<engine::Button*> buttons;
    scene.find_components(buttons);
    for (engine::Button* b : buttons)
        if (on_screen(*b) && binds(*b, target, handler, arg)) return b;
    return nullptr;
}

void buttons_bound_to(engine::Scene& scene, const engine::Component& target, std::string_view handler,
                      const std::string* arg, std::vector<engine::Button*>& out) {
    out.clear();
    scene.find_components(out);
    // Filtering in place keeps the order in which the scene listed the buttons, so callers that
    // take the first match get a stable choice.
    std::erase_if(out, [&](engine::Button* b) { return !on_screen(*b) || !binds(*b, target, handler, arg); });
}

engine::Button* button_bound_to(engine::Scene& scene, std::string_view type_name, std::string_view handler,
                                const std::string* arg) {
    engine::Component* target = first_enabled(scene, type_name);
    return target ? button_bound_to(scene, *target, handler, arg) : nullptr;
}

engine::SceneObject* field_object(engine::Scene& scene, std::string_view type_name, std::string_view field) {
    const engine::TypeInfo* type = engine::TypeRegistry::instance().find(std::string(type_name));
    engine::Component* c = type ? scene.find_component(*type) : nullptr;
    const engine::FieldInfo* f = c ? type->field(std::string(field)) : nullptr;
    // `referred` is empty for a field that does not hold an object reference, so it must be tested
    // before the call below.
    if (!f || !f->referred) return nullptr;
    engine::SceneObject* o = f->referred(*c);
    return o && !o->is_destroyed() ? o : nullptr;
}

namespace {
constexpr int kTapPointer = 1000;  // a tap's pointer, apart from fingers and the mouse

glm::vec2 middle(const engine::Widget& w) {
    // The rectangle is x, y, width, height: (10, 20, 100, 40) has its middle at (60, 40).
    const glm::vec4 r = w.rect();
    return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}

bool overlaps(const glm::vec4& a, const glm::vec4& b) {
    // Strict comparisons: rectangles that only share an edge, such as x 0 to 10 beside x 10 to 20,
    // do not overlap.
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// Widgets that would take a pointer at a point, as the engine's hit test picks them.
bool takes_pointers(const engine::Widget& w) {
    if (!w.raycast_target) return false;
    if (auto* b = dynamic_cast<const engine::Button*>(&w)) return b->interactable;
    if (auto* s = dynamic_cast<const engine::Slider*>(&w)) return s->interactable;
    return dynamic_cast<const engine::TouchAxisArea*>(&w) || dynamic_cast<const engine::Image*>(&w);
}

bool below(const engine::SceneObject& o, const engine::SceneObject& ancestor) {
    // Starts at the parent, so an object is not below itself.
    for (const engine::SceneObject* p = o.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// The scene's widgets in drawing order: objects depth first, each object's components in turn.
void in_drawing_order(engine::SceneObject& o, std::vector<const engine::Widget*>& out) {
    // An inactive object ends the walk here, and its children are left out with it.
    if (!o.active_in_hierarchy()) return;
    for (const auto& c : o.components())
        if (auto* w = dynamic_cast<const engine::Widget*>(c.get()); w && !w->is_destroyed()) out.push_back(w);
    for (engine::SceneObject* k : o.children()) in_drawing_order(*k, out);
}
}  // namespace

std::string press_blocker(engine::Scene& scene, const engine::Button& button) {
    const glm::vec2 centre = middle(button);
    const glm::vec2 canvas = engine::Canvas::size();
    const std::string name = "button '" + button.object().name() + "'";
    // The reasons are tried in order and the first is returned. Only the middle counts: a button
    // partly outside the canvas passes while its centre is inside or on the edge.
    if (centre.x < 0 || centre.y < 0 || centre.x > canvas.x || centre.y > canvas.y) return name + " is off screen";
    if (ads::overlay().kind != ads::OverlayKind::None) return name + " is covered by an advertisement";
    engine::Widget* top = engine::UiInput::hit(scene, centre);
    if (!top) return name + " takes no pointers at its middle";
    // Objects are compared, not widgets, so an image on the button's own object may be the one hit
    // without blocking it.
    if (&top->object() != &button.object()) return name + " is covered by '" + top->object().name() + "' on screen";
    return {};
}

engine::Button* reachable_button_bound_to(engine::Scene& scene, std::string_view type_name, std::string_view handler,
                                          const std::string* arg) {
    engine::Component* target = first_enabled(scene, type_name);
    if (!target) return nullptr;
    std::vector<engine::Button*> buttons;
    buttons_bound_to(scene, *target, handler, arg, buttons);
    for (engine::Button* b : buttons)
        if (press_blocker(scene, *b).empty()) return b;
    return nullptr;
}

std::string tap_where_shown(engine::Engine& engine, engine::Button& button) {
    if (std::string why = press_blocker(engine.scene(), button); !why.empty()) return why;
    auto* ui = engine.service<engine::UiSystem>();
    if (!ui) return "no UI input";
    const glm::vec2 px = engine::Canvas::canvas_to_screen(middle(button));
    // Down and up go to the same pixel with no frame between them, so the button cannot move away
    // during the tap.
    ui->pointer_down(kTapPointer, px);
    ui->pointer_up(kTapPointer, px);
    return {};
}

bool drawn(const engine::Widget& w) {
    if (w.is_destroyed() || !w.is_enabled() || !w.object().active_in_hierarchy()) return false;
    const glm::vec2 canvas = engine::Canvas::size();
    if (!overlaps(w.rect(), glm::vec4(0, 0, canvas.x, canvas.y))) return false;
    if (auto* t = dynamic_cast<const engine::Text*>(&w)) return !t->text.empty() && t->color.w > 0;
    if (auto* i = dynamic_cast<const engine::Image*>(&w)) return i->color.w > 0;
    // A button draws its face and a slider its track; a bare widget only lays out its
    // children, and a touch area is felt, not seen.
    return dynamic_cast<const engine::Button*>(&w) || dynamic_cast<const engine::Slider*>(&w);
}

const engine::Widget* covering_widget(engine::Scene& scene, const engine::Widget& widget) {
    std::vector<const engine::Widget*> order;
    for (engine::SceneObject* r : scene.roots()) in_drawing_order(*r, order);
    const glm::vec4 rect = widget.rect();
    const engine::SceneObject& own = widget.object();
    bool after = false;
    for (const engine::Widget* w : order) {
        // Widgets listed before this one are drawn under it and cannot cover it. If the widget is
        // not in the list, because its object is inactive, `after` stays false and the result is
        // null.
        if (w == &widget) {
            after = true;
            continue;
        }
        if (!after || &w->object() == &own || !drawn(*w) || !overlaps(w->rect(), rect)) continue;
        if (below(w->object(), own) && !takes_pointers(*w)) continue;
        return w;
    }
    return nullptr;
}

}  // namespace frontend
