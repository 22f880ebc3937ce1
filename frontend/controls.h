// The on-screen controls as a player reaches them: the button bound to a component's
// handler, among the buttons that are on screen now, and whether a finger can reach it
// where it shows. Both front ends and the harness find and press buttons through these,
// on the engine's hit testing (the top-most widget under a point takes the pointer).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Button;
class Component;
class Engine;
class Scene;
class SceneObject;
class Widget;
}  // namespace engine

namespace frontend {

// A button is on screen while it is enabled, interactable and its object is active.
bool on_screen(const engine::Button& b);

// The first enabled component of the type registered under `type_name`, or null.
engine::Component* first_enabled(engine::Scene& scene, std::string_view type_name);

// The first on-screen button with a binding to `handler` of `target`; when `arg` is given,
// only a binding with that argument (a number, or a string for string handlers) counts.
engine::Button* button_bound_to(engine::Scene& scene, const engine::Component& target, std::string_view handler,
                                const std::string* arg = nullptr);

// The same for the first enabled component of `type_name`: null when there is none.
engine::Button* button_bound_to(engine::Scene& scene, std::string_view type_name, std::string_view handler,
                                const std::string* arg = nullptr);

// Every on-screen button with a binding to `handler` of `target` (and `arg`), in scene
// order, into `out` (cleared first).
void buttons_bound_to(engine::Scene& scene, const engine::Component& target, std::string_view handler,
                      const std::string* arg, std::vector<engine::Button*>& out);

// The object that the reference field `field` of the first enabled `type_name` refers to;
// null when there is no such component, field or object.
engine::SceneObject* field_object(engine::Scene& scene, std::string_view type_name, std::string_view field);

// Why a finger cannot press the button at its middle where it shows: "button 'B' is off
// screen", "... is covered by 'W' on screen" (the top-most widget there is another
// object's), "... takes no pointers at its middle"; empty when it can.
std::string press_blocker(engine::Scene& scene, const engine::Button& button);

// The first on-screen button bound to `handler` of the first enabled `type_name` (with
// `arg`) that a finger could press where it shows now (press_blocker finds nothing), or
// null: keys and pads press only what a finger could.
engine::Button* reachable_button_bound_to(engine::Scene& scene, std::string_view type_name, std::string_view handler,
                                          const std::string* arg = nullptr);

// Taps the button at its middle through the engine's pointer input, as a finger would;
// why it cannot be tapped there (see press_blocker), or an empty string.
std::string tap_where_shown(engine::Engine& engine, engine::Button& button);

// Whether the widget is drawn: enabled on an active object, on the canvas, with something
// to show: a text with characters, an image that is not fully transparent, a button or a
// slider (a bare layout widget and a touch area are never drawn).
bool drawn(const engine::Widget& widget);

// The first widget drawn over `widget` that overlaps its rectangle, or null. Later
// objects are drawn over earlier ones; the widget's own object and the parts below it
// that take no pointers (a button's caption) belong to it, but a part that would take a
// finger (a lock mark over a level button) covers it.
const engine::Widget* covering_widget(engine::Scene& scene, const engine::Widget& widget);

}  // namespace frontend
