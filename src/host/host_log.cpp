/*
 * Collects log lines until a writer is set, then passes lines on in the order logged, and prints
 * to stderr once the writer is withdrawn. One recursive mutex guards the stage, the kept lines and
 * the writer, and stays locked while the writer runs, so other threads wait their turn.
 */
#include "host_log.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <utility>

namespace fc::host {

namespace {

enum class Stage { keeping, handing, ended };

// Recursive: a writer that makes Qt complain comes back here on the same thread.
QRecursiveMutex g_mutex;
Stage g_stage = Stage::keeping;
QStringList g_kept;
std::function<void(const QString&)> g_writer;

void toStderr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QString text = QStringLiteral("[qt] ");
    if (context.category && qstrcmp(context.category, "default") != 0)
        text += QString::fromUtf8(context.category) + QStringLiteral(": ");
    logLine(text + withoutTokens(message));
    // Qt ends the process after a fatal message: what is still kept would never be read.
    if (type == QtFatalMsg)
        flushLogToStderr();
}

} // namespace

void logLine(const QString& text)
{
    QMutexLocker lock(&g_mutex);
    switch (g_stage) {
    case Stage::keeping:
        g_kept.append(text);
        return;
    case Stage::handing:
        g_writer(text);
        return;
    case Stage::ended:
        toStderr(text);
        return;
    }
}

void setLogWriter(std::function<void(const QString& line)> writer)
{
    QMutexLocker lock(&g_mutex);
    if (!writer) {
        g_writer = nullptr;
        // An empty writer that comes before a real one leaves the stage at keeping: lines go on
        // collecting for flushLogToStderr().
        if (g_stage == Stage::handing)
            g_stage = Stage::ended;
        return;
    }
    g_writer = std::move(writer);
    // Set before the replay, so a line the writer itself logs goes straight to it and is not put
    // on the list.
    g_stage = Stage::handing;
    const QStringList kept = std::exchange(g_kept, {});
    for (const QString& line : kept)
        g_writer(line);
}

void flushLogToStderr()
{
    QMutexLocker lock(&g_mutex);
    for (const QString& line : std::exchange(g_kept, {}))
        toStderr(line);
}

void installQtMessageLog()
{
    qInstallMessageHandler(qtMessage);
}

QString withoutTokens(const QString& text)
{
    // The value ends at &, #, white space or a quote: "?token=abc&x=1" becomes "?token=…&x=1".
    static const QRegularExpression query(QStringLiteral(R"(([?&#](?:bt|token|[A-Za-z_]*[Tt]oken)=)[^&#\s"']*)"));
    QString out = text;
    out.replace(query, QStringLiteral("\\1…"));
    return out;
}

} // namespace fc::host
