// Colliders and rigid bodies coming into the world and leaving it, and the Bullet shapes
// they are given.
#include "engine/physics/physics_world_impl.h"

#include "engine/log/log.h"
#include "engine/physics/character_body.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cassert>
#include <cmath>

namespace engine {

using namespace physics_detail;

// Starts at the object itself and climbs, so the nearest enabled body wins. A disabled body is
// passed over, and its colliders join the next enabled one above or have none.
RigidBody* PhysicsWorld::Impl::enabled_body_of(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (auto* rb = p->get_component<RigidBody>(); rb && rb->is_enabled()) return rb;
    return nullptr;
}

// Gives the record its shape and the offset of the shape's centre from the object, in the object's
// unscaled units. A false result means the collider cannot take part, and add then drops the
// record. Data that Bullet reads by pointer is stored in the record so that it lives as long as
// the shape.
bool PhysicsWorld::Impl::build_shape(ColliderRecord& r) {
    Collider& c = *r.collider;
    const glm::vec3 s = r.scale;
    r.offset = c.center;
    switch (c.shape()) {
        case ColliderShape::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            // Negative sizes count as positive and flat ones get a minimum: size (-2, 0.1, 0) at
            // scale 1 gives half extents (1, 0.05, 0.0001). For half extents (1, 0.05, 1) the
            // margin set below is 0.2 × 0.05 = 0.01 rather than 0.04.
            glm::vec3 half = glm::max(glm::abs(b.size) * 0.5f * s, glm::vec3(1e-4f));
            auto box = std::make_unique<btBoxShape>(to_bt(half));
            // The margin lies inside the box; a thin box needs a thin one.
            box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
            r.shape = std::move(box);
            return true;
        }
        case ColliderShape::Sphere: {
            const auto& sp = static_cast<const SphereCollider&>(c);
            // A Bullet sphere has one radius, so the largest scale axis decides: radius 0.5 at
            // scale (1, 2, 1) becomes 1.
            r.shape = std::make_unique<btSphereShape>(std::max(std::abs(sp.radius) * std::max({s.x, s.y, s.z}), 1e-4f));
            return true;
        }
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            int axis = std::clamp(cap.direction, 0, 2);
            glm::vec3 sc = s;
            // A character's capsule stands along y and ignores the object's scale, whatever its
            // direction field says. dims keeps the radius and height it was built from.
            if (r.kind == Kind::Character) {
                axis = 1;
                sc = glm::vec3(1);
                r.dims = glm::vec3(cap.radius, cap.height, 0);
            }
            const float along = sc[axis];
            // The two axes across the capsule, found by wrapping round: for axis 1 they are 2 and
            // 0.
            const float across = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
            const float radius = std::max(std::abs(cap.radius) * across, 1e-4f);
            // Height includes the round ends, while Bullet wants the straight part alone. Height 2
            // with radius 0.5 leaves 1; height 0.8 would give -0.2 and is held at 0, which makes a
            // sphere.
            const float cylinder = std::max(0.0f, std::abs(cap.height) * along - 2 * radius);
            if (axis == 0) r.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            else if (axis == 1) r.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            else r.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            return true;
        }
        case ColliderShape::Terrain: {
            const auto& t = static_cast<const TerrainCollider&>(c);
            const int n = t.resolution;
            const auto& samples = t.samples();
            // Fewer than two samples a side would divide by zero in the step below. The product is
            // taken in size_t so that it cannot overflow an int, and the negated comparisons also
            // turn away a size that is NaN.
            if (n < 2 || samples.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n) ||
                !(t.size.x > 0) || !(t.size.z > 0)) {
                log::warn("terrain on '{}' has no height samples or no size; it takes no part in physics",
                          c.object().name());
                return false;
            }
            // Bullet's height field keeps a pointer to the samples instead of copying them, so the
            // record holds its own copy, which must not be resized while the shape lives.
            r.heights = samples;
            auto [lo_it, hi_it] = std::minmax_element(r.heights.begin(), r.heights.end());
            // Level ground still gets a thickness of a millimetre: samples all at 5 give 5 to
            // 5.001. The same two values place the centre below, so heights from 0 to 40 lift it
            // by 20.
            const float lo = *lo_it, hi = std::max(*hi_it, *lo_it + 1e-3f);
            auto field = std::make_unique<btHeightfieldTerrainShape>(n, n, r.heights.data(), lo, hi, 1, false);
            // n samples span n - 1 cells: 513 samples over 1024 m lie 2 m apart.
            const float step_x = t.size.x / static_cast<float>(n - 1), step_z = t.size.z / static_cast<float>(n - 1);
            field->setLocalScaling(btVector3(step_x * s.x, s.y, step_z * s.z));
            field->buildAccelerator(4);  // 4-cell chunks: long rays over the ground cost a third as much
            // Bullet centres a height field on its bounds; the object's field starts at its origin.
            r.offset = c.center + glm::vec3(t.size.x * 0.5f, (lo + hi) * 0.5f, t.size.z * 0.5f);
            r.shape = std::move(field);
            return true;
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            const int count = static_cast<int>(m.vertices.size());
            // Bullet's index array points at these vectors too. They must be complete before their
            // addresses are taken below, because growing them later would move the data.
            r.mesh_vertices.reserve(m.vertices.size() * 3);
            for (const glm::vec3& v : m.vertices) {
                glm::vec3 p = (c.center + v) * s;
                r.mesh_vertices.insert(r.mesh_vertices.end(), {p.x, p.y, p.z});
            }
            // An incomplete triangle at the end is left out: with 7 indices the loop runs for k =
            // 0 and 3 and stops at 6.
            for (std::size_t k = 0; k + 2 < m.triangles.size(); k += 3) {
                int a = m.triangles[k], b = m.triangles[k + 1], d = m.triangles[k + 2];
                if (a < 0 || b < 0 || d < 0 || a >= count || b >= count || d >= count) continue;  // bad data: skipped
                r.mesh_indices.insert(r.mesh_indices.end(), {a, b, d});
            }
            // This also catches a mesh without vertices, since every index then fails the range
            // test.
            if (r.mesh_indices.empty()) {
                log::warn("mesh collider on '{}' has no triangles; it takes no part in physics", c.object().name());
                return false;
            }
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(r.mesh_indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(r.mesh_indices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = count;
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(r.mesh_vertices.data());
            part.m_vertexStride = 3 * sizeof(float);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            r.mesh = std::make_unique<btTriangleIndexVertexArray>();
            r.mesh->addIndexedMesh(part, PHY_INTEGER);
            // Builds a tree over the triangles as they are now, with compressed bounds (the true).
            // The shape refers to r.mesh without owning it.
            r.shape = std::make_unique<btBvhTriangleMeshShape>(r.mesh.get(), true);
            r.offset = glm::vec3(0);  // centre and scale are in the vertices
            return true;
        }
    }
    return false;
}

// Brings a collider into the world: chooses its kind, builds its shape, then either hands it to a
// body or gives it a Bullet object of its own. Calling it for a collider already present does
// nothing. The handle is set only once the collider is really in, so one refused for its shape can
// be tried again.
void PhysicsWorld::Impl::add(Collider& c) {
    if (c.physics_handle || &c.scene() == ignored_scene) return;
    // Given once and kept: remove does not clear it, so a collider that regroup takes out and puts
    // back has the same id.
    if (!c.physics_id) c.physics_id = ++next_id;
    SceneObject& o = c.object();
    auto rec = std::make_unique<ColliderRecord>();
    rec->collider = &c;
    rec->layer = o.layer();
    const bool character = dynamic_cast<CharacterBody*>(&c) != nullptr;
    RigidBody* rb = character ? nullptr : enabled_body_of(o);
    const ColliderShape shape = c.shape();
    const bool convex =
        shape == ColliderShape::Box || shape == ColliderShape::Sphere || shape == ColliderShape::Capsule;
    // The order of the tests matters. A character ignores any body above it, and a trigger stays
    // loose even under one. Only then may a box, sphere or capsule become a part; a mesh or
    // terrain under a body ends up static.
    if (character) {
        rec->kind = Kind::Character;
    } else if (c.is_trigger) {
        rec->kind = Kind::Trigger;
    } else if (rb && convex) {
        rec->kind = Kind::OfBody;
    } else {
        rec->kind = Kind::Static;
        if (rb && !rb->is_kinematic)
            log::warn("collider on '{}' stays static: a dynamic rigid body takes boxes, spheres and capsules only",
                      o.name());
    }
    // The pair filter compares this. A trigger or static mesh under a body carries the body as
    // owner and so makes no pair with that body's parts.
    rec->owner = rb ? static_cast<const void*>(rb) : static_cast<const void*>(&o);
    rec->scale = scale_of(o);
    if (!build_shape(*rec)) return;
    // The record lives on the heap, so this pointer stays good when the unique_ptr is moved into a
    // list or the list grows.
    rec->shape->setUserPointer(rec.get());
    rec->version = o.transform().version();
    if (rec->kind == Kind::OfBody) {
        add_part(*rb, std::move(rec));
        return;
    }
    const btTransform pose = pose_of(*rec);
    if (rec->kind == Kind::Character) {
        // Mass 0 and the kinematic flag mean that Bullet does not move the character, though
        // dynamic bodies still collide with it. It may not fall asleep, so a body that overlaps it
        // keeps the world simulating.
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, rec->shape.get());
        info.m_startWorldTransform = pose;
        auto body = std::make_unique<btRigidBody>(info);
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
        rec->object = std::move(body);
    } else {
        rec->object = std::make_unique<btCollisionObject>();
        rec->object->setCollisionShape(rec->shape.get());
        rec->object->setWorldTransform(pose);
        if (rec->kind == Kind::Trigger)
            rec->object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                           btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    rec->object->setUserPointer(rec.get());
    // Layer 5 is stored as the bit 32, the same form in which a body's index joins the layers of
    // several parts.
    rec->object->setUserIndex(static_cast<int>(1u << rec->layer));
    // Has to precede fit, which reads lo and hi.
    rec->shape->getAabb(pose, rec->lo, rec->hi);
    if (rec->kind == Kind::Character) {
        world->addRigidBody(static_cast<btRigidBody*>(rec->object.get()), group_of(rec->layer), mask_of(rec->layer));
        fit(*rec, false);
    } else if (rec->kind == Kind::Trigger) {
        trigger_world->addCollisionObject(rec->object.get(), group_of(rec->layer), mask_of(rec->layer));
    } else {
        // A static collider counts as asleep. Were it active, any sleeping body lying on it would
        // make simulating() return true at every step.
        rec->object->setActivationState(ISLAND_SLEEPING);
        world->addCollisionObject(rec->object.get(), group_of(rec->layer), mask_of(rec->layer));
        fit(*rec, false);
        // Comes after the collider is in the broadphase, as it finds the bodies to wake through
        // the pairs just made.
        wake_bodies_paired_with(*rec->object);
    }
    if (rec->kind != Kind::Trigger) disturb_near(*rec->object);
    // The index the record is about to get in loose; remove relies on it. All uses of rec stand
    // before the push_back, which leaves the local pointer empty.
    rec->slot = loose.size();
    c.physics_handle = rec.get();
    sense_track(*rec);
    watch(*rec);
    loose.push_back(std::move(rec));
}

// Brings the broadphase bounds in line with r.lo and r.hi and rouses the resting characters
// nearby. Without moving the bounds are tight; with it they get slack s, so a collider reaching to
// x = 2 has bounds to 2 + s plus the margin and leaves the tree alone until it passes them.
void PhysicsWorld::Impl::fit(ColliderRecord& r, bool moving) {
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btBroadphaseProxy* proxy = r.object->getBroadphaseHandle();
    // Copies, not references: setAabb overwrites the proxy, and the old bounds are still needed
    // for the union at the end.
    btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
    const btVector3 want_lo = r.lo - margin, want_hi = r.hi + margin;
    // An animal walking a few centimetres a step would leave its bounds, be taken out of
    // the broadphase's tree, put back and searched for new pairs each step. A collider
    // that moves gets bounds kMovingSlack wider all round instead, and keeps them for as
    // long as it stays inside: the pairs it may have are the same or more, never fewer.
    const bool inside = moving && lo.x() <= want_lo.x() && lo.y() <= want_lo.y() && lo.z() <= want_lo.z() &&
                        want_hi.x() <= hi.x() && want_hi.y() <= hi.y() && want_hi.z() <= hi.z();
    if (!inside) {
        const btScalar s = moving ? kMovingSlack : 0;
        broadphase->setAabb(proxy, want_lo - btVector3(s, s, s), want_hi + btVector3(s, s, s), dispatcher.get());
    }
    if (!resting.m_root) return;
    // The characters at rest between where it was and where it is move again.
    lo.setMin(proxy->m_aabbMin);
    hi.setMax(proxy->m_aabbMax);
    disturb(lo, hi);
}

// Moves a loose collider to a new pose. A solid one is refitted at once; a trigger is only listed,
// and its bounds in the trigger world wait for settle_triggers, so several moves in between cost
// one update.
void PhysicsWorld::Impl::place(ColliderRecord& r, const btTransform& pose) {
    r.object->setWorldTransform(pose);
    r.shape->getAabb(pose, r.lo, r.hi);
    if (r.kind == Kind::Trigger) {
        // The flag keeps a trigger from being listed twice, and stale_slot lets remove take it off
        // the list without a search.
        if (!r.stale) {
            r.stale = true;
            r.stale_slot = stale_triggers.size();
            stale_triggers.push_back(&r);
        }
    } else {
        // A body asleep on or beside a static collider wakes when it moves away or in.
        const bool is_static = r.kind == Kind::Static;
        // Called on both sides of fit, because fit may end pairs with bodies left behind and begin
        // pairs with bodies moved into; each call sees just the pairs of that moment.
        if (is_static) wake_bodies_paired_with(*r.object);
        fit(r, true);
        if (is_static) wake_bodies_paired_with(*r.object);
        else world->kinematic_moved(*static_cast<btRigidBody*>(r.object.get()));
    }
    sense_track(r);
}

// Until this runs, the trigger world's tree holds the old bounds of every listed trigger. Clearing
// the flag lets the next move list it again.
void PhysicsWorld::Impl::settle_triggers() {
    for (ColliderRecord* r : stale_triggers) {
        trigger_world->updateSingleAabb(r->object.get());
        r->stale = false;
    }
    stale_triggers.clear();
}

// Goes through all pairs, since the cache has no list per object; the cost grows with the pairs in
// the world. It must run while the object still has its proxy and pairs, so before any removal.
void PhysicsWorld::Impl::wake_bodies_paired_with(const btCollisionObject& o) {
    btOverlappingPairCache& cache = *world->getPairCache();
    const int n = cache.getNumOverlappingPairs();
    if (n == 0) return;
    const btBroadphaseProxy* h = o.getBroadphaseHandle();
    const btBroadphasePair* p = cache.getOverlappingPairArrayPtr();
    for (int i = 0; i < n; ++i) {
        const btBroadphaseProxy* other =
            p[i].m_pProxy0 == h ? p[i].m_pProxy1 : (p[i].m_pProxy1 == h ? p[i].m_pProxy0 : nullptr);
        if (!other) continue;
        auto* body = static_cast<btCollisionObject*>(other->m_clientObject);
        // Static colliders are left asleep, as waking one would keep simulating() true.
        if (!body->isStaticOrKinematicObject()) body->activate();
    }
}

// Tells whether this step needs Bullet's solver. An awake dynamic body is enough. Failing that, so
// is any pair with an active member: the filter keeps out pairs of two static or kinematic
// objects, so such a pair is, for instance, a sleeping crate with a character standing against it.
bool PhysicsWorld::Impl::simulating() const {
    for (const auto& b : bodies)
        if (!b->kinematic && b->body->isActive()) return true;
    btOverlappingPairCache& cache = *world->getPairCache();
    const int n = cache.getNumOverlappingPairs();
    // The array's first element is asked for only when there is one.
    const btBroadphasePair* p = n ? cache.getOverlappingPairArrayPtr() : nullptr;
    for (int i = 0; i < n; ++i)
        if (static_cast<const btCollisionObject*>(p[i].m_pProxy0->m_clientObject)->isActive() ||
            static_cast<const btCollisionObject*>(p[i].m_pProxy1->m_clientObject)->isActive())
            return true;
    return false;
}

// Links a loose record to its object and scene. An object may carry several colliders, so its
// handle heads a list chained through next_on_object, newest first. Scenes are counted by their
// loose colliders. unwatch undoes each of these steps.
void PhysicsWorld::Impl::watch(ColliderRecord& r) {
    SceneObject& o = r.collider->object();
    o.watch_moves(true);
    r.next_on_object = static_cast<ColliderRecord*>(o.physics_handle);
    o.physics_handle = &r;
    Scene* scene = &o.scene();
    auto it =
        std::find_if(watched_scenes.begin(), watched_scenes.end(), [scene](const auto& w) { return w.first == scene; });
    if (it == watched_scenes.end()) watched_scenes.emplace_back(scene, 1);
    else ++it->second;
    if (r.kind == Kind::Character) characters.push_back(&r);
}

void PhysicsWorld::Impl::unwatch(ColliderRecord& r) {
    SceneObject& o = r.collider->object();
    o.watch_moves(false);
    auto* first = static_cast<ColliderRecord*>(o.physics_handle);
    assert(first && "a loose collider's object leads to its records");
    // Walks the links rather than the records, so taking out the first is no special case: it
    // changes the local first, which is written back below and is null once the list is empty.
    for (ColliderRecord** link = &first; *link; link = &(*link)->next_on_object) {
        if (*link != &r) continue;
        *link = r.next_on_object;
        break;
    }
    o.physics_handle = first;
    r.next_on_object = nullptr;
    Scene* scene = &o.scene();
    auto it =
        std::find_if(watched_scenes.begin(), watched_scenes.end(), [scene](const auto& w) { return w.first == scene; });
    // The count drops inside the condition; the scene leaves the list with its last loose
    // collider.
    if (it != watched_scenes.end() && --it->second == 0) watched_scenes.erase(it);
    // Relies on watch having listed the character: erasing with find's end result would be
    // undefined.
    if (r.kind == Kind::Character) characters.erase(std::find(characters.begin(), characters.end(), &r));
}

// Hands a shape to the rigid body above it. The body's record is made with its first part and goes
// with its last, so a RigidBody without usable colliders has no Bullet body.
void PhysicsWorld::Impl::add_part(RigidBody& rb, std::unique_ptr<ColliderRecord> rec) {
    auto* b = static_cast<BodyRecord*>(rb.physics_handle);
    if (!b) {
        auto nb = std::make_unique<BodyRecord>();
        nb->is_body = true;
        nb->rb = &rb;
        nb->owner = &rb;
        nb->slot = bodies.size();
        // These start as the component's own velocities, the same values that rebuild_body gives
        // the new Bullet body.
        nb->velocity_written = rb.velocity;
        nb->angular_written = rb.angular_velocity;
        b = nb.get();
        rb.physics_handle = b;
        bodies.push_back(std::move(nb));
    }
    rec->body = b;
    rec->collider->physics_handle = rec.get();
    b->parts.push_back(std::move(rec));
    ++part_count;
    rebuild_body(*b);
}

// Builds the compound from the current parts and reads all settings from the component again. The
// body is taken out and added back, since its layer group and mask are given on adding. An
// existing Bullet body is kept, and with it its velocity; only a new one starts from the
// component's.
void PhysicsWorld::Impl::rebuild_body(BodyRecord& b) {
    RigidBody& rb = *b.rb;
    if (b.body) {
        // The surroundings of the old place are told first, while the body still has the bounds
        // and pairs that removal takes away.
        disturb_near(*b.body);
        wake_bodies_paired_with(*b.body);
        world->removeRigidBody(b.body.get());
    }
    const btTransform pose = body_pose(rb);
    // Parts are stored relative to the body: with an unrotated body at x = 10, a part at x = 12
    // becomes a child at x = 2.
    const btTransform inverse = pose.inverse();
    // No tree over the parts: a body has few, and Bullet's tree allocates on every ray.
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.parts.size()));
    uint32_t bits = 0;
    for (std::size_t i = 0; i < b.parts.size(); ++i) {
        ColliderRecord& p = *b.parts[i];
        // Numbers the parts afresh; remove depends on this after erasing one from the middle.
        p.slot = i;
        p.layer = p.collider->object().layer();
        compound->addChildShape(inverse * pose_of(p), p.shape.get());
        // Parts on layers 1 and 4 give 2 + 16 = 18. This goes to the user index, whereas the
        // collision group below comes from the body's own layer.
        bits |= 1u << p.layer;
    }
    b.kinematic = rb.is_kinematic;
    b.use_gravity = rb.use_gravity;
    b.freeze = rb.freeze_rotation;
    // Bullet reads mass 0 as immovable, so a dynamic body keeps at least a trace of mass; a
    // kinematic one gets the 0 on purpose.
    b.mass = std::max(rb.mass, 1e-4f);
    b.drag = rb.drag;
    b.angular_drag = rb.angular_drag;
    b.layer = rb.object().layer();
    b.version = rb.object().transform().version();
    const float mass = b.kinematic ? 0.0f : b.mass;
    btVector3 inertia(0, 0, 0);
    if (mass > 0) compound->calculateLocalInertia(mass, inertia);
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
        info.m_startWorldTransform = pose;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setLinearVelocity(to_bt(rb.velocity));
        b.body->setAngularVelocity(to_bt(rb.angular_velocity));
    } else {
        b.body->setCollisionShape(compound.get());
        b.body->setMassProps(mass, inertia);
        b.body->updateInertiaTensor();
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
    }
    // Frees the previous compound, so it has to wait until the body points to the new one.
    b.compound = std::move(compound);
    // Must follow setMassProps, which marks a body of mass 0 as static; a kinematic body should
    // carry the kinematic flag alone.
    int flags =
        b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) {
        b.body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        b.body->setCollisionFlags(flags);
        // Forced, because setActivationState does not leave DISABLE_DEACTIVATION, the state of a
        // body that was kinematic until now.
        b.body->forceActivationState(ACTIVE_TAG);
        b.body->setDeactivationTime(0);
    }
    b.body->setAngularFactor(b.freeze ? 0.0f : 1.0f);
    b.body->setDamping(damping(b.drag), damping(b.angular_drag));
    apply_gravity(b);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(static_cast<int>(bits));
    world->addRigidBody(b.body.get(), group_of(b.layer), mask_of(b.layer));
    world->updateSingleAabb(b.body.get());
    if (b.kinematic) world->kinematic_moved(*b.body);
    else world->forget(*b.body);
    disturb_near(*b.body);
    for (auto& p : b.parts) p->version = p->collider->object().transform().version();
    b.sense_moved = true;
}

// Has to run before the body is added, as Bullet then gives world gravity to dynamic bodies
// without the disable flag, and after the mass is set, because Bullet keeps gravity as a force
// scaled by mass.
void PhysicsWorld::Impl::apply_gravity(BodyRecord& b) {
    int flags = b.body->getFlags();
    if (b.use_gravity) {
        b.body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(to_bt(gravity));
    } else {
        b.body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(btVector3(0, 0, 0));
    }
}

// Takes a collider out and destroys its record; one that is not in the world is ignored, so a
// second call does no harm. The lists that hold raw pointers to the record are cleaned before it
// dies.
void PhysicsWorld::Impl::remove(Collider& c) {
    auto* rec = static_cast<ColliderRecord*>(c.physics_handle);
    if (!rec) return;
    c.physics_handle = nullptr;
    if (rec->kind == Kind::OfBody) {
        BodyRecord& b = *rec->body;
        sense_untrack(*rec);
        // The parts behind it move down and their slots are wrong until rebuild_body numbers them
        // again.
        b.parts.erase(b.parts.begin() + static_cast<std::ptrdiff_t>(rec->slot));
        --part_count;
        if (b.parts.empty()) {
            destroy_body(b);
        } else {
            rebuild_body(b);
        }
        return;
    }
    sense_untrack(*rec);
    unwatch(*rec);
    // The notices to characters and bodies come before removeCollisionObject, which takes away the
    // proxy and pairs they depend on.
    if (rec->kind != Kind::Trigger) disturb_near(*rec->object);
    rest_untrack(*rec);
    if (rec->kind == Kind::Static) wake_bodies_paired_with(*rec->object);
    if (rec->kind == Kind::Character) world->forget(*static_cast<btRigidBody*>(rec->object.get()));
    if (rec->stale) unlist(stale_triggers, rec->stale_slot, &ColliderRecord::stale_slot);
    world_of(*rec).removeCollisionObject(rec->object.get());
    const std::size_t slot = rec->slot;
    // The last record fills the gap, so nothing else moves: removing slot 1 of 5 puts the record
    // from slot 4 there and corrects its slot. pop_back then destroys the removed one.
    if (slot + 1 != loose.size()) {
        std::swap(loose[slot], loose.back());
        loose[slot]->slot = slot;
    }
    loose.pop_back();
}

// Neighbours are woken and the world forgets the body while it still exists. The slot is copied
// because pop_back destroys b itself, which the caller must not use afterwards.
void PhysicsWorld::Impl::destroy_body(BodyRecord& b) {
    disturb_near(*b.body);
    wake_bodies_paired_with(*b.body);
    world->forget(*b.body);
    world->removeRigidBody(b.body.get());
    b.rb->physics_handle = nullptr;
    const std::size_t slot = b.slot;
    if (slot + 1 != bodies.size()) {
        std::swap(bodies[slot], bodies.back());
        bodies[slot]->slot = slot;
    }
    bodies.pop_back();
}

// Sorts the colliders below a body anew after it was enabled or disabled. All are removed before
// any is added, so the old body record is gone and enabled_body_of alone decides where each goes:
// into this body, into one further up, or loose.
void PhysicsWorld::Impl::regroup(RigidBody& rb) {
    if (&rb.scene() == ignored_scene) return;
    std::vector<Collider*> below;
    rb.object().get_components_in_children<Collider>(below, true);
    for (Collider* c : below) remove(*c);
    for (Collider* c : below)
        if (c->is_enabled()) add(*c);
}

}  // namespace engine
