#pragma once
// Starting a task that nobody awaits, without losing its failure.
//
// A QCoro task that is started and dropped keeps running, but an exception that escapes it would be
// stored in a task object that no one reads again. startDetached() awaits the task on its behalf
// and hands such an exception, with a short context naming the task, to the process-wide failure
// handler. This layer cannot reach crash reporting, so the handler is a hook: the crash hooks set it
// to report the failure at start-up (services/crash/crash_reporting.cpp); until a handler is set (tools,
// tests of the lower layers) the failure is written to the log under "[task]".
//
// Every task of the client that is started and not awaited goes through startDetached, so no
// failure of one vanishes. All of it runs on the UI thread.

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <utility>

namespace fc {

using DetachedFailureHandler = std::function<void(const std::exception_ptr& error, const QString& context)>;

// Replaces the handler (an empty one restores the log line). Set once at start-up.
void setDetachedFailureHandler(DetachedFailureHandler handler);

// Passes a failure that escaped a detached task to the handler. Never throws.
void reportDetachedFailure(const std::exception_ptr& error, const QString& context) noexcept;

namespace detail {

template <class T>
QCoro::Task<> awaitDetached(QCoro::Task<T> task, QString context)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportDetachedFailure(std::current_exception(), context);
    }
}

} // namespace detail

// Lets `task` (already started) run on by itself; an exception that escapes it goes to the failure
// handler with `context` (for example "join link").
template <class T>
void startDetached(QCoro::Task<T> task, QString context)
{
    // The guard catches everything, so the task it returns ends cleanly and may be dropped.
    detail::awaitDetached(std::move(task), std::move(context));
}

} // namespace fc
