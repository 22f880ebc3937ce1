#include "engine/physics/character_body.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {
namespace {

btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

constexpr float kTiny = 1e-5f;  // m; shorter moves are not swept
constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;
constexpr float kSettled = 1e-3f;   // m; a move to stay that shifts the capsule less leaves it at rest
constexpr float kRestRoom = 0.1f;   // m around the capsule (and below its ground probe) that rest watches

bool blocks(const btCollisionObject* o, const btCollisionObject* self, uint32_t mask) {
    if (o == self) return false;
    if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    return (static_cast<uint32_t>(o->getUserIndex()) & mask) != 0;
}

// The nearest blocking surface the capsule meets on its way, ignoring surfaces it moves
// away from (those it rests against).
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    uint32_t mask;
    btVector3 direction;
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* s, uint32_t m)
        : ClosestConvexResultCallback(from, to), self(s), mask(m), direction((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(direction) >= -1e-4f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
};

// The deepest overlap of the capsule with a blocking collider.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    uint32_t mask;
    float depth = 0;
    btVector3 push{0, 0, 0};
    PenetrationCallback(const btCollisionObject* s, uint32_t m) : self(s), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = -cp.getDistance();
        if (d <= depth) return 0;
        depth = d;
        // The normal points from the second object to the first.
        push = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        return 0;
    }
};

// The surface straight below a point.
struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* self;
    uint32_t mask;
    GroundRay(const btVector3& from, const btVector3& to, const btCollisionObject* s, uint32_t m)
        : ClosestRayResultCallback(from, to), self(s), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask);
    }
};

struct Hit {
    bool hit = false;
    float distance = 0;  // m the capsule's centre travels before it touches
    glm::vec3 normal{0};
    glm::vec3 point{0};
};

struct Mover {
    btCollisionWorld& world;
    btCollisionObject* self;
    const btConvexShape& shape;
    uint32_t mask;
    float skin;
    float walkable;       // the least normal.y of walkable ground
    float ledge_top = 0;  // the highest rim it may stand on: a step above its feet
    uint8_t flags = 0;

    Hit sweep(glm::vec3 from, glm::vec3 motion) const {
        Hit h;
        const float length = glm::length(motion);
        if (length < kTiny) return h;
        const btVector3 a = to_bt(from), b = to_bt(from + motion);
        SweepCallback cb(a, b, self, mask);
        world.convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), a),
                              btTransform(btQuaternion::getIdentity(), b), cb);
        if (!cb.hasHit()) return h;
        h.hit = true;
        h.distance = cb.m_closestHitFraction * length;
        h.normal = glm::normalize(to_glm(cb.m_hitNormalWorld));
        h.point = to_glm(cb.m_hitPointWorld);
        return h;
    }

    // Whether the capsule, coming down onto `h` from `centre`, stands there. Its round end
    // meets the rim of a ledge at a slant, so the slant alone does not tell: the surface
    // just past the touching point does.
    bool walkable_at(const Hit& h, glm::vec3 centre, glm::vec3& normal) const {
        normal = h.normal;
        if (h.normal.y >= walkable) return true;
        if (h.point.y > ledge_top) return false;  // the rim of something too high to step onto
        glm::vec3 out(h.point.x - centre.x, 0, h.point.z - centre.z);
        const float l = glm::length(out);
        if (l < 1e-4f) return false;
        const glm::vec3 top = h.point + out / l * 0.02f + glm::vec3(0, 0.05f, 0);
        const btVector3 a = to_bt(top), b = to_bt(top - glm::vec3(0, 0.1f, 0));
        GroundRay ray(a, b, self, mask);
        world.rayTest(a, b, ray);
        if (!ray.hasHit()) return false;
        const glm::vec3 n = glm::normalize(to_glm(ray.m_hitNormalWorld));
        if (n.y < walkable) return false;
        normal = n;
        return true;
    }

    void note(glm::vec3 n) {
        if (n.y >= walkable) flags |= CharacterBody::kBelow;
        else if (n.y < -0.5f) flags |= CharacterBody::kAbove;
        else flags |= CharacterBody::kSides;
    }

    // Pushes the capsule out of what it overlaps (a collider moved into it, or it was placed inside).
    void recover(glm::vec3& pos) {
        for (int i = 0; i < kRecoverIterations; ++i) {
            self->setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(pos)));
            PenetrationCallback cb(self, mask);
            world.contactTest(self, cb);
            if (cb.depth < 1e-4f) return;
            pos += to_glm(cb.push) * (cb.depth + 0.25f * skin);
        }
    }

    // Moves by `motion`, sliding along what it meets. With `wall_steep`, surfaces too steep
    // to walk on act as upright walls, so that walking never climbs them.
    void slide(glm::vec3& pos, glm::vec3 motion, bool wall_steep) {
        glm::vec3 first_normal(0);
        bool have_first = false;
        for (int i = 0; i < kSlideIterations; ++i) {
            const float length = glm::length(motion);
            if (length < kTiny) return;
            const Hit h = sweep(pos, motion);
            if (!h.hit) {
                pos += motion;
                return;
            }
            const glm::vec3 dir = motion / length;
            glm::vec3 n = h.normal;
            note(n);
            bool flat = false;
            if (wall_steep && n.y < walkable) {
                n.y = 0;
                const float l = glm::length(n);
                if (l < 1e-3f) {
                    pos += dir * std::max(0.0f, h.distance - skin);
                    return;
                }
                n /= l;
                flat = true;
            }
            // Stop `skin` short of the surface, measured along its normal.
            const float facing = std::max(-glm::dot(dir, n), 0.05f);
            const float travel = std::max(0.0f, h.distance - std::min(skin / facing, h.distance));
            pos += dir * travel;
            glm::vec3 rest = dir * (length - travel);
            rest -= n * glm::dot(rest, n);
            if (have_first && glm::dot(rest, first_normal) < 0) {
                // Into the first surface again: along the crease of the two, or stop in a corner.
                glm::vec3 crease = glm::cross(first_normal, n);
                const float cl = glm::length(crease);
                if (flat || cl < 1e-3f) return;
                crease /= cl;
                rest = crease * glm::dot(rest, crease);
            }
            first_normal = n;
            have_first = true;
            motion = rest;
        }
    }
};

}  // namespace

bool CharacterBody::asks_to_stay(glm::vec3 d) const {
    // Shorter moves across are not swept, and a grounded body pushed down stays on its ground.
    return grounded_ && d.x * d.x + d.z * d.z <= kTiny * kTiny && d.y <= 0;
}

bool CharacterBody::unchanged_since_rest(const PhysicsWorld& w) const {
    const Rest& r = rest_;
    if (center != r.center || radius != r.radius || height != r.height || skin != r.skin ||
        step_offset != r.step_offset || slope_limit != r.slope_limit || object().layer() != r.layer)
        return false;
    if (w.collision_mask(r.layer) != r.mask) return false;
    // A turn changes the transform's version but not the upright capsule.
    return transform().version() == r.version || transform().position() + center == r.centre;
}

uint8_t CharacterBody::move(glm::vec3 displacement) {
    if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z)) {
        assert(false && "a character moves by a finite displacement");
        displacement = glm::vec3(0);  // stays: a NaN would spread to its transform and the world's bounds
    }
    Transform& t = transform();
    PhysicsWorld* w = Engine::exists() ? Engine::current().service<PhysicsWorld>() : nullptr;
    btCollisionObject* self = w && is_enabled() ? w->bullet_object(*this) : nullptr;
    const bool staying = asks_to_stay(displacement);
    resting_ = false;
    if (!self) {
        // Not in a world: nothing to meet.
        t.set_position(t.position() + displacement);
        grounded_ = false;
        ground_normal_ = glm::vec3(0, 1, 0);
        flags_ = kNone;
        settled_ = false;
        return flags_;
    }
    // At rest with nothing changed: the move would come out as the last one did.
    if (staying && settled_ && unchanged_since_rest(*w) && w->keep_resting(*this)) {
        resting_ = true;
        return flags_;
    }
    const glm::vec3 before = t.position() + center;
    w->place_character(*this);  // a script may have placed it since
    self = w->bullet_object(*this);
    Mover m{w->bullet_world(),
            self,
            *static_cast<const btConvexShape*>(self->getCollisionShape()),
            w->collision_mask(object().layer()),
            std::max(skin, 1e-3f),
            std::cos(glm::radians(std::clamp(slope_limit, 0.0f, 89.0f))) - 1e-4f};

    glm::vec3 start = t.position() + center;
    m.recover(start);
    m.ledge_top = start.y - 0.5f * std::max(height, 2 * radius) + std::max(0.0f, step_offset) + m.skin;
    const glm::vec3 horizontal(displacement.x, 0, displacement.z);
    const float up = std::max(0.0f, displacement.y);
    const float down = std::max(0.0f, -displacement.y);
    const float probe = 2 * m.skin;
    const bool walking = grounded_ && glm::dot(horizontal, horizontal) > kTiny * kTiny;

    // One try: rise by the step (and any upward move), go across, then come down again by the
    // step (and any downward move, and a little more to stay on ground that falls away).
    struct Outcome {
        glm::vec3 pos;
        uint8_t flags;
        bool grounded;
        glm::vec3 ground;
        bool climbed_steep;
    };
    auto attempt = [&](float step) {
        Outcome o{start, 0, false, glm::vec3(0, 1, 0), false};
        m.flags = 0;
        glm::vec3& pos = o.pos;
        float risen = 0;
        if (step + up > 0) {
            const Hit h = m.sweep(pos, glm::vec3(0, step + up, 0));
            risen = h.hit ? std::max(0.0f, h.distance - m.skin) : step + up;
            if (h.hit && up > 0) m.flags |= kAbove;
            pos.y += risen;
        }
        const float lifted = std::min(risen, step);
        m.slide(pos, horizontal, true);

        const float drop = lifted + down;
        const float snap = grounded_ && up == 0 ? step_offset : 0;
        const Hit h = m.sweep(pos, glm::vec3(0, -(drop + snap + probe), 0));
        if (!h.hit) {
            pos.y -= drop;
        } else {
            const float gap = h.distance - m.skin;
            glm::vec3 ground;
            if (m.walkable_at(h, pos - glm::vec3(0, h.distance, 0), ground)) {
                if (gap <= drop + snap) {
                    pos.y -= std::max(gap, -m.skin);
                    o.grounded = true;
                } else {
                    pos.y -= drop;
                    o.grounded = gap - drop <= probe;
                }
                if (o.grounded) {
                    m.flags |= kBelow;
                    o.ground = ground;
                }
            } else {
                // Too steep to stand on: slide down it.
                o.climbed_steep = lifted > 0 && gap < lifted;
                const float fall = std::clamp(gap, 0.0f, drop);
                pos.y -= fall;
                if (drop > fall) {
                    glm::vec3 rest(0, -(drop - fall), 0);
                    rest -= h.normal * glm::dot(rest, h.normal);
                    m.slide(pos, rest, false);
                }
                if (gap <= drop + probe) m.flags |= kSides;
            }
        }
        o.flags = m.flags;
        return o;
    };

    Outcome result = attempt(walking ? std::max(0.0f, step_offset) : 0.0f);
    if (result.climbed_steep) result = attempt(0);  // the step went onto a steep slope: walk without it

    if (result.pos != before) t.set_position(result.pos - center);  // unmoved: its children need no refresh
    w->place_character(*this);
    grounded_ = result.grounded;
    ground_normal_ = result.ground;
    flags_ = result.flags;

    // A move to stay that left it standing where it was settles it: the next such move would
    // find the same ground and leave it there again.
    settled_ = staying && grounded_ && glm::length(result.pos - before) <= kSettled;
    if (settled_) {
        rest_ = Rest{t.version(), t.position() + center, center, radius, height, skin, step_offset, slope_limit,
                     object().layer(), m.mask};
        // What the next move would look at: the capsule, and below it the ground probe's reach.
        const float r = std::abs(radius), half = 0.5f * std::max(std::abs(height), 2 * r);
        const glm::vec3 centre = rest_.centre;
        const glm::vec3 room(r + kRestRoom, half + kRestRoom, r + kRestRoom);
        const float below = std::max(0.0f, step_offset) + 2 * m.skin;
        w->rest_character(*this, centre - room - glm::vec3(0, below, 0), centre + room);
    }
    return flags_;
}

}  // namespace engine
