#include "util/time/signal_deadline.h"

#include <QCoreApplication>

namespace fc {

namespace {

void drop(SignalDeadline::State& state)
{
    QObject::disconnect(state.signal);
    QObject::disconnect(state.destroyed);
    if (state.timer) {
        // The timer may be the one calling: it is destroyed on the next turn of the event loop.
        std::shared_ptr<Timer> timer(std::move(state.timer));
        timer->cancel();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [timer] {}, Qt::QueuedConnection);
    }
}

} // namespace

SignalDeadline::~SignalDeadline()
{
    if (m_state && !m_state->done) {
        m_state->done = true;
        drop(*m_state);
    }
}

void SignalDeadline::settle(const std::weak_ptr<State>& weak, bool timedOut)
{
    const auto state = weak.lock();
    if (!state || state->done)
        return;
    state->done = true;
    state->timedOut = timedOut;
    drop(*state);
    if (state->awaiting)
        state->awaiting.resume();
}

} // namespace fc
