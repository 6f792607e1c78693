#pragma once
// Runs a QCoro task from a test and keeps its outcome (value or exception) for inspection, while the
// test goes on driving the event loop or virtual time.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace fc::test {

template <class T>
struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct TaskOutcome<void> {
    bool done = false;
    std::exception_ptr error;
};

namespace detail {

template <class T>
QCoro::Task<> observe(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

} // namespace detail

template <class T>
std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    detail::observe(std::move(task), outcome);
    return outcome;
}

// A copy of the task's failure when it is of kind E.
template <class E, class T>
std::optional<E> failure(const std::shared_ptr<TaskOutcome<T>>& outcome)
{
    if (!outcome->error)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome->error);
    } catch (const E& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

// Turns the event loop until the condition holds (false after `timeoutMs` of real time). It waits for
// events rather than polling, so a loopback round trip costs no fixed delay.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // bounds each wait, so the deadline is seen even when nothing happens
    wake.start(20);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the task to its end on the event loop.
template <class T>
std::shared_ptr<TaskOutcome<T>> finish(QCoro::Task<T> task, int timeoutMs = 5000)
{
    auto outcome = startTask(std::move(task));
    pumpUntil([&] { return outcome->done; }, timeoutMs);
    return outcome;
}

} // namespace fc::test
