// Owns the started routines and resumes each when its wait is over. Waiting lists hold
// ids, not pointers, so a routine that ends while others still list it is skipped.
#pragma once

#include "engine/routine/routine.h"

#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

namespace engine {

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Runs the routine up to its first wait; owner must be a live component.
    RoutineId start(Component& owner, Routine routine);
    RoutineId start(Component& owner, Routine::Handle handle);
    // Ends the routine (now, or as soon as it suspends when it is the one running).
    void stop(RoutineId id);
    bool running(RoutineId id) const;
    // The component that owns the routine now being resumed; nullptr outside routines.
    Component* owner(RoutineId id) const;

    // Wait registration, called by the awaiters.
    void wait_seconds(RoutineId id, double wake_time);
    void wait_frame(RoutineId id);
    void wait_physics_step(RoutineId id);
    void wait_routine(RoutineId id, RoutineId awaited);

    // Resumes the routines that waited for the physics step that has just run.
    void resume_physics_waiters();
    // Resumes frame waits begun before this frame, seconds waits due by game time `now`,
    // and routines whose awaited routine has ended.
    void resume_frame_waiters(double now);

    std::size_t live_count() const { return live_; }
    // The frame now being run; frame and seconds waits begun in it resume from the next one.
    void set_frame(uint64_t frame) {
        frame_ = frame;
        frame_seq_ = seq_;
    }

    // The scheduler of the running engine.
    static Scheduler& current();
    static void set_current(Scheduler* s);

private:
    enum class Wait : uint8_t { None, Frame, Physics, Seconds, Routine };
    struct Slot {
        Routine::Handle handle;
        Component* owner = nullptr;
        uint32_t generation = 1;
        Wait wait = Wait::None;
        bool running = false;
        bool cancelled = false;
        bool live = false;
        uint64_t wait_mark = 0;  // frame in which a frame or seconds wait began
        std::vector<RoutineId> joiners;
    };
    struct Timed {
        double wake;
        uint64_t seq;
        RoutineId id;
        bool operator>(const Timed& o) const { return wake != o.wake ? wake > o.wake : seq > o.seq; }
    };

    Slot* slot(RoutineId id);
    const Slot* slot(RoutineId id) const;
    void resume(RoutineId id);
    void finish(RoutineId id);
    void resume_begun_before_this_frame(std::vector<RoutineId>& list, std::vector<RoutineId>& swap, Wait kind);

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<RoutineId> frame_waiters_, frame_swap_;
    std::vector<RoutineId> physics_waiters_, physics_swap_;
    std::vector<RoutineId> joined_;                  // routines whose awaited routine has ended
    std::vector<Timed> timed_;                       // min-heap on wake time
    std::vector<Timed> timed_later_;                 // due entries begun in this frame, put back after the pass
    std::vector<RoutineId> due_waiters_, due_swap_;  // seconds waits already due when begun (0 s)
    uint64_t seq_ = 0;
    uint64_t frame_seq_ = 0;  // seq_ when the frame began: later waits belong to this frame
    uint64_t frame_ = 0;
    std::size_t live_ = 0;
};

}  // namespace engine
