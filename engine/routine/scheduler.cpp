#include "engine/routine/scheduler.h"

#include "engine/log/log.h"
#include "engine/scene/component.h"
#include "engine/time/time.h"

#include <algorithm>
#include <cassert>
#include <functional>

namespace engine {
namespace {
Scheduler* g_current = nullptr;
}

Scheduler& Scheduler::current() {
    assert(g_current && "routines need a running engine");
    return *g_current;
}
void Scheduler::set_current(Scheduler* s) { g_current = s; }

Scheduler::~Scheduler() {
    for (Slot& s : slots_)
        if (s.live && s.handle) s.handle.destroy();
    if (g_current == this) g_current = nullptr;
}

Scheduler::Slot* Scheduler::slot(RoutineId id) {
    if (!id || id.index >= slots_.size()) return nullptr;
    Slot& s = slots_[id.index];
    return (s.live && s.generation == id.generation) ? &s : nullptr;
}
const Scheduler::Slot* Scheduler::slot(RoutineId id) const { return const_cast<Scheduler*>(this)->slot(id); }

RoutineId Scheduler::start(Component& owner, Routine routine) { return start(owner, routine.release()); }

RoutineId Scheduler::start(Component& owner, Routine::Handle handle) {
    assert(handle && "start_routine was given a routine that was already started or moved from");
    assert(!owner.is_destroyed() && "start_routine on a destroyed component");
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.handle = handle;
    s.owner = &owner;
    s.wait = Wait::None;
    s.running = false;
    s.cancelled = false;
    s.live = true;
    s.joiners.clear();
    RoutineId id{index, s.generation};
    handle.promise().id = id;
    owner.routines_.push_back(id);
    ++live_;
    resume(id);
    return id;
}

void Scheduler::resume(RoutineId id) {
    Slot* s = slot(id);
    if (!s || s->running) return;
    s->wait = Wait::None;
    s->running = true;
    Routine::Handle h = s->handle;
    h.resume();
    s = slot(id);  // the slot table may have grown while the routine ran
    if (!s) return;
    s->running = false;
    if (h.done() || s->cancelled) finish(id);
}

void Scheduler::finish(RoutineId id) {
    Slot* s = slot(id);
    if (!s) return;
    if (s->running) {
        // The routine stops itself (or its component is destroyed from inside it): its frame
        // is still executing, so it is torn down once it suspends.
        s->cancelled = true;
        return;
    }
    Routine::Handle h = s->handle;
    Component* owner = s->owner;
    for (RoutineId j : s->joiners) joined_.push_back(j);
    s->joiners.clear();
    s->live = false;
    s->handle = {};
    s->owner = nullptr;
    ++s->generation;
    if (s->generation == 0) s->generation = 1;
    free_.push_back(id.index);
    --live_;
    if (owner) {
        auto& list = owner->routines_;
        // From the back: stopping all of a component's routines goes newest first.
        auto it = std::find(list.rbegin(), list.rend(), id);
        if (it != list.rend()) list.erase(std::next(it).base());
    }
    h.destroy();
}

void Scheduler::stop(RoutineId id) { finish(id); }

bool Scheduler::running(RoutineId id) const { return slot(id) != nullptr; }

Component* Scheduler::owner(RoutineId id) const {
    const Slot* s = slot(id);
    return s ? s->owner : nullptr;
}

void Scheduler::wait_seconds(RoutineId id, double wake_time) {
    Slot* s = slot(id);
    assert(s && "a wait from a routine the scheduler does not know");
    s->wait = Wait::Seconds;
    s->wait_mark = frame_;
    if (wake_time <= time().time) {
        // Due already (a wait of 0 s): no need for the heap, it wakes in the next frame.
        due_waiters_.push_back(id);
        return;
    }
    timed_.push_back({wake_time, seq_++, id});
    std::push_heap(timed_.begin(), timed_.end(), std::greater<>{});
}

void Scheduler::wait_frame(RoutineId id) {
    Slot* s = slot(id);
    assert(s && "a wait from a routine the scheduler does not know");
    s->wait = Wait::Frame;
    s->wait_mark = frame_;
    frame_waiters_.push_back(id);
}

void Scheduler::wait_physics_step(RoutineId id) {
    Slot* s = slot(id);
    assert(s && "a wait from a routine the scheduler does not know");
    s->wait = Wait::Physics;
    physics_waiters_.push_back(id);
}

void Scheduler::wait_routine(RoutineId id, RoutineId awaited) {
    Slot* s = slot(id);
    assert(s && "a wait from a routine the scheduler does not know");
    s->wait = Wait::Routine;
    if (Slot* a = slot(awaited)) {
        a->joiners.push_back(id);
    } else {
        joined_.push_back(id);  // ended meanwhile: resumes in this frame's routine pass
    }
}

void Scheduler::resume_physics_waiters() {
    physics_swap_.clear();
    std::swap(physics_swap_, physics_waiters_);
    for (RoutineId id : physics_swap_) {
        Slot* s = slot(id);
        if (s && s->wait == Wait::Physics) resume(id);
    }
}

void Scheduler::resume_begun_before_this_frame(std::vector<RoutineId>& list, std::vector<RoutineId>& swap, Wait kind) {
    swap.clear();
    std::swap(swap, list);
    for (RoutineId id : swap) {
        Slot* s = slot(id);
        if (!s || s->wait != kind) continue;
        if (s->wait_mark < frame_) {
            resume(id);
        } else {
            list.push_back(id);  // begun in this frame: the next one
        }
    }
}

void Scheduler::resume_frame_waiters(double now) {
    // Next-frame waits and seconds waits that were due when they began, from before this frame.
    resume_begun_before_this_frame(frame_waiters_, frame_swap_, Wait::Frame);
    resume_begun_before_this_frame(due_waiters_, due_swap_, Wait::Seconds);
    // Seconds waits that have come due since. Waits begun in this frame (seq at or past
    // frame_seq_) wait for the next one. One begun before this frame's time advance (in a
    // scene load or an input handler) can be due already and sort ahead of older ones, so
    // it is set aside rather than ending the pass.
    while (!timed_.empty() && timed_.front().wake <= now) {
        std::pop_heap(timed_.begin(), timed_.end(), std::greater<>{});
        Timed t = timed_.back();
        timed_.pop_back();
        if (t.seq >= frame_seq_) {
            timed_later_.push_back(t);
            continue;
        }
        Slot* s = slot(t.id);
        if (s && s->wait == Wait::Seconds) resume(t.id);
    }
    for (const Timed& t : timed_later_) {
        timed_.push_back(t);
        std::push_heap(timed_.begin(), timed_.end(), std::greater<>{});
    }
    timed_later_.clear();
    // Joins, including those freed by routines that ended during this pass.
    for (std::size_t i = 0; i < joined_.size(); ++i) {
        RoutineId id = joined_[i];
        Slot* s = slot(id);
        if (s && s->wait == Wait::Routine) resume(id);
    }
    joined_.clear();
}

}  // namespace engine
