/*
 * Connects the process's failure paths to CrashReporter: Qt messages, std::terminate, detached
 * tasks, the start-up body and exceptions caught elsewhere. installCrashHooks() runs its setup
 * once, providing a sink before the handlers go in, and keeps the earlier message and terminate
 * handlers in globals so that the new ones can chain to them. installCrashReportingAndRun()
 * installs the hooks, queues the body and enters the event loop.
 */
#include "services/crash/crash_reporting.h"

#include "services/crash/crash_report_uploader.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QMetaEnum>
#include <QStringList>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace fc {

namespace {

QString zone()
{
    return QStringLiteral("zone");
}

QtMessageHandler g_previousMessageHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
// Per thread, so a report in progress on one thread does not suppress a critical message from
// another.
thread_local bool t_reportingMessage = false;

QString frameworkKind()
{
    return QString::fromLatin1(CrashReporter::kFrameworkKind);
}

// Category and place of a Qt message, as far as the build records them; absent when nothing is known.
std::optional<QString> messageContext(const QMessageLogContext& context)
{
    QStringList parts;
    if (context.category && qstrcmp(context.category, "default") != 0)
        parts.append(QString::fromUtf8(context.category));
    if (context.file)
        parts.append(QStringLiteral("at %1:%2").arg(QString::fromUtf8(context.file), QString::number(context.line)));
    if (context.function)
        parts.append(QStringLiteral("in ") + QString::fromUtf8(context.function));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char(' '));
}

void crashMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A report that itself makes Qt complain must not report again.
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !t_reportingMessage) {
        t_reportingMessage = true;
        const bool fatal = type == QtFatalMsg;
        // Only a fatal message carries a stack; the skip of 1 accounts for this handler's own
        // frame.
        CrashReporter::instance().report(message, fatal ? currentStackText(1) : std::nullopt, messageContext(context),
                                         fatal, frameworkKind());
        t_reportingMessage = false;
    }
    // Messages of every type are passed on, reported or not. The report comes first because an
    // earlier handler may not return from a fatal message.
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
}

[[noreturn]] void crashTerminateHandler()
{
    static std::atomic_flag reported = ATOMIC_FLAG_INIT;
    // Only the first call reports. A second one, for instance caused by the report itself, goes
    // straight on to ending the process.
    if (!reported.test_and_set()) {
        // Null when terminate was called with no exception being handled, as when a joinable
        // std::thread is destroyed.
        const std::exception_ptr current = std::current_exception();
        const QString text =
            current ? errorText(current) : QStringLiteral("terminate called without an active exception");
        CrashReporter::instance().report(text, currentStackText(1), QStringLiteral("terminate"), true, zone());
    }
    if (g_previousTerminate)
        g_previousTerminate();
    // A terminate handler must not return, so this covers both a missing earlier handler and one
    // that returns.
    std::abort();
}

// Taking `body` by value keeps the function object in this coroutine's frame until its task ends,
// which a lambda coroutine needs in order to read its captures after a suspension.
QCoro::Task<void> runGuarded(std::function<QCoro::Task<void>()> body)
{
    try {
        co_await body();
    } catch (...) {
        CrashReporter::instance().report(errorText(std::current_exception()), std::nullopt, zone(), true, zone());
        QCoreApplication::exit(1);
    }
}

} // namespace

void installCrashHooks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CrashReporter& reporter = CrashReporter::instance();
        // A sink that is already set stays in place. crashUploader() is called inside the lambda,
        // so the uploader is created by the first report that reaches it, not during installation.
        if (!reporter.hasSink()) {
            reporter.setSink([](const QString& error, const std::optional<QString>& stack,
                                const std::optional<QString>& context, bool fatal, const QString& kind) {
                crashUploader().add(error, stack, context, fatal, kind);
            });
        }
        // Tasks that nobody awaits (util's startDetached) report what escapes them here.
        setDetachedFailureHandler(
            [](const std::exception_ptr& error, const QString& context) { reportCaughtError(error, context); });
        g_previousMessageHandler = qInstallMessageHandler(crashMessageHandler);
        g_previousTerminate = std::set_terminate(crashTerminateHandler);
    });
}

int installCrashReportingAndRun(std::function<QCoro::Task<void>()> body)
{
    if (const std::optional<QString> path = CrashReporter::crashLogPath())
        log::line(QStringLiteral("[crash] first errors logged to ") + *path);
    installCrashHooks();
    QCoreApplication* app = QCoreApplication::instance();
    // The hooks are already in place, so this failure reaches the log and the sink as well.
    if (!app) {
        CrashReporter::instance().report(QStringLiteral("no application object to run in"), std::nullopt, zone(), true,
                                         zone());
        return 1;
    }
    // Queued so that the body starts inside the running loop. QCoreApplication::exit() has no
    // effect before exec(), so a body that failed at once in a direct call would leave the loop
    // running instead of ending it with 1.
    QMetaObject::invokeMethod(app, [body = std::move(body)] { runGuarded(body); }, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

void reportCaughtError(const std::exception_ptr& error, const std::optional<QString>& context) noexcept
{
    // Covers the building of the strings too: in a noexcept function, a std::bad_alloc escaping
    // from errorText() would end in std::terminate.
    try {
        CrashReporter::instance().report(errorText(error), std::nullopt, context.value_or(zone()), true, zone());
    } catch (...) {
    }
}

void reportCaughtError(const std::exception& error, const std::optional<QString>& context) noexcept
{
    try {
        CrashReporter::instance().report(errorText(error), std::nullopt, context.value_or(zone()), true, zone());
    } catch (...) {
    }
}

void reportFailedView(const std::exception_ptr& error) noexcept
{
    try {
        const QString kind = QStringLiteral("errorWidget");
        CrashReporter::instance().report(errorText(error), std::nullopt, kind, false, kind);
    } catch (...) {
    }
}

void reportEventException(const QMetaObject* receiverClass, QEvent::Type eventType,
                          const std::exception_ptr& error) noexcept
{
    try {
        // valueToKey() gives null for values without a name in the enum, such as custom event
        // types: 1001 becomes "1001", while QEvent::Timer becomes "Timer".
        const char* eventName = QMetaEnum::fromType<QEvent::Type>().valueToKey(eventType);
        const QString event = eventName ? QString::fromLatin1(eventName) : QString::number(int(eventType));
        const QString receiver = receiverClass ? QString::fromLatin1(receiverClass->className())
                                               : QStringLiteral("no receiver");
        CrashReporter::instance().report(errorText(error), std::nullopt,
                                         QStringLiteral("while delivering %1 to %2").arg(event, receiver), false,
                                         frameworkKind());
    } catch (...) {
    }
}

} // namespace fc
