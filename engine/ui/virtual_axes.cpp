#include "engine/ui/virtual_axes.h"

#include <vector>

namespace engine {
namespace {

struct Axis {
    std::string name;
    float fed = 0;
    float held = 0;
    bool is_held = false;
};

// A handful of axes: a list beats a map, and lookups by view do not allocate.
std::vector<Axis>& axes() {
    static std::vector<Axis> list;
    return list;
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
    axes().push_back({std::string(name)});
    return axes().back();
}

}  // namespace

float VirtualAxes::get(std::string_view name) {
    const Axis* a = find(name);
    if (!a) return 0;
    return a->is_held ? a->held : a->fed;
}

void VirtualAxes::feed(std::string_view name, float value) { find_or_add(name).fed = value; }

void VirtualAxes::hold(std::string_view name, float value) {
    Axis& a = find_or_add(name);
    a.held = value;
    a.is_held = true;
}

void VirtualAxes::release(std::string_view name) {
    if (Axis* a = find(name)) a->is_held = false;
}

void VirtualAxes::clear() { axes().clear(); }

}  // namespace engine
