// A scene: its objects in creation order, the dispatch list of each moment, the start
// queue and the destructions waiting for their time. Objects are built first and come
// to life together when the engine starts the scene.
#pragma once

#include "engine/scene/scene_object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Gui;
class TypeInfo;

class Scene {
public:
    explicit Scene(std::string name);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // Frees the objects; their moments have been called by end() before.
    ~Scene();

    const std::string& name() const { return name_; }
    // True from start() until end(): moments run only in a live scene.
    bool live() const { return live_; }

    // A new object at the root or under `parent`; in a live scene its components come to life
    // as they are added.
    SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
    // Puts each object, a root now, under its parent in turn, as set_parent(parent, false)
    // one after the other would, but rewrites the roots once instead of once an object (a
    // file of 16,000 parented objects would otherwise spend its load shifting the roots).
    void parent_roots(const std::vector<std::pair<SceneObject*, SceneObject*>>& child_and_parent);

    // The first active object with this name (or path "A/B"); inactive ones too when asked.
    SceneObject* find(std::string_view name, bool include_inactive = false) const;
    SceneObject* find_with_tag(std::string_view tag) const;
    std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;
    // The first enabled component of type T (any, enabled or not, when include_disabled).
    template <typename T>
    T* find_component(bool include_disabled = false) const {
        for (const auto& o : objects_)
            for (const auto& c : o->components())
                if (!c->is_destroyed() && (include_disabled || c->is_enabled()))
                    if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    void find_components(std::vector<T*>& out, bool include_disabled = false) const {
        for (const auto& o : objects_)
            for (const auto& c : o->components())
                if (!c->is_destroyed() && (include_disabled || c->is_enabled()))
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    Component* find_component(const TypeInfo& type, bool include_disabled = false) const;

    // The scene's names for its collision layers (from its file's "layers" table): empty
    // for a layer without one.
    const std::string& layer_name(int layer) const;
    void set_layer_name(int layer, std::string name);  // layer in [0, 31]
    // The layer of that name, or -1 when the scene names none so.
    int layer_named(std::string_view name) const;
    // Layers whose collisions the scene's file restricts ("layer_collisions"): each with the
    // bits of the only layers it collides with. The physics world applies them while the
    // scene runs.
    void restrict_layer(int layer, uint32_t collides_with);  // layer in [0, 31]
    const std::vector<std::pair<int, uint32_t>>& restricted_layers() const { return restricted_layers_; }

    // Live objects in creation order, and the roots among them.
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    const std::vector<SceneObject*>& roots() const { return roots_; }
    std::size_t component_count() const;

    // The watched objects moved or moved to another layer since the last take, each once
    // (SceneObject::watch_moves), into `out`; each is made clean, so that its next change
    // lists it again.
    void take_moved(std::vector<SceneObject*>& out);

    // Destroys at the end of this frame, or once `delay` seconds of game time have passed.
    void destroy(SceneObject& object, float delay = 0);
    void destroy(Component& component, float delay = 0);
    // Destroys at once: disables, calls on_destroy, ends routines.
    void destroy_now(SceneObject& object);
    void destroy_now(Component& component);

    // Brings every active object to life: creates and enables their components in order.
    void start();
    // Disables every enabled component, then destroys every created one (moments run).
    void end();

    // Frame steps, for the engine.
    void run_starts();
    void dispatch(Moment m, Gui* gui = nullptr);
    void run_due_destructions(double now);
    void compact();
    std::size_t dispatch_size(Moment m) const { return lists_[static_cast<int>(m)].size(); }

private:
    friend class SceneObject;
    friend class Component;

    void bring_to_life(SceneObject& object);
    void create(Component& c);
    void refresh_enabled(Component& c);
    void add_to_lists(Component& c);
    void remove_from_lists(Component& c);
    // Marks the component's entries asleep or awake as it now is.
    void retag(Component& c);
    void disable_now(Component& c);
    void destroy_component(Component& c);
    void collect(SceneObject& object, std::vector<SceneObject*>& out);
    // Calls `call` on each awake entry of the moment's list, in order.
    template <typename Call>
    void visit_awake(Moment m, Call call);

    struct PendingDestroy {
        double due;
        SceneObject* object;
        Component* component;
    };

    std::string name_;
    std::array<std::string, 32> layer_names_;
    std::vector<std::pair<int, uint32_t>> restricted_layers_;
    bool live_ = false;
    bool ending_ = false;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;  // destroyed, freed with the scene
    std::vector<Component*> lists_[kMomentCount];
    std::vector<uint64_t> awake_[kMomentCount];  // a bit per entry of lists_: there and awake
    std::vector<SceneObject*> moved_;  // see take_moved
    bool holes_ = false;
    std::vector<Component*> start_queue_;
    std::vector<Component*> start_swap_;
    std::vector<PendingDestroy> pending_;
    std::vector<PendingDestroy> due_;  // reused by run_due_destructions: no allocation per frame
};

}  // namespace engine
