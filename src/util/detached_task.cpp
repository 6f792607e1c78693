/*
 * Holds one process-wide handler and hands it each failure given to reportDetachedFailure(). While
 * the handler is empty, the failure is turned into text and logged instead.
 */
#include "util/detached_task.h"

#include "util/log.h"

namespace fc {

namespace {

DetachedFailureHandler& handlerSlot()
{
    // Built on first use, so it exists however early a handler is set.
    static DetachedFailureHandler handler;
    return handler;
}

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

void setDetachedFailureHandler(DetachedFailureHandler handler)
{
    handlerSlot() = std::move(handler);
}

void reportDetachedFailure(const std::exception_ptr& error, const QString& context) noexcept
{
    try {
        if (const DetachedFailureHandler& handler = handlerSlot()) {
            handler(error, context);
            return;
        }
        // The null check comes first because rethrowing a null exception_ptr is undefined.
        log::line(QStringLiteral("[task] %1 failed: %2").arg(context, error ? describe(error) : QStringLiteral("no exception")));
    } catch (...) {
        // Reporting a failure must not fail in turn.
    }
}

} // namespace fc
