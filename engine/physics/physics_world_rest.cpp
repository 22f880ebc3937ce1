// Characters at rest: a leaf each over the room its next move would look at, taken away
// when a solid collider comes into, leaves or moves through that room.
#include "engine/physics/physics_world_impl.h"

#include "engine/physics/character_body.h"
#include "engine/scene/scene_object.h"

namespace engine {

using namespace physics_detail;

void PhysicsWorld::Impl::rest_track(ColliderRecord& r, const btVector3& lo, const btVector3& hi) {
    btDbvtVolume room = btDbvtVolume::FromMM(lo, hi);
    if (r.rest) resting.update(r.rest, room);
    else r.rest = resting.insert(room, &r);
}

void PhysicsWorld::Impl::rest_untrack(ColliderRecord& r) {
    if (!r.rest) return;
    resting.remove(r.rest);
    r.rest = nullptr;
}

void PhysicsWorld::Impl::disturb(const btVector3& lo, const btVector3& hi) {
    struct Collect : btDbvt::ICollide {
        std::vector<ColliderRecord*>* out;
        void Process(const btDbvtNode* n) override { out->push_back(static_cast<ColliderRecord*>(n->data)); }
    } collect;
    disturbed.clear();
    collect.out = &disturbed;
    resting.collideTVNoStackAlloc(resting.m_root, btDbvtVolume::FromMM(lo, hi), rest_stack, collect);
    for (ColliderRecord* r : disturbed) rest_untrack(*r);
}

void PhysicsWorld::Impl::disturb_near(const btCollisionObject& o) {
    if (!resting.m_root) return;
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    if (proxy) {
        lo.setMin(proxy->m_aabbMin);
        hi.setMax(proxy->m_aabbMax);
    }
    disturb(lo, hi);
}

void PhysicsWorld::Impl::refit(btCollisionObject& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!resting.m_root || !proxy) {
        world->updateSingleAabb(&o);
        return;
    }
    btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
    world->updateSingleAabb(&o);
    lo.setMin(proxy->m_aabbMin);
    hi.setMax(proxy->m_aabbMax);
    disturb(lo, hi);
}

void PhysicsWorld::place_character(CharacterBody& c) {
    auto* r = static_cast<ColliderRecord*>(c.physics_handle);
    if (!r || r->kind != Kind::Character) return;
    impl_->rest_untrack(*r);
    if (c.radius != r->dims.x || c.height != r->dims.y) {
        impl_->remove(c);
        impl_->add(c);
        return;
    }
    r->version = c.object().transform().version();
    const btTransform pose = Impl::pose_of(*r);
    // Where it already is (a move that found it in place): its pairs and bounds still hold.
    if (pose.getOrigin() == r->object->getWorldTransform().getOrigin()) return;
    impl_->place(*r, pose);
}

void PhysicsWorld::rest_character(CharacterBody& c, glm::vec3 room_min, glm::vec3 room_max) {
    auto* r = static_cast<ColliderRecord*>(c.physics_handle);
    if (!r || r->kind != Kind::Character) return;  // not in the world (its scene is ending): nothing to keep
    impl_->rest_track(*r, to_bt(room_min), to_bt(room_max));
}

bool PhysicsWorld::keep_resting(CharacterBody& c) {
    auto* r = static_cast<ColliderRecord*>(c.physics_handle);
    // Its own capsule placed elsewhere by the pre-step sync took its leaf away too.
    if (!r || r->kind != Kind::Character || !r->rest) return false;
    // The character found its capsule where it rested: a turn changed the transform, not the
    // upright capsule, and the pre-step sync need not look.
    r->version = c.object().transform().version();
    return true;
}

}  // namespace engine
