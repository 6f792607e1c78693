/*
 * Routes each log line to the capture that is currently installed, or to stderr when there is
 * none. One mutex guards both the capture pointer and the captured lines. Captures chain through
 * m_previous, so they must be destroyed in reverse order of creation; startupMark bypasses them
 * and writes to stderr directly.
 */
#include "util/log.h"
#include "util/startup_mark.h"

#include <QMutex>

#include <chrono>
#include <cstdio>

namespace fc::log {

namespace {
QMutex g_mutex;
LogCapture* g_capture = nullptr;
} // namespace

void line(const QString& text)
{
    // Held through the write as well, so a capture cannot be removed while a line is being
    // appended to it.
    QMutexLocker lock(&g_mutex);
    if (g_capture) {
        g_capture->m_lines.append(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

void startupMark(const char* what)
{
    // The environment is read once, at the first call; setting the variable later has no effect.
    static const bool tracing = qEnvironmentVariableIsSet("FLOORCAST_STARTUP_TRACE");
    if (!tracing)
        return;
    using namespace std::chrono;
    const long long ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "[startup] %s %lld\n", what, ns);
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_mutex);
    m_previous = g_capture;
    g_capture = this;
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&g_mutex);
    g_capture = m_previous;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return m_lines;
}

void LogCapture::clear()
{
    QMutexLocker lock(&g_mutex);
    m_lines.clear();
}

QStringList LogCapture::withTag(const QString& tag) const
{
    // Walks m_lines directly, because calling lines() under this lock would deadlock: QMutex is
    // not recursive by default.
    QMutexLocker lock(&g_mutex);
    QStringList out;
    for (const auto& entry : m_lines) {
        if (entry.startsWith(tag))
            out.append(entry);
    }
    return out;
}

} // namespace fc::log
