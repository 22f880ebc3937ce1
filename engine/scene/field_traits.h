// How a field's value is read from scene data and written back, per C++ type.
// Numbers, bools, strings, GLM vectors, registered enums, references to scene objects,
// transforms and components, handler bindings, and arrays of any of those.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

class Component;
class SceneObject;
class Transform;
struct HandlerInfo;

// A scene value of the wrong type or a reference that cannot be resolved.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a field reader may look up while a scene is built.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // The object with this id in the file being loaded; throws FieldError when there is none.
    virtual SceneObject& object(const std::string& id) = 0;
};

// The names of a registered enumeration's members; filled by HUNT_ENUM.
template <typename E>
struct EnumNames {
    static constexpr bool known = false;
};

// Splits "A, B = 3, C" into member names for HUNT_ENUM (values are the positions).
std::vector<std::string> split_enum_names(std::string_view list);
// The name after the last "::" ("game::GunType" gives "GunType"), as scene data and
// messages name an enumeration whatever namespace it is in.
constexpr const char* unqualified_name(const char* name) {
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (p[0] == ':' && p[1] == ':') last = p + 2;
    return last;
}

// An argument a binding hands to its handler.
struct BindingValue {
    double number = 0;
    std::string text;
    int as_int() const { return static_cast<int>(number); }
    float as_float() const { return static_cast<float>(number); }
    bool as_bool() const { return number != 0; }
};

// A button's or slider's link to a component handler, set in scene data as
// {"target": "<object id>", "component": "Type", "handler": "Name", "arg": 3}.
struct Binding {
    Component* target = nullptr;
    const HandlerInfo* handler = nullptr;
    bool has_arg = false;
    BindingValue arg;

    // Calls the handler with the bound argument (or `dynamic` when the binding has none and
    // the handler takes one, as a slider passes its value); does nothing when unbound.
    void invoke(const BindingValue* dynamic = nullptr) const;
    bool calls(const Component& component, std::string_view handler_name) const;
};

template <typename T, typename = void>
struct FieldTraits;

namespace field_detail {
[[noreturn]] void wrong_type(const char* expected, const nlohmann::json& j);
Component* component_on(SceneObject& object, std::type_index type);
std::string object_name(const SceneObject* object);
std::string component_object_name(const Component* component);
Transform& transform_of(SceneObject& object);
SceneObject* owner_of(const Component* component);
const SceneObject* transform_object(const Transform* t);
std::string ref_id(const nlohmann::json& j);
void read_binding(const nlohmann::json& j, Binding& b, FieldContext& ctx);
}  // namespace field_detail

template <>
struct FieldTraits<bool> {
    static const char* type_name() { return "bool"; }
    static void read(const nlohmann::json& j, bool& v, FieldContext&) {
        if (!j.is_boolean()) field_detail::wrong_type("bool", j);
        v = j.get<bool>();
    }
    static nlohmann::json write(const bool& v) { return v; }
};

// A type that reads and is set like a plain value (a flag that counts its changes or wakes
// its component) declares `using field_value = V;` and is read and written as a V.
template <typename T>
struct FieldTraits<T, std::void_t<typename T::field_value>> {
    using V = typename T::field_value;
    static const char* type_name() { return FieldTraits<V>::type_name(); }
    static void read(const nlohmann::json& j, T& v, FieldContext& ctx) {
        V value{};
        FieldTraits<V>::read(j, value, ctx);
        v = value;
    }
    static nlohmann::json write(const T& v) { return FieldTraits<V>::write(static_cast<V>(v)); }
};

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static const char* type_name() { return "integer"; }
    // A number the field's type cannot hold is refused, not wrapped (or, from a double, undefined).
    static void read(const nlohmann::json& j, T& v, FieldContext&) {
        if (j.is_number_unsigned()) {
            if (!std::in_range<T>(j.get<std::uint64_t>())) field_detail::wrong_type("integer in range", j);
            v = static_cast<T>(j.get<std::uint64_t>());
        } else if (j.is_number_integer()) {
            if (!std::in_range<T>(j.get<std::int64_t>())) field_detail::wrong_type("integer in range", j);
            v = static_cast<T>(j.get<std::int64_t>());
        } else if (j.is_number_float() && j.get<double>() == std::trunc(j.get<double>())) {
            // 3.0 written by a tool is still an integer. The bounds are powers of two, exact
            // in a double, with the upper one just past the type's largest value.
            const double d = j.get<double>();
            const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
            const double lo = std::is_signed_v<T> ? -hi : 0.0;
            if (!(d >= lo && d < hi)) field_detail::wrong_type("integer in range", j);
            v = static_cast<T>(d);
        } else {
            field_detail::wrong_type("integer", j);
        }
    }
    static nlohmann::json write(const T& v) { return v; }
};

namespace field_detail {
// The number as a T; one beyond what T holds (1e300 for a float) is refused, not made
// infinite (a narrowing past the range is undefined, too).
template <typename T>
T finite_number(const nlohmann::json& j, const char* expected) {
    if (!j.is_number()) wrong_type(expected, j);
    const double d = j.get<double>();
    if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<T>::max()))) wrong_type(expected, j);
    return static_cast<T>(d);
}
}  // namespace field_detail

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static const char* type_name() { return "number"; }
    static void read(const nlohmann::json& j, T& v, FieldContext&) {
        if (!j.is_number()) field_detail::wrong_type("number", j);
        v = field_detail::finite_number<T>(j, "number in range");
    }
    static nlohmann::json write(const T& v) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static const char* type_name() { return "string"; }
    static void read(const nlohmann::json& j, std::string& v, FieldContext&) {
        if (!j.is_string()) field_detail::wrong_type("string", j);
        v = j.get<std::string>();
    }
    static nlohmann::json write(const std::string& v) { return v; }
};

template <int N>
struct VecTraits {
    template <typename V>
    static void read(const nlohmann::json& j, V& v, const char* name) {
        if (!j.is_array() || j.size() != static_cast<size_t>(N)) field_detail::wrong_type(name, j);
        V out = v;  // all or nothing: a bad entry leaves the field as it was
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) field_detail::wrong_type(name, j);
            if (!(std::abs(j[i].get<double>()) <= std::numeric_limits<float>::max())) field_detail::wrong_type(name, j);
            out[i] = j[i].get<float>();
        }
        v = out;
    }
    template <typename V>
    static nlohmann::json write(const V& v) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};

template <>
struct FieldTraits<glm::vec2> {
    static const char* type_name() { return "vector of 2 numbers"; }
    static void read(const nlohmann::json& j, glm::vec2& v, FieldContext&) { VecTraits<2>::read(j, v, type_name()); }
    static nlohmann::json write(const glm::vec2& v) { return VecTraits<2>::write(v); }
};
template <>
struct FieldTraits<glm::vec3> {
    static const char* type_name() { return "vector of 3 numbers"; }
    static void read(const nlohmann::json& j, glm::vec3& v, FieldContext&) { VecTraits<3>::read(j, v, type_name()); }
    static nlohmann::json write(const glm::vec3& v) { return VecTraits<3>::write(v); }
};
template <>
struct FieldTraits<glm::vec4> {
    static const char* type_name() { return "vector of 4 numbers"; }
    static void read(const nlohmann::json& j, glm::vec4& v, FieldContext&) { VecTraits<4>::read(j, v, type_name()); }
    static nlohmann::json write(const glm::vec4& v) { return VecTraits<4>::write(v); }
};

// Quaternions are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldTraits<glm::quat> {
    static const char* type_name() { return "rotation (3 Euler angles)"; }
    static void read(const nlohmann::json& j, glm::quat& v, FieldContext&);
    static nlohmann::json write(const glm::quat& v);
};

// Registered enums: a member name or its number.
template <typename E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const char* type_name() { return EnumNames<E>::type_name(); }
    static void read(const nlohmann::json& j, E& v, FieldContext&) {
        static_assert(EnumNames<E>::known, "enum fields need HUNT_ENUM beside the enum");
        const auto& names = EnumNames<E>::names();
        if (j.is_string()) {
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == j.get<std::string>()) {
                    v = static_cast<E>(i);
                    return;
                }
        } else if (j.is_number_integer()) {
            long long n = j.get<long long>();
            if (n >= 0 && n < static_cast<long long>(names.size())) {
                v = static_cast<E>(n);
                return;
            }
        }
        field_detail::wrong_type(type_name(), j);
    }
    static nlohmann::json write(const E& v) {
        const auto& names = EnumNames<E>::names();
        auto i = static_cast<size_t>(v);
        return i < names.size() ? nlohmann::json(names[i]) : nlohmann::json(static_cast<long long>(v));
    }
};

// A reference to a scene object: its id in the file, or null.
template <>
struct FieldTraits<SceneObject*> {
    static const char* type_name() { return "object reference"; }
    static void read(const nlohmann::json& j, SceneObject*& v, FieldContext& ctx) {
        v = j.is_null() ? nullptr : &ctx.object(field_detail::ref_id(j));
    }
    static nlohmann::json write(SceneObject* const& v) {
        return v ? nlohmann::json(field_detail::object_name(v)) : nlohmann::json();
    }
};

template <>
struct FieldTraits<Transform*> {
    static const char* type_name() { return "transform reference"; }
    static void read(const nlohmann::json& j, Transform*& v, FieldContext& ctx) {
        v = j.is_null() ? nullptr : &field_detail::transform_of(ctx.object(field_detail::ref_id(j)));
    }
    static nlohmann::json write(Transform* const& v) {
        return v ? nlohmann::json(field_detail::object_name(field_detail::transform_object(v))) : nlohmann::json();
    }
};

// A reference to a component: the id of the object that carries it.
template <typename C>
struct FieldTraits<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static const char* type_name() { return "component reference"; }
    static void read(const nlohmann::json& j, C*& v, FieldContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        std::string id = field_detail::ref_id(j);
        v = dynamic_cast<C*>(field_detail::component_on(ctx.object(id), typeid(C)));
        if (!v) throw FieldError("object '" + id + "' has no component of the referred type");
    }
    static nlohmann::json write(C* const& v) {
        return v ? nlohmann::json(field_detail::component_object_name(v)) : nlohmann::json();
    }
};

template <>
struct FieldTraits<Binding> {
    static const char* type_name() { return "handler binding"; }
    static void read(const nlohmann::json& j, Binding& v, FieldContext& ctx) { field_detail::read_binding(j, v, ctx); }
    static nlohmann::json write(const Binding& v);
};

template <typename T>
struct FieldTraits<std::vector<T>> {
    static const char* type_name() { return "array"; }
    static void read(const nlohmann::json& j, std::vector<T>& v, FieldContext& ctx) {
        if (!j.is_array()) field_detail::wrong_type("array", j);
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldTraits<T>::read(j[i], out[i], ctx);
            } catch (const FieldError& e) {
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
        }
        v = std::move(out);
    }
    static nlohmann::json write(const std::vector<T>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const T& x : v) a.push_back(FieldTraits<T>::write(x));
        return a;
    }
};

// Which field types refer to a scene object, and the object they refer to.
template <typename T, typename = void>
struct RefTraits {
    static constexpr bool is_ref = false;
};
template <>
struct RefTraits<SceneObject*> {
    static constexpr bool is_ref = true;
    static SceneObject* object(SceneObject* v) { return v; }
};
template <>
struct RefTraits<Transform*> {
    static constexpr bool is_ref = true;
    static SceneObject* object(Transform* v) { return const_cast<SceneObject*>(field_detail::transform_object(v)); }
};
template <typename C>
struct RefTraits<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static constexpr bool is_ref = true;
    static SceneObject* object(C* v) { return v ? field_detail::owner_of(v) : nullptr; }
};

}  // namespace engine

// Names an enum's members (in order, values 0, 1, 2...) for scene data and the harness.
// Use at namespace scope outside any namespace, the enum's name qualified:
// HUNT_ENUM(world::Weather, Clear, Rain, Fog) (its type name is "Weather").
#define HUNT_ENUM(Enum, ...)                                                                    \
    template <>                                                                                 \
    struct engine::EnumNames<Enum> {                                                            \
        static constexpr bool known = true;                                                     \
        static const char* type_name() { return ::engine::unqualified_name(#Enum); }            \
        static const std::vector<std::string>& names() {                                        \
            static const std::vector<std::string> n = ::engine::split_enum_names(#__VA_ARGS__); \
            return n;                                                                           \
        }                                                                                       \
    }
