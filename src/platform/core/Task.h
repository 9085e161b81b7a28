// Timed sequences: C++20 coroutines owned by a component and driven by the world's scheduler.
//
//   Task Foo::Blink() { light->enabled = false; co_await WaitForSeconds(0.5f); light->enabled = true; }
//   Coroutine c = StartCoroutine(Blink());   // runs up to the first wait at once
//   StopCoroutine(c);                         // the rest never runs
//
// A sequence may await another Task (it runs inline, as a nested sequence). All waits are on game
// time except WaitForSecondsRealtime. Sequences only run on the frame thread.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace ct {

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until };

struct TaskPromise;

class Task {
public:
    using promise_type = TaskPromise;
    using Handle = std::coroutine_handle<TaskPromise>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Task(const Task&) = delete;
    ~Task() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a Task runs it as a nested sequence of the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<TaskPromise> parent) noexcept;
    void await_resume() const noexcept {}

private:
    void Reset() { if (h_) { h_.destroy(); h_ = {}; } }
    Handle h_;
};

struct TaskPromise {
    WaitKind wait = WaitKind::None;
    double waitSeconds = 0;   // length of the wait as asked
    double deadline = -1;     // set by the scheduler when the wait begins
    std::function<bool()> until;
    std::coroutine_handle<TaskPromise> parent;  // the sequence that awaits this one
    std::coroutine_handle<TaskPromise> child;   // the nested sequence this one awaits
    std::exception_ptr error;

    Task get_return_object() { return Task(Task::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<TaskPromise> h) noexcept {
            auto parent = h.promise().parent;
            if (parent) {
                parent.promise().child = {};
                return parent;
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
};

inline std::coroutine_handle<> Task::await_suspend(std::coroutine_handle<TaskPromise> parent) noexcept {
    parent.promise().child = h_;
    h_.promise().parent = parent;
    return h_;
}

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept {
        if (kind == WaitKind::Until) return until && until();
        return false;
    }
    void await_suspend(std::coroutine_handle<TaskPromise> h) noexcept {
        auto& p = h.promise();
        p.wait = kind;
        p.waitSeconds = seconds;
        p.deadline = -1;
        p.until = std::move(until);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter WaitForSeconds(float s) { return {WaitKind::Seconds, static_cast<double>(s), {}}; }
inline detail::WaitAwaiter WaitForSecondsRealtime(float s) { return {WaitKind::RealSeconds, static_cast<double>(s), {}}; }
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline detail::WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline detail::WaitAwaiter Until(std::function<bool()> done) { return {WaitKind::Until, 0, std::move(done)}; }

// Handle of a started sequence; 0 is none.
struct Coroutine {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Coroutine&) const = default;
};

}  // namespace ct
