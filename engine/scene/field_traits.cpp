/*
 * Turns scene data into handler bindings and rotations and back, and calls the bound handlers. A
 * binding's names are resolved once, while reading, into a component pointer and a handler, so
 * that invoke needs no lookup. Bad data ends in a FieldError, thrown before the destination is
 * assigned. The small helpers serve the templates in the header, which sees the scene types only
 * as forward declarations.
 */
#include "engine/scene/field_traits.h"

#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"

namespace engine {

// Cuts at every comma and trims blanks, tabs and newlines; inner spaces stay. Pieces that are
// blank are dropped, so "A, B," gives A and B, at positions 0 and 1.
std::vector<std::string> split_enum_names(std::string_view list) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        auto b = cur.find_first_not_of(" \t\n");
        auto e = cur.find_last_not_of(" \t\n");
        if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
        cur.clear();
    };
    for (char ch : list) {
        if (ch == ',') {
            flush();
        } else {
            cur += ch;
        }
    }
    // The last name has no comma after it to flush it.
    flush();
    return out;
}

void Binding::invoke(const BindingValue* dynamic) const {
    // The destroyed check reads the target itself, so the component must still be in memory here.
    if (!target || !handler || target->is_destroyed()) return;
    // A bound argument wins over the dynamic one. With neither, the handler gets the default arg:
    // number 0 and empty text.
    if (!has_arg && dynamic && handler->arg != HandlerArg::None) {
        handler->call(*target, *dynamic);
    } else {
        handler->call(*target, arg);
    }
}

bool Binding::calls(const Component& component, std::string_view handler_name) const {
    return target == &component && handler && handler->name == handler_name;
}

namespace field_detail {

void wrong_type(const char* expected, const nlohmann::json& j) {
    std::string shown = j.dump();
    // Keeps the message short: a dump of 200 characters shows its first 57 and three dots, 60 in
    // all.
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    throw FieldError(std::string("expected ") + expected + ", found " + shown);
}

Component* component_on(SceneObject& object, std::type_index type) { return object.get_component(type); }

std::string object_name(const SceneObject* object) { return object ? object->name() : std::string(); }

std::string component_object_name(const Component* component) {
    return component ? component->object().name() : std::string();
}

Transform& transform_of(SceneObject& object) { return object.transform(); }

SceneObject* owner_of(const Component* component) { return component ? &component->object() : nullptr; }

const SceneObject* transform_object(const Transform* t) { return t ? &t->object() : nullptr; }

// Takes either "door" or {"ref": "door"}. The closing wrong_type never returns, so no path runs
// off the end.
std::string ref_id(const nlohmann::json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_object() && j.contains("ref") && j["ref"].is_string()) return j["ref"].get<std::string>();
    wrong_type("an object id", j);
}

// Each step needs the one before it: the type gives the handler, and the object and type together
// give the component. The result is built in a local, so a failure at any step leaves b as it was.
void read_binding(const nlohmann::json& j, Binding& b, FieldContext& ctx) {
    if (!j.is_object()) wrong_type("a binding {target, component, handler}", j);
    for (const char* key : {"target", "component", "handler"})
        if (!j.contains(key) || !j[key].is_string())
            throw FieldError(std::string("binding needs a string \"") + key + "\"");
    const std::string id = j["target"].get<std::string>();
    const std::string type_name = j["component"].get<std::string>();
    const std::string handler_name = j["handler"].get<std::string>();
    const TypeInfo* type = TypeRegistry::instance().find(type_name);
    if (!type) throw FieldError("binding names an unknown component '" + type_name + "'");
    const HandlerInfo* handler = type->handler(handler_name);
    if (!handler) throw FieldError("component '" + type_name + "' has no handler '" + handler_name + "'");
    SceneObject& target = ctx.object(id);
    Component* component = target.get_component(type->type);
    if (!component) throw FieldError("object '" + id + "' has no component '" + type_name + "'");
    Binding out;
    out.target = component;
    out.handler = handler;
    // Without "arg", has_arg stays false, which lets invoke pass on a dynamic value.
    if (j.contains("arg")) {
        const nlohmann::json& a = j["arg"];
        out.has_arg = true;
        switch (handler->arg) {
            case HandlerArg::None: throw FieldError("handler '" + handler_name + "' takes no argument");
            case HandlerArg::Int: {
                // Stricter than the int reader below, which would also take 3.0.
                if (!a.is_number_integer()) wrong_type("integer argument", a);
                int n = 0;  // the handler gets an int: a larger number is refused here
                FieldTraits<int>::read(a, n, ctx);
                out.arg.number = n;
                break;
            }
            case HandlerArg::Float:
                if (!a.is_number()) wrong_type("number argument", a);
                out.arg.number = a.get<double>();
                break;
            case HandlerArg::Bool:
                if (!a.is_boolean()) wrong_type("bool argument", a);
                // Stored as a number because BindingValue has no bool; as_bool reads any nonzero
                // number as true.
                out.arg.number = a.get<bool>() ? 1 : 0;
                break;
            case HandlerArg::String:
                if (!a.is_string()) wrong_type("string argument", a);
                out.arg.text = a.get<std::string>();
                break;
        }
    }
    b = std::move(out);
}

}  // namespace field_detail

nlohmann::json FieldTraits<Binding>::write(const Binding& v) {
    nlohmann::json j;
    // An unbound binding is written as null.
    if (!v.target || !v.handler) return j;
    j["target"] = v.target->object().name();
    j["component"] = v.target->type() ? v.target->type()->name : "";
    j["handler"] = v.handler->name;
    if (v.has_arg) {
        if (v.handler->arg == HandlerArg::String) {
            j["arg"] = v.arg.text;
        } else {
            j["arg"] = v.arg.number;
        }
    }
    return j;
}

void FieldTraits<glm::quat>::read(const nlohmann::json& j, glm::quat& v, FieldContext&) {
    glm::vec3 e;
    // Read into a separate vector first, so a bad entry throws before the rotation changes.
    VecTraits<3>::read(j, e, type_name());
    v = math::euler(e);
}

nlohmann::json FieldTraits<glm::quat>::write(const glm::quat& v) { return VecTraits<3>::write(math::euler_angles(v)); }

}  // namespace engine
