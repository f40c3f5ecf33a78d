// Timed sequences: C++20 coroutines owned by a component. `co_await WaitSeconds{s}` waits on the
// game clock (stands still at time scale 0), `co_await NextFrame{}` waits one frame,
// `co_await WaitUntil{fn}` waits until fn() is true (checked once per frame). A sequence runs at
// once up to its first wait when started, resumes in step 6 of a frame, never in the frame in
// which it began waiting, and is destroyed when its owner's object is destroyed or deactivated.
// Main thread only.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace kovra {

struct WaitSeconds {
    float seconds;
};
struct NextFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};

enum class WaitKind { None, Seconds, Frame, Until };

class Sequence {
public:
    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        double wakeTime = 0;    // game clock, for WaitKind::Seconds
        int64_t waitFrame = 0;  // frame in which the wait began: never resumed in that frame
        std::function<bool()> condition;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;  // logs an error line; the sequence ends
        // Frames come from a small cache of freed ones of the same size class, so a countdown
        // started again in a later run allocates nothing.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        struct Awaiter {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(WaitSeconds w) noexcept;
        Awaiter await_transform(NextFrame) noexcept;
        Awaiter await_transform(WaitUntil w) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }
    // Hands the coroutine to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_{};
};

}  // namespace kovra
