#pragma once
// Waiting in a coroutine on the Scheduler:
//
//   co_await Pause(scheduler, 2s);
//
// resumes the coroutine after the delay, from the Scheduler's timer on the UI thread (under virtual
// time, from inside the test's advance()). When the Pause is destroyed before the delay passes (its
// coroutine was destroyed), the timer is dropped and nothing resumes.

#include "util/time/clock.h"

#include <coroutine>
#include <memory>

namespace fc {

// Destroys a timer on the next turn of the event loop: it may be the one whose callback is running.
void retireLater(std::unique_ptr<Timer> timer);

class Pause {
public:
    Pause(Scheduler& scheduler, Millis delay)
        : m_scheduler(scheduler)
        , m_delay(delay)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto state = m_state;
        state->timer = m_scheduler.singleShot(m_delay, [weak = std::weak_ptr<State>(state), awaiting] {
            const auto locked = weak.lock();
            if (!locked)
                return;
            retireLater(std::move(locked->timer));
            awaiting.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    struct State {
        std::unique_ptr<Timer> timer;
    };
    Scheduler& m_scheduler;
    Millis m_delay;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace fc
