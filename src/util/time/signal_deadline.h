#pragma once
// Waiting in a coroutine for one signal against a time limit on the Scheduler.
//
//   SignalDeadline finished(job, &Job::finished, scheduler, limit);
//   job->start();
//   if (!co_await std::move(finished)) { ...the limit passed first... }
//
// The wait is armed when the object is made, so a signal emitted before the co_await (even from
// inside start()) counts. co_await yields true when the signal came, or the sender was destroyed,
// before the limit, and false when the limit passed first. Neither outcome touches the sender.
// Runs on the UI thread.

#include "util/time/clock.h"

#include <QObject>

#include <coroutine>
#include <memory>

namespace fc {

class SignalDeadline {
public:
    template <class Sender, class Signal>
    SignalDeadline(const Sender* sender, Signal signal, Scheduler& scheduler, Millis limit)
        : m_state(std::make_shared<State>())
    {
        const std::weak_ptr<State> weak = m_state;
        m_state->signal = QObject::connect(sender, signal, [weak] { settle(weak, false); });
        m_state->destroyed = QObject::connect(sender, &QObject::destroyed, [weak] { settle(weak, false); });
        m_state->timer = scheduler.singleShot(limit, [weak] { settle(weak, true); });
    }
    ~SignalDeadline();
    SignalDeadline(SignalDeadline&&) noexcept = default;
    SignalDeadline& operator=(SignalDeadline&&) = delete;

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> awaiting) { m_state->awaiting = awaiting; }
    bool await_resume() const noexcept { return !m_state->timedOut; }

    struct State {
        std::coroutine_handle<> awaiting;
        bool done = false;
        bool timedOut = false;
        QMetaObject::Connection signal;
        QMetaObject::Connection destroyed;
        std::unique_ptr<Timer> timer;
    };

private:
    static void settle(const std::weak_ptr<State>& weak, bool timedOut);

    std::shared_ptr<State> m_state;
};

} // namespace fc
