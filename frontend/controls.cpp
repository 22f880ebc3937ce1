#include "frontend/controls.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"

#include <cstdlib>
#include <vector>

namespace frontend {

bool on_screen(const engine::Button& b) { return b.is_enabled() && b.interactable && b.object().active_in_hierarchy(); }

engine::Component* first_enabled(engine::Scene& scene, std::string_view type_name) {
    const engine::TypeInfo* type = engine::TypeRegistry::instance().find(std::string(type_name));
    return type ? scene.find_component(*type) : nullptr;
}

namespace {
// Whether a binding's argument is the one asked for: the same text for a string handler,
// the same number for a numeric one.
bool same_arg(const engine::Binding& bind, const std::string& arg) {
    if (!bind.has_arg) return false;
    if (bind.handler->arg == engine::HandlerArg::String) return bind.arg.text == arg;
    char* end = nullptr;
    const double want = std::strtod(arg.c_str(), &end);
    return end != arg.c_str() && *end == '\0' && want == bind.arg.number;
}
}  // namespace

engine::Button* button_bound_to(engine::Scene& scene, const engine::Component& target, std::string_view handler,
                                const std::string* arg) {
    std::vector<engine::Button*> buttons;
    scene.find_components(buttons);
    for (engine::Button* b : buttons) {
        if (!on_screen(*b)) continue;
        for (const auto* list : {&b->on_pointer_down, &b->on_pointer_up, &b->on_click})
            for (const engine::Binding& bind : *list)
                if (bind.calls(target, handler) && (!arg || same_arg(bind, *arg))) return b;
    }
    return nullptr;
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
    if (!f || !f->referred) return nullptr;
    engine::SceneObject* o = f->referred(*c);
    return o && !o->is_destroyed() ? o : nullptr;
}

}  // namespace frontend
