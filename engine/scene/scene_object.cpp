/*
 * Keeps the poses and active states of a tree of objects consistent while components change them.
 * A change to a local value stamps the transform and marks its subtree stale; world matrices and
 * rotations are worked out again when next read, ancestors first. World-space setters convert to
 * local values through the parent, so the local ones are the source and the world ones a cache.
 * Watched objects enter their scene's moved list as they go from clean to stale. Activation,
 * reparenting and added components call into the scene only while it is live and not ending.
 */
#include "engine/scene/scene_object.h"

#include "engine/math/math.h"
#include "engine/scene/scene.h"
#include "engine/scene/type_registry.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cassert>

namespace engine {

// --- Transform ---------------------------------------------------------------------------

namespace {
// Being shared, a new stamp is larger than those given before it, so the largest stamp on the way
// to the root rises with each change there. With a child at 5 and its parent at 9, version() gives
// 9; changing the child next stamps it 10.
uint64_t g_stamp = 0;  // a clock of transform changes, shared by all transforms
}

// The stamp advances even when the transform is already dirty, so version() shows a second change
// made before anyone reads the pose.
void Transform::changed() {
    stamp_ = ++g_stamp;
    mark_dirty();
}

void Transform::mark_dirty() {
    // A clean transform never sits under a dirty one (reading a child refreshes its
    // parents first), so a dirty one's whole subtree is dirty already. Without
    // recursion: hierarchies from scene files may be thousands deep.
    if (dirty_) return;
    dirty_ = true;
    object_->note_moved();
    const auto& children = object_->children_;
    if (children.empty()) return;  // the usual case: an animal's leaf parts, a moved body
    // The list is kept, so that marking costs no allocation once it has grown.
    static thread_local std::vector<Transform*> todo;
    todo.clear();
    for (SceneObject* c : children) todo.push_back(&c->transform_);
    while (!todo.empty()) {
        Transform* t = todo.back();
        todo.pop_back();
        if (t->dirty_) continue;
        t->dirty_ = true;
        // A transform already dirty was listed when it became so: a watched one is made
        // clean again whenever its list is taken.
        t->object_->note_moved();
        for (SceneObject* c : t->object_->children_) todo.push_back(&c->transform_);
    }
}

// Costs a walk to the root on each call. After a move from a parent stamped 9 to one stamped 3 the
// result still rises, because parent_changed() stamps the moved transform afresh.
uint64_t Transform::version() const {
    uint64_t v = stamp_;
    for (const SceneObject* p = object_->parent_; p; p = p->parent_) v = std::max(v, p->transform_.stamp_);
    return v;
}

void Transform::refresh() const {
    if (!dirty_) return;
    const SceneObject* p = object_->parent_;
    if (!p || !p->transform_.dirty_) return refresh_under_clean_parent();
    // Dirty parents are refreshed from the highest one down, on a list rather than by
    // recursion: a chain of parents from a scene file may be thousands long. The list is
    // kept, so that refreshing costs no allocation once it has grown.
    static thread_local std::vector<const Transform*> chain;
    chain.clear();
    // The climb stops at the first clean ancestor, since those above a clean transform are clean
    // too.
    for (const Transform* t = this; t && t->dirty_;
         t = t->object_->parent_ ? &t->object_->parent_->transform_ : nullptr)
        chain.push_back(t);
    // The chain runs from this transform upwards, so it is walked backwards: each step multiplies
    // by a parent matrix that must already be fresh.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->refresh_under_clean_parent();
}

void Transform::refresh_under_clean_parent() const {
    // Scale applies first, then rotation, then translation. With scale 2, a quarter turn about y
    // and position (10, 0, 0), the point (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (10,
    // 0, -2).
    glm::mat4 local = glm::translate(glm::mat4(1), local_position_) * glm::mat4_cast(local_rotation_) *
                      glm::scale(glm::mat4(1), local_scale_);
    if (const SceneObject* p = object_->parent_) {
        world_ = p->transform_.world_ * local;
        // Rotation is carried as its own quaternion because the matrix also holds scale and, under
        // an unevenly scaled parent, skew. Normalizing stops rounding errors from building up down
        // a long chain.
        world_rotation_ = glm::normalize(p->transform_.world_rotation_ * local_rotation_);
    } else {
        world_ = local;
        world_rotation_ = local_rotation_;
    }
    dirty_ = false;
}

void Transform::set_local_position(glm::vec3 p) {
    local_position_ = p;
    changed();
}
void Transform::set_local_rotation(glm::quat r) {
    local_rotation_ = glm::normalize(r);
    changed();
}
void Transform::set_local_scale(glm::vec3 s) {
    local_scale_ = s;
    changed();
}
glm::vec3 Transform::local_euler_angles() const { return math::euler_angles(local_rotation_); }
void Transform::set_local_euler_angles(glm::vec3 degrees) { set_local_rotation(math::euler(degrees)); }

glm::vec3 Transform::position() const { return glm::vec3(local_to_world()[3]); }
glm::quat Transform::rotation() const {
    refresh();
    return world_rotation_;
}
glm::vec3 Transform::lossy_scale() const {
    const glm::mat4& m = local_to_world();
    // Column lengths carry no sign, so a scale of -2 reads back as 2.
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}
void Transform::set_position(glm::vec3 p) {
    if (const SceneObject* parent = object_->parent_) {
        // The inverse takes in the parent's scale: under an unrotated parent at (10, 0, 0) with
        // scale 2, world (14, 0, 0) becomes local (2, 0, 0). The parent's matrix must be
        // invertible, so no axis of its scale may be zero.
        set_local_position(parent->transform_.inverse_transform_point(p));
    } else {
        set_local_position(p);
    }
}
void Transform::set_rotation(glm::quat r) {
    if (const SceneObject* parent = object_->parent_) {
        // World rotation is parent times local, so the parent's inverse goes on the left.
        set_local_rotation(glm::inverse(parent->transform_.rotation()) * r);
    } else {
        set_local_rotation(r);
    }
}
glm::vec3 Transform::euler_angles() const { return math::euler_angles(rotation()); }
void Transform::set_euler_angles(glm::vec3 degrees) { set_rotation(math::euler(degrees)); }

glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }

const glm::mat4& Transform::local_to_world() const {
    refresh();
    return world_;
}
glm::mat4 Transform::world_to_local() const { return glm::inverse(local_to_world()); }
glm::vec3 Transform::transform_point(glm::vec3 p) const { return glm::vec3(local_to_world() * glm::vec4(p, 1)); }
glm::vec3 Transform::inverse_transform_point(glm::vec3 p) const {
    return glm::vec3(world_to_local() * glm::vec4(p, 1));
}
// Directions are only rotated, so they keep their length whatever the scale.
glm::vec3 Transform::transform_direction(glm::vec3 d) const { return rotation() * d; }
glm::vec3 Transform::inverse_transform_direction(glm::vec3 d) const { return glm::inverse(rotation()) * d; }

void Transform::translate(glm::vec3 delta, Space space) {
    // The step is turned but not scaled: (0, 0, 1) moves one world unit forward even on an object
    // of scale 5.
    if (space == Space::Self) delta = rotation() * delta;
    set_position(position() + delta);
}
void Transform::rotate(glm::vec3 euler_degrees, Space space) {
    glm::quat q = math::euler(euler_degrees);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies on
        // the left.
        set_local_rotation(local_rotation_ * q);
    } else {
        set_rotation(q * rotation());
    }
}
void Transform::rotate(glm::vec3 axis, float degrees, Space space) {
    glm::quat q = math::angle_axis(degrees, axis);
    if (space == Space::Self) {
        set_local_rotation(local_rotation_ * q);
    } else {
        set_rotation(q * rotation());
    }
}
void Transform::look_at(glm::vec3 target, glm::vec3 up) {
    glm::vec3 dir = target - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    set_rotation(math::look_rotation(dir, up));
}

Transform* Transform::parent() const { return object_->parent_ ? &object_->parent_->transform_ : nullptr; }
void Transform::set_parent(Transform* parent, bool keep_world) {
    object_->set_parent(parent ? &parent->object() : nullptr, keep_world);
}
std::size_t Transform::child_count() const { return object_->children_.size(); }
Transform& Transform::child(std::size_t i) const {
    assert(i < object_->children_.size() && "Transform::child index out of range");
    return object_->children_[i]->transform_;
}
Transform* Transform::find(std::string_view path) const {
    SceneObject* o = object_->find_child(path);
    return o ? &o->transform_ : nullptr;
}

// --- SceneObject -------------------------------------------------------------------------

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::set_layer(int layer) {
    assert(layer >= 0 && layer < 32 && "layers are 0 to 31");
    if (layer_ == layer) return;
    layer_ = layer;
    // A layer change lists the object without stamping its transform, so version() does not show
    // it.
    note_moved();
}

void SceneObject::wake_components() {
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->wake();
}

void SceneObject::watch_moves(bool on) {
    assert((on || move_watchers_ > 0) && "watch_moves(false) on an object nobody watches");
    if (on) {
        ++move_watchers_;
        // Clean from now on, so that its next change lists it (see mark_dirty).
        transform_.local_to_world();
    } else {
        --move_watchers_;
    }
}

void SceneObject::note_moved() {
    if (!move_watchers_ || move_listed_) return;
    move_listed_ = true;
    scene_->moved_.push_back(this);
}

void SceneObject::set_active(bool active) {
    if (destroyed_) return;
    // The flag is kept even under an inactive parent and takes effect once that parent becomes
    // active.
    active_self_ = active;
    update_active_state();
}

void SceneObject::update_active_state() {
    // This object, then its children depth first, on a stack of our own rather than by
    // recursion (a scene file may nest objects thousands deep). A child a moment has
    // moved to another parent since it was queued is left to that parent.
    std::vector<std::pair<SceneObject*, SceneObject*>> todo{{this, parent_}};
    // This stack is a local, unlike the kept lists in Transform, because the scene calls below can
    // lead back into this method.
    while (!todo.empty()) {
        auto [o, queued_under] = todo.back();
        todo.pop_back();
        if (o->parent_ != queued_under) continue;
        const bool now = o->active_self_ && (!o->parent_ || o->parent_->active_in_hierarchy_);
        // A child's state depends on its own flag and its parent's state, so an unchanged object
        // ends the descent. A child switched off itself stays off when its parent is activated,
        // and its subtree is left alone.
        if (now == o->active_in_hierarchy_) continue;
        // Set before the components are called, so that they see the new state and a nested
        // set_active() compares against it.
        o->active_in_hierarchy_ = now;
        bool settled = true;
        if (o->scene_->live_ && !o->scene_->ending_) {
            // Indexing with a fresh size tolerates components added during the calls; the
            // reference below survives a regrown vector because the components are held by
            // pointer.
            for (std::size_t i = 0; i < o->components_.size() && settled; ++i) {
                Component& c = *o->components_[i];
                if (c.destroyed_) continue;
                if (now && !c.created_) {
                    o->scene_->create(c);
                } else {
                    o->scene_->refresh_enabled(c);
                }
                // If a component switches the object off while it is being activated, the nested
                // call has already dealt with the object and its children. The outer pass then
                // drops its remaining components and does not queue the children.
                settled = o->active_in_hierarchy_ == now && !o->destroyed_;  // a moment changed it again
            }
        }
        if (!settled) continue;
        // Pushed in reverse so that the first child is popped first.
        for (auto k = o->children_.rbegin(); k != o->children_.rend(); ++k) todo.emplace_back(*k, o);
    }
}

void SceneObject::set_parent(SceneObject* parent, bool keep_world) {
    if (parent == parent_) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        assert(p != this && "set_parent would make an object its own ancestor");
    // The world pose must be read before the links change, as afterwards it would be computed
    // under the new parent.
    glm::vec3 pos = transform_.position();
    glm::quat rot = transform_.rotation();
    glm::vec3 scale = transform_.lossy_scale();
    auto& old_list = parent_ ? parent_->children_ : scene_->roots_;
    old_list.erase(std::remove(old_list.begin(), old_list.end(), this), old_list.end());
    parent_ = parent;
    (parent_ ? parent_->children_ : scene_->roots_).push_back(this);
    if (keep_world) {
        if (parent_) {
            const Transform& pt = parent_->transform_;
            // The fields are written directly so that parent_changed() stamps the move once. A
            // world position of (10, 0, 0) under an unrotated, unscaled parent at (4, 0, 0)
            // becomes (6, 0, 0).
            transform_.local_position_ = pt.inverse_transform_point(pos);
            transform_.local_rotation_ = glm::normalize(glm::inverse(pt.rotation()) * rot);
            glm::vec3 ps = pt.lossy_scale();
            // World scale 2 under a parent of scale 4 gives 0.5. The floor avoids dividing by zero
            // under a flattened parent.
            transform_.local_scale_ = scale / glm::max(ps, glm::vec3(1e-6f));
        } else {
            transform_.local_position_ = pos;
            transform_.local_rotation_ = rot;
            transform_.local_scale_ = scale;
        }
    }
    parent_changed();
}

void SceneObject::parent_changed() {
    transform_.dirty_ = false;  // force the whole subtree stale under its new parent
    transform_.changed();
    // Comes after the pose is marked stale, so that components called from here read their place
    // under the new parent.
    update_active_state();
}

// Each name is matched against direct children, so "Mesh" alone does not find "Gun/Mesh". A
// trailing slash is ignored: "Gun/" finds "Gun".
SceneObject* SceneObject::find_child(std::string_view path) const {
    std::string_view head = path;
    std::string_view rest;
    if (auto slash = path.find('/'); slash != std::string_view::npos) {
        head = path.substr(0, slash);
        rest = path.substr(slash + 1);
    }
    for (SceneObject* c : children_) {
        if (c->name_ != head) continue;
        if (rest.empty()) return c;
        // Siblings may share a name, so a failed search below one goes on to the next.
        if (SceneObject* d = c->find_child(rest)) return d;
    }
    return nullptr;
}

Component& SceneObject::add_component(std::unique_ptr<Component> c) {
    assert(c && "add_component was given no component");
    Component& ref = *c;
    std::type_index type = typeid(ref);
    // Read before the move, which leaves c empty.
    uint8_t moments = c->moments_;
    attach(std::move(c), type, moments);
    return ref;
}

void SceneObject::attach(std::unique_ptr<Component> c, std::type_index type, uint8_t moments) {
    assert(!destroyed_ && "add_component on a destroyed object");
    c->object_ = this;
    c->moments_ = moments;
    if (!c->type_) c->type_ = TypeRegistry::instance().find(type);
    Component& ref = *c;
    // Stored before the scene creates it, so that the component can already be found on its
    // object. On an inactive object, creation waits until update_active_state() activates it.
    components_.push_back(std::move(c));
    if (scene_->live_ && !scene_->ending_ && active_in_hierarchy_) scene_->create(ref);
}

Component* SceneObject::get_component(std::type_index type) const {
    const TypeInfo* wanted = TypeRegistry::instance().find(type);
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        const Component& comp = *c;  // typeid of a plain reference: no side effect to warn about
        if (std::type_index(typeid(comp)) == type) return c.get();
        // An unregistered type matches by exact type alone. Order decides between candidates: a
        // derived component added earlier wins over an exact match added later.
        if (wanted && c->type_ && c->type_->is_a(*wanted)) return c.get();
    }
    return nullptr;
}

}  // namespace engine
