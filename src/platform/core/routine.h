// src/platform/core/routine.h
#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "platform/core/coro.h"

namespace engine {

// What a suspended routine waits for.
struct Wait {
    enum class Kind { None, GameSeconds, RealSeconds, NextFrame, NextStep, Until };
    Kind kind = Kind::None;
    double seconds = 0; // for the timed kinds: the duration when awaited
    std::function<bool()> condition;
};

// A routine: a coroutine started on a behaviour (start_routine) that waits
// in game or real seconds, for the next frame or physics step, or until a
// condition holds. It ends when it returns or when its object becomes
// inactive or is destroyed. After each co_await, re-check handles.
class Routine {
public:
    struct promise_type {
        Wait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { error = std::current_exception(); }
    };
    using handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept
        : m_h(std::exchange(o.m_h, {}))
    {
    }
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o) {
            if (m_h)
                m_h.destroy();
            m_h = std::exchange(o.m_h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine()
    {
        if (m_h)
            m_h.destroy();
    }

    handle release() { return std::exchange(m_h, {}); }

private:
    explicit Routine(handle h)
        : m_h(h)
    {
    }
    handle m_h;
};

namespace detail {
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::handle h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept { }
};
} // namespace detail

// co_await wait_seconds(2): game seconds, frozen while the time scale is 0.
inline detail::WaitAwaiter wait_seconds(double s)
{
    return { Wait { Wait::Kind::GameSeconds, s, {} } };
}
// Real seconds: runs on during a pause.
inline detail::WaitAwaiter wait_real_seconds(double s)
{
    return { Wait { Wait::Kind::RealSeconds, s, {} } };
}
inline detail::WaitAwaiter next_frame()
{
    return { Wait { Wait::Kind::NextFrame, 0, {} } };
}
inline detail::WaitAwaiter next_step()
{
    return { Wait { Wait::Kind::NextStep, 0, {} } };
}
// Tested once per frame, first at the next frame.
inline detail::WaitAwaiter wait_until(std::function<bool()> c)
{
    return { Wait { Wait::Kind::Until, 0, std::move(c) } };
}

} // namespace engine
