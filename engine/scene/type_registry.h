// Component types by name, with their fields and handlers, for the scene loader, the
// UI bindings and the harness. A component type declares its fields once, beside its
// class, with HUNT_COMPONENT; nothing else needs to know the list.
//
//   class TimeManager : public engine::Component { public: float levelTime = 60; ... };
//   HUNT_COMPONENT(TimeManager, HUNT_FIELD(levelTime), HUNT_FIELD(timeText), HUNT_HANDLER(Next));
//
// A field declaration can also say what the loader checks once the file's references are
// resolved (templates expanded, overrides applied), so that components need not check
// their scene data:
//
//   HUNT_FIELD(timerText).required()          a reference the component cannot work without
//   HUNT_FIELD(walkSpeed).at_least(0)         a number with an open upper side
//   HUNT_FIELD(smoothSpeed).range(0, 1)       a number with both sides closed
//
// On an array the checks hold for every entry; a required array also needs one entry.
// A file that breaks one is rejected like any other bad file, naming file, object and
// field. Components made in code are not checked: their maker sets them.
//
// Class-wide fields (static members) are declared with HUNT_STATIC_FIELD; the harness
// reads and writes them as `Type.field`.
//
// A member whose scene name is not its C++ name is declared with the _NAMED forms, the
// member first and then the name scene files, bindings and the harness use:
//
//   HUNT_FIELD_NAMED(exitDialogue, "_exitDialogue"), HUNT_HANDLER_NAMED(ExitShow, "Exit_show")
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/field_traits.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

// One settable field of a component type.
struct FieldInfo {
    std::string name;
    std::string type_name;  // for messages: "float", "Text reference", ...
    // Sets the field from scene data; throws FieldError for a value of the wrong type.
    std::function<void(Component&, const nlohmann::json&, FieldContext&)> set;
    // The field's value as scene data (references as the referred object's name).
    std::function<nlohmann::json(const Component&)> get;
    // For a reference field: the object it refers to now (nullptr when unset); empty otherwise.
    std::function<SceneObject*(const Component&)> referred;
    bool required = false;           // a reference (every entry of an array of them) must be set
    std::optional<double> min, max;  // inclusive bounds of a number (of every entry); unset: open
    // Why the field's value breaks `required`, `min` or `max` ("a required reference is not
    // set"), empty when it keeps them.
    std::function<std::string(const Component&, const FieldInfo&)> check;

    bool checked() const { return required || min || max; }
};

namespace field_detail {
template <typename V>
struct Element {
    using type = V;
};
template <typename V>
struct Element<std::vector<V>> {
    using type = V;
};
template <typename V>
using element_t = typename Element<V>::type;
template <typename V>
constexpr bool is_number_v = std::is_arithmetic_v<V> && !std::is_same_v<V, bool>;

// The message for a number outside [f.min, f.max], or empty; it shows the value as an
// integer when `whole`, as a float when `single`.
std::string out_of_range(double value, bool whole, bool single, const FieldInfo& f);

template <typename V>
std::string check_value(const V& v, const FieldInfo& f) {
    if constexpr (std::is_pointer_v<V>) {
        return f.required && !v ? "a required reference is not set" : "";
    } else if constexpr (is_number_v<V>) {
        return out_of_range(static_cast<double>(v), std::is_integral_v<V>, std::is_same_v<V, float>, f);
    } else if constexpr (!std::is_same_v<element_t<V>, V>) {
        if (f.required && v.empty()) return "a required array is empty";
        for (std::size_t i = 0; i < v.size(); ++i)
            if (std::string e = check_value(v[i], f); !e.empty()) return "element " + std::to_string(i) + ": " + e;
        return {};
    } else {
        return {};
    }
}
}  // namespace field_detail

// What HUNT_FIELD gives back: the loader's checks for the field, chained after it.
template <typename V>
class FieldDeclaration {
    using E = field_detail::element_t<V>;

public:
    explicit FieldDeclaration(FieldInfo& info) : info_(info) {}

    // The component cannot work without it: a file that leaves it null (an array empty
    // or with a null entry) is rejected.
    FieldDeclaration& required() {
        static_assert(std::is_pointer_v<E>, "required() is for references and arrays of references");
        info_.required = true;
        return *this;
    }
    // The least value the component works with (inclusive); alone, the upper side is open.
    FieldDeclaration& at_least(double lo) {
        static_assert(field_detail::is_number_v<E>, "at_least() is for numbers and arrays of numbers");
        info_.min = lo;
        return *this;
    }
    // The greatest value the component works with (inclusive); alone, the lower side is open.
    FieldDeclaration& at_most(double hi) {
        static_assert(field_detail::is_number_v<E>, "at_most() is for numbers and arrays of numbers");
        info_.max = hi;
        return *this;
    }
    FieldDeclaration& range(double lo, double hi) { return at_least(lo).at_most(hi); }

private:
    FieldInfo& info_;
};

// One class-wide field (a static member) of a type.
struct StaticFieldInfo {
    std::string name;
    std::string type_name;
    std::function<void(const nlohmann::json&, FieldContext&)> set;
    std::function<nlohmann::json()> get;
};

// The argument a binding passes to a handler.
enum class HandlerArg { None, Int, Float, Bool, String };

// A public handler of a component that buttons and sliders can be bound to.
struct HandlerInfo {
    std::string name;
    HandlerArg arg = HandlerArg::None;
    std::function<void(Component&, const BindingValue&)> call;
};

class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    std::type_index base_type = typeid(void);  // the registered type this one derives from, if any
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<StaticFieldInfo> static_fields;
    std::vector<HandlerInfo> handlers;

    // Field or handler by name, searching registered base types too; nullptr when absent.
    const FieldInfo* field(std::string_view n) const;
    const StaticFieldInfo* static_field(std::string_view n) const;
    const HandlerInfo* handler(std::string_view n) const;
    // True when this type is `other` or derives from it through registered types.
    bool is_a(const TypeInfo& other) const;
    // The registered base type, or nullptr (looked up late: registration order is not fixed).
    const TypeInfo* base() const;
};

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // The returned declaration is used at once (HUNT_FIELD(x).required()): the next
    // field may move the list it points into.
    template <typename V>
    FieldDeclaration<V> field(const char* name, V T::*member) {
        FieldInfo& f = info_.fields.emplace_back();
        f.name = name;
        f.type_name = FieldTraits<V>::type_name();
        f.set = [member](Component& c, const nlohmann::json& j, FieldContext& ctx) {
            FieldTraits<V>::read(j, static_cast<T&>(c).*member, ctx);
        };
        f.get = [member](const Component& c) { return FieldTraits<V>::write(static_cast<const T&>(c).*member); };
        if constexpr (RefTraits<V>::is_ref) {
            f.referred = [member](const Component& c) {
                return RefTraits<V>::object(static_cast<const T&>(c).*member);
            };
        }
        f.check = [member](const Component& c, const FieldInfo& info) {
            return field_detail::check_value(static_cast<const T&>(c).*member, info);
        };
        return FieldDeclaration<V>(f);
    }

    template <typename V>
    void static_field(const char* name, V* variable) {
        info_.static_fields.push_back(StaticFieldInfo{
            name, FieldTraits<V>::type_name(),
            [variable](const nlohmann::json& j, FieldContext& ctx) { FieldTraits<V>::read(j, *variable, ctx); },
            [variable]() { return FieldTraits<V>::write(*variable); }});
    }

    void handler(const char* name, void (T::*fn)()) {
        info_.handlers.push_back(
            {name, HandlerArg::None, [fn](Component& c, const BindingValue&) { (static_cast<T&>(c).*fn)(); }});
    }
    void handler(const char* name, void (T::*fn)(int)) {
        info_.handlers.push_back({name, HandlerArg::Int,
                                  [fn](Component& c, const BindingValue& v) { (static_cast<T&>(c).*fn)(v.as_int()); }});
    }
    void handler(const char* name, void (T::*fn)(float)) {
        info_.handlers.push_back({name, HandlerArg::Float, [fn](Component& c, const BindingValue& v) {
                                      (static_cast<T&>(c).*fn)(v.as_float());
                                  }});
    }
    void handler(const char* name, void (T::*fn)(bool)) {
        info_.handlers.push_back({name, HandlerArg::Bool, [fn](Component& c, const BindingValue& v) {
                                      (static_cast<T&>(c).*fn)(v.as_bool());
                                  }});
    }
    void handler(const char* name, void (T::*fn)(std::string)) {
        info_.handlers.push_back({name, HandlerArg::String,
                                  [fn](Component& c, const BindingValue& v) { (static_cast<T&>(c).*fn)(v.text); }});
    }

    // Fields and handlers of a registered base type are found through it.
    template <typename Base>
    void base();

private:
    TypeInfo& info_;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();

    template <typename T, typename Describe>
    bool add(const char* name, Describe&& describe) {
        static_assert(std::is_base_of_v<Component, T>, "HUNT_COMPONENT needs a type derived from engine::Component");
        TypeInfo& info = make(name, typeid(T));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            info.create = []() -> std::unique_ptr<Component> {
                auto c = std::make_unique<T>();
                c->moments_ = detail::moments_of<T>();
                return c;
            };
        }
        TypeBuilder<T> builder(info);
        describe(builder);
        return true;
    }

    // By name, as scene files and the harness give it; nullptr when unknown.
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    // Every registered type, in registration order.
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

    // Makes a component of a registered type (with its moments set); nullptr when unknown.
    std::unique_ptr<Component> create(const TypeInfo& info) const;

private:
    TypeInfo& make(const char* name, std::type_index type);
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

template <typename T>
template <typename Base>
void TypeBuilder<T>::base() {
    static_assert(std::is_base_of_v<Base, T>, "base<B>() needs a base class of the type");
    info_.base_type = typeid(Base);
}

// The registered type of T; asserts that T was registered.
const TypeInfo& type_of(std::type_index type);
template <typename T>
const TypeInfo& type_of() {
    return type_of(typeid(T));
}

}  // namespace engine

#define HUNT_COMPONENT_NAMED(Type, Name, ...)                                                   \
    inline const bool hunt_registered_##Type =                                                  \
        ::engine::TypeRegistry::instance().add<Type>(Name, [](::engine::TypeBuilder<Type>& b) { \
            using Self [[maybe_unused]] = Type;                                                 \
            (void)b;                                                                            \
            __VA_ARGS__;                                                                        \
        })
#define HUNT_COMPONENT(Type, ...) HUNT_COMPONENT_NAMED(Type, #Type, __VA_ARGS__)
#define HUNT_FIELD(name) HUNT_FIELD_NAMED(name, #name)
#define HUNT_STATIC_FIELD(name) HUNT_STATIC_FIELD_NAMED(name, #name)
#define HUNT_HANDLER(name) HUNT_HANDLER_NAMED(name, #name)
#define HUNT_FIELD_NAMED(member, Name) b.field(Name, &Self::member)
#define HUNT_STATIC_FIELD_NAMED(member, Name) b.static_field(Name, &Self::member)
#define HUNT_HANDLER_NAMED(member, Name) b.handler(Name, &Self::member)
#define HUNT_BASE(BaseType) b.template base<BaseType>()
