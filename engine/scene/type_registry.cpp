/*
 * Keeps the list of component types, finds them by name or C++ type, builds components from them,
 * and words the message for a number outside a field's bounds. make() appends an entry that add()
 * then fills through a TypeBuilder. Field, handler and is_a() lookups climb from a type to its
 * base, resolving each base through the registry at call time.
 */
#include "engine/scene/type_registry.h"

#include "engine/scene/scene_object.h"

#include <fmt/format.h>

#include <cassert>

namespace engine {

TypeRegistry& TypeRegistry::instance() {
    // Built on first use, so registrations that run during static initialization find it ready.
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::make(const char* name, std::type_index type) {
    for (auto& t : types_) {
        // Lookup by name returns the first match, so it could not reach a second type of the same
        // name.
        assert(t->name != name && "two component types registered under one name");
        (void)t;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    // Entries are held by pointer, so the address of a TypeInfo stays good when the list grows.
    types_.push_back(std::move(info));
    return *types_.back();
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    for (const auto& t : types_)
        if (t->type == type) return t.get();
    return nullptr;
}

std::unique_ptr<Component> TypeRegistry::create(const TypeInfo& info) const {
    // Abstract types and those without a default constructor are registered without a factory.
    if (!info.create) return nullptr;
    std::unique_ptr<Component> c = info.create();
    c->type_ = &info;
    return c;
}

const TypeInfo& type_of(std::type_index type) {
    const TypeInfo* t = TypeRegistry::instance().find(type);
    assert(t && "type_of<T>() for a type without HUNT_COMPONENT");
    return *t;
}

namespace field_detail {

std::string out_of_range(double value, bool whole, bool single, const FieldInfo& f) {
    // NaN fails both comparisons, so it is reported once either bound is set. With min 0 and no
    // max, 5 passes and -1 goes on to the message.
    if ((!f.min || value >= *f.min) && (!f.max || value <= *f.max)) return {};
    // A float prints as the float it is (0.1, not 0.10000000149011612).
    const std::string found = whole    ? fmt::format("{:.0f}", value)
                              : single ? fmt::format("{}", static_cast<float>(value))
                                       : fmt::format("{}", value);
    if (f.min && f.max) return fmt::format("expected a number from {} to {}, found {}", *f.min, *f.max, found);
    if (f.min) return fmt::format("expected a number of at least {}, found {}", *f.min, found);
    return fmt::format("expected a number of at most {}, found {}", *f.max, found);
}

}  // namespace field_detail

const TypeInfo* TypeInfo::base() const {
    // A base that was declared but not registered also gives nullptr, which ends the climb there.
    return base_type == typeid(void) ? nullptr : TypeRegistry::instance().find(base_type);
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    // The most derived type comes first, so its field hides a base field of the same name.
    for (const TypeInfo* t = this; t; t = t->base())
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const StaticFieldInfo* TypeInfo::static_field(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (const auto& f : t->static_fields)
            if (f.name == n) return &f;
    return nullptr;
}

const HandlerInfo* TypeInfo::handler(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (const auto& h : t->handlers)
            if (h.name == n) return &h;
    return nullptr;
}

bool TypeInfo::is_a(const TypeInfo& other) const {
    // Compares addresses, so `other` must be the registry's own entry and not a copy.
    for (const TypeInfo* t = this; t; t = t->base())
        if (t == &other) return true;
    return false;
}

}  // namespace engine
