// Scene objects: a name, tag, layer and active flag, a place in the hierarchy, a
// transform, and components. Objects belong to their scene, which frees them only when
// it is unloaded, so a pointer to a destroyed object stays safe to ask is_destroyed().
#pragma once

#include "engine/scene/component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Scene;
class SceneObject;

enum class Space { Self, World };

// Position, rotation and scale, local to the parent and in the world. Rotations are
// quaternions; Euler angles follow the engine convention (z about forward, then x about
// right, then y about up) and read back in [0, 360).
class Transform {
public:
    explicit Transform(SceneObject& owner) : object_(&owner) {}

    SceneObject& object() const { return *object_; }

    glm::vec3 local_position() const { return local_position_; }
    glm::quat local_rotation() const { return local_rotation_; }
    glm::vec3 local_scale() const { return local_scale_; }
    void set_local_position(glm::vec3 p);
    void set_local_rotation(glm::quat r);
    void set_local_scale(glm::vec3 s);
    glm::vec3 local_euler_angles() const;
    void set_local_euler_angles(glm::vec3 degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossy_scale() const;
    void set_position(glm::vec3 p);
    void set_rotation(glm::quat r);
    glm::vec3 euler_angles() const;
    void set_euler_angles(glm::vec3 degrees);

    // The images of the local axes in the world.
    glm::vec3 right() const;
    glm::vec3 up() const;
    glm::vec3 forward() const;

    const glm::mat4& local_to_world() const;
    glm::mat4 world_to_local() const;
    glm::vec3 transform_point(glm::vec3 p) const;
    glm::vec3 inverse_transform_point(glm::vec3 p) const;
    glm::vec3 transform_direction(glm::vec3 d) const;
    glm::vec3 inverse_transform_direction(glm::vec3 d) const;

    void translate(glm::vec3 delta, Space space = Space::Self);
    void rotate(glm::vec3 euler_degrees, Space space = Space::Self);
    void rotate(glm::vec3 axis, float degrees, Space space = Space::Self);
    void look_at(glm::vec3 target, glm::vec3 up = {0, 1, 0});

    Transform* parent() const;
    // Moves this transform under `parent` (nullptr: to the root), keeping its world pose
    // unless keep_world is false.
    void set_parent(Transform* parent, bool keep_world = true);
    std::size_t child_count() const;
    Transform& child(std::size_t i) const;
    // A descendant by name or by a path of names ("Gun/Mesh"); nullptr when absent.
    Transform* find(std::string_view path) const;

    // Counts every change of this transform or of one above it; physics and navigation
    // compare it to notice that a script moved an object.
    uint64_t version() const;

private:
    friend class SceneObject;
    void changed();
    void mark_dirty();
    void refresh() const;
    void refresh_under_clean_parent() const;

    SceneObject* object_;
    glm::vec3 local_position_{0};
    glm::quat local_rotation_{1, 0, 0, 0};
    glm::vec3 local_scale_{1};
    mutable glm::mat4 world_{1};
    mutable glm::quat world_rotation_{1, 0, 0, 0};
    mutable bool dirty_ = true;
    uint64_t stamp_ = 0;
};

class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool compare_tag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void set_layer(int layer);  // [0, 31]

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Activating creates (the first time) and enables the components of this object and of
    // its descendants that become active; deactivating disables them.
    void set_active(bool active);
    bool is_destroyed() const { return destroyed_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    void set_parent(SceneObject* parent, bool keep_world = true);
    // A descendant by name or path ("Gun/Mesh"), active or not.
    SceneObject* find_child(std::string_view path) const;

    // Adds a component; on an active object of a running scene it is created and enabled at once.
    template <typename T, typename... Args>
    T& add_component(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), typeid(T), detail::moments_of<T>());
        return ref;
    }
    // Adds a component made by the type registry (moments already set).
    Component& add_component(std::unique_ptr<Component> c);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first component of type T (or derived), on this object only.
    template <typename T>
    T* get_component() const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    void get_components(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // On this object, or on its nearest ancestor that has one.
    template <typename T>
    T* get_component_in_parent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->get_component<T>()) return t;
        return nullptr;
    }
    // On this object or its descendants, depth first; inactive ones only when asked.
    template <typename T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (T* t = get_component<T>()) return t;
        for (SceneObject* c : children_)
            if (T* t = c->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <typename T>
    void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        get_components<T>(out);
        for (SceneObject* c : children_) c->get_components_in_children<T>(out, include_inactive);
    }
    // By registered type, for the loader and the harness.
    Component* get_component(std::type_index type) const;

    // Wakes each of its components that sleeps (Component::sleep).
    void wake_components();

    // A service that keeps its own copy of the object's pose (the physics world) watches
    // it, counted: while watched, a change of its transform, of one above it or of its
    // layer lists it once in its scene's moved list (Scene::take_moved), so that the
    // service visits the objects that moved instead of comparing every one each step.
    void watch_moves(bool on);
    bool moves_watched() const { return move_watchers_ > 0; }
    // The physics world's first record of the object's colliders, so that a moved object
    // leads to them without a lookup; nullptr when it has none there.
    void* physics_handle = nullptr;

private:
    friend class Scene;
    friend class Engine;
    friend class Transform;

    void attach(std::unique_ptr<Component> c, std::type_index type, uint8_t moments);
    void update_active_state();
    // After a new parent: the pose and the active state follow it.
    void parent_changed();
    // Lists a watched object in its scene's moved list, once until the list is taken.
    void note_moved();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool destroyed_ = false;
    bool move_listed_ = false;   // in the scene's moved list
    uint16_t move_watchers_ = 0;  // services watching its moves
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
};

template <typename T>
T* Component::get_component() const {
    return object_->get_component<T>();
}
template <typename T>
T* Component::get_component_in_parent() const {
    return object_->get_component_in_parent<T>();
}
template <typename T>
T* Component::get_component_in_children(bool include_inactive) const {
    return object_->get_component_in_children<T>(include_inactive);
}

}  // namespace engine
