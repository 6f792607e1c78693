/*
 * Turns exceptions and call stacks into text and passes a failure report on in three ways: a log
 * line, an entry in the crash file and a call to the sink. report() writes the log line first,
 * then takes m_mutex to append to the file and copy the sink, and releases it before the sink is
 * called. That mutex guards the sink, the entry count, the file and the disabled flag, so
 * appendToFile() relies on its caller holding it.
 */
#include "services/crash/crash_reporter.h"

#include "util/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>

namespace fc {

namespace {

QString typeName(const std::type_info& type)
{
    int status = 0;
    // type.name() is the mangled form: "St13runtime_error" becomes "std::runtime_error" here. If
    // demangling fails the mangled name is used. The buffer comes from malloc, hence std::free,
    // which accepts null.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = status == 0 && demangled ? QString::fromUtf8(demangled) : QString::fromUtf8(type.name());
    std::free(demangled);
    return name;
}

// Writes one line; false when the file refused it.
bool writeLine(QFile& file, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    return file.write(bytes) == bytes.size();
}

} // namespace

QString errorText(const std::exception& error)
{
    // typeid on a reference to a polymorphic class gives the dynamic type, so a std::runtime_error
    // passed as std::exception keeps its own name.
    return typeName(typeid(error)) + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("no exception");
    // An exception_ptr cannot be inspected directly, so it is rethrown and sorted by the catch
    // clauses.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return errorText(exception);
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

std::optional<QString> currentStackText(int skip)
{
    constexpr int kMaxFrames = 64;
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // Frame 0 is this function. With skip = 1 and 10 captured frames, frames 2 to 9 remain and are
    // numbered #0 to #7; a negative skip counts as 0.
    const int first = 1 + std::max(skip, 0);
    if (count <= first)
        return std::nullopt;
    char** symbols = ::backtrace_symbols(frames + first, count - first);
    if (!symbols)
        return std::nullopt;
    QStringList lines;
    for (int i = 0; i < count - first; ++i)
        lines.append(QStringLiteral("#%1 %2").arg(i).arg(QString::fromLocal8Bit(symbols[i])));
    // The array and its strings are one malloc block, so a single free releases them all.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

CrashReporter& CrashReporter::instance()
{
    // Never destroyed: reports may still arrive while static objects are being torn down.
    static CrashReporter* reporter = new CrashReporter;
    return *reporter;
}

CrashReporter::CrashReporter() = default;
CrashReporter::~CrashReporter() = default;

CrashReporter::Sink CrashReporter::sink() const
{
    QMutexLocker lock(&m_mutex);
    return m_sink;
}

void CrashReporter::setSink(Sink sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
}

bool CrashReporter::hasSink() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<bool>(m_sink);
}

std::optional<QString> CrashReporter::crashLogPath()
{
    const QString folder = qEnvironmentVariable("LOCALAPPDATA");
    if (folder.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(folder + QStringLiteral("/Floorcast/client-crash.log"));
}

void CrashReporter::report(const QString& error, const std::optional<QString>& stack,
                           const std::optional<QString>& context, bool fatal, const QString& kind) noexcept
{
    try {
        const QString tag = fatal ? QStringLiteral("crash/fatal") : QStringLiteral("crash");
        const QString contextPart = context ? QStringLiteral(" (") + *context + QLatin1Char(')') : QString();
        log::line(QLatin1Char('[') + tag + QLatin1Char(']') + contextPart + QLatin1Char(' ') + error);
        if (stack)
            log::line(QLatin1Char('[') + tag + QLatin1Char(']') + contextPart + QStringLiteral(" stack:\n") + *stack);

        Sink target;
        {
            // One lock covers the whole entry, so entries from several threads cannot interleave.
            // The sink is only copied here: calling it under this non-recursive mutex would
            // deadlock if it reported again or called setSink().
            QMutexLocker lock(&m_mutex);
            appendToFile(tag, contextPart, error, stack);
            target = m_sink;
        }
        if (!target)
            return;

        // The sink (the uploader) lives on the application's thread; a report from any other thread
        // is handed over rather than run here.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            // Captured by value, since the arguments belong to a caller that may have returned
            // before the event loop runs this. The inner try is needed because the outer one has
            // been left by then.
            QMetaObject::invokeMethod(
                app,
                [target, error, stack, context, fatal, kind] {
                    try {
                        target(error, stack, context, fatal, kind);
                    } catch (...) {
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        // Reached on the application's thread, and on whichever thread is reporting when no
        // application object exists.
        target(error, stack, context, fatal, kind);
    } catch (...) {
        // Reporting a failure must never become one.
    }
}

void CrashReporter::appendToFile(const QString& tag, const QString& contextPart, const QString& error,
                                 const std::optional<QString>& stack)
{
    // Once the flag is set or the cap is reached, only the file entry is skipped; report() still
    // logs and calls the sink.
    if (m_logDisabled || m_logEntries >= kMaxLogEntries)
        return;
    const std::optional<QString> path = crashLogPath();
    if (!path) {
        m_logDisabled = true;
        return;
    }
    try {
        if (!m_logFile) {
            // The file moves into m_logFile only after the folder, the truncating open and the
            // header have succeeded, so a non-null m_logFile is open and has its header.
            auto file = std::make_unique<QFile>(*path);
            if (!QDir().mkpath(QFileInfo(*path).absolutePath())
                || !file->open(QIODevice::WriteOnly | QIODevice::Truncate)
                || !writeLine(*file, QString::fromLatin1(kLogHeader))) {
                m_logDisabled = true;
                return;
            }
            m_logFile = std::move(file);
        }
        QFile& file = *m_logFile;
        // Counted before writing, so entries run from #1 to #25, and the 25th also adds the cap
        // line.
        const int count = ++m_logEntries;
        bool ok = writeLine(file, QString())
            && writeLine(file, QStringLiteral("--- #%1 [").arg(count) + tag + QLatin1Char(']') + contextPart
                                   + QStringLiteral(" ---"))
            && writeLine(file, error) && (!stack || writeLine(file, *stack));
        if (ok && count == kMaxLogEntries)
            ok = writeLine(file, QString()) && writeLine(file, QString::fromLatin1(kLogCapLine));
        // Flushing after each entry hands it to the system at once, so it is not lost in QFile's
        // buffer if the process ends right after a fatal report.
        if (!ok || !file.flush())
            m_logDisabled = true;
    } catch (...) {
        m_logDisabled = true;
    }
}

} // namespace fc
