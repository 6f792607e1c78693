// Application version, version comparison and the update check against the test peer.
#include "services/update/app_update_controller.h"

#include "services/update/app_version.h"
#include "fake_url_opener.h"
#include "task_probe.h"
#include "util/store/in_memory_secure_store.h"
#include "util/log.h"
#include "virtual_time.h"

#include "peer/http/http_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using test::PeerHttpAnswer;
using test::PeerHttpServer;

// Parts are compared as numbers from the left, so "1.2.10" beats "1.2.9+4" at the third part (10
// against 9), although it sorts lower as text. A build number after "+" acts as one more part.
TEST(VersionComparison, FirstDifferingNumericPartDecides)
{
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.10", "1.2.9+4", true},   {"1.2.10", "1.2.9.4", true},  {"1.3", "1.3.0.0", false},
        {"1.3.0+5", "1.3.0+4", true},  {"1.3.0+4", "1.3.0+5", false}, {"1.3.beta", "1.3.0", false},
        {"1.3.0", "1.3.beta", false},  {"1.3.1", "1.3.beta", true},  {"2", "1.99.99", true},
        {"1.2.3", "1.2.3", false},     {"", "0", false},             {"0.0.2", "", true},
        {"1.10", "1.9", true},         {"01.2", "1.2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

TEST(AppVersionText, VersionPlusBuildNumberUnlessEmptyOrAlreadyThere)
{
    struct Case {
        QString version;
        QString build;
        QString expected;
        QString dotted;
    };
    // In the first row, "1.4.2" and "37" join to "1.4.2+37", and the dotted form turns the "+"
    // into a dot. In the last row the version already carries "+5", so the 37 is dropped.
    const Case cases[] = {
        {"1.4.2", "37", "1.4.2+37", "1.4.2.37"},
        {"1.4.2", "", "1.4.2", "1.4.2"},
        {"1.4.2+5", "37", "1.4.2+5", "1.4.2.5"},
    };
    for (const Case& c : cases) {
        // The version is static state shared by the whole process. Clearing it first means the
        // values read below can come only from this round's init.
        AppVersion::setCurrentForTesting(std::nullopt);
        AppVersion::init([&] { return AppVersion::PlatformVersion{c.version, c.build}; });
        EXPECT_EQ(AppVersion::current(), c.expected);
        EXPECT_EQ(AppVersion::dotted(), c.dotted);
        EXPECT_EQ(AppVersion::currentOrFallback(), c.expected);
    }

    AppVersion::setCurrentForTesting(std::nullopt);
    log::LogCapture capture;
    // A lookup that throws does not take the program down: init catches the exception, logs its
    // text and leaves the version unset. current() and dotted() then report nothing, while
    // currentOrFallback() still yields a usable string.
    AppVersion::init([]() -> AppVersion::PlatformVersion { throw std::runtime_error("no bundle"); });
    EXPECT_EQ(AppVersion::current(), std::nullopt);
    EXPECT_EQ(AppVersion::dotted(), std::nullopt);
    EXPECT_EQ(AppVersion::currentOrFallback(), QStringLiteral("0.0.1"));
    EXPECT_EQ(capture.lines(), QStringList{"[app-version] lookup failed: no bundle"});
}

class AppUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The peer must be listening before wsUrl() is used, since the address contains its port.
        ASSERT_TRUE(peer.listen());
        AppVersion::setCurrentForTesting(QStringLiteral("1.2.9+4"));
    }
    // The static version outlives the fixture and would leak into later tests if it stayed set.
    void TearDown() override { AppVersion::setCurrentForTesting(std::nullopt); }

    QString wsUrl() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(peer.port()); }
    // The store belongs to the fixture, not to the controller, so a second controller built here
    // sees what the first one saved. That is how a restart is played.
    std::unique_ptr<AppUpdateController> build()
    {
        return std::make_unique<AppUpdateController>(wsUrl(), store, time, opener, &network);
    }
    // Counts the requests since the peer started, across all controllers of the test. Where
    // several were built, compare with an earlier count.
    qsizetype checks() const { return peer.requestsTo("GET", "/api/releases/latest").size(); }
    // Builds a controller and waits until its first check has ended.
    std::unique_ptr<AppUpdateController> buildAndSettle()
    {
        auto controller = build();
        int checked = 0;
        QObject::connect(controller.get(), &AppUpdateController::checked, [&] { ++checked; });
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(test::pumpUntil([&] { return checked > 0; }));
        // The lambda refers to the local counter, which dies on return, so the connection has to
        // go before a later check emits the signal again.
        QObject::disconnect(controller.get(), &AppUpdateController::checked, nullptr, nullptr);
        return controller;
    }
    // The argument is pasted in unquoted as the value of "platforms", so a test can also pass
    // something that is not an object.
    void offer(const QByteArray& platformsJson)
    {
        peer.setAnswer("GET", "/api/releases/latest", PeerHttpAnswer::json(200, "{\"platforms\":" + platformsJson + "}"));
    }

    PeerHttpServer peer;
    QNetworkAccessManager network;
    test::VirtualTime time;
    InMemorySecureStore store;
    test::FakeUrlOpener opener;
};

TEST_F(AppUpdateTest, NewerReleaseOfThisPlatformIsAnnounced)
{
    peer.setLatestRelease("1.2.10");
    auto controller = buildAndSettle();
    ASSERT_TRUE(controller->state().available());
    EXPECT_EQ(controller->state().available()->version, QStringLiteral("1.2.10"));
    EXPECT_EQ(controller->state().available()->url, "/downloads/floorcast-" + AppUpdateController::platformKey());
    EXPECT_TRUE(controller->state().showBanner());
    // A plain request: no credentials go to the release endpoint.
    EXPECT_FALSE(peer.requests().first().hasHeader("Authorization"));
    EXPECT_FALSE(peer.requests().first().hasHeader("X-Dev-User-Id"));
}

TEST_F(AppUpdateTest, OffersThatAreNotNewerOrNotForThisPlatformChangeNothing)
{
    // Must differ from the platform the test runs on, or the "other platform only" row would be a
    // real offer.
    const QByteArray other = AppUpdateController::platformKey() == "macos" ? "linux" : "macos";
    struct Case {
        const char* name;
        QString running;
        QByteArray platforms;
    };
    const Case cases[] = {
        {"beta part counts 0", "1.3.0", R"({"@":{"version":"1.3.beta","url":"/d"}})"},
        {"same version", "1.3.0", R"({"@":{"version":"1.3","url":"/d"}})"},
        {"other platform only", "1.0.0", R"({"OTHER":{"version":"9.0","url":"/d"}})"},
        {"version not text", "1.0.0", R"({"@":{"version":9,"url":"/d"}})"},
        {"platforms not object", "1.0.0", R"([])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppVersion::setCurrentForTesting(c.running);
        // "@" and "OTHER" are placeholders for platform keys known only at run time. The row is
        // copied first because replace() changes the array in place and the table is const.
        offer(QByteArray(c.platforms).replace("@", AppUpdateController::platformKey().toUtf8()).replace("OTHER", other));
        auto controller = buildAndSettle();
        EXPECT_FALSE(controller->state().available());
        EXPECT_FALSE(controller->state().showBanner());
    }
}

TEST_F(AppUpdateTest, WithoutAnOwnVersionNothingIsAsked)
{
    AppVersion::setCurrentForTesting(std::nullopt);
    auto controller = build();
    // The check has to end by itself even though there is no version to compare with. The interval
    // below covers the timer's path to the same result.
    test::finish(controller->check());
    time.advance(AppUpdateController::kCheckInterval);
    QCoreApplication::processEvents();
    EXPECT_EQ(checks(), 0);
}

TEST_F(AppUpdateTest, DismissedVersionStaysDismissedAcrossRestartsUntilANewerOne)
{
    peer.setLatestRelease("1.2.10");
    {
        // The inner scope destroys the first controller, so the next one can know of the dismissal
        // only through the store.
        auto controller = buildAndSettle();
        ASSERT_TRUE(controller->state().showBanner());
        test::finish(controller->dismiss());
        EXPECT_FALSE(controller->state().showBanner());
        // What is saved is the version and not a yes/no flag, so the dismissal of 1.2.10 does not
        // hide 1.2.11 later.
        EXPECT_EQ(store.values().value("dismissed_update_version"), QStringLiteral("1.2.10"));
    }

    auto restarted = buildAndSettle();
    EXPECT_EQ(restarted->state().dismissedVersion(), QStringLiteral("1.2.10"));
    ASSERT_TRUE(restarted->state().available());
    EXPECT_FALSE(restarted->state().showBanner());

    // Six hours later the server offers a newer version: the banner is back.
    peer.setLatestRelease("1.2.11");
    const qsizetype before = checks();
    time.advance(AppUpdateController::kCheckInterval);
    ASSERT_TRUE(test::pumpUntil([&] { return checks() > before; }));
    // A second wait is needed: the request reaches the peer before the controller has handled the
    // answer.
    ASSERT_TRUE(test::pumpUntil([&] { return restarted->state().showBanner(); }));
    EXPECT_EQ(restarted->state().available()->version, QStringLiteral("1.2.11"));

    // An offer that is not newer than the running version does not take the found update away.
    peer.setLatestRelease("1.2.9");
    // The running version is 1.2.9+4, so 1.2.9 loses at the build part (0 against 4).
    test::finish(restarted->check());
    EXPECT_EQ(restarted->state().available()->version, QStringLiteral("1.2.11"));
}

TEST_F(AppUpdateTest, DownloadOpensOnlyAPathOnTheServer)
{
    struct Case {
        QString url;
        bool accepted;
    };
    const Case cases[] = {
        {"/downloads/floorcast.tar.gz", true},
        {"//evil.example/x", true}, // still a path on this server
        {"https://evil.example/floorcast.dmg", false},
        {"evil.example/floorcast.dmg", false},
        {"@evil.example/x", false},
        {":8443/x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        offer(QStringLiteral(R"({"%1":{"version":"9.0.0","url":"%2"}})")
                  .arg(AppUpdateController::platformKey(), c.url)
                  .toUtf8());
        auto controller = buildAndSettle();
        EXPECT_EQ(controller->state().available().has_value(), c.accepted);
        const qsizetype openedBefore = opener.opened().size();
        auto run = test::finish(controller->run());
        // There are two levels of optional: the outer one says the task returned a value, the
        // inner one holds the error text. A run with no update found also returns no text and
        // opens nothing.
        ASSERT_TRUE(run->value);
        EXPECT_EQ(*run->value, std::nullopt);
        if (c.accepted) {
            ASSERT_EQ(opener.opened().size(), openedBefore + 1);
            const QUrl opened = opener.opened().last();
            EXPECT_EQ(opened.host(), QStringLiteral("127.0.0.1"));
            EXPECT_EQ(opened.port(), peer.port());
            EXPECT_EQ(opened.toString(), peer.baseUrl() + c.url);
        } else {
            EXPECT_EQ(opener.opened().size(), openedBefore);
        }
    }
}

TEST_F(AppUpdateTest, RunReportsWhatTheBrowserDid)
{
    peer.setLatestRelease("1.2.10");
    struct Case {
        test::FakeUrlOpener::Outcome outcome;
        std::optional<QString> text;
        QStringList log;
    };
    const Case cases[] = {
        {test::FakeUrlOpener::Outcome::Opened, std::nullopt, {}},
        {test::FakeUrlOpener::Outcome::Refused, "Couldn't open the browser to download the update.", {}},
        {test::FakeUrlOpener::Outcome::Throws, "Couldn't install the update. Try again, or download it from the website.",
         {"[app-update] update failed: no URL handler available"}},
    };
    // One controller serves all rows, because a run leaves the found update in place whatever the
    // browser did.
    auto controller = buildAndSettle();
    for (const Case& c : cases) {
        opener.setOutcome(c.outcome);
        log::LogCapture capture;
        auto run = test::finish(controller->run());
        ASSERT_TRUE(run->value);
        EXPECT_EQ(*run->value, c.text);
        EXPECT_EQ(capture.withTag("[app-update]"), c.log);
        // The banner stays as it was.
        EXPECT_TRUE(controller->state().showBanner());
    }
}

TEST_F(AppUpdateTest, FailedChecksAreLoggedAndChangeNothing)
{
    peer.setAnswer("GET", "/api/releases/latest", PeerHttpAnswer::text(200, "not json"));
    log::LogCapture capture;
    auto controller = buildAndSettle();
    EXPECT_FALSE(controller->state().available());
    ASSERT_FALSE(capture.withTag("[app-update]").isEmpty());
    EXPECT_TRUE(capture.withTag("[app-update]").first().startsWith("[app-update] check failed: "));

    capture.clear();
    peer.setAnswer("GET", "/api/releases/latest", PeerHttpAnswer::hanging());
    auto check = test::startTask(controller->check());
    // The request must have arrived before time moves on. The first check came from building the
    // controller, so this one is the second.
    ASSERT_TRUE(test::pumpUntil([&] { return checks() == 2; }));
    time.advance(AppUpdateController::kCheckTimeout);
    // No event pumping is needed here: advancing virtual time to the limit ends the check within
    // the call.
    ASSERT_TRUE(check->done);
    EXPECT_EQ(capture.withTag("[app-update]"),
              QStringList{"[app-update] check failed: GET /api/releases/latest failed: 0 \u2014 no response within 10s"});
}

TEST_F(AppUpdateTest, TheServerIsAskedOnStartAndEverySixHoursAndARedirectLoopEndsAtOnce)
{
    peer.setLatestRelease("1.2.9");
    auto controller = buildAndSettle();
    EXPECT_EQ(checks(), 1);
    time.advance(AppUpdateController::kCheckInterval - 1ms);
    // Proving that nothing happens takes a short real wait, since a request would need the event
    // loop to reach the peer.
    EXPECT_FALSE(test::pumpUntil([&] { return checks() > 1; }, 100));
    time.advance(1ms);
    ASSERT_TRUE(test::pumpUntil([&] { return checks() == 2; }));
    EXPECT_FALSE(test::pumpUntil([&] { return checks() > 2; }, 100));

    // An answer that redirects the check to itself.
    QByteArray self = "http://127.0.0.1:" + QByteArray::number(peer.port()) + "/api/releases/latest";
    peer.setAnswer("GET", "/api/releases/latest", PeerHttpAnswer{302, {}, {{"Location", self}}});
    log::LogCapture capture;
    int checked = 0;
    QObject::connect(controller.get(), &AppUpdateController::checked, [&] { ++checked; });
    time.advance(AppUpdateController::kCheckInterval);
    // The signal marks the end of a whole check, so it comes once however many redirected requests
    // the check made.
    ASSERT_TRUE(test::pumpUntil([&] { return checked == 1; }));
    // The request and the redirects it may follow. The HTTP client may send a request once more
    // over a new connection when the server closed the one it had picked, so a busy machine can see
    // each request twice; never the fifty redirects the client follows by default.
    const qsizetype asked = checks() - 2;
    EXPECT_GE(asked, 1 + AppUpdateController::kMaxRedirects);
    EXPECT_LE(asked, 2 * (1 + AppUpdateController::kMaxRedirects));
    EXPECT_FALSE(test::pumpUntil([&] { return checks() > 2 + asked; }, 100));
    EXPECT_FALSE(controller->state().available());
    EXPECT_EQ(capture.withTag("[app-update]").size(), 1);
}

} // namespace
} // namespace fc
