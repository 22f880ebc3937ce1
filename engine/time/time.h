// Game time, frame time and the time scale, as the running engine keeps them.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    double time = 0;  // s of game time since the process started (scaled); the step's time inside physics steps
    double unscaled_time = 0;            // s of real time since the process started
    float frame_time = 0;                // s, this frame's scaled time; the fixed step inside physics steps
    float unscaled_frame_time = 0;       // s, this frame's real time, capped at max_frame_time
    float smooth_frame_time = 0;         // s, running average of recent scaled frame times
    float time_scale = 1;                // [>= 0] multiplies game time; survives scene loads
    float fixed_frame_time = 0.02f;      // s, the physics step
    float max_frame_time = 1.0f / 3.0f;  // s, the longest real frame counted (a stall is capped)
    double scene_load_time = 0;          // game time at which the current scene was loaded
    double fixed_time = 0;               // s, game time of the last physics step
    uint64_t frame_count = 0;            // frames run so far
    uint64_t physics_step_count = 0;     // physics steps run so far
    bool in_physics_step = false;        // true while physics-step moments run

    // Game time since the current scene was loaded.
    double time_since_scene_load() const { return time - scene_load_time; }
};

// The running engine's time; asserts that an engine exists.
Time& time();

}  // namespace engine
