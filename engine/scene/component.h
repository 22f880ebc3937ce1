// The base of everything placed on a scene object. A component overrides only the
// moments it uses; the engine finds out which at compile time and calls no others.
#pragma once

#include "engine/routine/routine.h"

#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class Collider;
class Gui;
class Scene;
class SceneObject;
class Transform;
class TypeInfo;

// The per-frame moments that have dispatch lists.
enum class Moment : uint8_t { PhysicsStep, Frame, AfterFrame, GuiPass };
inline constexpr int kMomentCount = 4;
namespace detail {
inline constexpr uint8_t kDeafToTriggerStay = 1u << kMomentCount;
inline constexpr uint8_t kDeafToTriggerExit = 1u << (kMomentCount + 1);
}  // namespace detail

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // The moments, in the order of a component's life; public so that the engine can
    // tell at compile time which ones a type overrides.
    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_start() {}
    virtual void on_physics_step() {}
    virtual void on_frame() {}
    virtual void on_after_frame() {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_gui(Gui&) {}
    virtual void on_destroy() {}
    // Woken from sleep (see sleep()), before its next moment.
    virtual void on_wake() {}

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const TypeInfo* type() const { return type_; }

    // The component's own switch; it runs only while this is on and its object is active.
    bool enabled_self() const { return enabled_self_; }
    void set_enabled(bool on);
    // Enabled itself, its object active in the hierarchy, and created.
    bool is_enabled() const { return enabled_; }
    bool is_started() const { return started_; }
    bool is_destroyed() const { return destroyed_; }
    // Whether the type has its own on_trigger_stay and on_trigger_exit: the physics tells
    // only those.
    bool hears_trigger_stay() const { return !(moments_ & detail::kDeafToTriggerStay); }
    bool hears_trigger_exit() const { return !(moments_ & detail::kDeafToTriggerExit); }

    // Starts a routine owned by this component: it runs at once up to its first wait and
    // ends at the latest when the component is destroyed.
    RoutineHandle start_routine(Routine routine);
    void stop_routine(RoutineHandle handle);
    void stop_all_routines();

    // A component with nothing to do until some event leaves its moments' calls while it
    // stays enabled, and is called again once woken (SceneObject::wake_components, by
    // whatever concerns it: a trigger report, damage). It keeps its place in each moment's
    // order. Only a component whose calls would change nothing until then may sleep.
    void sleep();
    void wake();
    bool is_sleeping() const { return sleeping_; }

    // Components on the same object and around it, like SceneObject's.
    template <typename T>
    T* get_component() const;
    template <typename T>
    T* get_component_in_parent() const;
    template <typename T>
    T* get_component_in_children(bool include_inactive = false) const;

private:
    friend class SceneObject;
    friend class Scene;
    friend class Engine;
    friend class TypeRegistry;
    friend class Scheduler;
    friend class WakeFlag;

    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    // A bit per Moment that the type overrides, and above them a bit for each trigger report
    // it leaves to Component's do-nothing version.
    uint8_t moments_ = 0;
    bool enabled_self_ = true;
    bool enabled_ = false;
    bool created_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool destroyed_ = false;
    bool sleeping_ = false;
    int32_t slot_[kMomentCount] = {-1, -1, -1, -1};  // index in each moment's dispatch list
    std::vector<RoutineId> routines_;
};

// A flag of a component that sleeps while nothing concerns it: reads and is set like a
// bool, and a change wakes every component of its object, which read it at their next
// moment.
class WakeFlag {
public:
    using field_value = bool;  // read from scene data as a bool
    explicit WakeFlag(Component* owner, bool on = false) : owner_(owner), on_(on) {}
    WakeFlag(const WakeFlag&) = delete;
    WakeFlag& operator=(const WakeFlag& other) { return *this = static_cast<bool>(other); }
    WakeFlag& operator=(bool on);
    operator bool() const { return on_; }

private:
    Component* owner_;
    bool on_;
};

namespace detail {
// True unless T inherits Component's own do-nothing version of the moment.
template <typename T>
constexpr uint8_t moments_of() {
    uint8_t m = 0;
    if constexpr (requires { &T::on_physics_step; }) {
        if (!std::is_same_v<decltype(&T::on_physics_step), void (Component::*)()>) m |= 1u << 0;
    } else {
        m |= 1u << 0;
    }
    if constexpr (requires { &T::on_frame; }) {
        if (!std::is_same_v<decltype(&T::on_frame), void (Component::*)()>) m |= 1u << 1;
    } else {
        m |= 1u << 1;
    }
    if constexpr (requires { &T::on_after_frame; }) {
        if (!std::is_same_v<decltype(&T::on_after_frame), void (Component::*)()>) m |= 1u << 2;
    } else {
        m |= 1u << 2;
    }
    if constexpr (requires { &T::on_gui; }) {
        if (!std::is_same_v<decltype(&T::on_gui), void (Component::*)(Gui&)>) m |= 1u << 3;
    } else {
        m |= 1u << 3;
    }
    // The trigger reports the other way round: a set bit says the type does not hear them.
    if constexpr (requires { &T::on_trigger_stay; }) {
        if (std::is_same_v<decltype(&T::on_trigger_stay), void (Component::*)(Collider&)>) m |= kDeafToTriggerStay;
    }
    if constexpr (requires { &T::on_trigger_exit; }) {
        if (std::is_same_v<decltype(&T::on_trigger_exit), void (Component::*)(Collider&)>) m |= kDeafToTriggerExit;
    }
    return m;
}
}  // namespace detail

}  // namespace engine
