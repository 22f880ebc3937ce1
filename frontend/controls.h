// The on-screen controls as a player reaches them: the button bound to a component's
// handler, among the buttons that are on screen now.
#pragma once

#include <string>
#include <string_view>

namespace engine {
class Button;
class Component;
class Scene;
class SceneObject;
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

// The object that the reference field `field` of the first enabled `type_name` refers to;
// null when there is no such component, field or object.
engine::SceneObject* field_object(engine::Scene& scene, std::string_view type_name, std::string_view field);

}  // namespace frontend
