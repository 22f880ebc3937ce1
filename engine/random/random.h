// Seeded random numbers that repeat exactly on every machine and standard library,
// so a seed recorded with a hunt replays the same animals, spawns and drops.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1);

    // Restarts the sequence from this seed.
    void seed(uint64_t seed);
    // The seed last given to the constructor or seed().
    uint64_t seed_value() const { return seed_; }

    // A float in [0, 1], both ends included.
    float value();
    // A float between min and max, both included; the order of the two does not matter.
    float range(float min, float max);
    // An int in [min, max): max is excluded; returns min when max <= min.
    int range(int min, int max);
    // True with probability p: never for p <= 0, always for p >= 1.
    bool chance(float p);

    // A uniform point in the unit disc (length <= 1).
    glm::vec2 inside_unit_circle();
    // A uniform point in the unit ball (length <= 1).
    glm::vec3 inside_unit_sphere();
    // A uniform direction (length 1).
    glm::vec3 on_unit_sphere();

    // The next 64 raw bits of the sequence.
    uint64_t next_bits();

private:
    // A float in [-1, 1), used by the rejection samplers.
    float signed_unit();

    uint64_t seed_ = 1;
    uint64_t state_[4] = {};
};

// The process-wide source; seeded with 1 until someone calls random().seed(n).
Random& random();

}  // namespace engine
