#pragma once
// Crash capture: the hooks that feed every failure escaping the client's code into CrashReporter.
//
//  source                                        kind           context                         fatal
//  the start-up body throws                      "zone"         "zone"                          yes
//  reportCaughtError() (workers, callbacks)      "zone"         the caller's, else "zone"       yes
//  a task started with startDetached that throws "zone"         the task's context              yes
//  std::terminate (anything else uncaught)       "zone"         "terminate"                     yes
//  an exception escapes an event handler/slot    "qt"           "while delivering <event> to    no
//    (CrashReportingApplication::notify)                         <class>"
//  a critical message of Qt                      "qt"           category and place, when known  no
//  a fatal message of Qt                         "qt"           category and place, when known  yes
//  a view that failed to build (reportFailedView) "errorWidget" "errorWidget"                   no
//
// Qt messages are passed on to the handler that was installed before; std::terminate goes on to the
// earlier terminate handler, which ends the process. A view that fails to build is replaced by the
// screen layer's fallback view; this layer only reports it.

#include "services/crash/crash_reporter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace fc {

// Installs the process-wide hooks: the reporter's sink (the crash uploader, unless a sink is already
// set), the failure handler of detached tasks (util/detached_task.h), the Qt message handler and the
// terminate handler. Installing again changes nothing.
void installCrashHooks();

// The application's entry: installs the hooks, prints "[crash] first errors logged to <path>" when
// there is a crash log file, runs `body` (the asynchronous start-up) inside the event loop and then
// the loop itself. Returns the loop's exit code. A body that fails is reported ("zone", fatal) and
// ends the run with exit code 1, since an application whose start-up failed has no window to show.
// The application object, a CrashReportingApplication, must exist before the call.
int installCrashReportingAndRun(std::function<QCoro::Task<void>()> body);

// For catch sites where a failure would otherwise vanish: reported as "zone", fatal.
void reportCaughtError(const std::exception_ptr& error, const std::optional<QString>& context = std::nullopt) noexcept;
void reportCaughtError(const std::exception& error, const std::optional<QString>& context = std::nullopt) noexcept;

// For the screen layer when a view failed to build: reported as "errorWidget"; the caller then shows
// the fallback view in its place.
void reportFailedView(const std::exception_ptr& error) noexcept;

// Reports an exception that escaped while an event was delivered (kind "qt", not fatal).
void reportEventException(const QMetaObject* receiverClass, QEvent::Type eventType,
                          const std::exception_ptr& error) noexcept;

// Delivers an event through `dispatch` (the base class's notify) and reports any exception that
// escapes it instead of letting it unwind through the event loop; the event then counts as not
// handled. For application classes that cannot derive from CrashReportingApplication.
template <class Dispatch>
bool notifyReportingExceptions(QObject* receiver, QEvent* event, Dispatch&& dispatch) noexcept
{
    // Taken before delivery: the handler may delete the receiver or the event.
    const QMetaObject* receiverClass = receiver ? receiver->metaObject() : nullptr;
    const QEvent::Type eventType = event ? event->type() : QEvent::None;
    try {
        return dispatch();
    } catch (...) {
        reportEventException(receiverClass, eventType, std::current_exception());
        return false;
    }
}

// The application class of the client: QApplication (in the application layer) or QCoreApplication
// (tools, tests) whose notify() reports exceptions escaping event handlers and slots.
template <class Base>
class CrashReportingApplication : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override
    {
        return notifyReportingExceptions(receiver, event, [&] { return Base::notify(receiver, event); });
    }
};

} // namespace fc
