// Short-lived marks of gunfire that a front end draws: the muzzle flash of a shot and the
// impacts of bullets on surfaces and flesh. One process-wide list with a fixed number of
// places (the oldest mark makes room for a new one), so firing creates no scene objects
// and allocates nothing. An impact sits on the object it hit and moves with it; the list
// empties when a scene ends, so a mark never outlives its object's scene.
#pragma once

#include "engine/scene/engine.h"

#include <glm/glm.hpp>

#include <array>
#include <cstddef>

namespace kit {

enum class EffectKind { Muzzle, Surface, Flesh };

struct EffectMark {
    EffectKind kind = EffectKind::Surface;
    glm::vec3 position{0};                    // world space, or `on`'s own space when it sits on an object
    glm::vec3 normal{0, 1, 0};                // the surface's normal (the shot's direction for a muzzle flash)
    double start_time = 0;                    // game time it appeared
    float lifetime = 0;                       // s it shows for
    const engine::SceneObject* on = nullptr;  // the object it sits on; none: fixed in the world

    // Where it is now, in world space; false once the object it sits on is destroyed.
    bool placed(glm::vec3& world_position, glm::vec3& world_normal) const;

    bool alive(double now) const { return now >= start_time && now < start_time + lifetime; }
    // 0 when it appears, 1 when it is gone.
    float age(double now) const { return lifetime > 0 ? static_cast<float>((now - start_time) / lifetime) : 1.0f; }
};

class Effects {
public:
    static constexpr std::size_t kCapacity = 64;

    // The list the kit's weapons add to.
    static Effects& instance();

    float muzzle_lifetime = 0.05f;  // s
    float impact_lifetime = 4;      // s, surface and flesh marks

    // Adds a mark that starts now (game time), with its kind's lifetime, at a world position;
    // given `on`, the mark is kept in that object's space and follows it.
    void add(EffectKind kind, glm::vec3 position, glm::vec3 normal, const engine::SceneObject* on = nullptr);
    void add(const EffectMark& mark);

    // Marks held, alive or not, oldest first: i in [0, size()).
    std::size_t size() const { return count_; }
    const EffectMark& operator[](std::size_t i) const { return marks_[(first_ + i) % kCapacity]; }
    // Calls f(mark) for every mark alive at `now`, oldest first.
    template <typename F>
    void for_each_alive(double now, F&& f) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (const EffectMark& m = (*this)[i]; m.alive(now)) f(m);
    }
    std::size_t alive_count(double now) const;
    // Marks of one kind added since the process started (or the last clear), dropped ones included.
    std::size_t added(EffectKind kind) const { return added_[static_cast<std::size_t>(kind)]; }
    void clear();

private:
    std::array<EffectMark, kCapacity> marks_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::array<std::size_t, 3> added_{};
};

// Empties the marks when a scene ends, so none points into an unloaded scene.
class EffectsReset : public engine::EngineService {
public:
    ~EffectsReset() override;
    void scene_ending(engine::Scene&) override;
};
HUNT_SERVICE(EffectsReset, 5);

}  // namespace kit
