#include "engine/ui/virtual_axes.h"

#include <cstring>
#include <vector>

namespace engine {
namespace {

struct Axis {
    std::string name;
    float fed = 0;
    float held = 0;
    bool is_held = false;
};

// A handful of axes: a list beats a map, and lookups by view do not allocate. Made on first
// use, since axes may be registered while other files' statics are built (the browser's
// library has no constant-initialised vector to make it at compile time).
std::vector<Axis>& axes() {
    static std::vector<Axis> list;
    return list;
}

// Counts the lists: clearing starts a new one, and the places remembered in the old one
// mean nothing there.
std::uint64_t list_number = 1;

float value(const Axis& a) { return a.is_held ? a.held : a.fed; }

// The axis at a remembered place, when it is still there under that name.
Axis* at(std::size_t index, std::uint64_t list_of_index, std::string_view name) {
    std::vector<Axis>& all = axes();
    if (list_of_index != list_number || index >= all.size()) return nullptr;
    const std::string& n = all[index].name;
    if (n.size() != name.size() || std::memcmp(n.data(), name.data(), n.size()) != 0) return nullptr;
    return &all[index];
}

Axis* find(std::string_view name) {
    // Names of one length often differ only at the end ("Mouse X", "Mouse Y"): the last
    // letter first spares most of the comparisons, several a frame.
    for (Axis& a : axes())
        if (a.name.size() == name.size() && (name.empty() || a.name.back() == name.back()) && a.name == name) return &a;
    return nullptr;
}

Axis& find_or_add(std::string_view name) {
    if (Axis* a = find(name)) return *a;
    // Growing the list may move it, so no Axis pointer from an earlier find() may be kept past
    // this.
    axes().push_back({std::string(name)});
    return axes().back();
}

}  // namespace

float VirtualAxes::get(std::string_view name) {
    const Axis* a = find(name);
    return a ? value(*a) : 0;
}

void VirtualAxes::feed(std::string_view name, float value) { find_or_add(name).fed = value; }

void VirtualAxes::hold(std::string_view name, float value) {
    Axis& a = find_or_add(name);
    a.held = value;
    a.is_held = true;
}

void VirtualAxes::release(std::string_view name) {
    // With 0.3 fed and 1 held, get() drops from 1 back to 0.3.
    if (Axis* a = find(name)) a->is_held = false;
}

void VirtualAxes::clear() {
    axes().clear();
    ++list_number;
}

float AxisSlot::get(std::string_view name) {
    const Axis* a = at(index_, list_, name);
    if (!a && (a = find(name))) {
        index_ = static_cast<std::size_t>(a - axes().data());
        list_ = list_number;
    }
    return a ? value(*a) : 0;
}

void AxisSlot::feed(std::string_view name, float fed) {
    Axis* a = at(index_, list_, name);
    if (!a) {
        a = &find_or_add(name);
        index_ = static_cast<std::size_t>(a - axes().data());
        list_ = list_number;
    }
    a->fed = fed;
}

}  // namespace engine
