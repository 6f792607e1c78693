#pragma once
// CrashReporter: the one process-wide sink of every failure that escapes the client's code.
//
// Each report prints a debug line ("[crash] (context) text", "[crash/fatal] …" for fatal ones),
// appends to the crash log file when the platform has one, and hands the report to the sink (in
// production the crash uploader). report() never throws and may be called from any thread: the log
// line and the file entry are written at once, the sink always runs on the application's thread.
//
// The crash log file exists only where "LOCALAPPDATA" names a folder (a Windows convention; on other
// platforms there is none): <LOCALAPPDATA>/Floorcast/client-crash.log, replaced on the first entry
// of each run, at most 25 entries per run, disabled for the rest of the run on the first I/O failure.

#include <QMutex>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace fc {

// The text form of an error: the exception's type, ": " and its message ("std::runtime_error: boom").
QString errorText(const std::exception& error);
// The same for any exception; "unknown exception" for one that is no std::exception, and
// "no exception" for a null pointer.
QString errorText(const std::exception_ptr& error);
// The calling thread's stack as text, one frame a line, without this function's own frame and the
// `skip` frames above it; absent when the platform cannot tell.
std::optional<QString> currentStackText(int skip = 0);

class CrashReporter {
public:
    // The kind of failures reported by the UI toolkit: exceptions that escape an event handler or a
    // slot, and the toolkit's critical and fatal messages.
    static constexpr auto kFrameworkKind = "qt";
    static constexpr int kMaxLogEntries = 25;
    static constexpr auto kLogHeader = "=== Floorcast client run started ===";
    static constexpr auto kLogCapLine = "--- cap reached; further errors not logged ---";

    using Sink = std::function<void(const QString& error, const std::optional<QString>& stack,
                                    const std::optional<QString>& context, bool fatal, const QString& kind)>;

    // The process-wide reporter, made on first use and kept for the whole run.
    static CrashReporter& instance();

    CrashReporter();
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // The receiver of every report; none until the crash hooks are installed.
    Sink sink() const;
    void setSink(Sink sink);
    bool hasSink() const;

    // <LOCALAPPDATA>/Floorcast/client-crash.log (native separators) when "LOCALAPPDATA" is set and
    // not empty; otherwise absent.
    static std::optional<QString> crashLogPath();

    void report(const QString& error, const std::optional<QString>& stack = std::nullopt,
                const std::optional<QString>& context = std::nullopt, bool fatal = false,
                const QString& kind = QString::fromLatin1(kFrameworkKind)) noexcept;

private:
    void appendToFile(const QString& tag, const QString& contextPart, const QString& error,
                      const std::optional<QString>& stack);

    mutable QMutex m_mutex;
    Sink m_sink;
    int m_logEntries = 0;
    std::unique_ptr<QFile> m_logFile;
    bool m_logDisabled = false;
};

} // namespace fc
