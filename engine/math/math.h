// Math helpers for the engine: rotations, angles, interpolation and damping.
// Axes: x right, y up, z forward (left-handed). A positive rotation about +y turns
// +z towards +x (yaw right), about +x turns +z towards -y (pitch down), about +z turns
// +x towards +y. Every angle in this API is in degrees.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace engine::math {

inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---- Scalars -------------------------------------------------------------------

// t limited to [0, 1].
inline float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// a to b by t, with t limited to [0, 1].
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

// Where v lies between a and b, in [0, 1]; 0 when a == b.
inline float inverse_lerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }

// t wrapped into [0, length); length must be positive.
inline float repeat(float t, float length) {
    assert(length > 0.0f && "repeat: length must be positive");
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on length (e.g. a tiny negative t); that is 0 again.
    return (r >= length || r < 0.0f) ? 0.0f : r;
}

// t bounced back and forth between 0 and length; 0 when length is 0.
inline float ping_pong(float t, float length) {
    assert(length >= 0.0f && "ping_pong: length must not be negative");
    if (length <= 0.0f) return 0.0f;
    return length - std::abs(repeat(t, length * 2.0f) - length);
}

// Shortest signed turn from angle a to angle b, in (-180, 180].
inline float delta_angle(float a, float b) {
    float d = repeat(b - a, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

// a to b by t (limited to [0, 1]) the short way round; the result is not wrapped.
inline float lerp_angle(float a, float b, float t) { return a + delta_angle(a, b) * clamp01(t); }

// current stepped towards target by at most max_delta, never past it.
inline float move_towards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

// Like move_towards for angles: goes the short way round; returns target once within reach.
inline float move_towards_angle(float current, float target, float max_delta) {
    float d = delta_angle(current, target);
    if (std::abs(d) <= max_delta) return target;
    return move_towards(current, current + d, max_delta);
}

// Critically damped approach of current to target: smooth_time is roughly the time to
// get there (floored at 0.0001), velocity is the caller's state, max_speed caps the
// speed (kInfinity for none). Never passes the target; dt <= 0 changes nothing.
float smooth_damp(float current, float target, float& velocity, float smooth_time, float max_speed, float dt);

// ---- Vectors -------------------------------------------------------------------

// current stepped towards target by at most max_distance, never past it.
inline glm::vec3 move_towards(glm::vec3 current, glm::vec3 target, float max_distance) {
    glm::vec3 d = target - current;
    float dist = glm::length(d);
    if (dist <= max_distance || dist == 0.0f) return target;
    return current + d * (max_distance / dist);
}

// The vector form of smooth_damp, with max_speed capping the length of the velocity.
glm::vec3 smooth_damp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smooth_time, float max_speed,
                      float dt);

// Unsigned angle between two directions in [0, 180]; 0 when either is zero.
float angle(glm::vec3 from, glm::vec3 to);

// Angle from one direction to another in [-180, 180], positive when turning the way a
// positive rotation about axis turns.
float signed_angle(glm::vec3 from, glm::vec3 to, glm::vec3 axis);

// v with its component along normal removed; v itself for a zero normal.
inline glm::vec3 project_on_plane(glm::vec3 v, glm::vec3 normal) {
    float n2 = glm::dot(normal, normal);
    if (n2 < 1e-12f) return v;
    return v - normal * (glm::dot(v, normal) / n2);
}

// ---- Segments ------------------------------------------------------------------

// The least distance between the segments a0-a1 and b0-b1; a segment whose ends
// coincide is a point.
float segment_distance(glm::vec3 a0, glm::vec3 a1, glm::vec3 b0, glm::vec3 b1);

// ---- Rotations -----------------------------------------------------------------

// A turn of degrees about axis (normalised here); identity for a zero axis.
glm::quat angle_axis(float degrees, glm::vec3 axis);

// Euler rotation: z degrees about forward, then x about right, then y about up,
// i.e. angle_axis(y, up) * angle_axis(x, right) * angle_axis(z, forward).
glm::quat euler(float x, float y, float z);
inline glm::quat euler(glm::vec3 degrees) { return euler(degrees.x, degrees.y, degrees.z); }

// The Euler angles of q, each in [0, 360); at the poles (x = 90 or 270) the whole turn
// goes into y and z is 0. q need not be normalised.
glm::vec3 euler_angles(const glm::quat& q);

// Spherical interpolation the short way round, t limited to [0, 1].
glm::quat slerp(const glm::quat& a, const glm::quat& b, float t);
// Spherical interpolation the short way round; t outside [0, 1] extrapolates.
glm::quat slerp_unclamped(const glm::quat& a, const glm::quat& b, float t);
// Normalised linear interpolation the short way round, t limited to [0, 1].
glm::quat lerp(const glm::quat& a, const glm::quat& b, float t);

// Rotation taking +z to forward with its up as close to up as possible; identity for a
// zero forward; another up is chosen when forward is parallel to up.
glm::quat look_rotation(glm::vec3 forward, glm::vec3 up = kUp);

// The smallest rotation turning direction from onto direction to; identity for zeros.
glm::quat from_to_rotation(glm::vec3 from, glm::vec3 to);

// Angle of the turn between two rotations, in [0, 180].
float angle(const glm::quat& a, const glm::quat& b);

// from turned towards to by at most max_degrees, never past it.
glm::quat rotate_towards(const glm::quat& from, const glm::quat& to, float max_degrees);

// v rotated by the unit rotation q.
inline glm::vec3 rotate(const glm::quat& q, glm::vec3 v) { return q * v; }
// Where q takes the right, up and forward axes.
inline glm::vec3 right(const glm::quat& q) { return q * kRight; }
inline glm::vec3 up(const glm::quat& q) { return q * kUp; }
inline glm::vec3 forward(const glm::quat& q) { return q * kForward; }

}  // namespace engine::math
