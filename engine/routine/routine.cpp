#include "engine/routine/routine.h"

#include "engine/log/log.h"
#include "engine/routine/scheduler.h"
#include "engine/scene/component.h"
#include "engine/time/time.h"

#include <exception>

namespace engine {

void Routine::promise_type::unhandled_exception() {
    // A routine that throws ends there; the game goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        log::error("routine ended by an exception: {}", e.what());
    } catch (...) {
        log::error("routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();  // never started
}

bool Routine::StartAndJoin::await_suspend(Handle caller) {
    Scheduler& s = Scheduler::current();
    Component* owner = s.owner(caller.promise().id);
    if (!owner || owner->is_destroyed()) {
        // The routine destroyed its own component: nothing more starts on it, and the
        // scheduler tears the caller down as it suspends here.
        child.destroy();
        child = {};
        return true;
    }
    started = s.start(*owner, child);
    if (!s.running(started)) return false;  // finished without waiting: carry on at once
    s.wait_routine(caller.promise().id, started);
    return true;
}

bool RoutineHandle::running() const { return Scheduler::current().running(id_); }

void RoutineHandle::await_suspend(Routine::Handle caller) const {
    Scheduler::current().wait_routine(caller.promise().id, id_);
}

void WaitSeconds::await_suspend(Routine::Handle caller) const {
    Scheduler::current().wait_seconds(caller.promise().id, time().time + static_cast<double>(seconds));
}

void NextFrame::await_suspend(Routine::Handle caller) const { Scheduler::current().wait_frame(caller.promise().id); }

void NextPhysicsStep::await_suspend(Routine::Handle caller) const {
    Scheduler::current().wait_physics_step(caller.promise().id);
}

}  // namespace engine
