// The crash reporter and its hooks: exceptions escaping slots, Qt messages, the start-up body, the
// terminate handler, the crash log file, and one batch end to end against the test peer.
#include "crash_test_support.h"

#include "peer/http/http_server.h"
#include "services/crash/crash_report_uploader.h"
#include "services/crash/crash_reporting.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "virtual_time.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Checks the crash reporter by its three outputs: the call to the sink, the printed log lines and
// the log file. Tests using the fixture go through the process-wide reporter and the real hooks,
// and the fixture's sink copies what arrives into a vector. The plain tests build a CrashReporter
// of their own, so no earlier report affects their numbering or file. The hooks are installed by
// this binary's main(), which therefore has to run first. Sinks here capture locals by reference,
// so nothing may be reported through one after its target is gone.
Q_LOGGING_CATEGORY(lcCrashTest, "fc.crashtest")

namespace fc::test {

// Kept outside the unnamed namespace because its full name, fc::test::Thrower, is part of the log
// line checked below. Q_OBJECT in a .cpp file also needs the .moc include at the end of the file.
class Thrower : public QObject {
    Q_OBJECT
signals:
    void poke();

public slots:
    void fail() { throw std::runtime_error("slot failed"); }
};

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// One call to the sink. onMainThread is taken during the call, so it tells where the sink ran, not
// where the error arose.
struct Recorded {
    QString error;
    std::optional<QString> stack;
    std::optional<QString> context;
    bool fatal = false;
    QString kind;
    bool onMainThread = false;

    // Leaves out stack and onMainThread, so a table that compares whole records says nothing about
    // them; tests that care check those fields one by one.
    bool operator==(const Recorded& other) const
    {
        return error == other.error && context == other.context && fatal == other.fatal && kind == other.kind;
    }
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the namespace of Recorded.
void PrintTo(const Recorded& r, std::ostream* os)
{
    *os << r.kind.toStdString() << " | " << r.context.value_or("<none>").toStdString() << " | "
        << (r.fatal ? "fatal" : "not fatal") << " | " << r.error.toStdString();
}

// The returned sink holds a reference to the vector, which has to outlive every report made
// through it.
CrashReporter::Sink recorderInto(std::vector<Recorded>& into)
{
    return [&into](const QString& error, const std::optional<QString>& stack, const std::optional<QString>& context,
                   bool fatal, const QString& kind) {
        into.push_back({error, stack, context, fatal, kind, QThread::currentThread() == qApp->thread()});
    };
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so pass a literal. A value of nullopt unsets the
    // variable, while an empty QString sets it to an empty text; the log folder tests need both.
    ScopedEnv(const char* name, const std::optional<QString>& value) : m_name(name)
    {
        // An unset variable leaves m_old empty, so the destructor unsets it again instead of
        // leaving it set to an empty text.
        if (qEnvironmentVariableIsSet(name))
            m_old = qEnvironmentVariable(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name, m_old->toLocal8Bit());
        else
            qunsetenv(m_name);
    }
    // A copy would restore the old value a second time, perhaps over a newer setting.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<QString> m_old;
};

QString readAll(const QString& path)
{
    QFile file(path);
    // The marker makes a file that was never written show up in the failure text as something
    // other than an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// Completes without waiting for anything. Awaiting it puts the later throw behind a co_await, so
// the failure has to travel through the task.
QCoro::Task<void> firstStep()
{
    co_return;
}

class CrashReportingTest : public ::testing::Test {
protected:
    void SetUp() override { CrashReporter::instance().setSink(recorderInto(reports)); }
    // The reporter outlives the fixture, and its sink refers to the `reports` member, so the sink
    // must be dropped before that member is destroyed.
    void TearDown() override { CrashReporter::instance().setSink({}); }

    std::vector<Recorded> reports;
    log::LogCapture logs;
};

TEST_F(CrashReportingTest, AnExceptionThrownAHundredTimesFromASlotGoesOutAsOneBatch)
{
    PeerHttpServer peer;
    ASSERT_TRUE(peer.listen());
    peer.setAnswer("POST", "/api/client-errors", PeerHttpAnswer::json(204, {}));
    VirtualTime time;
    CrashReportUploader uploader(time);
    uploader.configure(peer.baseUrl(), QStringLiteral("session-secret"));
    // Takes the place of the fixture's sink, so `reports` stays empty in this test.
    CrashReporter::instance().setSink([&uploader](const QString& error, const std::optional<QString>& stack,
                                                  const std::optional<QString>& context, bool fatal,
                                                  const QString& kind) {
        uploader.add(error, stack, context, fatal, kind);
    });
    // A message logged while the peer or the uploader is torn down must not reach a gone uploader.
    const auto unhook = qScopeGuard([] { CrashReporter::instance().setSink({}); });

    Thrower thrower;
    // With a direct connection the exception would leave through the emit into the test body.
    // Queued, each poke becomes a MetaCall event and the throw passes through the application's
    // notify().
    QObject::connect(&thrower, &Thrower::poke, &thrower, &Thrower::fail, Qt::QueuedConnection);
    for (int i = 0; i < 100; ++i)
        emit thrower.poke();
    // Delivers all 100 queued calls in one go. An exception that got past the guard would end this
    // call early and leave fewer than 100 lines.
    QCoreApplication::sendPostedEvents(&thrower);

    const QStringList crashLines = logs.withTag("[crash]");
    ASSERT_EQ(crashLines.size(), 100);
    EXPECT_EQ(crashLines.first(),
              "[crash] (while delivering MetaCall to fc::test::Thrower) std::runtime_error: slot failed");

    // The batch is due 5000 ms after the reports: at 4999 ms nothing may have been sent, and the
    // single millisecond below releases it.
    time.advance(4999ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(peer.requests().isEmpty());

    // Created before the clock moves, so that the signal cannot fire unseen.
    QSignalSpy received(&peer, &PeerHttpServer::requestReceived);
    time.advance(1ms);
    ASSERT_TRUE(received.wait(5000));
    // The peer signals the request while its answer may still be under way; waiting here lets the
    // uploader finish before both are destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !uploader.isSending(); }, 5000));

    ASSERT_EQ(peer.requests().size(), 1);
    const PeerHttpRequest& request = peer.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.rawPath, "/api/client-errors");
    EXPECT_EQ(request.header("Authorization"), "Bearer session-secret");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_FALSE(request.hasHeader("X-Dev-User-Id"));

    const protocol::Json body = protocol::field::parse(request.body.toStdString());
    EXPECT_EQ(body["platform"], "linux");
    ASSERT_EQ(body["reports"].size(), 1u);
    // Reading the entry back with the uploader's own type gives the count: 100 equal errors fold
    // into one report with 100 occurrences.
    const PendingCrashReport report = PendingCrashReport::fromJson(body["reports"][0]);
    EXPECT_EQ(report.occurrences(), 100);
    EXPECT_EQ(report.kind(), "qt");
    EXPECT_FALSE(report.fatal());
    EXPECT_EQ(report.message(), "std::runtime_error: slot failed");

    for (const QString& line : logs.lines())
        EXPECT_THAT(line.toStdString(), Not(HasSubstr("session-secret")));
}

// Both messages reach the earlier handler, but only the critical one becomes a report.
TEST_F(CrashReportingTest, QtCriticalAndFatalMessagesAreReportedAndPassedOn)
{
    qCCritical(lcCrashTest, "renderer lost its device");
    qCWarning(lcCrashTest, "only a warning");

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].error, "renderer lost its device");
    EXPECT_EQ(reports[0].kind, "qt");
    EXPECT_FALSE(reports[0].fatal);
    ASSERT_TRUE(reports[0].context);
    EXPECT_TRUE(reports[0].context->startsWith("fc.crashtest")) << reports[0].context->toStdString();

    // This list is shared by the whole process and is not cleared between tests, so only the
    // presence of a message can be checked, not the exact list.
    const QStringList passedOn = earlierHandlerMessages();
    EXPECT_TRUE(passedOn.contains("renderer lost its device"));
    EXPECT_TRUE(passedOn.contains("only a warning"));
}

TEST_F(CrashReportingTest, EachHookReportsWithItsKindContextAndFatalFlag)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        Recorded expected;
    };
    // Where the caller gives no context, the kind stands in for it, as in "zone" with "zone". Only
    // the failed view is not fatal. The thrown 42 has no what(), which gives "unknown exception".
    const Case cases[] = {
        {"a caught failure",
         [] { reportCaughtError(std::runtime_error("worker broke")); },
         {"std::runtime_error: worker broke", std::nullopt, "zone", true, "zone"}},
        {"a caught failure with the caller's context",
         [] { reportCaughtError(std::make_exception_ptr(std::logic_error("bad")), QStringLiteral("upload worker")); },
         {"std::logic_error: bad", std::nullopt, "upload worker", true, "zone"}},
        {"something that is no std::exception",
         [] { reportCaughtError(std::make_exception_ptr(42)); },
         {"unknown exception", std::nullopt, "zone", true, "zone"}},
        {"a detached task that failed (the hooks are installed by this binary's main)",
         [] { reportDetachedFailure(std::make_exception_ptr(std::runtime_error("store gone")), QStringLiteral("join link")); },
         {"std::runtime_error: store gone", std::nullopt, "join link", true, "zone"}},
        {"a view that failed to build",
         [] { reportFailedView(std::make_exception_ptr(std::out_of_range("row 7"))); },
         {"std::out_of_range: row 7", std::nullopt, "errorWidget", false, "errorWidget"}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that ElementsAre also proves that the hook reported exactly
        // once.
        reports.clear();
        c.raise();
        EXPECT_THAT(reports, ElementsAre(c.expected)) << c.name;
    }
}

TEST_F(CrashReportingTest, AFailingStartUpIsReportedAndEndsTheRun)
{
    const int code = installCrashReportingAndRun([]() -> QCoro::Task<void> {
        co_await firstStep();
        throw std::runtime_error("audio back end failed");
    });
    EXPECT_EQ(code, 1);
    EXPECT_THAT(reports, ElementsAre(Recorded{"std::runtime_error: audio back end failed", std::nullopt, "zone",
                                              true, "zone"}));
    EXPECT_TRUE(logs.lines().contains("[crash/fatal] (zone) std::runtime_error: audio back end failed"));

    // exit() has an effect only while the event loop runs, so getting 3 back also shows that the
    // body runs inside it.
    const int normal = installCrashReportingAndRun([]() -> QCoro::Task<void> {
        QCoreApplication::exit(3);
        co_return;
    });
    EXPECT_EQ(normal, 3);
    // Still the one report from the failed start: a run that ends normally adds none, even with a
    // code other than 0.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(CrashReportingTest, TheCrashLogLocationIsAnnouncedOnlyWhenThereIsOne)
{
    QTemporaryDir folder;
    // Unset, set but empty, and a real folder: only the last yields a path to announce.
    const std::optional<QString> values[] = {std::nullopt, QString(), folder.path()};
    for (const auto& value : values) {
        const ScopedEnv env("LOCALAPPDATA", value);
        // The capture belongs to the fixture, so lines from the previous value would otherwise be
        // counted again.
        logs.clear();
        installCrashReportingAndRun([]() -> QCoro::Task<void> {
            QCoreApplication::exit(0);
            co_return;
        });
        const QStringList announced = logs.withTag("[crash] first errors logged to");
        if (value && !value->isEmpty())
            EXPECT_THAT(announced, ElementsAre("[crash] first errors logged to " + folder.path()
                                               + "/Floorcast/client-crash.log"));
        else
            EXPECT_TRUE(announced.isEmpty());
    }
}

TEST(CrashReporterTest, PrintsOneTaggedLineAndTheStackUnderItsContext)
{
    struct Case {
        const char* name;
        std::optional<QString> stack;
        std::optional<QString> context;
        bool fatal;
        QStringList expected;
    };
    // The stack is logged as one entry of its own, line breaks included, so the last case expects
    // two entries and not four.
    const Case cases[] = {
        {"plain", std::nullopt, std::nullopt, false, {"[crash] boom"}},
        {"fatal with context", std::nullopt, "zone", true, {"[crash/fatal] (zone) boom"}},
        {"with a stack", "#0 a\n#1 b", "errorWidget", false,
         {"[crash] (errorWidget) boom", "[crash] (errorWidget) stack:\n#0 a\n#1 b"}},
    };
    for (const Case& c : cases) {
        CrashReporter reporter;
        std::vector<Recorded> got;
        reporter.setSink(recorderInto(got));
        log::LogCapture logs;
        reporter.report("boom", c.stack, c.context, c.fatal, "qt");
        EXPECT_EQ(logs.lines(), c.expected) << c.name;
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].stack, c.stack) << c.name;
    }
}

TEST(CrashReporterTest, SinkFailuresAreSwallowedAndOtherThreadsReachTheSinkOnTheMainThread)
{
    CrashReporter throwing;
    throwing.setSink([](const QString&, const std::optional<QString>&, const std::optional<QString>&, bool,
                        const QString&) { throw std::runtime_error("sink broke"); });
    log::LogCapture logs;
    EXPECT_NO_THROW(throwing.report("boom"));

    CrashReporter reporter;
    std::vector<Recorded> got;
    reporter.setSink(recorderInto(got));
    std::thread worker([&reporter] { reporter.report("from a worker", std::nullopt, std::nullopt, true, "zone"); });
    // Joining first means that `got` is read only after the worker has finished with the reporter.
    worker.join();
    EXPECT_TRUE(logs.lines().contains("[crash/fatal] from a worker"));
    // The line is printed at once from the worker, but the sink call waits as a posted event until
    // the main thread delivers it below.
    EXPECT_TRUE(got.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].error, "from a worker");
    EXPECT_TRUE(got[0].onMainThread);
}

TEST(CrashReporterTest, CrashLogFileKeepsTheFirstTwentyFiveEntriesOfTheRun)
{
    QTemporaryDir folder;
    const ScopedEnv env("LOCALAPPDATA", folder.path());
    const QString path = folder.path() + "/Floorcast/client-crash.log";
    ASSERT_EQ(CrashReporter::crashLogPath(), path);
    QDir().mkpath(folder.path() + "/Floorcast");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Stands for the log of a previous run, which the first report of this run has to replace
        // rather than append to.
        old.write("an older run\n");
    }

    CrashReporter reporter;
    log::LogCapture logs;
    reporter.report("std::runtime_error: first", "#0 a\n#1 b", "zone", true, "zone");
    // Together with the report above this makes 26, one more than the file takes: #25 is the last
    // entry, followed by the cap line.
    for (int i = 2; i <= 26; ++i)
        reporter.report(QStringLiteral("error %1").arg(i));

    // The reporter is still alive here, so the entries must already be in the file without its
    // destructor's help.
    const QString text = readAll(path);
    EXPECT_TRUE(text.startsWith("=== Floorcast client run started ===\n"
                                "\n--- #1 [crash/fatal] (zone) ---\nstd::runtime_error: first\n#0 a\n#1 b\n"
                                "\n--- #2 [crash] ---\nerror 2\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n--- #25 [crash] ---\nerror 25\n\n--- cap reached; further errors not logged ---\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("error 26"));
    EXPECT_FALSE(text.contains("an older run"));
    EXPECT_EQ(logs.lines().size(), 27); // every report is still printed, the stack on a line of its own
}

TEST(CrashReporterTest, WithoutAUsableLogFolderNothingIsWrittenAndReportsGoOn)
{
    QTemporaryDir folder;
    // A plain file where a folder is needed, so creating anything below it fails.
    const QString blocker = folder.path() + "/not-a-folder";
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        std::optional<QString> localAppData;
    };
    const Case cases[] = {{"unset", std::nullopt}, {"empty", QString()}, {"below a plain file", blocker}};
    for (const Case& c : cases) {
        const ScopedEnv env("LOCALAPPDATA", c.localAppData);
        CrashReporter reporter;
        std::vector<Recorded> got;
        reporter.setSink(recorderInto(got));
        log::LogCapture logs;
        reporter.report("boom");
        // A second report shows that a failed attempt to open the file does not stop later ones
        // from reaching the sink and the log.
        reporter.report("boom again");
        EXPECT_EQ(got.size(), 2u) << c.name;
        EXPECT_EQ(logs.lines().size(), 2) << c.name;
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"not-a-folder"});
}

TEST(CrashTerminateDeathTest, AFailureEscapingAWorkerIsPrintedBeforeTheProcessEnds)
{
    // An exception leaving a thread's function calls std::terminate, so join() never returns.
    // main() selects the "threadsafe" style, which starts the binary anew for the child, so the
    // hooks are installed there too. The pattern is matched against the child's stderr.
    EXPECT_DEATH(
        {
            std::thread worker([] { throw std::logic_error("nobody caught this"); });
            worker.join();
        },
        "\\[crash/fatal\\] \\(terminate\\) std::logic_error: nobody caught this");
}

} // namespace
} // namespace fc::test

#include "crash_reporting_test.moc"
