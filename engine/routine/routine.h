// Routines: C++20 coroutines started on a component, resumed by the engine between
// frames and physics steps. The four waits:
//
//   co_await wait_seconds(4);      // game time: stands still while the time scale is 0
//   co_await next_frame();
//   co_await next_physics_step();
//   co_await start_routine(Other());   // until that routine ends
//
// A routine ends when its body returns, when it is stopped, or when its component is
// destroyed. Awaiting a routine that was never started starts it on the same component.
#pragma once

#include <coroutine>
#include <cstdint>

namespace engine {

class Component;

// Names a started routine; stays valid (and reads as ended) after the routine is gone.
struct RoutineId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 means "no routine"
    explicit operator bool() const { return generation != 0; }
    bool operator==(const RoutineId&) const = default;
};

class Routine {
public:
    struct promise_type {
        RoutineId id;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to the scheduler.
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // `co_await Other();` starts Other on the awaiting routine's component and waits for it.
    struct StartAndJoin {
        Handle child;
        RoutineId started;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Handle caller);
        void await_resume() const noexcept {}
    };
    StartAndJoin operator co_await() && { return StartAndJoin{release(), {}}; }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// A started routine; `co_await handle` waits until it has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(RoutineId id) : id_(id) {}
    RoutineId id() const { return id_; }
    // True while the routine has not ended.
    bool running() const;

    bool await_ready() const noexcept { return !running(); }
    void await_suspend(Routine::Handle caller) const;
    void await_resume() const noexcept {}

private:
    RoutineId id_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle caller) const;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle caller) const;
    void await_resume() const noexcept {}
};
struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle caller) const;
    void await_resume() const noexcept {}
};

// Resumes on the first frame at or past `seconds` of game time from now.
inline WaitSeconds wait_seconds(float seconds) { return {seconds}; }
// Resumes in the next frame, after its frame moment.
inline NextFrame next_frame() { return {}; }
// Resumes after the next physics step and its trigger reports.
inline NextPhysicsStep next_physics_step() { return {}; }

}  // namespace engine
