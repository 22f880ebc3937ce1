/*
 * Owns one Bullet setup and keeps it in step with the running scene. Colliders and rigid bodies
 * announce themselves through static event hooks, which lead through a single global pointer to
 * the world's add, remove and regroup. A step syncs what changed, lets Bullet simulate or merely
 * rest, then writes results back. Solid colliders live in a dynamics world whose pair filter
 * decides who may meet; triggers live in a second collision world that borrows the first one's
 * dispatcher and configuration. When a scene ends, everything is torn down and built anew, while
 * gravity and the layer matrix live on outside the Bullet objects.
 */
#include "engine/physics/physics_world_impl.h"

#include "engine/physics/rigid_body.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <cassert>

namespace engine {

using namespace physics_detail;

namespace physics_detail {

// A static terrain or mesh collider: the ground and large static surfaces.
bool is_ground(const Entry* e) {
    // The body test has to come before the cast: an entry is either a body's record or a
    // collider's, and kind exists only in the latter.
    if (!e || e->is_body) return false;
    const auto* r = static_cast<const ColliderRecord*>(e);
    if (r->kind != Kind::Static || !r->collider) return false;
    const ColliderShape shape = r->collider->shape();
    return shape == ColliderShape::Terrain || shape == ColliderShape::Mesh;
}

// Decides whether two overlapping bounds become a pair at all, cheapest test first: layers, then
// whether either side can be pushed, then the ground and owner rules that need the records. A pair
// refused here is not seen by the scans in wake_bodies_paired_with and simulating either.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both sides must accept each other. A collider in group 8 with mask 1 and one in group 1 with
    // mask 1 do not pair: the first accepts the second (1 & 1), but the second refuses the first
    // (8 & 1 = 0).
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Two objects that no impulse can move have nothing to solve, so their pair is dropped unless
    // one of them is a trigger.
    if (!is_trigger_object(a) && !is_trigger_object(b) && a->isStaticOrKinematicObject() &&
        b->isStaticOrKinematicObject())
        return false;
    const auto* ea = static_cast<const Entry*>(a->getUserPointer());
    const auto* eb = static_cast<const Entry*>(b->getUserPointer());
    // Triggers never report the ground: a detection sphere resting on the terrain would
    // otherwise test hundreds of its triangles every step, and nothing asks for it.
    if ((is_trigger_object(a) && is_ground(eb)) || (is_trigger_object(b) && is_ground(ea))) return false;
    // Colliders under one rigid body share it as owner, and loose ones on the same object share
    // that object, so a body does not collide with its own static mesh. An object without a record
    // has no owner to compare and keeps its pair.
    return !(ea && eb && ea->owner == eb->owner);
}

}  // namespace physics_detail

namespace {

// The event hooks are plain functions without a context argument, so they find the world here. It
// is null whenever no world exists, and the hooks then do nothing.
PhysicsWorld::Impl* g_impl = nullptr;

}  // namespace

// --- the world ----------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    std::fill(std::begin(matrix), std::end(matrix), physics::kAllLayers);
    make_world();
}

// Passing false leaves the colliders, scene objects and rigid bodies untouched: their handles are
// not reset, since the components may be gone before the world is.
PhysicsWorld::Impl::~Impl() { clear(false); }

// Builds in order of dependence, because each Bullet object keeps raw pointers to those made
// before it. Gravity and the filter belong to Impl and are applied again to every new world.
void PhysicsWorld::Impl::make_world() {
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
    // This cache stores no pairs: the trigger world serves queries only, and its tree needs
    // bounds, not overlaps.
    null_pairs = std::make_unique<btNullPairCache>();
    trigger_broadphase = std::make_unique<btDbvtBroadphase>(null_pairs.get());
    trigger_broadphase->m_deferedcollide = true;  // never looks for pairs
    trigger_world = std::make_unique<btCollisionWorld>(dispatcher.get(), trigger_broadphase.get(), config.get());
}

// Empties the world and destroys the Bullet objects; make_world must follow before anything else
// uses them. With release the components' handles are set to null as well, so that the same
// colliders can be added again later.
void PhysicsWorld::Impl::clear(bool release) {
    world->forget_all();
    for (auto& r : loose) {
        // Must happen while the record is alive: Bullet holds a raw pointer to the object, which
        // loose.clear() destroys below.
        world_of(*r).removeCollisionObject(r->object.get());
        if (release) {
            r->collider->physics_handle = nullptr;
            // Undoes the one watch_moves(true) that watch() made for this record, so an object
            // with two loose colliders gets two calls.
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
    // Reverse order of make_world: the trigger world goes before the dispatcher and configuration
    // it shares with the main world.
    trigger_world.reset();
    trigger_broadphase.reset();
    null_pairs.reset();
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
}

// Clears and rebuilds in one go. The gravity, the layer matrix and the id counter are not touched
// by clear, so they carry over into the new world.
void PhysicsWorld::Impl::reset() {
    clear();
    make_world();
}

// --- the service --------------------------------------------------------------------------

namespace {
void collider_enabled(Collider& c) {
    if (g_impl) g_impl->add(c);
}
void collider_disabled(Collider& c) {
    // The scene test stands here because remove has none of its own, while add and regroup check
    // it themselves.
    if (g_impl && &c.scene() != g_impl->ignored_scene) g_impl->remove(c);
}
// Serves both enabling and disabling: regroup looks up afresh which body each collider belongs to,
// so it need not know which of the two happened.
void body_changed(RigidBody& rb) {
    if (g_impl) g_impl->regroup(rb);
}
}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    assert(!g_impl && "only one physics world runs at a time");
    g_impl = impl_.get();
    ColliderEvents::enabled = &collider_enabled;
    ColliderEvents::disabled = &collider_disabled;
    RigidBodyEvents::enabled = &body_changed;
    RigidBodyEvents::disabled = &body_changed;
}

// Unhooks first; impl_ is destroyed after this body has run, so no event can reach an Impl that is
// being taken apart.
PhysicsWorld::~PhysicsWorld() {
    ColliderEvents::enabled = nullptr;
    ColliderEvents::disabled = nullptr;
    RigidBodyEvents::enabled = nullptr;
    RigidBodyEvents::disabled = nullptr;
    g_impl = nullptr;
}

void PhysicsWorld::scene_started(Scene& scene) {
    impl_->ignored_scene = nullptr;
    // The scene's own layer restrictions hold while it runs; the matrix as it was comes back after.
    if (scene.restricted_layers().empty()) return;
    // A filled saved_matrix also marks that there is something to restore, which is what
    // scene_ending tests.
    impl_->saved_matrix.emplace();
    std::copy(std::begin(impl_->matrix), std::end(impl_->matrix), impl_->saved_matrix->begin());
    // Each mask replaces its layer's whole row and, through the symmetric setter, its column.
    // Layer 3 with mask 8 collides with layer 3 alone. Where two restricted layers disagree about
    // each other, the later entry decides.
    for (const auto& [layer, mask] : scene.restricted_layers())
        for (int other = 0; other < 32; ++other) set_layers_collide(layer, other, (mask >> other) & 1u);
}

void PhysicsWorld::scene_ending(Scene& scene) {
    // Set before the reset, so that colliders of the dying scene that change from here on neither
    // enter the new world nor try to leave it.
    impl_->ignored_scene = &scene;
    impl_->reset();
    if (impl_->saved_matrix) {
        std::copy(impl_->saved_matrix->begin(), impl_->saved_matrix->end(), std::begin(impl_->matrix));
        impl_->saved_matrix.reset();
        // The matrix was written directly, past set_layers_collide, so the flag has to be raised
        // by hand.
        impl_->matrix_changed = true;
    }
}

void PhysicsWorld::physics_step(Scene&, float dt) {
    // Comes before the choice below, so that bodies woken by the sync already count when
    // simulating() looks for something awake.
    impl_->before_step();
    if (impl_->simulating()) impl_->world->stepSimulation(dt, 0);  // one step of exactly dt
    else impl_->world->rest_step(dt);
    impl_->after_step();
}

void PhysicsWorld::trigger_reports(Scene&) { impl_->report_triggers(); }

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::set_gravity(glm::vec3 g) {
    // The copy is what make_world and apply_gravity read, so worlds and bodies built later get the
    // new value too.
    impl_->gravity = g;
    impl_->world->setGravity(to_bt(g));
}

// Writes both halves of the matrix, which keeps it symmetric: for layers 2 and 5 it changes bit 5
// of row 2 and bit 2 of row 5. With a equal to b both writes hit the same bit.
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
    // One row is enough, as the matrix is symmetric.
    return (impl_->matrix[a] >> b) & 1u;
}

uint32_t PhysicsWorld::collision_mask(int layer) const {
    assert(layer >= 0 && layer < 32 && "layers are 0 to 31");
    return impl_->matrix[layer];
}

// Parts are counted one by one: a body with three colliders adds three here and one to body_count.
std::size_t PhysicsWorld::collider_count() const { return impl_->loose.size() + impl_->part_count; }
std::size_t PhysicsWorld::body_count() const { return impl_->bodies.size(); }

btDiscreteDynamicsWorld& PhysicsWorld::bullet_world() { return *impl_->world; }

btCollisionObject* PhysicsWorld::bullet_object(const Collider& c) const {
    const auto* r = static_cast<const ColliderRecord*>(c.physics_handle);
    if (!r) return nullptr;
    // A part has no Bullet object of its own, so two colliders under one body return the same
    // pointer.
    return r->kind == Kind::OfBody ? r->body->body.get() : r->object.get();
}

// --- free functions -----------------------------------------------------------------------

namespace physics {

namespace {
// Looked up on every call rather than kept, so the queries follow whichever engine is current.
PhysicsWorld& world() {
    PhysicsWorld* w = Engine::current().service<PhysicsWorld>();
    assert(w && "physics queries need a running engine");
    return *w;
}
}  // namespace

bool raycast(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask, RaycastHit& out,
             bool hit_triggers) {
    return world().raycast(origin, direction, max_distance, layer_mask, out, hit_triggers);
}
void raycast_all(glm::vec3 origin, glm::vec3 direction, float max_distance, uint32_t layer_mask,
                 std::vector<RaycastHit>& out, bool hit_triggers) {
    world().raycast_all(origin, direction, max_distance, layer_mask, out, hit_triggers);
}
// Allocates a new vector for each call; the overload with out lets a caller that asks every frame
// reuse its storage.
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
