#pragma once
// floorcast-devserver as its own process, started the way scripts/run.sh starts it (here on any
// free port, and with the data folder the test names), for tests of what a newcomer runs.
//
// FC_DEVSERVER is the executable's path (set by the build).

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <csignal>

namespace fc::test {

class DevServerProcess {
public:
    explicit DevServerProcess(QString dataFolder, QStringList extra = {})
        : m_arguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), std::move(dataFolder)} + extra)
    {
        m_process.setProgram(QStringLiteral(FC_DEVSERVER));
    }
    ~DevServerProcess() { stop(); }

    // Starts it and waits until it has printed the address to give the client. False when it ended
    // first or took longer than `waitMs`.
    bool start(int waitMs = 20'000)
    {
        m_output.clear();
        m_process.setArguments(m_arguments);
        m_process.start();
        if (!m_process.waitForStarted(waitMs))
            return false;
        static const QRegularExpression address(QStringLiteral("Give the client: (ws://\\S+)"));
        (void)QTest::qWaitFor(
            [&] {
                collect();
                m_wsUrl = QUrl(address.match(m_output).captured(1));
                return m_wsUrl.isValid() || m_process.state() == QProcess::NotRunning;
            },
            waitMs);
        return m_wsUrl.isValid() && m_process.state() == QProcess::Running;
    }

    // Ends it as run.sh does (SIGTERM) and waits for it; its exit code (-1 when it was not running).
    int stop(int waitMs = 10'000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return -1;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        (void)QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, waitMs);
        collect();
        m_wsUrl = QUrl();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QUrl wsUrl() const { return m_wsUrl; }
    QString httpBase() const
    {
        QUrl base = m_wsUrl;
        base.setScheme(QStringLiteral("http"));
        base.setPath(QString());
        return base.toString(QUrl::StripTrailingSlash);
    }
    // Everything it printed so far (standard output and error).
    QString output()
    {
        collect();
        return m_output;
    }

private:
    void collect()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        m_output += QString::fromUtf8(m_process.readAllStandardError());
    }

    QStringList m_arguments;
    QProcess m_process;
    QString m_output;
    QUrl m_wsUrl;
};

// Runs the executable with `arguments` until it ends (it is killed after `waitMs`): its exit code
// (-1 when it did not end by itself) and everything it printed.
struct DevServerRun {
    int exitCode = -1;
    QString output;
};

inline DevServerRun runDevServer(const QStringList& arguments, int waitMs = 20'000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(FC_DEVSERVER), arguments);
    DevServerRun run;
    if (!process.waitForStarted(waitMs))
        return run;
    (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, waitMs);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(waitMs);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

} // namespace fc::test
