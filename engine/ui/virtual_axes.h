// Named virtual axes ("Horizontal", "Vertical", ...) fed by touch areas, the keyboard and
// the harness, and read by the game. A held value (the harness's `axis` command, a key
// held down) wins over what touch areas feed.
#pragma once

#include <cstddef>
#include <cstdint>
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

// One axis read or fed every frame by the same holder: the axis is found by name once and
// then by its place in the list, as long as the list still holds it under that name.
class AxisSlot {
public:
    float get(std::string_view name);
    void feed(std::string_view name, float value);

private:
    std::size_t index_ = 0;
    std::uint64_t list_ = 0;  // the list the place belongs to; 0 for none yet
};

}  // namespace engine
