// Named virtual axes ("Horizontal", "Vertical", ...) fed by touch areas, the keyboard and
// the harness, and read by the game. A held value (the harness's `axis` command, a key
// held down) wins over what touch areas feed.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class VirtualAxes {
public:
    // The axis's value now: the held value when one is held, else the last fed one; 0 for
    // an axis nothing has touched.
    static float get(std::string_view name);
    // A touch area's value for this frame.
    static void feed(std::string_view name, float value);
    // Holds the axis at a value until released.
    static void hold(std::string_view name, float value);
    static void release(std::string_view name);
    // Forgets every axis (a new engine).
    static void clear();
};

}  // namespace engine
