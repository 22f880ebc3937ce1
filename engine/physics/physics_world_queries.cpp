// Queries: rays, sphere casts and overlaps, in the dynamics world and, when asked, among
// the triggers.
#include "engine/physics/physics_world_impl.h"

#include "engine/scene/scene_object.h"

#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

// For a loose collider this is its one layer test, since resolve does not look at the mask for
// those; a rigid body passes here as a whole, and resolve then tests the layer of the part that
// was hit.
bool query_accepts(const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!(static_cast<uint32_t>(o->getUserIndex()) & mask)) return false;
    return triggers || !is_trigger_object(o);
}

// Sphere, capsule and box colliders are hit here, exactly, instead of by Bullet's
// iterative convex cast (most of a ray's cost among a herd's capsules): the hit goes to
// `cb` as Bullet's own test would give it. False leaves the object to Bullet's test.
bool take_primitive_hit(btCollisionWorld::RayResultCallback& cb, const btCollisionObject* o, const btVector3& from,
                        const btVector3& to) {
    const btCollisionShape* shape = o->getCollisionShape();
    // Only an unscaled shape is tested here; any local scaling leaves the object to Bullet.
    if (shape->getLocalScaling() != btVector3(1, 1, 1)) return false;
    const btTransform& pose = o->getWorldTransform();
    // The ray goes into the shape's own frame. The pose has no scale, and d is the whole way from
    // start to end, not a unit vector, so a fraction along it means the same as Bullet's hit
    // fraction.
    const glm::vec3 f = to_glm(pose.invXform(from)), d = to_glm(pose.invXform(to)) - f;
    std::optional<physics::RayEntry> hit;
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            hit = physics::ray_enters_sphere(f, d, static_cast<const btSphereShape*>(shape)->getRadius());
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            hit =
                physics::ray_enters_capsule(f, d, capsule->getUpAxis(), capsule->getRadius(), capsule->getHalfHeight());
            break;
        }
        case BOX_SHAPE_PROXYTYPE:
            hit = physics::ray_enters_box(f, d,
                                          to_glm(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()));
            break;
        // Any other shape goes to Bullet, among them the compound of a rigid body, whose hits come
        // back with the index of the child.
        default: return false;
    }
    // In NearestRay the closest fraction shrinks with each hit kept, so farther ones drop out
    // here. AllRays never lowers it, so there each hit before the ray's end passes.
    if (hit && hit->fraction < cb.m_closestHitFraction) {
        // The normal is turned into world space here, and the `true` below tells the callback so;
        // otherwise it would be rotated a second time.
        btVector3 normal = pose.getBasis() * to_bt(hit->normal);
        btCollisionWorld::LocalRayResult r(o, nullptr, normal, hit->fraction);
        cb.addSingleResult(r, true);
    }
    // True on a miss as well: the shape has been decided, and Bullet's test would only repeat the
    // work.
    return true;
}

// Keeps the nearest hit and the collider it belongs to. Primitive hits are recorded from inside
// needsCollision, which Bullet declares const, hence the const_cast; an instance must therefore
// not be a const object.
struct NearestRay : btCollisionWorld::ClosestRayResultCallback {
    uint32_t mask;
    bool triggers;
    const ColliderRecord* record = nullptr;
    NearestRay(const btVector3& from, const btVector3& to, uint32_t m, bool t)
        : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
    // Bullet asks this of every collider the ray's box walk meets, before its own test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // The filter has to come first, because take_primitive_hit records its hit at once. When
        // it has dealt with the object the answer is false, so that Bullet does not test the same
        // object again.
        return query_accepts(proxy, mask, triggers) &&
               !take_primitive_hit(const_cast<NearestRay&>(*this),
                                   static_cast<const btCollisionObject*>(proxy->m_clientObject), m_rayFromWorld,
                                   m_rayToWorld);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        // For a child of a compound Bullet passes the child's index in m_triangleIndex, which is
        // the part's slot in its body. Primitive hits carry no shape info and give -1, which a
        // loose collider ignores.
        const ColliderRecord* rec =
            resolve(r.m_collisionObject, nullptr, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, mask);
        // A part outside the mask must not shorten the ray: with the fraction left as it was, a
        // collider behind that part can still be found.
        if (!rec) return m_closestHitFraction;
        record = rec;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
};

// Adds a hit, keeping each collider's nearest only.
void add_hit(std::vector<RaycastHit>& out, const ColliderRecord& rec, glm::vec3 point, glm::vec3 normal,
             float distance) {
    // One collider can report many hits, such as several triangles of a mesh, so its entry is
    // replaced only by a nearer one; at equal distance the first stays.
    for (RaycastHit& h : out) {
        if (h.collider != rec.collider) continue;
        if (distance < h.distance) h = RaycastHit{rec.collider, &rec.collider->object(), point, normal, distance};
        return;
    }
    out.push_back(RaycastHit{rec.collider, &rec.collider->object(), point, normal, distance});
}

glm::vec3 unit(glm::vec3 v) {
    float l = glm::length(v);
    // A vector too short to normalize comes back as it is, so a zero normal stays zero instead of
    // turning into NaN.
    return l > 1e-12f ? v / l : v;
}

// Gathers hits instead of narrowing to one. It writes straight into the caller's vector, so a
// second pass over the triggers adds to what the first one found.
struct AllRays : btCollisionWorld::RayResultCallback {
    btVector3 from, to;
    float length;
    uint32_t mask;
    bool triggers;
    std::vector<RaycastHit>& out;
    AllRays(const btVector3& f, const btVector3& t, float len, uint32_t m, bool tr, std::vector<RaycastHit>& o)
        : from(f), to(t), length(len), mask(m), triggers(tr), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return query_accepts(proxy, mask, triggers) &&
               !take_primitive_hit(const_cast<AllRays&>(*this),
                                   static_cast<const btCollisionObject*>(proxy->m_clientObject), from, to);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        const ColliderRecord* rec =
            resolve(r.m_collisionObject, nullptr, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, mask);
        if (!rec) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        btVector3 p;
        p.setInterpolate3(from, to, r.m_hitFraction);
        // The fraction is of the length actually cast: 0.25 of a 20 m ray is a distance of 5.
        add_hit(out, *rec, to_glm(p), unit(to_glm(n)), r.m_hitFraction * length);
        return m_closestHitFraction;  // keep going: every hit is wanted
    }
};

// The sweep's counterpart of AllRays, with no shortcut for primitives: each accepted object gets
// Bullet's convex cast. The distance is how far the sphere's centre travelled before it touched.
struct AllSweeps : btCollisionWorld::ConvexResultCallback {
    float length;
    uint32_t mask;
    bool triggers;
    std::vector<RaycastHit>& out;
    AllSweeps(float len, uint32_t m, bool t, std::vector<RaycastHit>& o) : length(len), mask(m), triggers(t), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return query_accepts(proxy, mask, triggers); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        const ColliderRecord* rec = resolve(r.m_hitCollisionObject, nullptr,
                                            r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, mask);
        if (!rec) return m_closestHitFraction;
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Despite its name, m_hitPointLocal is in world space for a sweep; Bullet's own
        // closest-hit callback takes it so too.
        add_hit(out, *rec, to_glm(r.m_hitPointLocal), unit(to_glm(n)), r.m_hitFraction * length);
        return m_closestHitFraction;
    }
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe;
    uint32_t mask;
    bool triggers;
    std::vector<Collider*>& out;
    Overlaps(const btCollisionObject* p, uint32_t m, bool t, std::vector<Collider*>& o)
        : probe(p), mask(m), triggers(t), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return query_accepts(proxy, mask, triggers); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports contact points across a small gap, with a positive distance; only
        // touching (0) or penetrating (negative) ones count as an overlap.
        if (cp.getDistance() > 0) return 0;
        // Bullet may hand over the probe on either side, so the side that is not the probe is
        // found by its object, and its shape and index must come from that same side.
        const bool first = w0->getCollisionObject() != probe;
        const btCollisionObjectWrapper* other = first ? w0 : w1;
        const ColliderRecord* rec =
            resolve(other->getCollisionObject(), other->getCollisionShape(), first ? index0 : index1, mask);
        // A mesh or a body with several contact points reports the same collider repeatedly; it is
        // listed once.
        if (rec && std::find(out.begin(), out.end(), rec->collider) == out.end()) out.push_back(rec->collider);
        return 0;
    }
};

constexpr float kLongRay = 1000;          // m; rays longer than this are cut at the world's bounds
constexpr float kFirstStretch = 16;       // m; the first stretch of a ray looked along (see raycast)
constexpr float kStretchOverlap = 0.01f;  // m; each later stretch starts this far back

}  // namespace

namespace physics_detail {

// The collider a Bullet object carries; for a rigid body, its part `child` (the shape,
// when known, names it too). nullptr when the part is not on a layer in `mask`.
const ColliderRecord* resolve(const btCollisionObject* o, const btCollisionShape* shape, int child, uint32_t mask) {
    const auto* e = static_cast<const Entry*>(o->getUserPointer());
    if (!e) return nullptr;
    // A loose collider is returned without a look at `mask`; the callbacks' needsCollision has
    // already tested it.
    if (!e->is_body) return static_cast<const ColliderRecord*>(e);
    const auto* b = static_cast<const BodyRecord*>(e);
    const ColliderRecord* r = nullptr;
    // The shape's own record is preferred, but it counts only if it belongs to this body;
    // otherwise the child index decides, as the order of `parts` is that of the compound's
    // children.
    if (shape && shape->getUserPointer()) {
        r = static_cast<const ColliderRecord*>(shape->getUserPointer());
        if (r->body != b) r = nullptr;
    }
    if (!r && child >= 0 && static_cast<std::size_t>(child) < b->parts.size())
        r = b->parts[static_cast<std::size_t>(child)].get();
    if (!r || !((1u << r->layer) & mask)) return nullptr;
    return r;
}

}  // namespace physics_detail

bool PhysicsWorld::Impl::ray_ends(glm::vec3 origin, glm::vec3 direction, float max_distance, btVector3& from,
                                  btVector3& to, float& length) const {
    const float l = glm::length(direction);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(l > 1e-12f) || !(max_distance > 0)) return false;
    length = max_distance;
    if (length > kLongRay) {
        btVector3 lo, hi;
        broadphase->getBroadphaseAabb(lo, hi);
        // On each axis, the distance to the farther side of the world's bounds, so the ray can
        // cross them from wherever it starts. With bounds from -50 to 50 and the origin at 0 this
        // is (50, 50, 50), and the ray is cut at about 87.6 m. An infinite max_distance becomes
        // finite this way.
        glm::vec3 far = glm::max(glm::abs(origin - to_glm(lo)), glm::abs(origin - to_glm(hi)));
        length = std::min(length, glm::length(far) + 1);
    }
    from = to_bt(origin);
    to = to_bt(origin + direction / l * length);
    return true;
}

bool PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                           RaycastHit& out, bool hit_triggers) {
    btVector3 from, to;
    float length;
    if (!impl_->ray_ends(origin, direction, max_distance, from, to, length)) return false;
    // Bullet's broadphase walks a ray's whole length whatever it hits on the way, past every
    // collider box the line crosses: a long ray is cast in stretches, each four times the last,
    // nearest first, and the first stretch that hits holds the nearest hit. Each stretch
    // starts a little before the last one ended, so a surface on the seam is not missed.
    const btVector3 dir = (to - from) / length;
    const ColliderRecord* record = nullptr;
    btVector3 point(0, 0, 0), normal(0, 0, 0);
    float distance = 0;
    // Turns a hit's fraction of one stretch into a distance along the whole ray: 0.5 of the
    // stretch from 15.99 to 64 is about 40 m.
    auto keep = [&](const NearestRay& cb, float begin, float end) {
        record = cb.record;
        point = cb.m_hitPointWorld;
        normal = cb.m_hitNormalWorld;
        distance = begin + cb.m_closestHitFraction * (end - begin);
    };
    // A 100 m ray is cast from 0 to 16, from 15.99 to 64 and from 63.99 to 100, stopping at the
    // first stretch with a hit.
    for (float begin = 0, end = std::min(length, kFirstStretch);; end = std::min(length, end * 4)) {
        const btVector3 a = from + dir * begin, b = from + dir * end;
        NearestRay cb(a, b, layer_mask, hit_triggers);
        impl_->world->rayTest(a, b, cb);
        if (cb.record) {
            keep(cb, begin, end);
            break;
        }
        if (end >= length) break;
        begin = end - kStretchOverlap;
    }
    if (hit_triggers) {
        // The bounds of moved triggers lag behind until this call, so it must come before any test
        // in the trigger world.
        impl_->settle_triggers();
        NearestRay in_triggers(from, to, layer_mask, true);
        impl_->trigger_world->rayTest(from, to, in_triggers);
        // The triggers are cast along the whole ray at once, so the fraction is scaled by the full
        // length before the two distances are compared; at a tie the solid collider wins.
        if (in_triggers.record && (!record || in_triggers.m_closestHitFraction * length < distance))
            keep(in_triggers, 0, length);
    }
    // `out` is left untouched when nothing is hit.
    if (!record) return false;
    out.collider = record->collider;
    out.object = &record->collider->object();
    out.point = to_glm(point);
    out.normal = unit(to_glm(normal));
    out.distance = distance;
    return true;
}

void PhysicsWorld::raycast_all(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                               std::vector<RaycastHit>& out, bool hit_triggers) {
    // Cleared before the ray is checked, so a ray that can hit nothing gives an empty list, not
    // the last call's hits.
    out.clear();
    btVector3 from, to;
    float length;
    if (!impl_->ray_ends(origin, direction, max_distance, from, to, length)) return;
    AllRays cb(from, to, length, layer_mask, hit_triggers, out);
    impl_->world->rayTest(from, to, cb);
    if (hit_triggers) {
        impl_->settle_triggers();
        AllRays in_triggers(from, to, length, layer_mask, true, out);
        impl_->trigger_world->rayTest(from, to, in_triggers);
    }
    // Both passes append in the order Bullet meets the objects, so they are sorted together at the
    // end; hits at equal distance come in no set order.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

void PhysicsWorld::sphere_cast_all(glm::vec3 origin, float radius, glm::vec3 direction, float max_distance,
                                   uint32_t layer_mask, std::vector<RaycastHit>& out, bool hit_triggers) {
    out.clear();
    const float l = glm::length(direction);
    if (!(l > 1e-12f) || !(max_distance > 0) || !(radius > 0)) return;
    // Keeps the sweep's end finite for an infinite max_distance; unlike a ray, it is not cut at
    // the world's bounds.
    const float length = std::min(max_distance, 1e5f);
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), to_bt(origin));
    btTransform to(btQuaternion::getIdentity(), to_bt(origin + direction / l * length));
    AllSweeps cb(length, layer_mask, hit_triggers, out);
    impl_->world->convexSweepTest(&sphere, from, to, cb);
    if (hit_triggers) {
        impl_->settle_triggers();
        AllSweeps in_triggers(length, layer_mask, true, out);
        impl_->trigger_world->convexSweepTest(&sphere, from, to, in_triggers);
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

bool PhysicsWorld::linecast(glm::vec3 from, glm::vec3 to, uint32_t layer_mask, RaycastHit& out, bool hit_triggers) {
    // With both ends at the same point the direction is zero, and raycast returns false.
    return raycast(from, to - from, glm::length(to - from), layer_mask, out, hit_triggers);
}

void PhysicsWorld::overlap_sphere(glm::vec3 center, float radius, uint32_t layer_mask, std::vector<Collider*>& out,
                                  bool hit_triggers) {
    out.clear();
    if (!(radius > 0)) return;
    btSphereShape sphere(radius);
    // The probe is never added to a world; contactTest only needs its shape and pose, and Overlaps
    // knows it by its address.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(center)));
    Overlaps cb(&probe, layer_mask, hit_triggers, out);
    impl_->world->contactTest(&probe, cb);
    if (hit_triggers) {
        impl_->settle_triggers();
        // The same callback serves both worlds, as its `triggers` is true whenever this line is
        // reached, and its search of `out` covers the first pass too.
        impl_->trigger_world->contactTest(&probe, cb);
    }
}

}  // namespace engine
