// The physics world's inside, shared by the files of its parts: the records each Bullet
// object's user pointer leads to, the dynamics world narrowed to what moves, and the world's
// state with its work in six parts, one file each:
//
//   physics_world_colliders.cpp  colliders and rigid bodies in and out, their Bullet shapes
//   physics_world_sensing.cpp    the trees of triggers and solid colliders, and their pairs
//   physics_world_step.cpp       the sync before a step and the write-back after it
//   physics_world_rest.cpp       characters at rest, and what disturbs them
//   physics_world_triggers.cpp   the step's trigger pairs and their reports
//   physics_world_queries.cpp    rays, sphere casts and overlaps
//
// physics_world.cpp holds the service around them. Nothing outside engine/physics/ includes this.
#pragma once

#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/primitive_shapes.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Component;
class Scene;

namespace physics_detail {

inline btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat to_glm(const btQuaternion& q) {
    glm::quat r;
    r.x = q.x();
    r.y = q.y();
    r.z = q.z();
    r.w = q.w();
    return r;
}

inline bool is_trigger_object(const btCollisionObject* o) {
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
const ColliderRecord* resolve(const btCollisionObject* o, const btCollisionShape* shape, int child, uint32_t mask);

// A static terrain or mesh collider: the ground and large static surfaces.
bool is_ground(const Entry* e);

// Which broadphase pairs exist: layers per the matrix, no solid pair without a dynamic
// body in it, no trigger with the ground, nothing within one object or one rigid body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// One trigger overlap: `trigger` is a trigger; when both are, the one added first. The
// key names the two colliders in either order.
struct TriggerPair {
    Collider* trigger;
    Collider* other;
    uint64_t key;
    bool operator<(const TriggerPair& o) const { return key < o.key; }
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using BodyRecord = physics_detail::BodyRecord;
    using ColliderRecord = physics_detail::ColliderRecord;
    using Kind = physics_detail::Kind;
    using PairFilter = physics_detail::PairFilter;
    using StepWorld = physics_detail::StepWorld;
    using TriggerPair = physics_detail::TriggerPair;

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

    Impl();
    // The engine ends its scene before its services, so no collider is left to let go of.
    ~Impl();

    void make_world();

    // Takes every collider out and frees the Bullet world; `release` clears the components' handles.
    void clear(bool release = true);

    void reset();

    int group_of(int layer) const { return static_cast<int>(1u << layer); }
    int mask_of(int layer) const { return static_cast<int>(matrix[layer]); }

    static RigidBody* enabled_body_of(const SceneObject& o);

    static glm::vec3 scale_of(const SceneObject& o) { return glm::max(o.transform().lossy_scale(), glm::vec3(1e-6f)); }

    static btTransform body_pose(const RigidBody& rb) {
        const Transform& t = rb.object().transform();
        return btTransform(physics_detail::to_bt(t.rotation()), physics_detail::to_bt(t.position()));
    }

    static btTransform pose_of(const ColliderRecord& r) {
        const Transform& t = r.collider->object().transform();
        if (r.kind == Kind::Character)
            return btTransform(btQuaternion::getIdentity(), physics_detail::to_bt(t.position() + r.collider->center));
        return btTransform(physics_detail::to_bt(t.rotation()), physics_detail::to_bt(t.transform_point(r.offset)));
    }

    // The Bullet shape of a collider at the record's scale; false (logged) when it has none.
    static bool build_shape(ColliderRecord& r);

    // --- colliders in and out ---

    void add(Collider& c);

    // The loose collider's bounds in the dynamics world's broadphase, with the margin Bullet
    // gives every object for its contacts, from the record's bounds; a `moving` one's with
    // kMovingSlack (m) more, kept while its bounds stay inside them.
    static constexpr btScalar kMovingSlack = 0.25f;
    void fit(ColliderRecord& r, bool moving);

    // Puts a loose collider's Bullet object at `pose`: its bounds follow in the broadphase
    // (a trigger's when a query needs them) and in the sensing trees.
    void place(ColliderRecord& r, const btTransform& pose);

    // The query world's bounds of the triggers that moved since the last query that took triggers.
    void settle_triggers();

    // Wakes the dynamic bodies in a broadphase pair with `o`. Bullet wakes a sleeping body
    // through bodies and kinematic objects only: one asleep on a collider that moves or
    // goes would stay where it slept. Pairs have a dynamic body in them, so they are few.
    void wake_bodies_paired_with(const btCollisionObject& o);

    // Whether Bullet has anything to do this step: a dynamic body awake, or one in a pair
    // with something awake (a character beside a sleeping body wakes it in the step).
    bool simulating() const;

    // The loose collider's object lists itself when it moves; a character is looked at every step.
    void watch(ColliderRecord& r);

    void unwatch(ColliderRecord& r);

    void add_part(RigidBody& rb, std::unique_ptr<ColliderRecord> rec);

    static float damping(float drag) { return 1 - std::exp(-std::max(0.0f, drag)); }

    // Gives the Bullet body its parts and the rigid body's settings, and puts it (back) in the world.
    void rebuild_body(BodyRecord& b);

    void apply_gravity(BodyRecord& b);

    void remove(Collider& c);

    void destroy_body(BodyRecord& b);

    // A rigid body came or went: the colliders below it join or leave it.
    void regroup(RigidBody& rb);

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
    static const btCollisionObject* sense_object(const ColliderRecord& r, btCollisionObject& scratch);

    // Puts the collider's leaf where it is now (a loose one's bounds are the record's, as
    // placed) and has its pairs looked at this step. A leaf is a little larger than its
    // collider, so that a walking animal's leaf is put again every few steps instead of every
    // step; the pairs are tested on the exact bounds.
    void sense_track(ColliderRecord& r);

    // Takes the record at `slot` out of `list` in one move, the last one taking its place.
    static void unlist(std::vector<ColliderRecord*>& list, std::size_t slot, std::size_t ColliderRecord::*slot_of) {
        list[slot] = list.back();
        list[slot]->*slot_of = slot;
        list.pop_back();
    }

    void sense_untrack(ColliderRecord& r);

    // A sphere or capsule collider as its core segment in the world; nothing for other shapes.
    static std::optional<physics::RoundShape> round_shape(const btCollisionObject& o);

    static bool touching(const btCollisionObject* a, const btCollisionObject* b, btCollisionWorld& w);

    // The pairs of a moved collider with the triggers (and, for a trigger, the colliders)
    // of the layers it meets, into `found`.
    void sense_pairs(ColliderRecord& m);

    // Whether a pair of the last step still stands untested: both colliders in the world, unmoved.
    static bool unmoved(const Collider* c) {
        const auto* r = static_cast<const ColliderRecord*>(c->physics_handle);
        return r && r->sense && !r->sense_moved;
    }

    // --- the step ---

    void before_step();

    void sync_body(BodyRecord& b);

    void sync_loose(ColliderRecord& r);

    void after_step();

    // --- characters at rest ---

    void rest_track(ColliderRecord& r, const btVector3& lo, const btVector3& hi);

    void rest_untrack(ColliderRecord& r);

    // Every character at rest whose room the box reaches moves again.
    void disturb(const btVector3& lo, const btVector3& hi);

    // A solid Bullet object came, goes or moved: by its bounds in the broadphase, and for a
    // dynamic body (which the simulation moves past them) also by where it is now.
    void disturb_near(const btCollisionObject& o);

    // Refreshes a solid object's bounds after a move; the characters at rest between where
    // it was and where it is move again.
    void refit(btCollisionObject& o);

    // --- triggers ---

    static Collider* collider_at(const btCollisionObject* o, int child);

    static void tell(SceneObject& o, void (Component::*moment)(Collider&), Collider& other);

    // This step's pairs: the last step's between colliders that did not move, and those of
    // the moved ones found anew; the pairs that ended go to `exits`.
    void settle_pairs();

    void report_triggers();

    // --- queries ---

    // The ray's ends; false for a ray that can hit nothing.
    bool ray_ends(glm::vec3 origin, glm::vec3 direction, float max_distance, btVector3& from, btVector3& to,
                  float& length) const;
};

}  // namespace engine
