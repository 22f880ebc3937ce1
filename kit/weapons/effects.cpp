/*
 * Keeps gunfire marks in a fixed ring: first_ is the oldest slot, count_ the number held, and a
 * new mark goes just past the newest. Marks on an object are stored in its local space and
 * converted back when read.
 */
#include "kit/weapons/effects.h"

#include "engine/scene/engine.h"

namespace kit {

Effects& Effects::instance() {
    static Effects effects;
    return effects;
}

bool EffectMark::placed(glm::vec3& world_position, glm::vec3& world_normal) const {
    if (!on) {
        world_position = position;
        world_normal = normal;
        return true;
    }
    if (on->is_destroyed()) return false;
    world_position = on->transform().transform_point(position);
    world_normal = glm::normalize(on->transform().transform_direction(normal));
    return true;
}

void Effects::add(EffectKind kind, glm::vec3 position, glm::vec3 normal, const engine::SceneObject* on) {
    EffectMark m;
    m.kind = kind;
    m.position = on ? on->transform().inverse_transform_point(position) : position;
    m.normal = on ? on->transform().inverse_transform_direction(normal) : normal;
    m.on = on;
    // With no engine there is no game clock to read, so the mark starts at 0.
    m.start_time = engine::Engine::exists() ? engine::time().time : 0;
    m.lifetime = kind == EffectKind::Muzzle ? muzzle_lifetime : impact_lifetime;
    add(m);
}

void Effects::add(const EffectMark& mark) {
    // With first_ = 63 and all 64 held, first_ wraps to 0 and count_ drops to 63, so the new mark
    // takes slot 63, the one just freed.
    if (count_ == kCapacity) {
        first_ = (first_ + 1) % kCapacity;  // the oldest makes room
        --count_;
    }
    marks_[(first_ + count_) % kCapacity] = mark;
    ++count_;
    ++added_[static_cast<std::size_t>(mark.kind)];
}

std::size_t Effects::alive_count(double now) const {
    std::size_t n = 0;
    for_each_alive(now, [&n](const EffectMark&) { ++n; });
    return n;
}

void Effects::clear() {
    // Old marks stay in the array, but a zero count puts them out of reach.
    first_ = count_ = 0;
    added_ = {};
}

EffectsReset::~EffectsReset() { Effects::instance().clear(); }

void EffectsReset::scene_ending(engine::Scene&) { Effects::instance().clear(); }

}  // namespace kit
