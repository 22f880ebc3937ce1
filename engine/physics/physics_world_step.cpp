// The step: the sync of what scripts changed before Bullet steps, and the write-back of
// what Bullet moved after.
#include "engine/physics/physics_world_impl.h"

#include "engine/physics/rigid_body.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace engine {

using namespace physics_detail;

// Carries state both ways across a Bullet step: before_step hands over what scripts changed, and
// after_step copies simulated poses and velocities back to the components. Version stamps and last
// written velocities in the records keep the two apart, since after_step stamps its own writes and
// the next before_step does not take them for a script's. What cannot be patched in place is
// queued in readd and worked through last, because removing and adding colliders changes the lists
// being walked. after_step also refreshes the leaves that trigger sensing works from.
void PhysicsWorld::Impl::before_step() {
    readd.clear();
    if (matrix_changed) {
        // Filters sit in the broadphase proxies and their pairs: every collider goes in again.
        matrix_changed = false;
        for (auto& r : loose) readd.push_back(r->collider);
        for (auto& b : bodies)
            for (auto& p : b->parts) readd.push_back(p->collider);
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) sync_body(*bodies[i]);
    // The loose colliders are searched for a switched is_trigger only when the change count
    // differs from the one last seen. Characters are left out because their kind does not follow
    // that flag.
    if (TriggerSwitch::changes() != trigger_switches) {
        trigger_switches = TriggerSwitch::changes();
        for (auto& r : loose)
            if (r->kind != Kind::Character && r->collider->is_trigger != (r->kind == Kind::Trigger))
                readd.push_back(r->collider);
    }
    // Characters are checked every step, whether or not their scene lists them as moved, so the
    // walk over moved objects below passes them by.
    for (ColliderRecord* r : characters) sync_loose(*r);
    for (auto& [scene, count] : watched_scenes) {
        scene->take_moved(moved);
        for (SceneObject* o : moved)
            for (auto* r = static_cast<ColliderRecord*>(o->physics_handle); r; r = r->next_on_object)
                if (r->kind != Kind::Character) sync_loose(*r);
    }
    // A collider may be queued more than once, for instance by a matrix change and again by
    // sync_body; the remove ahead of each add keeps the adds from piling up. One that has been
    // disabled is only taken out.
    for (Collider* c : readd) {
        remove(*c);
        if (c->is_enabled()) add(*c);
    }
}

void PhysicsWorld::Impl::sync_body(BodyRecord& b) {
    RigidBody& rb = *b.rb;
    SceneObject& o = rb.object();
    // Mass is compared after its floor of 0.0001, so a change from 0 to 0.00005 rebuilds nothing.
    if (rb.is_kinematic != b.kinematic || o.layer() != b.layer || std::max(rb.mass, 1e-4f) != b.mass) {
        rebuild_body(b);
    }
    if (rb.use_gravity != b.use_gravity) {
        b.use_gravity = rb.use_gravity;
        apply_gravity(b);
        // A sleeping body is not integrated, so without waking it the new gravity would have no
        // effect.
        b.body->activate(true);
    }
    if (rb.freeze_rotation != b.freeze) {
        b.freeze = rb.freeze_rotation;
        b.body->setAngularFactor(b.freeze ? 0.0f : 1.0f);
        // A zero angular factor stops new spin from torques and contacts but leaves the present
        // spin, which has to be cleared separately.
        if (b.freeze) b.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    if (rb.drag != b.drag || rb.angular_drag != b.angular_drag) {
        b.drag = rb.drag;
        b.angular_drag = rb.angular_drag;
        b.body->setDamping(damping(b.drag), damping(b.angular_drag));
    }
    const uint64_t v = o.transform().version();
    // after_step stamps b.version after its own write, so a difference here comes from outside the
    // simulation.
    const bool moved = v != b.version;
    if (moved) {
        // A script placed it: a dynamic body is teleported, a kinematic one moves there.
        b.version = v;
        const btTransform pose = body_pose(rb);
        b.body->setWorldTransform(pose);
        // Bullet measures a kinematic body's velocity from its interpolation transform to its
        // world transform. That gap is left in place for a kinematic body, while a teleported
        // dynamic one gets both transforms set so that no motion is read into the jump.
        if (!b.kinematic) {
            b.body->setInterpolationWorldTransform(pose);
            b.body->activate(true);
        } else {
            world->kinematic_moved(*b.body);
        }
        // Also ends the rest of characters whose room meets the body's old or new bounds.
        refit(*b.body);
        b.sense_moved = true;
    }
    bool parts_moved = false;
    // The index serves both lists: parts[i] must be child i of the compound shape.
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
        // A new scale needs a new shape, so the collider goes in again; differences up to 0.00001
        // on an axis pass as rounding.
        if (glm::any(glm::greaterThan(glm::abs(scale_of(po) - p.scale), glm::vec3(1e-5f)))) {
            readd.push_back(p.collider);
            continue;
        }
        if (&po != &o) {  // the body's own colliders keep their place on it
            // The child pose is relative to the body: with an unrotated body at x 10 and the part
            // at x 12, the child sits at x 2. The false puts off recomputing the compound's bounds
            // until all parts are placed.
            b.compound->updateChildTransform(static_cast<int>(i), body_pose(rb).inverse() * pose_of(p), false);
            parts_moved = true;
        }
    }
    // The compound's local bounds must be recomputed before refit, which derives the broadphase
    // bounds from them.
    if (parts_moved) {
        b.compound->recalculateLocalAabb();
        refit(*b.body);
        b.sense_moved = true;
    }
    if (!b.kinematic) {
        const glm::vec3 pending = rb.pending_velocity;
        // velocity_written is what after_step last stored, so a difference means a script set the
        // velocity. Pending velocity is added on top, then cleared so that it counts once: (2, 0,
        // 0) with (0, 3, 0) pending gives (2, 3, 0).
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

// Changes of kind, layer, size or scale queue the collider for readd; a plain move is placed
// directly.
void PhysicsWorld::Impl::sync_loose(ColliderRecord& r) {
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
    if (r.kind != Kind::Character && glm::any(glm::greaterThan(glm::abs(scale_of(o) - r.scale), glm::vec3(1e-5f)))) {
        readd.push_back(&c);
        return;
    }
    const btTransform pose = pose_of(r);
    // The version can change though the pose does not, as when an object is moved and put back;
    // placing it again would be wasted work.
    if (!(pose == r.object->getWorldTransform())) place(r, pose);
}

void PhysicsWorld::Impl::after_step() {
    for (auto& bp : bodies) {
        BodyRecord& b = *bp;
        RigidBody& rb = *b.rb;
        if (b.kinematic) {
            // A kinematic body's transform belongs to the scripts, so only the velocities Bullet
            // measured are reported back.
            rb.velocity = to_glm(b.body->getLinearVelocity());
            rb.angular_velocity = to_glm(b.body->getAngularVelocity());
            continue;
        }
        if (b.body->isActive()) {
            disturb_near(*b.body);  // the simulation moved it
            const btTransform& t = b.body->getWorldTransform();
            Transform& tr = rb.object().transform();
            tr.set_position(to_glm(t.getOrigin()));
            // With rotation frozen the transform keeps the rotation it has, free of rounding from
            // the round trip through Bullet.
            if (!b.freeze) tr.set_rotation(to_glm(t.getRotation()));
            b.version = tr.version();
            // Moving the body's transform can change the versions of parts on child objects, so
            // they are stamped after it; otherwise sync_body would take them for moved parts.
            for (auto& p : b.parts) p->version = p->collider->object().transform().version();
        }
        rb.velocity = b.velocity_written = to_glm(b.body->getLinearVelocity());
        rb.angular_velocity = b.angular_written = to_glm(b.body->getAngularVelocity());
    }
    // Bodies that moved, by the simulation or by a script, carry their parts' leaves along.
    for (auto& bp : bodies) {
        BodyRecord& b = *bp;
        // A kinematic body gets here only when sync_body flagged it; a dynamic one also does so
        // for as long as it is active.
        if (!b.sense_moved && (b.kinematic || !b.body->isActive())) continue;
        b.sense_moved = false;
        for (auto& p : b.parts) sense_track(*p);
    }
}

}  // namespace engine
