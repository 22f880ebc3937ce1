#include "engine/math/math.h"

#include <cmath>
#include <numbers>

namespace engine::math {

namespace {

constexpr float kMinSmoothTime = 0.0001f;

// Degrees wrapped into [0, 360), with -0 and values that round up to 360 read as 0.
float wrap_degrees(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0) r += 360.0;
    float f = static_cast<float>(r);
    return (f >= 360.0f || f == 0.0f) ? 0.0f : f;
}

glm::quat normalized_or_identity(const glm::quat& q) {
    float len2 = glm::dot(q, q);
    if (!(len2 > 0.0f) || !std::isfinite(len2)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q * (1.0f / std::sqrt(len2));
}

}  // namespace

// ---- Segments ------------------------------------------------------------------

float segment_distance(glm::vec3 a0, glm::vec3 a1, glm::vec3 b0, glm::vec3 b1) {
    const glm::vec3 u = a1 - a0, v = b1 - b0, w = a0 - b0;
    const float uu = glm::dot(u, u), uv = glm::dot(u, v), vv = glm::dot(v, v);
    const float uw = glm::dot(u, w), vw = glm::dot(v, w);
    const float det = uu * vv - uv * uv;
    float s = 0, t = 0;  // where the closest points lie along each segment, in [0, 1]
    if (uu < 1e-12f && vv < 1e-12f) return glm::length(w);
    if (uu < 1e-12f) {
        t = std::clamp(vw / vv, 0.0f, 1.0f);
    } else if (vv < 1e-12f) {
        s = std::clamp(-uw / uu, 0.0f, 1.0f);
    } else {
        // Parallel segments (det 0) start from a0; the two clamps then settle both ends.
        s = det > 1e-12f ? std::clamp((uv * vw - vv * uw) / det, 0.0f, 1.0f) : 0.0f;
        t = std::clamp((uv * s + vw) / vv, 0.0f, 1.0f);
        s = std::clamp((uv * t - uw) / uu, 0.0f, 1.0f);
    }
    return glm::length((a0 + u * s) - (b0 + v * t));
}

// ---- Damping -------------------------------------------------------------------

// The exact step of a critically damped spring, x'' = -2w x' - w^2 x with w = 2 / smooth_time,
// over dt: x(dt) = (x0 + (v0 + w x0) dt) e^(-w dt).
float smooth_damp(float current, float target, float& velocity, float smooth_time, float max_speed, float dt) {
    if (!(dt > 0.0f)) return current;
    smooth_time = std::max(kMinSmoothTime, smooth_time);
    float omega = 2.0f / smooth_time;

    // Chasing a stand-in goal no further than max_speed * smooth_time away keeps the
    // spring's cruising speed at max_speed.
    float max_change = max_speed * smooth_time;
    float change = std::clamp(current - target, -max_change, max_change);
    float goal = current - change;

    float decay = std::exp(-omega * dt);
    float temp = (velocity + omega * change) * dt;
    float next_velocity = (velocity - omega * temp) * decay;
    float next = goal + (change + temp) * decay;

    if (std::isfinite(max_speed)) {
        // An incoming velocity above the cap would still carry the spring too fast.
        float max_step = max_speed * dt;
        next = current + std::clamp(next - current, -max_step, max_step);
        next_velocity = std::clamp(next_velocity, -max_speed, max_speed);
    }
    if ((target - current > 0.0f) == (next > target)) {
        next = target;
        next_velocity = 0.0f;
    }
    velocity = next_velocity;
    return next;
}

glm::vec3 smooth_damp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smooth_time, float max_speed,
                      float dt) {
    if (!(dt > 0.0f)) return current;
    smooth_time = std::max(kMinSmoothTime, smooth_time);
    float omega = 2.0f / smooth_time;

    float max_change = max_speed * smooth_time;
    glm::vec3 change = current - target;
    float change_len = glm::length(change);
    if (change_len > max_change) change *= max_change / change_len;
    glm::vec3 goal = current - change;

    float decay = std::exp(-omega * dt);
    glm::vec3 temp = (velocity + omega * change) * dt;
    glm::vec3 next_velocity = (velocity - omega * temp) * decay;
    glm::vec3 next = goal + (change + temp) * decay;

    if (std::isfinite(max_speed)) {
        float max_step = max_speed * dt;
        glm::vec3 step = next - current;
        float step_len = glm::length(step);
        if (step_len > max_step) next = current + step * (max_step / step_len);
        float speed = glm::length(next_velocity);
        if (speed > max_speed) next_velocity *= max_speed / speed;
    }
    if (glm::dot(target - current, next - target) > 0.0f) {
        next = target;
        next_velocity = glm::vec3(0.0f);
    }
    velocity = next_velocity;
    return next;
}

// ---- Vectors -------------------------------------------------------------------

float angle(glm::vec3 from, glm::vec3 to) {
    if (glm::dot(from, from) == 0.0f || glm::dot(to, to) == 0.0f) return 0.0f;
    // atan2 stays precise near 0 and 180, where acos of the dot loses digits.
    float rad = std::atan2(glm::length(glm::cross(from, to)), glm::dot(from, to));
    return std::clamp(glm::degrees(rad), 0.0f, 180.0f);
}

float signed_angle(glm::vec3 from, glm::vec3 to, glm::vec3 axis) {
    float a = angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -a : a;
}

// ---- Rotations -----------------------------------------------------------------

glm::quat angle_axis(float degrees, glm::vec3 axis) {
    float len = glm::length(axis);
    if (!(len > 1e-12f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

glm::quat euler(float x, float y, float z) {
    return angle_axis(y, kUp) * angle_axis(x, kRight) * angle_axis(z, kForward);
}

// With R = Ry * Rx * Rz the matrix has m12 = -sin x, (m02, m22) = cos x (sin y, cos y)
// and (m10, m11) = cos x (sin z, cos z). At cos x = 0 only y - z (x = 90) or y + z
// (x = -90) is defined, and (-m20, m00) holds its sine and cosine either way.
glm::vec3 euler_angles(const glm::quat& q) {
    double w = q.w, x = q.x, y = q.y, z = q.z;
    double n = w * w + x * x + y * y + z * z;
    if (!(n > 1e-30) || !std::isfinite(n)) return glm::vec3(0.0f);
    double s = 2.0 / n;  // folds the normalisation into the matrix
    double m00 = 1.0 - s * (y * y + z * z);
    double m02 = s * (x * z + w * y);
    double m10 = s * (x * y + w * z);
    double m11 = 1.0 - s * (x * x + z * z);
    double m12 = s * (y * z - w * x);
    double m20 = s * (x * z - w * y);
    double m22 = 1.0 - s * (x * x + y * y);

    double cos_x = std::hypot(m10, m11);
    double ax, ay, az;
    // Float input leaves about 1e-7 of noise in cos x at a pole.
    if (cos_x > 1e-6) {
        ax = std::atan2(-m12, cos_x);
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        ax = std::copysign(std::numbers::pi / 2.0, -m12);
        ay = std::atan2(-m20, m00);
        az = 0.0;
    }
    constexpr double kToDegrees = 180.0 / std::numbers::pi;
    return {wrap_degrees(ax * kToDegrees), wrap_degrees(ay * kToDegrees), wrap_degrees(az * kToDegrees)};
}

glm::quat slerp_unclamped(const glm::quat& a_in, const glm::quat& b_in, float t) {
    glm::quat a = normalized_or_identity(a_in);
    glm::quat b = normalized_or_identity(b_in);
    float d = glm::dot(a, b);
    if (d < 0.0f) {  // q and -q are the same rotation; take the nearer one
        b = -b;
        d = -d;
    }
    if (d > 0.9995f) return normalized_or_identity(a + (b - a) * t);  // sin(theta) ~ 0
    float theta = std::acos(d);
    float sin_theta = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / sin_theta;
    float wb = std::sin(t * theta) / sin_theta;
    return normalized_or_identity(a * wa + b * wb);
}

glm::quat slerp(const glm::quat& a, const glm::quat& b, float t) { return slerp_unclamped(a, b, clamp01(t)); }

glm::quat lerp(const glm::quat& a, const glm::quat& b, float t) {
    t = clamp01(t);
    glm::quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return normalized_or_identity(a + (bb - a) * t);
}

glm::quat look_rotation(glm::vec3 forward, glm::vec3 up) {
    float flen = glm::length(forward);
    if (!(flen > 1e-12f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 f = forward / flen;

    float ulen = glm::length(up);
    glm::vec3 r = ulen > 1e-12f ? glm::cross(up / ulen, f) : glm::vec3(0.0f);
    if (glm::length(r) < 1e-6f) {
        // No usable up: keep the world up, and when looking straight up or down, the world
        // right, as if the view had only pitched there.
        r = glm::cross(kUp, f);
        if (glm::length(r) < 1e-6f) r = kRight - f * glm::dot(kRight, f);
    }
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    return normalized_or_identity(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat from_to_rotation(glm::vec3 from, glm::vec3 to) {
    float fl = glm::length(from);
    float tl = glm::length(to);
    if (!(fl > 1e-12f) || !(tl > 1e-12f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 a = from / fl;
    glm::vec3 b = to / tl;
    float d = glm::dot(a, b);
    if (d < -0.999999f) {
        // Opposite directions: any axis square to them does; take a half turn about it.
        glm::vec3 axis = glm::cross(kRight, a);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(kUp, a);
        axis = glm::normalize(axis);
        return glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    glm::vec3 c = glm::cross(a, b);
    return normalized_or_identity(glm::quat(1.0f + d, c.x, c.y, c.z));
}

float angle(const glm::quat& a, const glm::quat& b) {
    // The turn from a to b; atan2 does not care about scale, so no normalising needed.
    glm::quat r = glm::conjugate(a) * b;
    float rad = 2.0f * std::atan2(glm::length(glm::vec3(r.x, r.y, r.z)), std::abs(r.w));
    return std::clamp(glm::degrees(rad), 0.0f, 180.0f);
}

glm::quat rotate_towards(const glm::quat& from, const glm::quat& to, float max_degrees) {
    float a = angle(from, to);
    if (a <= max_degrees || a == 0.0f) return to;
    return slerp_unclamped(from, to, max_degrees / a);
}

}  // namespace engine::math
