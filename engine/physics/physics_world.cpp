#include "engine/physics/physics_world.h"

#include "engine/log/log.h"
#include "engine/physics/character_body.h"
#include "engine/physics/colliders.h"
#include "engine/physics/primitive_shapes.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btAabbUtil2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <optional>

namespace engine {
namespace {

btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion to_bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::quat to_glm(const btQuaternion& q) {
    glm::quat r;
    r.x = q.x();
    r.y = q.y();
    r.z = q.z();
    r.w = q.w();
    return r;
}

bool is_trigger_object(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Static: no rigid body above it; Trigger: reports overlaps only; Character: a character
// body's capsule; OfBody: one of the shapes of a rigid body's Bullet body.
enum class Kind : uint8_t { Static, Trigger, Character, OfBody };

struct BodyRecord;

// What every Bullet object's user pointer points at.
struct Entry {
    bool is_body = false;
    bool kinematic_listed = false;  // a kinematic Bullet body whose velocity is taken at the next step
    // Colliders of one object, or of one rigid body, never pair with each other.
    const void* owner = nullptr;
};

struct ColliderRecord : Entry {
    Collider* collider = nullptr;
    Kind kind = Kind::Static;
    int layer = 0;
    uint64_t version = 0;  // the transform's version when the Bullet pose was last set
    glm::vec3 scale{1};    // the object's scale the shape was built for
    glm::vec3 dims{0};     // a character's radius and height the shape was built for
    glm::vec3 offset{0};   // the local point (before scale) the Bullet origin sits at
    BodyRecord* body = nullptr;
    std::size_t slot = 0;  // in the loose list, or in the body's parts (= child index)
    // Its shape's bounds in the world where it was last placed, without margins.
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    bool stale = false;                        // a trigger whose bounds in the query world lag behind it
    btDbvtNode* sense = nullptr;               // its leaf in the sensing trees; none for the ground
    btDbvtNode* rest = nullptr;                // a character's leaf in the tree of those at rest
    bool sense_moved = false;                  // its pairs with triggers are looked at again this step
    std::size_t sense_slot = 0;                // in the sensing's moved list, while listed there
    std::size_t stale_slot = 0;                // in the stale triggers, while stale
    ColliderRecord* next_on_object = nullptr;  // the next loose collider of the same object
    // Shape data that Bullet reads in place; destroyed after the shape.
    std::vector<float> heights;
    std::vector<float> mesh_vertices;
    std::vector<int> mesh_indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // none for a body's part
};

struct BodyRecord : Entry {
    RigidBody* rb = nullptr;
    std::vector<std::unique_ptr<ColliderRecord>> parts;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    // The settings the Bullet body was given, to notice a script's changes.
    bool kinematic = false, use_gravity = true, freeze = false;
    float mass = 1, drag = 0, angular_drag = 0;
    int layer = 0;
    uint64_t version = 0;
    glm::vec3 velocity_written{0}, angular_written{0};
    std::size_t slot = 0;
    bool sense_moved = false;  // moved by a script or rebuilt: its parts' leaves follow after the step
};

// The dynamics world with Bullet's per-object passes narrowed to what moves. Bullet's own
// step visits every object each step: it re-fits the bounds of every awake one and takes
// the velocity of every kinematic one. Here the sync fits what it moved as it moves it, the
// step fits only the awake dynamic bodies, and only the kinematic bodies that moved since
// their last step (or still have a velocity from it) have their velocity taken.
class StepWorld : public btDiscreteDynamicsWorld {
public:
    StepWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
              const std::vector<std::unique_ptr<BodyRecord>>& bodies)
        : btDiscreteDynamicsWorld(d, b, s, c), bodies_(bodies) {}

    // A kinematic body was placed: its velocity comes from the move at the next step.
    void kinematic_moved(btRigidBody& body) {
        Entry& e = *static_cast<Entry*>(body.getUserPointer());
        if (e.kinematic_listed) return;
        e.kinematic_listed = true;
        moving_.push_back(&body);
    }
    // The body leaves the world or stops being kinematic.
    void forget(btRigidBody& body) {
        Entry& e = *static_cast<Entry*>(body.getUserPointer());
        if (!e.kinematic_listed) return;
        e.kinematic_listed = false;
        moving_.erase(std::find(moving_.begin(), moving_.end(), &body));
    }
    void forget_all() {
        for (btRigidBody* b : moving_) static_cast<Entry*>(b->getUserPointer())->kinematic_listed = false;
        moving_.clear();
    }

    // A step with no dynamic body awake and none in a pair with anything awake: Bullet
    // would integrate, solve and move nothing. The kinematic velocities are taken as in
    // a full step, and the broadphase settles the bounds the sync moved.
    void rest_step(btScalar dt) {
        saveKinematicState(dt);
        computeOverlappingPairs();
    }

    void updateAabbs() override {
        for (const auto& b : bodies_)
            if (!b->kinematic && b->body->isActive()) updateSingleAabb(b->body.get());
    }

    void saveKinematicState(btScalar dt) override {
        // One that stood still since its last step has no velocity now, and leaves the list.
        std::size_t kept = 0;
        for (btRigidBody* k : moving_) {
            k->saveKinematicState(dt);
            if (k->getLinearVelocity().isZero() && k->getAngularVelocity().isZero())
                static_cast<Entry*>(k->getUserPointer())->kinematic_listed = false;
            else moving_[kept++] = k;
        }
        moving_.resize(kept);
    }

private:
    const std::vector<std::unique_ptr<BodyRecord>>& bodies_;
    std::vector<btRigidBody*> moving_;  // kinematic bodies whose velocity is taken at the next step
};

// The collider a Bullet object carries; for a rigid body, its part `child` (the shape,
// when known, names it too). nullptr when the part is not on a layer in `mask`.
const ColliderRecord* resolve(const btCollisionObject* o, const btCollisionShape* shape, int child, uint32_t mask) {
    const auto* e = static_cast<const Entry*>(o->getUserPointer());
    if (!e) return nullptr;
    if (!e->is_body) return static_cast<const ColliderRecord*>(e);
    const auto* b = static_cast<const BodyRecord*>(e);
    const ColliderRecord* r = nullptr;
    if (shape && shape->getUserPointer()) {
        r = static_cast<const ColliderRecord*>(shape->getUserPointer());
        if (r->body != b) r = nullptr;
    }
    if (!r && child >= 0 && static_cast<std::size_t>(child) < b->parts.size())
        r = b->parts[static_cast<std::size_t>(child)].get();
    if (!r || !((1u << r->layer) & mask)) return nullptr;
    return r;
}

bool query_accepts(const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!(static_cast<uint32_t>(o->getUserIndex()) & mask)) return false;
    return triggers || !is_trigger_object(o);
}

// A static terrain or mesh collider: the ground and large static surfaces.
bool is_ground(const Entry* e) {
    if (!e || e->is_body) return false;
    const auto* r = static_cast<const ColliderRecord*>(e);
    if (r->kind != Kind::Static || !r->collider) return false;
    const ColliderShape shape = r->collider->shape();
    return shape == ColliderShape::Terrain || shape == ColliderShape::Mesh;
}

// Which broadphase pairs exist: layers per the matrix, no solid pair without a dynamic
// body in it, no trigger with the ground, nothing within one object or one rigid body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!is_trigger_object(a) && !is_trigger_object(b) && a->isStaticOrKinematicObject() &&
            b->isStaticOrKinematicObject())
            return false;
        const auto* ea = static_cast<const Entry*>(a->getUserPointer());
        const auto* eb = static_cast<const Entry*>(b->getUserPointer());
        // Triggers never report the ground: a detection sphere resting on the terrain would
        // otherwise test hundreds of its triangles every step, and nothing asks for it.
        if ((is_trigger_object(a) && is_ground(eb)) || (is_trigger_object(b) && is_ground(ea))) return false;
        return !(ea && eb && ea->owner == eb->owner);
    }
};

// One trigger overlap: `trigger` is a trigger; when both are, the one added first. The
// key names the two colliders in either order.
struct TriggerPair {
    Collider* trigger;
    Collider* other;
    uint64_t key;
    bool operator<(const TriggerPair& o) const { return key < o.key; }
};

// --- query callbacks ----------------------------------------------------------------------

// Sphere, capsule and box colliders are hit here, exactly, instead of by Bullet's
// iterative convex cast (most of a ray's cost among a herd's capsules): the hit goes to
// `cb` as Bullet's own test would give it. False leaves the object to Bullet's test.
bool take_primitive_hit(btCollisionWorld::RayResultCallback& cb, const btCollisionObject* o, const btVector3& from,
                        const btVector3& to) {
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->getLocalScaling() != btVector3(1, 1, 1)) return false;
    const btTransform& pose = o->getWorldTransform();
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
        default: return false;
    }
    if (hit && hit->fraction < cb.m_closestHitFraction) {
        btVector3 normal = pose.getBasis() * to_bt(hit->normal);
        btCollisionWorld::LocalRayResult r(o, nullptr, normal, hit->fraction);
        cb.addSingleResult(r, true);
    }
    return true;
}

struct NearestRay : btCollisionWorld::ClosestRayResultCallback {
    uint32_t mask;
    bool triggers;
    const ColliderRecord* record = nullptr;
    NearestRay(const btVector3& from, const btVector3& to, uint32_t m, bool t)
        : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
    // Bullet asks this of every collider the ray's box walk meets, before its own test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return query_accepts(proxy, mask, triggers) &&
               !take_primitive_hit(const_cast<NearestRay&>(*this),
                                   static_cast<const btCollisionObject*>(proxy->m_clientObject), m_rayFromWorld,
                                   m_rayToWorld);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        const ColliderRecord* rec =
            resolve(r.m_collisionObject, nullptr, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, mask);
        if (!rec) return m_closestHitFraction;
        record = rec;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
};

// Adds a hit, keeping each collider's nearest only.
void add_hit(std::vector<RaycastHit>& out, const ColliderRecord& rec, glm::vec3 point, glm::vec3 normal,
             float distance) {
    for (RaycastHit& h : out) {
        if (h.collider != rec.collider) continue;
        if (distance < h.distance) h = RaycastHit{rec.collider, &rec.collider->object(), point, normal, distance};
        return;
    }
    out.push_back(RaycastHit{rec.collider, &rec.collider->object(), point, normal, distance});
}

glm::vec3 unit(glm::vec3 v) {
    float l = glm::length(v);
    return l > 1e-12f ? v / l : v;
}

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
        add_hit(out, *rec, to_glm(p), unit(to_glm(n)), r.m_hitFraction * length);
        return m_closestHitFraction;  // keep going: every hit is wanted
    }
};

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
        if (cp.getDistance() > 0) return 0;
        const bool first = w0->getCollisionObject() != probe;
        const btCollisionObjectWrapper* other = first ? w0 : w1;
        const ColliderRecord* rec =
            resolve(other->getCollisionObject(), other->getCollisionShape(), first ? index0 : index1, mask);
        if (rec && std::find(out.begin(), out.end(), rec->collider) == out.end()) out.push_back(rec->collider);
        return 0;
    }
};

constexpr float kLongRay = 1000;          // m; rays longer than this are cut at the world's bounds
constexpr float kFirstStretch = 16;       // m; the first stretch of a ray looked along (see raycast)
constexpr float kStretchOverlap = 0.01f;  // m; each later stretch starts this far back

PhysicsWorld* g_world = nullptr;
PhysicsWorld::Impl* g_impl = nullptr;

}  // namespace

// --- the world ----------------------------------------------------------------------------

struct PhysicsWorld::Impl {
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<StepWorld> world;
    PairFilter filter;

    glm::vec3 gravity{0, -9.81f, 0};
    uint32_t matrix[32];
    bool matrix_changed = false;
    std::optional<std::array<uint32_t, 32>> saved_matrix;  // the matrix before the scene's own layer restrictions
    Scene* ignored_scene = nullptr;  // the scene that is ending: its colliders' events change nothing
    uint32_t next_id = 0;

    std::vector<std::unique_ptr<ColliderRecord>> loose;  // static colliders, triggers and characters
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::size_t part_count = 0;
    std::vector<Collider*> readd;  // scratch of the pre-step sync
    // The pre-step sync visits the loose colliders of the objects that moved (or changed
    // layer) since the last step, which their scenes list (each object's physics handle is
    // its first loose collider's record); the characters, whose capsules scripts resize,
    // every step; every loose collider only when a trigger switch changed. A collider put
    // where it already stands costs no more than the comparison.
    std::vector<std::pair<Scene*, std::size_t>> watched_scenes;  // with their loose colliders
    std::vector<SceneObject*> moved;                             // scratch of the sync
    std::vector<ColliderRecord*> characters;
    uint64_t trigger_switches = TriggerSwitch::changes();
    // Static colliders sleep in Bullet from the start, so that a step looks at the pairs of
    // dynamic bodies only; one that comes, moves or goes wakes the bodies it pairs with.
    // Sensing: triggers stay out of the dynamics world, so that neither a walking animal nor
    // a ray ever meets a wide detection volume there. For trigger reports, every trigger and
    // every solid collider but the ground has a leaf in a tree of its layer, and a collider
    // that moved is tested only against the trees of the layers its layer meets. Pairs of two
    // colliders that did not move keep what they were.
    btDbvt trigger_trees[32], solid_trees[32];
    std::vector<ColliderRecord*> sense_moved;
    bool sense_lost = false;                        // a leaf left the trees since the last reports
    uint32_t trigger_layers = 0, solid_layers = 0;  // bits of the layers whose trees have leaves
    btCollisionObject scratch_m, scratch_o;         // a body's parts, posed for a contact test
    // Queries that take triggers also look here: the triggers, in a tree that finds no pairs.
    // A trigger that moved has its bounds there put right only when such a query comes.
    std::unique_ptr<btNullPairCache> null_pairs;
    std::unique_ptr<btDbvtBroadphase> trigger_broadphase;
    std::unique_ptr<btCollisionWorld> trigger_world;
    std::vector<ColliderRecord*> stale_triggers;
    std::vector<TriggerPair> pairs, found, exits;  // trigger overlaps: last step's, this step's
    // Characters at rest: a leaf each over the room its next move would look at. A solid
    // collider that comes, goes or moves through that room takes the leaf away, and the
    // character moves again (see "characters at rest" below).
    btDbvt resting;
    std::vector<ColliderRecord*> disturbed;              // scratch
    btAlignedObjectArray<const btDbvtNode*> rest_stack;  // scratch of the tree's walks

    Impl() {
        std::fill(std::begin(matrix), std::end(matrix), physics::kAllLayers);
        make_world();
    }
    // The engine ends its scene before its services, so no collider is left to let go of.
    ~Impl() { clear(false); }

    void make_world() {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        // A moving collider's bounds in the tree are stretched ahead of it by a quarter of
        // its size, so that a walking animal's wide detection volume is tested against its
        // neighbours every few seconds instead of every step; the pairs are exact still.
        broadphase->setVelocityPrediction(0.25f);
        // Bullet re-balances 1 % of the tree of colliders at rest every step: with 10,000
        // idle animals that is 200 walks down the tree a step for nothing. One a step keeps
        // it improving; colliders that come to rest go in at a good place anyway.
        broadphase->m_fupdates = 0;
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<StepWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get(), bodies);
        world->setGravity(to_bt(gravity));
        world->getPairCache()->setOverlapFilterCallback(&filter);
        null_pairs = std::make_unique<btNullPairCache>();
        trigger_broadphase = std::make_unique<btDbvtBroadphase>(null_pairs.get());
        trigger_broadphase->m_deferedcollide = true;  // never looks for pairs
        trigger_world = std::make_unique<btCollisionWorld>(dispatcher.get(), trigger_broadphase.get(), config.get());
    }

    // Takes every collider out and frees the Bullet world; `release` clears the components' handles.
    void clear(bool release = true) {
        world->forget_all();
        for (auto& r : loose) {
            world_of(*r).removeCollisionObject(r->object.get());
            if (release) {
                r->collider->physics_handle = nullptr;
                r->collider->object().watch_moves(false);
                r->collider->object().physics_handle = nullptr;
            }
        }
        loose.clear();
        watched_scenes.clear();
        characters.clear();
        stale_triggers.clear();
        for (auto& b : bodies) {
            world->removeRigidBody(b->body.get());
            if (!release) continue;
            b->rb->physics_handle = nullptr;
            for (auto& p : b->parts) p->collider->physics_handle = nullptr;
        }
        bodies.clear();
        part_count = 0;
        pairs.clear();
        found.clear();
        exits.clear();
        for (int i = 0; i < 32; ++i) {
            trigger_trees[i].clear();
            solid_trees[i].clear();
        }
        sense_moved.clear();
        resting.clear();
        sense_lost = false;
        trigger_layers = solid_layers = 0;
        trigger_world.reset();
        trigger_broadphase.reset();
        null_pairs.reset();
        world.reset();
        solver.reset();
        broadphase.reset();
        dispatcher.reset();
        config.reset();
    }

    void reset() {
        clear();
        make_world();
    }

    int group_of(int layer) const { return static_cast<int>(1u << layer); }
    int mask_of(int layer) const { return static_cast<int>(matrix[layer]); }

    static RigidBody* enabled_body_of(const SceneObject& o) {
        for (const SceneObject* p = &o; p; p = p->parent())
            if (auto* rb = p->get_component<RigidBody>(); rb && rb->is_enabled()) return rb;
        return nullptr;
    }

    static glm::vec3 scale_of(const SceneObject& o) { return glm::max(o.transform().lossy_scale(), glm::vec3(1e-6f)); }

    static btTransform body_pose(const RigidBody& rb) {
        const Transform& t = rb.object().transform();
        return btTransform(to_bt(t.rotation()), to_bt(t.position()));
    }

    static btTransform pose_of(const ColliderRecord& r) {
        const Transform& t = r.collider->object().transform();
        if (r.kind == Kind::Character)
            return btTransform(btQuaternion::getIdentity(), to_bt(t.position() + r.collider->center));
        return btTransform(to_bt(t.rotation()), to_bt(t.transform_point(r.offset)));
    }

    // The Bullet shape of a collider at the record's scale; false (logged) when it has none.
    static bool build_shape(ColliderRecord& r) {
        Collider& c = *r.collider;
        const glm::vec3 s = r.scale;
        r.offset = c.center;
        switch (c.shape()) {
            case ColliderShape::Box: {
                const auto& b = static_cast<const BoxCollider&>(c);
                glm::vec3 half = glm::max(glm::abs(b.size) * 0.5f * s, glm::vec3(1e-4f));
                auto box = std::make_unique<btBoxShape>(to_bt(half));
                // The margin lies inside the box; a thin box needs a thin one.
                box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
                r.shape = std::move(box);
                return true;
            }
            case ColliderShape::Sphere: {
                const auto& sp = static_cast<const SphereCollider&>(c);
                r.shape =
                    std::make_unique<btSphereShape>(std::max(std::abs(sp.radius) * std::max({s.x, s.y, s.z}), 1e-4f));
                return true;
            }
            case ColliderShape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(c);
                int axis = std::clamp(cap.direction, 0, 2);
                glm::vec3 sc = s;
                if (r.kind == Kind::Character) {
                    axis = 1;
                    sc = glm::vec3(1);
                    r.dims = glm::vec3(cap.radius, cap.height, 0);
                }
                const float along = sc[axis];
                const float across = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
                const float radius = std::max(std::abs(cap.radius) * across, 1e-4f);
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
                if (n < 2 || samples.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n) ||
                    !(t.size.x > 0) || !(t.size.z > 0)) {
                    log::warn("terrain on '{}' has no height samples or no size; it takes no part in physics",
                              c.object().name());
                    return false;
                }
                r.heights = samples;
                auto [lo_it, hi_it] = std::minmax_element(r.heights.begin(), r.heights.end());
                const float lo = *lo_it, hi = std::max(*hi_it, *lo_it + 1e-3f);
                auto field = std::make_unique<btHeightfieldTerrainShape>(n, n, r.heights.data(), lo, hi, 1, false);
                const float step_x = t.size.x / static_cast<float>(n - 1),
                            step_z = t.size.z / static_cast<float>(n - 1);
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
                r.mesh_vertices.reserve(m.vertices.size() * 3);
                for (const glm::vec3& v : m.vertices) {
                    glm::vec3 p = (c.center + v) * s;
                    r.mesh_vertices.insert(r.mesh_vertices.end(), {p.x, p.y, p.z});
                }
                for (std::size_t k = 0; k + 2 < m.triangles.size(); k += 3) {
                    int a = m.triangles[k], b = m.triangles[k + 1], d = m.triangles[k + 2];
                    if (a < 0 || b < 0 || d < 0 || a >= count || b >= count || d >= count)
                        continue;  // bad data: skipped
                    r.mesh_indices.insert(r.mesh_indices.end(), {a, b, d});
                }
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
                r.shape = std::make_unique<btBvhTriangleMeshShape>(r.mesh.get(), true);
                r.offset = glm::vec3(0);  // centre and scale are in the vertices
                return true;
            }
        }
        return false;
    }

    // --- colliders in and out ---

    void add(Collider& c) {
        if (c.physics_handle || &c.scene() == ignored_scene) return;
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
        rec->owner = rb ? static_cast<const void*>(rb) : static_cast<const void*>(&o);
        rec->scale = scale_of(o);
        if (!build_shape(*rec)) return;
        rec->shape->setUserPointer(rec.get());
        rec->version = o.transform().version();
        if (rec->kind == Kind::OfBody) {
            add_part(*rb, std::move(rec));
            return;
        }
        const btTransform pose = pose_of(*rec);
        if (rec->kind == Kind::Character) {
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
        rec->object->setUserIndex(static_cast<int>(1u << rec->layer));
        rec->shape->getAabb(pose, rec->lo, rec->hi);
        if (rec->kind == Kind::Character) {
            world->addRigidBody(static_cast<btRigidBody*>(rec->object.get()), group_of(rec->layer),
                                mask_of(rec->layer));
            fit(*rec);
        } else if (rec->kind == Kind::Trigger) {
            trigger_world->addCollisionObject(rec->object.get(), group_of(rec->layer), mask_of(rec->layer));
        } else {
            rec->object->setActivationState(ISLAND_SLEEPING);
            world->addCollisionObject(rec->object.get(), group_of(rec->layer), mask_of(rec->layer));
            fit(*rec);
            wake_bodies_paired_with(*rec->object);
        }
        if (rec->kind != Kind::Trigger) disturb_near(*rec->object);
        rec->slot = loose.size();
        c.physics_handle = rec.get();
        sense_track(*rec);
        watch(*rec);
        loose.push_back(std::move(rec));
    }

    // The loose collider's bounds in the dynamics world's broadphase, with the margin Bullet
    // gives every object for its contacts, from the record's bounds.
    void fit(ColliderRecord& r) {
        const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        btBroadphaseProxy* proxy = r.object->getBroadphaseHandle();
        btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
        broadphase->setAabb(proxy, r.lo - margin, r.hi + margin, dispatcher.get());
        if (!resting.m_root) return;
        // The characters at rest between where it was and where it is move again.
        lo.setMin(proxy->m_aabbMin);
        hi.setMax(proxy->m_aabbMax);
        disturb(lo, hi);
    }

    // Puts a loose collider's Bullet object at `pose`: its bounds follow in the broadphase
    // (a trigger's when a query needs them) and in the sensing trees.
    void place(ColliderRecord& r, const btTransform& pose) {
        r.object->setWorldTransform(pose);
        r.shape->getAabb(pose, r.lo, r.hi);
        if (r.kind == Kind::Trigger) {
            if (!r.stale) {
                r.stale = true;
                r.stale_slot = stale_triggers.size();
                stale_triggers.push_back(&r);
            }
        } else {
            // A body asleep on or beside a static collider wakes when it moves away or in.
            const bool is_static = r.kind == Kind::Static;
            if (is_static) wake_bodies_paired_with(*r.object);
            fit(r);
            if (is_static) wake_bodies_paired_with(*r.object);
            else world->kinematic_moved(*static_cast<btRigidBody*>(r.object.get()));
        }
        sense_track(r);
    }

    // The query world's bounds of the triggers that moved since the last query that took triggers.
    void settle_triggers() {
        for (ColliderRecord* r : stale_triggers) {
            trigger_world->updateSingleAabb(r->object.get());
            r->stale = false;
        }
        stale_triggers.clear();
    }

    // Wakes the dynamic bodies in a broadphase pair with `o`. Bullet wakes a sleeping body
    // through bodies and kinematic objects only: one asleep on a collider that moves or
    // goes would stay where it slept. Pairs have a dynamic body in them, so they are few.
    void wake_bodies_paired_with(const btCollisionObject& o) {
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
            if (!body->isStaticOrKinematicObject()) body->activate();
        }
    }

    // Whether Bullet has anything to do this step: a dynamic body awake, or one in a pair
    // with something awake (a character beside a sleeping body wakes it in the step).
    bool simulating() const {
        for (const auto& b : bodies)
            if (!b->kinematic && b->body->isActive()) return true;
        btOverlappingPairCache& cache = *world->getPairCache();
        const int n = cache.getNumOverlappingPairs();
        const btBroadphasePair* p = n ? cache.getOverlappingPairArrayPtr() : nullptr;
        for (int i = 0; i < n; ++i)
            if (static_cast<const btCollisionObject*>(p[i].m_pProxy0->m_clientObject)->isActive() ||
                static_cast<const btCollisionObject*>(p[i].m_pProxy1->m_clientObject)->isActive())
                return true;
        return false;
    }

    // The loose collider's object lists itself when it moves; a character is looked at every step.
    void watch(ColliderRecord& r) {
        SceneObject& o = r.collider->object();
        o.watch_moves(true);
        r.next_on_object = static_cast<ColliderRecord*>(o.physics_handle);
        o.physics_handle = &r;
        Scene* scene = &o.scene();
        auto it = std::find_if(watched_scenes.begin(), watched_scenes.end(),
                               [scene](const auto& w) { return w.first == scene; });
        if (it == watched_scenes.end()) watched_scenes.emplace_back(scene, 1);
        else ++it->second;
        if (r.kind == Kind::Character) characters.push_back(&r);
    }

    void unwatch(ColliderRecord& r) {
        SceneObject& o = r.collider->object();
        o.watch_moves(false);
        auto* first = static_cast<ColliderRecord*>(o.physics_handle);
        assert(first && "a loose collider's object leads to its records");
        for (ColliderRecord** link = &first; *link; link = &(*link)->next_on_object) {
            if (*link != &r) continue;
            *link = r.next_on_object;
            break;
        }
        o.physics_handle = first;
        r.next_on_object = nullptr;
        Scene* scene = &o.scene();
        auto it = std::find_if(watched_scenes.begin(), watched_scenes.end(),
                               [scene](const auto& w) { return w.first == scene; });
        if (it != watched_scenes.end() && --it->second == 0) watched_scenes.erase(it);
        if (r.kind == Kind::Character) characters.erase(std::find(characters.begin(), characters.end(), &r));
    }

    // --- sensing ---

    // The Bullet world a loose collider's object is in.
    btCollisionWorld& world_of(const ColliderRecord& r) {
        if (r.kind == Kind::Trigger) return *trigger_world;
        return *world;
    }

    // Where a body's part is in the world.
    static btTransform part_pose(const ColliderRecord& r) {
        return r.body->body->getWorldTransform() * r.body->compound->getChildTransform(static_cast<int>(r.slot));
    }

    // The collider's Bullet object; a body's part gets `scratch` posed in the world.
    static const btCollisionObject* sense_object(const ColliderRecord& r, btCollisionObject& scratch) {
        if (r.kind != Kind::OfBody) return r.object.get();
        scratch.setCollisionShape(r.shape.get());
        scratch.setWorldTransform(part_pose(r));
        return &scratch;
    }

    // Puts the collider's leaf where it is now (a loose one's bounds are the record's, as
    // placed) and has its pairs looked at this step. A leaf is a little larger than its
    // collider, so that a walking animal's leaf is put again every few steps instead of every
    // step; the pairs are tested on the exact bounds.
    void sense_track(ColliderRecord& r) {
        static constexpr btScalar kLeafMargin = 0.25f;  // m around the collider's bounds
        if (r.kind != Kind::Trigger && is_ground(&r)) return;
        if (r.kind == Kind::OfBody) r.shape->getAabb(part_pose(r), r.lo, r.hi);
        btDbvtVolume v = btDbvtVolume::FromMM(r.lo, r.hi);
        btDbvt& tree = (r.kind == Kind::Trigger ? trigger_trees : solid_trees)[r.layer];
        if (!r.sense || !r.sense->volume.Contain(v)) {
            v.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
            if (r.sense) {
                tree.update(r.sense, v);
            } else {
                r.sense = tree.insert(v, &r);
                (r.kind == Kind::Trigger ? trigger_layers : solid_layers) |= 1u << r.layer;
            }
        }
        if (!r.sense_moved) {
            r.sense_moved = true;
            r.sense_slot = sense_moved.size();
            sense_moved.push_back(&r);
        }
    }

    // Takes the record at `slot` out of `list` in one move, the last one taking its place.
    static void unlist(std::vector<ColliderRecord*>& list, std::size_t slot, std::size_t ColliderRecord::*slot_of) {
        list[slot] = list.back();
        list[slot]->*slot_of = slot;
        list.pop_back();
    }

    void sense_untrack(ColliderRecord& r) {
        if (r.sense) {
            btDbvt& tree = (r.kind == Kind::Trigger ? trigger_trees : solid_trees)[r.layer];
            tree.remove(r.sense);
            if (tree.m_leaves == 0) (r.kind == Kind::Trigger ? trigger_layers : solid_layers) &= ~(1u << r.layer);
            sense_lost = true;
        }
        r.sense = nullptr;
        if (r.sense_moved) unlist(sense_moved, r.sense_slot, &ColliderRecord::sense_slot);
        r.sense_moved = false;
    }

    // A sphere or capsule collider as its core segment in the world; nothing for other shapes.
    static std::optional<physics::RoundShape> round_shape(const btCollisionObject& o) {
        const btCollisionShape* shape = o.getCollisionShape();
        if (shape->getLocalScaling() != btVector3(1, 1, 1)) return std::nullopt;
        const btTransform& pose = o.getWorldTransform();
        const glm::vec3 centre = to_glm(pose.getOrigin());
        if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
            return physics::RoundShape{centre, centre, static_cast<const btSphereShape*>(shape)->getRadius()};
        if (shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return std::nullopt;
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        const glm::vec3 half = to_glm(pose.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight());
        return physics::RoundShape{centre - half, centre + half, capsule->getRadius()};
    }

    static bool touching(const btCollisionObject* a, const btCollisionObject* b, btCollisionWorld& w) {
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

    // The pairs of a moved collider with the triggers (and, for a trigger, the colliders)
    // of the layers it meets, into `found`.
    void sense_pairs(ColliderRecord& m) {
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
            const int layer = __builtin_ctz(meets);
            if (trigger_trees[layer].m_root) trigger_trees[layer].collideTV(trigger_trees[layer].m_root, v, collect);
            if (is_trigger && solid_trees[layer].m_root)
                solid_trees[layer].collideTV(solid_trees[layer].m_root, v, collect);
        }
        for (ColliderRecord* o : candidates) {
            if (o == &m || o->owner == m.owner || !((matrix[o->layer] >> m.layer) & 1u)) continue;
            if (!TestAabbAgainstAabb2(m.lo, m.hi, o->lo, o->hi)) continue;  // only near its loose leaf
            if (!touching(om, sense_object(*o, scratch_o), *world)) continue;
            Collider* ca = m.collider;
            Collider* cb = o->collider;
            const bool to = o->kind == Kind::Trigger;
            // The pair is the same whichever side is the trigger, should that change.
            const bool m_first = is_trigger && (!to || ca->physics_id < cb->physics_id);
            const uint32_t lo_id = std::min(ca->physics_id, cb->physics_id),
                           hi_id = std::max(ca->physics_id, cb->physics_id);
            found.push_back({m_first ? ca : cb, m_first ? cb : ca, (uint64_t{lo_id} << 32) | hi_id});
        }
    }

    // Whether a pair of the last step still stands untested: both colliders in the world, unmoved.
    static bool unmoved(const Collider* c) {
        const auto* r = static_cast<const ColliderRecord*>(c->physics_handle);
        return r && r->sense && !r->sense_moved;
    }

    void add_part(RigidBody& rb, std::unique_ptr<ColliderRecord> rec) {
        auto* b = static_cast<BodyRecord*>(rb.physics_handle);
        if (!b) {
            auto nb = std::make_unique<BodyRecord>();
            nb->is_body = true;
            nb->rb = &rb;
            nb->owner = &rb;
            nb->slot = bodies.size();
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

    static float damping(float drag) { return 1 - std::exp(-std::max(0.0f, drag)); }

    // Gives the Bullet body its parts and the rigid body's settings, and puts it (back) in the world.
    void rebuild_body(BodyRecord& b) {
        RigidBody& rb = *b.rb;
        if (b.body) {
            disturb_near(*b.body);
            wake_bodies_paired_with(*b.body);
            world->removeRigidBody(b.body.get());
        }
        const btTransform pose = body_pose(rb);
        const btTransform inverse = pose.inverse();
        // No tree over the parts: a body has few, and Bullet's tree allocates on every ray.
        auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.parts.size()));
        uint32_t bits = 0;
        for (std::size_t i = 0; i < b.parts.size(); ++i) {
            ColliderRecord& p = *b.parts[i];
            p.slot = i;
            p.layer = p.collider->object().layer();
            compound->addChildShape(inverse * pose_of(p), p.shape.get());
            bits |= 1u << p.layer;
        }
        b.kinematic = rb.is_kinematic;
        b.use_gravity = rb.use_gravity;
        b.freeze = rb.freeze_rotation;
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
        b.compound = std::move(compound);
        int flags = b.body->getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (b.kinematic) {
            b.body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.body->setActivationState(DISABLE_DEACTIVATION);
        } else {
            b.body->setCollisionFlags(flags);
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

    void apply_gravity(BodyRecord& b) {
        int flags = b.body->getFlags();
        if (b.use_gravity) {
            b.body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(to_bt(gravity));
        } else {
            b.body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(btVector3(0, 0, 0));
        }
    }

    void remove(Collider& c) {
        auto* rec = static_cast<ColliderRecord*>(c.physics_handle);
        if (!rec) return;
        c.physics_handle = nullptr;
        if (rec->kind == Kind::OfBody) {
            BodyRecord& b = *rec->body;
            sense_untrack(*rec);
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
        if (rec->kind != Kind::Trigger) disturb_near(*rec->object);
        rest_untrack(*rec);
        if (rec->kind == Kind::Static) wake_bodies_paired_with(*rec->object);
        if (rec->kind == Kind::Character) world->forget(*static_cast<btRigidBody*>(rec->object.get()));
        if (rec->stale) unlist(stale_triggers, rec->stale_slot, &ColliderRecord::stale_slot);
        world_of(*rec).removeCollisionObject(rec->object.get());
        const std::size_t slot = rec->slot;
        if (slot + 1 != loose.size()) {
            std::swap(loose[slot], loose.back());
            loose[slot]->slot = slot;
        }
        loose.pop_back();
    }

    void destroy_body(BodyRecord& b) {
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

    // A rigid body came or went: the colliders below it join or leave it.
    void regroup(RigidBody& rb) {
        if (&rb.scene() == ignored_scene) return;
        std::vector<Collider*> below;
        rb.object().get_components_in_children<Collider>(below, true);
        for (Collider* c : below) remove(*c);
        for (Collider* c : below)
            if (c->is_enabled()) add(*c);
    }

    // --- the step ---

    void before_step() {
        readd.clear();
        if (matrix_changed) {
            // Filters sit in the broadphase proxies and their pairs: every collider goes in again.
            matrix_changed = false;
            for (auto& r : loose) readd.push_back(r->collider);
            for (auto& b : bodies)
                for (auto& p : b->parts) readd.push_back(p->collider);
        }
        for (std::size_t i = 0; i < bodies.size(); ++i) sync_body(*bodies[i]);
        if (TriggerSwitch::changes() != trigger_switches) {
            trigger_switches = TriggerSwitch::changes();
            for (auto& r : loose)
                if (r->kind != Kind::Character && r->collider->is_trigger != (r->kind == Kind::Trigger))
                    readd.push_back(r->collider);
        }
        for (ColliderRecord* r : characters) sync_loose(*r);
        for (auto& [scene, count] : watched_scenes) {
            scene->take_moved(moved);
            for (SceneObject* o : moved)
                for (auto* r = static_cast<ColliderRecord*>(o->physics_handle); r; r = r->next_on_object)
                    if (r->kind != Kind::Character) sync_loose(*r);
        }
        for (Collider* c : readd) {
            remove(*c);
            if (c->is_enabled()) add(*c);
        }
    }

    void sync_body(BodyRecord& b) {
        RigidBody& rb = *b.rb;
        SceneObject& o = rb.object();
        if (rb.is_kinematic != b.kinematic || o.layer() != b.layer || std::max(rb.mass, 1e-4f) != b.mass) {
            rebuild_body(b);
        }
        if (rb.use_gravity != b.use_gravity) {
            b.use_gravity = rb.use_gravity;
            apply_gravity(b);
            b.body->activate(true);
        }
        if (rb.freeze_rotation != b.freeze) {
            b.freeze = rb.freeze_rotation;
            b.body->setAngularFactor(b.freeze ? 0.0f : 1.0f);
            if (b.freeze) b.body->setAngularVelocity(btVector3(0, 0, 0));
        }
        if (rb.drag != b.drag || rb.angular_drag != b.angular_drag) {
            b.drag = rb.drag;
            b.angular_drag = rb.angular_drag;
            b.body->setDamping(damping(b.drag), damping(b.angular_drag));
        }
        const uint64_t v = o.transform().version();
        const bool moved = v != b.version;
        if (moved) {
            // A script placed it: a dynamic body is teleported, a kinematic one moves there.
            b.version = v;
            const btTransform pose = body_pose(rb);
            b.body->setWorldTransform(pose);
            if (!b.kinematic) {
                b.body->setInterpolationWorldTransform(pose);
                b.body->activate(true);
            } else {
                world->kinematic_moved(*b.body);
            }
            refit(*b.body);
            b.sense_moved = true;
        }
        bool parts_moved = false;
        for (std::size_t i = 0; i < b.parts.size(); ++i) {
            ColliderRecord& p = *b.parts[i];
            SceneObject& po = p.collider->object();
            if (p.collider->is_trigger) {
                readd.push_back(p.collider);
                continue;
            }
            if (po.layer() != p.layer) {
                p.layer = po.layer();
                uint32_t bits = 0;
                for (auto& q : b.parts) bits |= 1u << q->layer;
                b.body->setUserIndex(static_cast<int>(bits));
            }
            const uint64_t pv = po.transform().version();
            if (pv == p.version) continue;
            p.version = pv;
            if (glm::any(glm::greaterThan(glm::abs(scale_of(po) - p.scale), glm::vec3(1e-5f)))) {
                readd.push_back(p.collider);
                continue;
            }
            if (&po != &o) {  // the body's own colliders keep their place on it
                b.compound->updateChildTransform(static_cast<int>(i), body_pose(rb).inverse() * pose_of(p), false);
                parts_moved = true;
            }
        }
        if (parts_moved) {
            b.compound->recalculateLocalAabb();
            refit(*b.body);
            b.sense_moved = true;
        }
        if (!b.kinematic) {
            const glm::vec3 pending = rb.pending_velocity;
            if (rb.velocity != b.velocity_written || pending != glm::vec3(0)) {
                b.body->setLinearVelocity(to_bt(rb.velocity + pending));
                rb.pending_velocity = glm::vec3(0);
                b.body->activate(true);
            }
            if (rb.angular_velocity != b.angular_written) {
                b.body->setAngularVelocity(to_bt(rb.angular_velocity));
                b.body->activate(true);
            }
        }
    }

    void sync_loose(ColliderRecord& r) {
        Collider& c = *r.collider;
        SceneObject& o = c.object();
        if ((r.kind != Kind::Character && c.is_trigger != (r.kind == Kind::Trigger)) || o.layer() != r.layer) {
            readd.push_back(&c);
            return;
        }
        if (r.kind == Kind::Character) {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            if (cap.radius != r.dims.x || cap.height != r.dims.y) {
                readd.push_back(&c);
                return;
            }
        }
        const uint64_t v = o.transform().version();
        if (v == r.version) return;
        r.version = v;
        // A character's capsule stays upright: a turn leaves its pose, bounds and pairs as they are.
        if (r.kind == Kind::Character && pose_of(r).getOrigin() == r.object->getWorldTransform().getOrigin()) return;
        if (r.kind != Kind::Character &&
            glm::any(glm::greaterThan(glm::abs(scale_of(o) - r.scale), glm::vec3(1e-5f)))) {
            readd.push_back(&c);
            return;
        }
        const btTransform pose = pose_of(r);
        if (!(pose == r.object->getWorldTransform())) place(r, pose);
    }

    void after_step() {
        for (auto& bp : bodies) {
            BodyRecord& b = *bp;
            RigidBody& rb = *b.rb;
            if (b.kinematic) {
                rb.velocity = to_glm(b.body->getLinearVelocity());
                rb.angular_velocity = to_glm(b.body->getAngularVelocity());
                continue;
            }
            if (b.body->isActive()) {
                disturb_near(*b.body);  // the simulation moved it
                const btTransform& t = b.body->getWorldTransform();
                Transform& tr = rb.object().transform();
                tr.set_position(to_glm(t.getOrigin()));
                if (!b.freeze) tr.set_rotation(to_glm(t.getRotation()));
                b.version = tr.version();
                for (auto& p : b.parts) p->version = p->collider->object().transform().version();
            }
            rb.velocity = b.velocity_written = to_glm(b.body->getLinearVelocity());
            rb.angular_velocity = b.angular_written = to_glm(b.body->getAngularVelocity());
        }
        // Bodies that moved, by the simulation or by a script, carry their parts' leaves along.
        for (auto& bp : bodies) {
            BodyRecord& b = *bp;
            if (!b.sense_moved && (b.kinematic || !b.body->isActive())) continue;
            b.sense_moved = false;
            for (auto& p : b.parts) sense_track(*p);
        }
    }

    // --- characters at rest ---

    void rest_track(ColliderRecord& r, const btVector3& lo, const btVector3& hi) {
        btDbvtVolume room = btDbvtVolume::FromMM(lo, hi);
        if (r.rest) resting.update(r.rest, room);
        else r.rest = resting.insert(room, &r);
    }

    void rest_untrack(ColliderRecord& r) {
        if (!r.rest) return;
        resting.remove(r.rest);
        r.rest = nullptr;
    }

    // Every character at rest whose room the box reaches moves again.
    void disturb(const btVector3& lo, const btVector3& hi) {
        struct Collect : btDbvt::ICollide {
            std::vector<ColliderRecord*>* out;
            void Process(const btDbvtNode* n) override { out->push_back(static_cast<ColliderRecord*>(n->data)); }
        } collect;
        disturbed.clear();
        collect.out = &disturbed;
        resting.collideTVNoStackAlloc(resting.m_root, btDbvtVolume::FromMM(lo, hi), rest_stack, collect);
        for (ColliderRecord* r : disturbed) rest_untrack(*r);
    }

    // A solid Bullet object came, goes or moved: by its bounds in the broadphase, and for a
    // dynamic body (which the simulation moves past them) also by where it is now.
    void disturb_near(const btCollisionObject& o) {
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

    // Refreshes a solid object's bounds after a move; the characters at rest between where
    // it was and where it is move again.
    void refit(btCollisionObject& o) {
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

    // --- triggers ---

    static Collider* collider_at(const btCollisionObject* o, int child) {
        const ColliderRecord* r = resolve(o, nullptr, child, physics::kAllLayers);
        return r ? r->collider : nullptr;
    }

    static void tell(SceneObject& o, void (Component::*moment)(Collider&), Collider& other) {
        const auto& list = o.components();
        for (std::size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i].get();
            if (c->is_enabled()) (c->*moment)(other);
        }
    }

    // This step's pairs: the last step's between colliders that did not move, and those of
    // the moved ones found anew; the pairs that ended go to `exits`.
    void settle_pairs() {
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

    void report_triggers() {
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

    // --- queries ---

    // The ray's ends; false for a ray that can hit nothing.
    bool ray_ends(glm::vec3 origin, glm::vec3 direction, float max_distance, btVector3& from, btVector3& to,
                  float& length) const {
        const float l = glm::length(direction);
        if (!(l > 1e-12f) || !(max_distance > 0)) return false;
        length = max_distance;
        if (length > kLongRay) {
            btVector3 lo, hi;
            broadphase->getBroadphaseAabb(lo, hi);
            glm::vec3 far = glm::max(glm::abs(origin - to_glm(lo)), glm::abs(origin - to_glm(hi)));
            length = std::min(length, glm::length(far) + 1);
        }
        from = to_bt(origin);
        to = to_bt(origin + direction / l * length);
        return true;
    }
};

// --- the service --------------------------------------------------------------------------

namespace {
void collider_enabled(Collider& c) {
    if (g_impl) g_impl->add(c);
}
void collider_disabled(Collider& c) {
    if (g_impl && &c.scene() != g_impl->ignored_scene) g_impl->remove(c);
}
void body_changed(RigidBody& rb) {
    if (g_impl) g_impl->regroup(rb);
}
}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    assert(!g_world && "only one physics world runs at a time");
    g_world = this;
    g_impl = impl_.get();
    ColliderEvents::enabled = &collider_enabled;
    ColliderEvents::disabled = &collider_disabled;
    RigidBodyEvents::enabled = &body_changed;
    RigidBodyEvents::disabled = &body_changed;
}

PhysicsWorld::~PhysicsWorld() {
    ColliderEvents::enabled = nullptr;
    ColliderEvents::disabled = nullptr;
    RigidBodyEvents::enabled = nullptr;
    RigidBodyEvents::disabled = nullptr;
    g_world = nullptr;
    g_impl = nullptr;
}

PhysicsWorld* PhysicsWorld::current() { return g_world; }

void PhysicsWorld::scene_started(Scene& scene) {
    impl_->ignored_scene = nullptr;
    // The scene's own layer restrictions hold while it runs; the matrix as it was comes back after.
    if (scene.restricted_layers().empty()) return;
    impl_->saved_matrix.emplace();
    std::copy(std::begin(impl_->matrix), std::end(impl_->matrix), impl_->saved_matrix->begin());
    for (const auto& [layer, mask] : scene.restricted_layers())
        for (int other = 0; other < 32; ++other) set_layers_collide(layer, other, (mask >> other) & 1u);
}

void PhysicsWorld::scene_ending(Scene& scene) {
    impl_->ignored_scene = &scene;
    impl_->reset();
    if (impl_->saved_matrix) {
        std::copy(impl_->saved_matrix->begin(), impl_->saved_matrix->end(), std::begin(impl_->matrix));
        impl_->saved_matrix.reset();
        impl_->matrix_changed = true;
    }
}

void PhysicsWorld::physics_step(Scene&, float dt) {
    impl_->before_step();
    if (impl_->simulating()) impl_->world->stepSimulation(dt, 0);  // one step of exactly dt
    else impl_->world->rest_step(dt);
    impl_->after_step();
}

void PhysicsWorld::trigger_reports(Scene&) { impl_->report_triggers(); }

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::set_gravity(glm::vec3 g) {
    impl_->gravity = g;
    impl_->world->setGravity(to_bt(g));
}

void PhysicsWorld::set_layers_collide(int a, int b, bool collide) {
    assert(a >= 0 && a < 32 && b >= 0 && b < 32 && "layers are 0 to 31");
    uint32_t* m = impl_->matrix;
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    impl_->matrix_changed = true;
}

bool PhysicsWorld::layers_collide(int a, int b) const {
    assert(a >= 0 && a < 32 && b >= 0 && b < 32 && "layers are 0 to 31");
    return (impl_->matrix[a] >> b) & 1u;
}

uint32_t PhysicsWorld::collision_mask(int layer) const {
    assert(layer >= 0 && layer < 32 && "layers are 0 to 31");
    return impl_->matrix[layer];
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
    auto keep = [&](const NearestRay& cb, float begin, float end) {
        record = cb.record;
        point = cb.m_hitPointWorld;
        normal = cb.m_hitNormalWorld;
        distance = begin + cb.m_closestHitFraction * (end - begin);
    };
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
        impl_->settle_triggers();
        NearestRay in_triggers(from, to, layer_mask, true);
        impl_->trigger_world->rayTest(from, to, in_triggers);
        if (in_triggers.record && (!record || in_triggers.m_closestHitFraction * length < distance))
            keep(in_triggers, 0, length);
    }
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
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

void PhysicsWorld::sphere_cast_all(glm::vec3 origin, float radius, glm::vec3 direction, float max_distance,
                                   uint32_t layer_mask, std::vector<RaycastHit>& out, bool hit_triggers) {
    out.clear();
    const float l = glm::length(direction);
    if (!(l > 1e-12f) || !(max_distance > 0) || !(radius > 0)) return;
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
    return raycast(from, to - from, glm::length(to - from), layer_mask, out, hit_triggers);
}

void PhysicsWorld::overlap_sphere(glm::vec3 center, float radius, uint32_t layer_mask, std::vector<Collider*>& out,
                                  bool hit_triggers) {
    out.clear();
    if (!(radius > 0)) return;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(center)));
    Overlaps cb(&probe, layer_mask, hit_triggers, out);
    impl_->world->contactTest(&probe, cb);
    if (hit_triggers) {
        impl_->settle_triggers();
        impl_->trigger_world->contactTest(&probe, cb);
    }
}

std::size_t PhysicsWorld::collider_count() const { return impl_->loose.size() + impl_->part_count; }
std::size_t PhysicsWorld::body_count() const { return impl_->bodies.size(); }

btDiscreteDynamicsWorld& PhysicsWorld::bullet_world() { return *impl_->world; }

btCollisionObject* PhysicsWorld::bullet_object(const Collider& c) const {
    const auto* r = static_cast<const ColliderRecord*>(c.physics_handle);
    if (!r) return nullptr;
    return r->kind == Kind::OfBody ? r->body->body.get() : r->object.get();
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

// --- free functions -----------------------------------------------------------------------

namespace physics {

PhysicsWorld& world() {
    assert(g_world && "physics queries need a running engine");
    return *g_world;
}

bool raycast(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask, RaycastHit& out,
             bool hit_triggers) {
    return world().raycast(origin, direction, max_distance, layer_mask, out, hit_triggers);
}
void raycast_all(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                 std::vector<RaycastHit>& out, bool hit_triggers) {
    world().raycast_all(origin, direction, max_distance, layer_mask, out, hit_triggers);
}
std::vector<RaycastHit> raycast_all(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                                    bool hit_triggers) {
    std::vector<RaycastHit> out;
    world().raycast_all(origin, direction, max_distance, layer_mask, out, hit_triggers);
    return out;
}
void sphere_cast_all(glm::vec3 origin, float radius, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                     std::vector<RaycastHit>& out, bool hit_triggers) {
    world().sphere_cast_all(origin, radius, direction, max_distance, layer_mask, out, hit_triggers);
}
std::vector<RaycastHit> sphere_cast_all(glm::vec3 origin, float radius, glm::vec3 direction, float max_distance,
                                        uint32_t layer_mask, bool hit_triggers) {
    std::vector<RaycastHit> out;
    world().sphere_cast_all(origin, radius, direction, max_distance, layer_mask, out, hit_triggers);
    return out;
}
bool linecast(glm::vec3 from, glm::vec3 to, uint32_t layer_mask, RaycastHit& out, bool hit_triggers) {
    return world().linecast(from, to, layer_mask, out, hit_triggers);
}
void overlap_sphere(glm::vec3 center, float radius, uint32_t layer_mask, std::vector<Collider*>& out,
                    bool hit_triggers) {
    world().overlap_sphere(center, radius, layer_mask, out, hit_triggers);
}
void set_layers_collide(int a, int b, bool collide) { world().set_layers_collide(a, b, collide); }
bool layers_collide(int a, int b) { return world().layers_collide(a, b); }

}  // namespace physics

}  // namespace engine
