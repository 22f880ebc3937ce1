// Sensing: the trees of triggers and solid colliders per layer, and the pairs of the
// colliders that moved with them.
#include "engine/physics/physics_world_impl.h"

#include "engine/scene/scene_object.h"

#include <LinearMath/btAabbUtil2.h>

namespace engine {

using namespace physics_detail;

// Finds which triggers touch which colliders by keeping loosely fitted leaves in bounding-volume
// trees, one set per layer, and testing the colliders that moved. sense_track refits a leaf and
// lists its record in sense_moved; settle_pairs runs sense_pairs over that list, which gathers
// candidates from the trees, narrows them by owner, layer and tight bounds, and lets touching
// decide. Hits are appended to found. Parts of a body are measured through a scratch object, so a
// pointer from sense_object holds only until that scratch is filled again.
const btCollisionObject* PhysicsWorld::Impl::sense_object(const ColliderRecord& r, btCollisionObject& scratch) {
    if (r.kind != Kind::OfBody) return r.object.get();
    scratch.setCollisionShape(r.shape.get());
    scratch.setWorldTransform(part_pose(r));
    return &scratch;
}

// Body parts get their bounds from their pose here; other kinds must arrive with r.lo and r.hi up
// to date. Solids that is_ground accepts get neither a leaf nor a place in sense_moved.
void PhysicsWorld::Impl::sense_track(ColliderRecord& r) {
    static constexpr btScalar kLeafMargin = 0.25f;  // m around the collider's bounds
    if (r.kind != Kind::Trigger && is_ground(&r)) return;
    if (r.kind == Kind::OfBody) r.shape->getAabb(part_pose(r), r.lo, r.hi);
    btDbvtVolume v = btDbvtVolume::FromMM(r.lo, r.hi);
    btDbvt& tree = (r.kind == Kind::Trigger ? trigger_trees : solid_trees)[r.layer];
    // The margin saves tree updates for small moves. A collider spanning 0 to 1 on x gets a leaf
    // from -0.25 to 1.25: at 0.2 to 1.2 the leaf stays, at 0.3 to 1.3 it is refitted to 0.05 to
    // 1.55.
    if (!r.sense || !r.sense->volume.Contain(v)) {
        v.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
        if (r.sense) {
            tree.update(r.sense, v);
        } else {
            r.sense = tree.insert(v, &r);
            (r.kind == Kind::Trigger ? trigger_layers : solid_layers) |= 1u << r.layer;
        }
    }
    // Listed once however often it moves before the pairs are settled; the slot remembers its
    // index so that sense_untrack can take it out.
    if (!r.sense_moved) {
        r.sense_moved = true;
        r.sense_slot = sense_moved.size();
        sense_moved.push_back(&r);
    }
}

void PhysicsWorld::Impl::sense_untrack(ColliderRecord& r) {
    if (r.sense) {
        btDbvt& tree = (r.kind == Kind::Trigger ? trigger_trees : solid_trees)[r.layer];
        tree.remove(r.sense);
        // A layer's bit means its tree has leaves, so the last leaf out clears it.
        if (tree.m_leaves == 0) (r.kind == Kind::Trigger ? trigger_layers : solid_layers) &= ~(1u << r.layer);
        // Makes report_triggers settle the pairs even when no collider moved; otherwise the last
        // step's pairs would simply stand.
        sense_lost = true;
    }
    r.sense = nullptr;
    if (r.sense_moved) unlist(sense_moved, r.sense_slot, &ColliderRecord::sense_slot);
    r.sense_moved = false;
}

// Reduces a shape to a segment and a radius; a sphere is a segment of zero length. Scaled shapes
// and other types give nullopt, which sends touching to Bullet.
std::optional<physics::RoundShape> PhysicsWorld::Impl::round_shape(const btCollisionObject& o) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (shape->getLocalScaling() != btVector3(1, 1, 1)) return std::nullopt;
    const btTransform& pose = o.getWorldTransform();
    const glm::vec3 centre = to_glm(pose.getOrigin());
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        return physics::RoundShape{centre, centre, static_cast<const btSphereShape*>(shape)->getRadius()};
    if (shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return std::nullopt;
    const auto* capsule = static_cast<const btCapsuleShape*>(shape);
    // Half the segment between the cap centres, turned into world space. An upright capsule at the
    // origin with half height 0.5 runs from y -0.5 to 0.5, its caps reaching a radius further.
    const glm::vec3 half = to_glm(pose.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight());
    return physics::RoundShape{centre - half, centre + half, capsule->getRadius()};
}

// Both sides must be round for the exact test; one box is enough to need Bullet's contact test,
// where a distance of exactly 0 counts as touching.
bool PhysicsWorld::Impl::touching(const btCollisionObject* a, const btCollisionObject* b, btCollisionWorld& w) {
    // Spheres and capsules (the animals' volumes, their bodies and the player's) are
    // measured exactly, without Bullet's iterative contact search.
    if (const auto ra = round_shape(*a)) {
        if (const auto rb = round_shape(*b)) return physics::round_shapes_touch(*ra, *rb);
    }
    struct Touch : btCollisionWorld::ContactResultCallback {
        bool hit = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (cp.getDistance() <= 0) hit = true;  // near is not touching
            return 0;
        }
    } touch;
    w.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), touch);
    return touch.hit;
}

// A moved trigger looks for triggers and solids, a moved solid for triggers only, since two solids
// make no pair. When both sides moved, the pair is found twice and settle_pairs drops the copy by
// its key.
void PhysicsWorld::Impl::sense_pairs(ColliderRecord& m) {
    struct Candidates : btDbvt::ICollide {
        std::vector<ColliderRecord*>* out;
        void Process(const btDbvtNode* n) override { out->push_back(static_cast<ColliderRecord*>(n->data)); }
    } collect;
    static thread_local std::vector<ColliderRecord*> candidates;
    candidates.clear();
    collect.out = &candidates;
    const btCollisionObject* om = sense_object(m, scratch_m);
    const btDbvtVolume v = btDbvtVolume::FromMM(m.lo, m.hi);
    const bool is_trigger = m.kind == Kind::Trigger;
    // The layers it meets whose trees have leaves to find.
    for (uint32_t meets = matrix[m.layer] & (trigger_layers | (is_trigger ? solid_layers : 0)); meets;
         meets &= meets - 1) {
        // Takes the lowest set bit, which the loop then clears: a mask of 10 visits layers 1 and
        // 3.
        const int layer = __builtin_ctz(meets);
        // The mask joins both kinds of tree for a trigger, so a layer in it may have leaves in
        // only one of them.
        if (trigger_trees[layer].m_root) trigger_trees[layer].collideTV(trigger_trees[layer].m_root, v, collect);
        if (is_trigger && solid_trees[layer].m_root)
            solid_trees[layer].collideTV(solid_trees[layer].m_root, v, collect);
    }
    for (ColliderRecord* o : candidates) {
        // The mask above asked whether m's layer meets o's; this asks the reverse, so both rows of
        // the matrix must agree.
        if (o == &m || o->owner == m.owner || !((matrix[o->layer] >> m.layer) & 1u)) continue;
        if (!TestAabbAgainstAabb2(m.lo, m.hi, o->lo, o->hi)) continue;  // only near its loose leaf
        if (!touching(om, sense_object(*o, scratch_o), *world)) continue;
        Collider* ca = m.collider;
        Collider* cb = o->collider;
        const bool to = o->kind == Kind::Trigger;
        // The pair is the same whichever side is the trigger, should that change.
        const bool m_first = is_trigger && (!to || ca->physics_id < cb->physics_id);
        // The smaller id fills the high half, so ids 7 and 3 give the same key, 3 above 7,
        // whichever of them moved.
        const uint32_t lo_id = std::min(ca->physics_id, cb->physics_id),
                       hi_id = std::max(ca->physics_id, cb->physics_id);
        found.push_back({m_first ? ca : cb, m_first ? cb : ca, (uint64_t{lo_id} << 32) | hi_id});
    }
}

}  // namespace engine
