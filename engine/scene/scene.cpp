#include "engine/scene/scene.h"

#include "engine/routine/scheduler.h"
#include "engine/scene/type_registry.h"
#include "engine/time/time.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <unordered_set>

namespace engine {
namespace {
// Each moment's list has a bit per entry, set while the entry is there and awake: a pass
// visits the set bits only, so sleepers and holes cost it a word test per 64 entries,
// and a sleeper wakes into its own place in the order.
void set_bit(std::vector<uint64_t>& bits, std::size_t i, bool on) {
    const uint64_t b = uint64_t{1} << (i & 63);
    if (on) bits[i >> 6] |= b;
    else bits[i >> 6] &= ~b;
}
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

const std::string& Scene::layer_name(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < 32 ? layer_names_[static_cast<std::size_t>(layer)] : none;
}

void Scene::set_layer_name(int layer, std::string name) {
    assert(layer >= 0 && layer < 32 && "Scene::set_layer_name: layers are 0 to 31");
    layer_names_[static_cast<std::size_t>(layer)] = std::move(name);
}

int Scene::layer_named(std::string_view name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < layer_names_.size(); ++i)
        if (layer_names_[i] == name) return static_cast<int>(i);
    return -1;
}

void Scene::restrict_layer(int layer, uint32_t collides_with) {
    assert(layer >= 0 && layer < 32 && "Scene::restrict_layer: layers are 0 to 31");
    restricted_layers_.emplace_back(layer, collides_with);
}

Scene::~Scene() {
    // Routines still listed by components must not outlive them.
    if (live_ && !ending_) end();
}

SceneObject& Scene::create_object(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *obj;
    objects_.push_back(std::move(obj));
    roots_.push_back(&ref);
    ref.active_in_hierarchy_ = true;
    if (parent) ref.set_parent(parent, false);
    return ref;
}

void Scene::parent_roots(const std::vector<std::pair<SceneObject*, SceneObject*>>& child_and_parent) {
    std::unordered_set<const SceneObject*> moving;
    for (const auto& [child, parent] : child_and_parent) {
        assert(!child->parent_ && child != parent && "parent_roots moves roots under other objects");
        moving.insert(child);
    }
    // The roots that move are usually the ones just made, at the end: the list is only
    // searched back to the first of them, so placing a template costs no walk of the scene.
    std::size_t first = roots_.size(), found = 0;
    for (std::size_t i = roots_.size(); i-- > 0 && found < moving.size();) {
        if (moving.count(roots_[i])) {
            first = i;
            ++found;
        }
    }
    roots_.erase(std::remove_if(roots_.begin() + static_cast<std::ptrdiff_t>(first), roots_.end(),
                                [&](SceneObject* o) { return moving.count(o) > 0; }),
                 roots_.end());
    for (const auto& [child, parent] : child_and_parent) {
        child->parent_ = parent;
        parent->children_.push_back(child);
        child->parent_changed();
    }
}

SceneObject* Scene::find(std::string_view name, bool include_inactive) const {
    if (auto slash = name.find('/'); slash != std::string_view::npos) {
        std::string_view head = name.substr(0, slash);
        for (SceneObject* r : roots_) {
            if (r->name() != head) continue;
            SceneObject* o = r->find_child(name.substr(slash + 1));
            if (o && (include_inactive || o->active_in_hierarchy())) return o;
        }
        return nullptr;
    }
    for (const auto& o : objects_)
        if (o->name() == name && (include_inactive || o->active_in_hierarchy())) return o.get();
    return nullptr;
}

SceneObject* Scene::find_with_tag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->active_in_hierarchy() && o->tag() == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::find_all_with_tag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o->active_in_hierarchy() && o->tag() == tag) out.push_back(o.get());
    return out;
}

Component* Scene::find_component(const TypeInfo& type, bool include_disabled) const {
    for (const auto& o : objects_)
        for (const auto& c : o->components())
            if (!c->is_destroyed() && (include_disabled || c->is_enabled()) && c->type() && c->type()->is_a(type))
                return c.get();
    return nullptr;
}

std::size_t Scene::component_count() const {
    std::size_t n = 0;
    for (const auto& o : objects_) n += o->components().size();
    return n;
}

void Scene::take_moved(std::vector<SceneObject*>& out) {
    out.clear();
    std::swap(out, moved_);
    for (SceneObject* o : out) {
        o->move_listed_ = false;
        o->transform_.local_to_world();
    }
}

// --- life of components --------------------------------------------------------------------

void Scene::create(Component& c) {
    if (c.created_ || c.destroyed_) return;
    c.created_ = true;
    c.on_create();
    if (!c.destroyed_) refresh_enabled(c);
}

void Scene::refresh_enabled(Component& c) {
    bool want = c.enabled_self_ && c.created_ && !c.destroyed_ && c.object_->active_in_hierarchy_ && live_ && !ending_;
    if (want == c.enabled_) return;
    c.enabled_ = want;
    if (want) {
        if (c.started_) {
            add_to_lists(c);
        } else if (!c.start_queued_) {
            c.start_queued_ = true;
            start_queue_.push_back(&c);
        }
        c.on_enable();
    } else {
        remove_from_lists(c);
        c.on_disable();
    }
}

void Scene::add_to_lists(Component& c) {
    for (int m = 0; m < kMomentCount; ++m) {
        if (!(c.moments_ & (1u << m)) || c.slot_[m] >= 0) continue;
        const std::size_t slot = lists_[m].size();
        c.slot_[m] = static_cast<int32_t>(slot);
        lists_[m].push_back(&c);
        if (awake_[m].size() * 64 <= slot) awake_[m].push_back(0);
        set_bit(awake_[m], slot, !c.sleeping_);
    }
}

void Scene::retag(Component& c) {
    for (int m = 0; m < kMomentCount; ++m)
        if (c.slot_[m] >= 0) set_bit(awake_[m], static_cast<std::size_t>(c.slot_[m]), !c.sleeping_);
}

void Scene::remove_from_lists(Component& c) {
    c.sleeping_ = false;  // enabled again, it starts awake
    for (int m = 0; m < kMomentCount; ++m) {
        if (c.slot_[m] < 0) continue;
        lists_[m][static_cast<std::size_t>(c.slot_[m])] = nullptr;
        set_bit(awake_[m], static_cast<std::size_t>(c.slot_[m]), false);
        c.slot_[m] = -1;
        holes_ = true;
    }
}

void Scene::bring_to_life(SceneObject& top) {
    // Depth first, parents before children, as a recursion would go, but on a stack of
    // our own: a scene file may nest objects thousands deep. Each entry is an object and
    // the parent it had when it was queued; one a moment has moved since is left out.
    std::vector<std::pair<SceneObject*, SceneObject*>> todo{{&top, top.parent_}};
    while (!todo.empty()) {
        auto [object, queued_under] = todo.back();
        todo.pop_back();
        if (object->parent_ != queued_under || !object->active_in_hierarchy_ || object->destroyed_) continue;
        bool alive = true;
        for (std::size_t i = 0; i < object->components_.size() && alive; ++i) {
            create(*object->components_[i]);
            alive = object->active_in_hierarchy_ && !object->destroyed_;
        }
        if (!alive) continue;
        for (auto k = object->children_.rbegin(); k != object->children_.rend(); ++k) todo.emplace_back(*k, object);
    }
}

void Scene::start() {
    assert(!live_ && "Scene::start on a scene that is already live");
    live_ = true;
    std::vector<SceneObject*> roots = roots_;
    for (SceneObject* r : roots) bring_to_life(*r);
}

void Scene::collect(SceneObject& object, std::vector<SceneObject*>& out) {
    // Depth first, parents before children, without recursing (see bring_to_life).
    std::vector<SceneObject*> todo{&object};
    while (!todo.empty()) {
        SceneObject* o = todo.back();
        todo.pop_back();
        out.push_back(o);
        todo.insert(todo.end(), o->children_.rbegin(), o->children_.rend());
    }
}

void Scene::end() {
    if (!live_ || ending_) return;
    std::vector<SceneObject*> all;
    for (SceneObject* r : roots_) collect(*r, all);
    // Every enabled component is disabled first, so that all hub subscriptions are gone
    // before any component is destroyed.
    for (SceneObject* o : all)
        for (auto& c : o->components_) disable_now(*c);
    ending_ = true;
    for (SceneObject* o : all)
        for (auto& c : o->components_) destroy_component(*c);
    for (SceneObject* o : all) o->destroyed_ = true;
    start_queue_.clear();
    pending_.clear();
}

void Scene::disable_now(Component& c) {
    if (!c.enabled_) return;
    c.enabled_ = false;
    remove_from_lists(c);
    c.on_disable();
}

void Scene::destroy_component(Component& c) {
    if (c.destroyed_) return;
    disable_now(c);
    c.destroyed_ = true;
    remove_from_lists(c);
    if (c.created_) c.on_destroy();
    c.stop_all_routines();
}

void Scene::destroy(SceneObject& object, float delay) {
    pending_.push_back({time().time + static_cast<double>(std::max(0.0f, delay)), &object, nullptr});
}

void Scene::destroy(Component& component, float delay) {
    pending_.push_back({time().time + static_cast<double>(std::max(0.0f, delay)), nullptr, &component});
}

void Scene::destroy_now(Component& component) { destroy_component(component); }

void Scene::destroy_now(SceneObject& object) {
    if (object.destroyed_) return;
    std::vector<SceneObject*> subtree;
    collect(object, subtree);
    for (SceneObject* o : subtree) o->destroyed_ = true;  // finds no longer see them
    for (SceneObject* o : subtree)
        for (auto& c : o->components_) disable_now(*c);
    for (SceneObject* o : subtree)
        for (auto& c : o->components_) destroy_component(*c);
    // Out of the hierarchy and the object list; the memory stays until the scene goes.
    auto& siblings = object.parent_ ? object.parent_->children_ : roots_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
    for (SceneObject* o : subtree) {
        auto it = std::find_if(objects_.begin(), objects_.end(), [o](const auto& p) { return p.get() == o; });
        if (it != objects_.end()) {
            graveyard_.push_back(std::move(*it));
            objects_.erase(it);
        }
    }
}

// --- frame steps ---------------------------------------------------------------------------

void Scene::run_starts() {
    while (!start_queue_.empty()) {
        start_swap_.clear();
        std::swap(start_swap_, start_queue_);
        for (Component* c : start_swap_) {
            c->start_queued_ = false;
            if (!c->enabled_ || c->started_ || c->destroyed_) continue;
            c->started_ = true;
            add_to_lists(*c);
            c->on_start();
        }
    }
}

template <typename Call>
void Scene::visit_awake(Moment m, Call call) {
    const int k = static_cast<int>(m);
    auto& list = lists_[k];
    auto& bits = awake_[k];
    const std::size_t n = list.size();  // enabled during the pass: from the next one on
    // The bits are read again after every call: a call may wake a later entry (it runs in
    // this pass, in its place) or put one to sleep; the lists may grow meanwhile.
    for (std::size_t i = 0; i < n;) {
        const uint64_t word = bits[i >> 6] >> (i & 63);
        if (!word) {
            i = ((i >> 6) + 1) << 6;
            continue;
        }
        i += static_cast<std::size_t>(std::countr_zero(word));
        if (i >= n) break;
        call(*list[i]);
        ++i;
    }
}

void Scene::dispatch(Moment m, Gui* gui) {
    switch (m) {
        case Moment::PhysicsStep: visit_awake(m, [](Component& c) { c.on_physics_step(); }); break;
        case Moment::Frame: visit_awake(m, [](Component& c) { c.on_frame(); }); break;
        case Moment::AfterFrame: visit_awake(m, [](Component& c) { c.on_after_frame(); }); break;
        case Moment::GuiPass:
            assert(gui && "the GUI pass needs a Gui");
            visit_awake(m, [gui](Component& c) { c.on_gui(*gui); });
            break;
    }
}

void Scene::run_due_destructions(double now) {
    if (pending_.empty()) return;
    std::vector<PendingDestroy>& due = due_;  // a destruction may schedule another: work on a copy
    auto it =
        std::stable_partition(pending_.begin(), pending_.end(), [now](const PendingDestroy& p) { return p.due > now; });
    due.assign(it, pending_.end());
    pending_.erase(it, pending_.end());
    for (const PendingDestroy& p : due) {
        if (p.object) destroy_now(*p.object);
        if (p.component) destroy_now(*p.component);
    }
}

void Scene::compact() {
    if (!holes_) return;
    holes_ = false;
    for (int m = 0; m < kMomentCount; ++m) {
        auto& list = lists_[m];
        auto& bits = awake_[m];
        std::fill(bits.begin(), bits.end(), 0);
        std::size_t out = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (Component* c = list[i]) {
                c->slot_[m] = static_cast<int32_t>(out);
                set_bit(bits, out, !c->sleeping_);
                list[out++] = c;
            }
        }
        list.resize(out);
        bits.resize((out + 63) / 64);
    }
}

}  // namespace engine
