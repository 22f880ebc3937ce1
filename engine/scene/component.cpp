/*
 * Passes a component's changes on: enabling and sleeping to its scene, routines to the current
 * scheduler. Each flag is set before the call out, so code run by that call reads the new state.
 * Sleeping leaves the enabled switch alone.
 */
#include "engine/scene/component.h"

#include "engine/routine/scheduler.h"
#include "engine/scene/scene.h"

#include <cassert>

namespace engine {

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }

void Component::set_enabled(bool on) {
    enabled_self_ = on;
    // Before creation only the switch is kept.
    if (object_ && created_) object_->scene().refresh_enabled(*this);
}

RoutineHandle Component::start_routine(Routine routine) {
    assert(!destroyed_ && "start_routine on a destroyed component");
    return RoutineHandle(Scheduler::current().start(*this, std::move(routine)));
}

void Component::stop_routine(RoutineHandle handle) {
    Scheduler& s = Scheduler::current();
    // A handle to another component's routine is ignored.
    if (s.owner(handle.id()) == this) s.stop(handle.id());
}

void Component::sleep() {
    if (sleeping_ || destroyed_) return;
    sleeping_ = true;
    if (object_) object_->scene().retag(*this);
}

void Component::wake() {
    if (!sleeping_) return;
    sleeping_ = false;
    if (object_) object_->scene().retag(*this);
    // Last, so that on_wake may call sleep() again.
    on_wake();
}

WakeFlag& WakeFlag::operator=(bool on) {
    if (on == on_) return *this;
    on_ = on;
    if (owner_ && owner_->object_) owner_->object().wake_components();
    return *this;
}

void Component::stop_all_routines() {
    if (routines_.empty()) return;
    Scheduler& s = Scheduler::current();
    // A copy, in case ending a routine changes routines_; the last entry stops first.
    std::vector<RoutineId> ids = routines_;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) s.stop(*it);
}

}  // namespace engine
