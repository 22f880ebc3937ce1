// Trigger reports: the step's pairs settled from the last step's and the moved colliders',
// then the exits and stays told to the components.
#include "engine/physics/physics_world_impl.h"

#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace engine {

using namespace physics_detail;

Collider* PhysicsWorld::Impl::collider_at(const btCollisionObject* o, int child) {
    const ColliderRecord* r = resolve(o, nullptr, child, physics::kAllLayers);
    return r ? r->collider : nullptr;
}

void PhysicsWorld::Impl::tell(SceneObject& o, void (Component::*moment)(Collider&), Collider& other) {
    // Most components of an object have nothing to do with triggers: those are not called.
    const bool stay = moment == &Component::on_trigger_stay;
    const auto& list = o.components();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (c->is_enabled() && (stay ? c->hears_trigger_stay() : c->hears_trigger_exit())) (c->*moment)(other);
    }
}

void PhysicsWorld::Impl::settle_pairs() {
    sense_lost = false;
    found.clear();
    for (const TriggerPair& p : pairs)
        if (unmoved(p.trigger) && unmoved(p.other)) found.push_back(p);
    for (ColliderRecord* m : sense_moved) sense_pairs(*m);
    for (ColliderRecord* m : sense_moved) m->sense_moved = false;
    sense_moved.clear();
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(),
                            [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
                found.end());
    std::size_t j = 0;
    for (const TriggerPair& p : pairs) {
        while (j < found.size() && found[j].key < p.key) ++j;
        if (j == found.size() || found[j].key != p.key) exits.push_back(p);
    }
    std::swap(pairs, found);
}

void PhysicsWorld::Impl::report_triggers() {
    exits.clear();
    // With nothing moved and nothing gone, every pair of the last step still stands.
    if (!sense_moved.empty() || sense_lost) settle_pairs();
    // The lists are settled before any component hears of them: a handler may enable,
    // disable or destroy colliders, which shows at the next step.
    for (const TriggerPair& p : exits) {
        if (!p.trigger->is_destroyed() && !p.other->is_destroyed()) {
            tell(p.trigger->object(), &Component::on_trigger_exit, *p.other);
            tell(p.other->object(), &Component::on_trigger_exit, *p.trigger);
        } else if (!p.trigger->is_destroyed()) {
            tell(p.trigger->object(), &Component::on_trigger_exit, *p.other);
        } else if (!p.other->is_destroyed()) {
            tell(p.other->object(), &Component::on_trigger_exit, *p.trigger);
        }
    }
    for (const TriggerPair& p : pairs) {
        // One turned off by an earlier handler hears no more; its exit comes next step.
        if (!p.trigger->is_enabled() || !p.other->is_enabled()) continue;
        tell(p.trigger->object(), &Component::on_trigger_stay, *p.other);
        if (p.trigger->is_enabled() && p.other->is_enabled())
            tell(p.other->object(), &Component::on_trigger_stay, *p.trigger);
    }
}

}  // namespace engine
