// How a drag on the look area turns the view, as the player set it: the look sensitivity
// (a separate one while zoomed) and inverted look. Both front ends scale every look drag
// (a finger, the captured mouse, a pad's stick, a script's finger) by the same factor, read
// from the preference store under keys of their own.
#pragma once

#include <glm/vec2.hpp>

#include <string_view>

namespace engine {
class PrefStore;
class Scene;
class TouchAxisArea;
}  // namespace engine

namespace frontend {

struct LookSettings {
    static constexpr std::string_view kLookSensitivityKey = "settings.lookSensitivity";
    static constexpr std::string_view kZoomLookSensitivityKey = "settings.zoomLookSensitivity";
    static constexpr std::string_view kInvertYKey = "settings.invertY";
    static constexpr int kMinSensitivity = 10;   // percent
    static constexpr int kMaxSensitivity = 400;  // percent

    int look_sensitivity = 100;      // [10, 400] percent of the look drag
    int zoom_look_sensitivity = 50;  // [10, 400] percent, while the view is zoomed
    bool invert_y = false;           // dragging up looks down

    // The stored settings; absent keys keep their defaults, stored values out of range are
    // logged and brought into range.
    static LookSettings load(const engine::PrefStore& prefs);
    // Stores the three settings (each write is saved before it returns).
    void save(engine::PrefStore& prefs) const;

    // What a look drag is multiplied by: the sensitivity as a factor, y negated when inverted.
    float look_factor_x(bool zoomed) const;
    float look_factor_y(bool zoomed) const;

    bool operator==(const LookSettings&) const = default;
};

// Whether the area is a look area: it feeds the "Look ..." axes (the stick feeds "Move ...").
bool is_look_area(const engine::TouchAxisArea& area);

// What a drag on the scene's look area is multiplied by now: the settings' factors, the
// zoomed ones while the scene's player looks through a zoomed sight.
glm::vec2 look_factor(const LookSettings& settings, engine::Scene& scene);

}  // namespace frontend
