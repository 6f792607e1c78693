// Start-up's use of the host's platform services, against a host double: where the client's version
// comes from and where the exceptions the host catches are reported.
#include "app/host_platform.h"

#include "services/crash/crash_reporter.h"
#include "util/log.h"

#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using fc::AppVersion;
using fc::CrashReporter;
namespace platform = fc::platform;

// A host that answers from its fields and holds the library's exception handler, so a test can
// announce an exception as the host would.
class HostDouble final : public platform::HostServices,
                         private platform::UrlLauncherService,
                         private platform::ScreenGeometryService,
                         private platform::AppVersionService,
                         private platform::WindowManagerService {
public:
    QString hostVersion;
    QString hostBuildNumber;
    ExceptionHandler exceptionHandler;
    LogWriter logWriter;
    bool urlAccepted = true;
    QStringList openedAddresses;

    // Every service is offered, and the accessors below return this same object. The service
    // interfaces are inherited privately, so outside code reaches them through the accessors, as
    // it would with a real host.
    bool offers(platform::Service) const override { return true; }
    platform::UrlLauncherService& urlLauncher() override { return *this; }
    platform::ScreenGeometryService& screenGeometry() override { return *this; }
    platform::AppVersionService& appVersion() override { return *this; }
    platform::WindowManagerService& windowManager() override { return *this; }
    void setUncaughtExceptionHandler(ExceptionHandler handler) override { exceptionHandler = std::move(handler); }
    void setLogWriter(LogWriter writer) override { logWriter = std::move(writer); }

private:
    bool openUrl(const QString& address) override
    {
        // Recorded before the answer is given, so a refused address counts as one that reached the
        // host.
        openedAddresses.append(address);
        return urlAccepted;
    }
    QRect availableGeometry() const override { return {}; }
    QString version() const override { return hostVersion; }
    QString buildNumber() const override { return hostBuildNumber; }
    bool setMinimumSize(int, int) override { return true; }
    bool setFullScreen(bool) override { return true; }
    bool isFullScreen() const override { return false; }
};

struct Report {
    QString error;
    std::optional<QString> stack;
    std::optional<QString> context;
    bool fatal;
    QString kind;
};

// Records what reaches the crash reporter's sink and puts the previous sink back afterwards.
class RecordingCrashSink {
public:
    // The previous sink is copied in the initializer, before the body replaces it. The reporter is
    // one shared instance and the new sink captures this object, so the destructor must put the
    // old one back or later reports would call into a dead recorder.
    RecordingCrashSink() : m_previous(CrashReporter::instance().sink())
    {
        CrashReporter::instance().setSink([this](const QString& error, const std::optional<QString>& stack,
                                                 const std::optional<QString>& context, bool fatal, const QString& kind) {
            reports.push_back({error, stack, context, fatal, kind});
        });
    }
    ~RecordingCrashSink() { CrashReporter::instance().setSink(m_previous); }

    std::vector<Report> reports;

private:
    CrashReporter::Sink m_previous;
};

} // namespace

TEST(HostVersion, TheHostsVersionIsTheClientsAndABareBuildNumberIsNone)
{
    // Version and build number are joined with "+", so "1.4.2" and "37" give "1.4.2+37", and an
    // empty build number drops the "+" as well. A build number without a version gives no version
    // at all.
    struct Case {
        const char* version;
        const char* buildNumber;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"1.4.2", "37", QStringLiteral("1.4.2+37")},
        {"1.4.2", "", QStringLiteral("1.4.2")},
        // An empty version would be sent as "" (or "+37") in every hello; it counts as unknown.
        {"", "37", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " / " + c.buildNumber);
        HostDouble host;
        host.hostVersion = QString::fromLatin1(c.version);
        host.hostBuildNumber = QString::fromLatin1(c.buildNumber);
        // The current version is shared by the whole program. Without this reset, a case that
        // expects none could see the version left by the case before it.
        AppVersion::setCurrentForTesting(std::nullopt);
        // Must exist before init() runs, since the check below counts the line logged during that
        // call: one when no version is found, none otherwise.
        fc::log::LogCapture logs;

        AppVersion::init(fc::app::hostVersionLookup(host));

        EXPECT_EQ(AppVersion::current(), c.expected);
        EXPECT_EQ(logs.withTag(QStringLiteral("[app-version]")).size(), c.expected ? 0 : 1) << logs.lines().join('\n').toStdString();
    }
    // Leaves no version behind for tests that run later in the same program.
    AppVersion::setCurrentForTesting(std::nullopt);
}

TEST(HostUrlOpener, TheDefaultBrowserGetsTheEncodedAddressAndItsAnswerIsTheOpenersAnswer)
{
    HostDouble host;
    const std::unique_ptr<fc::UrlOpener> opener = fc::app::hostUrlOpener(host);
    // The space in "a b" is what makes encoding visible: the host must receive it as %20, and
    // parsing that text must give an equal QUrl.
    const QUrl signIn(QStringLiteral("https://accounts.example.org/o/auth?state=a b&redirect_uri=http://127.0.0.1:5/callback"));

    EXPECT_TRUE(opener->openExternal(signIn));
    host.urlAccepted = false;
    EXPECT_FALSE(opener->openExternal(QUrl(QStringLiteral("https://example.org/downloads/floorcast-linux"))));
    EXPECT_FALSE(opener->openExternal(QUrl())) << "an invalid address never reaches the host";

    // Three calls but two addresses: the refused download link did reach the host, while the empty
    // QUrl was turned down before it. ASSERT guards the indexing that follows.
    ASSERT_EQ(host.openedAddresses.size(), 2);
    EXPECT_EQ(host.openedAddresses[0], signIn.toString(QUrl::FullyEncoded));
    EXPECT_EQ(QUrl(host.openedAddresses[0]), signIn) << "the host parses back the very same address";
}

TEST(HostExceptions, AnExceptionTheHostCaughtIsReportedAsAFrameworkFailureThatIsNotFatal)
{
    HostDouble host;
    // Set up before the handler is called, so that the report lands in this recorder and not in
    // the sink that was there before.
    RecordingCrashSink sink;
    fc::log::LogCapture logs;
    fc::app::reportHostExceptions(host);
    // Registration has to have stored a handler, because the test calls it next in the host's
    // place.
    ASSERT_TRUE(host.exceptionHandler);

    host.exceptionHandler(QStringLiteral("boom"), QStringLiteral("while delivering MouseButtonPress to QPushButton"));

    ASSERT_EQ(sink.reports.size(), 1u);
    const Report& report = sink.reports.front();
    EXPECT_EQ(report.error, "boom");
    EXPECT_EQ(report.context, QStringLiteral("while delivering MouseButtonPress to QPushButton"));
    EXPECT_FALSE(report.fatal);
    EXPECT_EQ(report.kind, "qt");
    // The host passes on a message and a context but no stack, so the report carries none rather
    // than an empty text.
    EXPECT_EQ(report.stack, std::nullopt);
    // The same failure is also logged once, with the context in brackets ahead of the message.
    EXPECT_EQ(logs.withTag(QStringLiteral("[crash]")),
              QStringList{QStringLiteral("[crash] (while delivering MouseButtonPress to QPushButton) boom")});
}
