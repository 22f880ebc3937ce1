#include "engine/random/random.h"

#include <cmath>
#include <limits>

// A fused multiply-add rounds differently from a multiply then an add; keep them apart so
// every compiler and CPU gives the same floats. (GCC already does this in ISO C++ mode.)
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace engine {
namespace {

// 24 bits: exactly what a float mantissa holds, so every step is exact.
constexpr uint32_t kFloatBits = 24;
constexpr float kFloatSteps = static_cast<float>(1u << kFloatBits);

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(uint64_t seed) { this->seed(seed); }

void Random::seed(uint64_t seed) {
    seed_ = seed;
    // splitmix64 spreads any seed (0 included) into a non-zero xoshiro state.
    uint64_t x = seed;
    for (uint64_t& word : state_) word = splitmix64(x);
}

// xoshiro256**: our own generator so the raw bits do not depend on the standard library.
uint64_t Random::next_bits() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

float Random::value() {
    const auto steps = static_cast<uint32_t>(next_bits() >> (64 - kFloatBits));
    // Dividing by 2^24 - 1 makes 1.0 reachable.
    return static_cast<float>(steps) / (kFloatSteps - 1.0f);
}

float Random::range(float min, float max) {
    const float lo = min < max ? min : max;
    const float hi = min < max ? max : min;
    const float v = lo + (hi - lo) * value();
    // Rounding in the multiply-add can step just past an end.
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejecting the top sliver of the 64-bit range keeps every value equally likely.
    const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % span;
    uint64_t bits = next_bits();
    while (bits >= limit) bits = next_bits();
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(bits % span));
}

bool Random::chance(float p) {
    // Always one draw, so the sequence after a chance() does not depend on p.
    const auto steps = static_cast<uint32_t>(next_bits() >> (64 - kFloatBits));
    const float u = static_cast<float>(steps) / kFloatSteps;  // [0, 1)
    return u < p;
}

float Random::signed_unit() {
    const auto steps = static_cast<uint32_t>(next_bits() >> (64 - kFloatBits));
    return static_cast<float>(steps) / kFloatSteps * 2.0f - 1.0f;
}

// The samplers reject points outside the unit shape instead of using sin/cos, whose
// results differ between maths libraries; only +, *, / and sqrt are used, which IEEE rounds
// the same way everywhere.
glm::vec2 Random::inside_unit_circle() {
    for (;;) {
        const glm::vec2 p(signed_unit(), signed_unit());
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

glm::vec3 Random::inside_unit_sphere() {
    for (;;) {
        const glm::vec3 p(signed_unit(), signed_unit(), signed_unit());
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

glm::vec3 Random::on_unit_sphere() {
    for (;;) {
        const glm::vec3 p(signed_unit(), signed_unit(), signed_unit());
        const float len2 = p.x * p.x + p.y * p.y + p.z * p.z;
        // Points near the centre would give a poorly rounded direction.
        if (len2 > 1e-4f && len2 <= 1.0f) {
            const float len = std::sqrt(len2);
            return p / len;
        }
    }
}

Random& random() {
    static Random instance(1);
    return instance;
}

}  // namespace engine
