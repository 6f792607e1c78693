// End to end through the root view against the test peer: development and Google sign-in, room
// actions only once the session is ready, the sign-in form once the client has stopped trying, the
// update line, and the fallback surface in place of a page that fails to build. Renders the view at
// each window size class for a person to look at.
#include "app/floorcast_app.h"
#include "screens/startup/status_view.h"

#include "app/app_context.h"
#include "fake_url_opener.h"
#include "peer/http_server.h"
#include "peer/one_port_front.h"
#include "peer/session_token_hello.h"
#include "peer/signin_routes.h"
#include "peer/test_browser_opener.h"
#include "peer/test_peer.h"
#include "services/update/app_update_controller.h"
#include "services/update/app_version.h"
#include "services/crash/crash_reporter.h"
#include "services/signin/auth_service.h"
#include "test_support.h"
#include "ui/components/crash_fallback.h"
#include "util/time/clock.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace fc;
using namespace std::chrono_literals;
using protocol::Json;

namespace {

// Looks through all descendants of the root, matching both the widget type and the object name. A
// missing widget is recorded as a failure that names it, but the test runs on and gets null back,
// so a call that dereferences the result at once needs the widget to exist. Renaming an object in
// the view means renaming it here too.
template <class W>
W* child(QWidget& root, const char* name)
{
    auto* widget = root.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Saves one PNG per window size, named from the picture and the size class, for example
// status-lobby-phone.png. Nothing is asserted about the images. The widget keeps the last size,
// 1720 by 1000, so whatever a test does after a render happens at the studio size, not at the size
// it chose itself.
void render(QWidget& widget, const QString& name)
{
    const struct {
        const char* sizeClass;
        QSize size;
    } sizes[] = {{"phone", {390, 780}}, {"medium", {760, 900}}, {"expanded", {1180, 820}}, {"studio", {1720, 1000}}};
    QDir().mkpath(test::outputDir());
    for (const auto& s : sizes) {
        widget.resize(s.size);
        // Lets pending layout and resize events run, so the picture shows the widget laid out at
        // the new size.
        QCoreApplication::processEvents();
        widget.grab().save(QDir(test::outputDir()).filePath(QString("%1-%2.png").arg(name, s.sizeClass)));
    }
}

// The page the view shows now.
QString currentPage(QWidget& root)
{
    // Finds the stack by climbing two parents from the address field: field, its page, the stack.
    // That ties the helper to the form's nesting. If another container came between them, the cast
    // would give null and the result would be an empty string, which fails the page comparisons
    // without crashing.
    auto* pages = root.findChild<QLineEdit*>("serverAddress")->parentWidget()->parentWidget();
    auto* stack = qobject_cast<QStackedWidget*>(pages);
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

// The test peer's two halves on one port, with its sign-in routes, its room model and a room session
// that accepts the tokens the sign-in issued.
struct OnePortPeer {
    // The token check is attached to the WebSocket half before the front starts to listen, so the
    // first connection to arrive already meets it.
    OnePortPeer()
    {
        test::acceptSessionTokens(ws, signIn);
        EXPECT_TRUE(front.listen());
        // The consent page's address is the HTTP half's own listener.
        EXPECT_TRUE(http.listen());
    }

    // Members are built in this order, and both the sign-in routes and the front take the halves
    // declared above them. Moving either one up would hand it an object not yet constructed.
    // Destruction runs in reverse, so the front and the routes go before the halves they were
    // given.
    test::PeerWsServer ws;
    test::PeerHttpServer http;
    test::PeerSignInRoutes signIn{http};
    test::OnePortFront front{ws, http};
};

// One call to the crash sink, as the test compares it. The sink's second argument is not kept.
struct Report {
    QString error;
    std::optional<QString> context;
    bool fatal;
    QString kind;
};

// Records what reaches the crash reporter and puts the previous sink back afterwards.
class RecordingCrashSink {
public:
    // The old sink is read in the initialiser list, before the body installs the new one; the
    // other way round the recorder would put itself back. The installed lambda holds this object's
    // address, so the destructor's restore is also what keeps later reports from reaching a dead
    // object.
    RecordingCrashSink() : m_previous(CrashReporter::instance().sink())
    {
        CrashReporter::instance().setSink([this](const QString& error, const std::optional<QString>&,
                                                 const std::optional<QString>& context, bool fatal, const QString& kind) {
            reports.push_back({error, context, fatal, kind});
        });
    }
    ~RecordingCrashSink() { CrashReporter::instance().setSink(m_previous); }

    std::vector<Report> reports;

private:
    CrashReporter::Sink m_previous;
};

} // namespace

// Checks the two pure functions behind the page choice, with no peer and no widgets. Each row
// gives a connection state and whether a room is on screen, and expects one page and one answer on
// whether a retry is offered.
TEST(StartupPages, EachSessionStateHasOnePageAndRoomActionsOnlyWhenReady)
{
    using app::StartupPage;
    // Starts from a default state and changes just the three fields that the table varies. The
    // defaults stand for no reconnect under way and no room being rejoined.
    const auto state = [](Status status, int attempt = 0, std::optional<std::string> rejoining = std::nullopt) {
        return ConnectionState().copyWith({.status = status, .reconnectAttempt = attempt, .rejoiningRoomId = rejoining});
    };
    struct Case {
        const char* name;
        ConnectionState state;
        bool roomShown;
        StartupPage page;
        bool retry;
    };
    // The rows that differ in one input carry the rules. Connecting with attempt 0 and no room is
    // a first connection, so no retry; attempt 2 makes it a reconnect wait, which offers one. With
    // a room shown, connecting offers a retry even at attempt 0, and the room stays up.
    // Disconnected goes to the sign-in form whether or not a room is held. Ready with a room still
    // to rejoin waits, so the lobby does not appear in between.
    const Case cases[] = {
        {"signed out", state(Status::idle), false, StartupPage::signIn, false},
        {"given up", state(Status::disconnected), false, StartupPage::signIn, false},
        {"given up over a held room", state(Status::disconnected), true, StartupPage::signIn, false},
        {"first connection", state(Status::connecting), false, StartupPage::waiting, false},
        {"hello sent, no welcome", state(Status::authenticating), false, StartupPage::waiting, false},
        {"reconnect wait", state(Status::connecting, 2), false, StartupPage::waiting, true},
        {"drop over a room", state(Status::connecting), true, StartupPage::room, true},
        {"reconnected, hello sent, room held", state(Status::authenticating), true, StartupPage::room, true},
        {"ready", state(Status::ready), false, StartupPage::lobby, false},
        {"ready, rejoining", state(Status::ready, 0, "r1"), false, StartupPage::waiting, false},
        {"ready in a room", state(Status::ready), true, StartupPage::room, false},
    };
    for (const Case& c : cases) {
        // Puts the row's name into any failure message below, since the line number is the same
        // for every row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::startupPage(c.state, c.roomShown), c.page);
        EXPECT_EQ(app::offersRetry(c.state, c.roomShown), c.retry);
    }
}

// Runs on the system scheduler and a real socket, so each step waits for a state with a limit of
// 10 seconds and goes on as soon as it is reached.
TEST(StatusView, SignsInCreatesARoomAndShowsIt)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms(); // the peer keeps rooms: create_room answers with a room_state
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    // The address goes straight into the context before the root view is built, so this test types
    // only a name into the form.
    context.serverUrl().update(peer.wsUrl().toString());

    app::FloorcastApp root(context);
    root.resize(760, 900);
    root.show();
    render(root, "status-signed-out");

    child<QLineEdit>(root, "displayName")->setText("Anna Lee");
    QTest::mouseClick(child<QPushButton>(root, "signIn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000))
        << "status " << debugText(context.connection().value().status());
    EXPECT_TRUE(child<QLabel>(root, "status")->text().contains("Anna Lee"));
    render(root, "status-lobby");

    child<QLineEdit>(root, "roomName")->setText("Friday social");
    QTest::mouseClick(child<QPushButton>(root, "createRoom"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr; }, 10000));
    EXPECT_TRUE(child<QLabel>(root, "roomHeading")->text().startsWith("Friday social"));
    render(root, "status-room");

    // The master's hidden player pages neither keep the keyboard's focus nor show to assistive
    // technology (the web engine is pumped by a plain event loop, not by a test wait).
    QApplication::setActiveWindow(&root);
    // Pumps events for one second of real time, giving the player pages the chance to load and to
    // take the focus before the checks look.
    QEventLoop settle;
    QTimer::singleShot(1'000, &settle, &QEventLoop::quit);
    settle.exec();
    int hosts = 0;
    for (const char* name : {"YouTubePlayerHost", "YouTubeWatchHost"}) {
        // Uses a plain lookup instead of the helper, because a host that is absent is skipped here
        // and caught by the count after the loop.
        auto* host = root.findChild<QWidget*>(QString::fromLatin1(name));
        if (!host)
            continue;
        ++hosts;
        QWidget* focus = QApplication::focusWidget();
        // Focus on the host itself or on anything inside it fails. No focus widget at all passes.
        EXPECT_FALSE(focus && (focus == host || host->isAncestorOf(focus))) << name;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(host);
        // A host with no accessible interface passes. One that has an interface must be marked
        // invisible and expose no children.
        EXPECT_TRUE(!accessible || (accessible->state().invisible && accessible->childCount() == 0)) << name;
    }
    // Without this count the loop would pass when neither host was found.
    EXPECT_EQ(hosts, 2);
}

// Holds the session between hello and welcome, the one stretch where the user has signed in but
// the server has not yet accepted, and checks that room presses made then are neither sent nor
// kept for later.
TEST(StatusView, RoomActionsWaitForTheWelcome)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms();
    peer.ws().setAutoWelcome(false); // the welcome comes when the test says
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    context.serverUrl().update(peer.wsUrl().toString());
    app::FloorcastApp root(context);
    root.resize(760, 900);
    root.show();

    child<QLineEdit>(root, "displayName")->setText("Anna Lee");
    QTest::mouseClick(child<QPushButton>(root, "signIn"), Qt::LeftButton);
    // Waits for the peer to have the hello, so the session is known to have got as far as it can
    // without a welcome.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.ws().framesOfType("hello").isEmpty(); }, 10000));
    ASSERT_EQ(context.connection().value().status(), Status::authenticating);
    EXPECT_EQ(currentPage(root), "waiting");
    EXPECT_EQ(child<QLabel>(root, "status")->text(), "Signing in…");
    render(root, "status-signing-in");

    // Even a press that still reaches the lobby's button sends nothing before the welcome.
    child<QLineEdit>(root, "roomName")->setText("Friday social");
    // A direct click does not need the button to be visible, so it reaches the lobby's button
    // while the waiting page covers it. On a disabled button it does nothing. Either way no frame
    // may come of it.
    child<QPushButton>(root, "createRoom")->click();
    child<QLineEdit>(root, "joinCode")->setText("ABCDEF");
    child<QPushButton>(root, "joinRoom")->click();

    Json user = Json::object();
    user["id"] = "anna lee";
    user["displayName"] = "Anna Lee";
    // Stands in for the automatic welcome switched off above, on the connection that sent the
    // hello.
    peer.ws().lastConnection()->sendWelcome(user);
    // Waiting for this later frame makes the two emptiness checks below meaningful. Frames on one
    // WebSocket arrive in order, so a create_room or join_room sent by the early presses would
    // already be on the peer's list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.ws().framesOfType("client_info").isEmpty(); }, 10000));
    EXPECT_EQ(currentPage(root), "lobby");
    EXPECT_TRUE(peer.ws().framesOfType("create_room").isEmpty());
    EXPECT_TRUE(peer.ws().framesOfType("join_room").isEmpty());

    // Once ready, the same press makes the room.
    child<QPushButton>(root, "createRoom")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr; }, 10000));
    EXPECT_EQ(currentPage(root), "room");
    // The name was typed before the welcome and not again, so this also shows that the field kept
    // its text when the page changed.
    EXPECT_TRUE(child<QLabel>(root, "roomHeading")->text().startsWith("Friday social"));
}

// Timers run on virtual time while the socket stays real. The loop therefore alternates: wait for
// real traffic to arrive, then advance the clock by hand.
TEST(StatusView, AfterTheClientGivesUpTheSignInFormComesBackWithTheAddress)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.ws().setAutoWelcome(false); // a server that never says hello back
    auto scheduler = std::make_unique<test::VirtualTime>();
    // Taken before the scheduler moves into the context, which owns it from then on. The reference
    // is good for as long as the context lives.
    test::VirtualTime& time = *scheduler;
    AppContext context(std::move(scheduler), std::make_unique<InMemorySecureStore>());
    const QString address = peer.wsUrl().toString();
    context.serverUrl().update(address);
    app::FloorcastApp root(context);
    root.resize(760, 900);
    root.show();

    child<QLineEdit>(root, "displayName")->setText("Anna Lee");
    QTest::mouseClick(child<QPushButton>(root, "signIn"), Qt::LeftButton);
    // Four openings, none welcomed: 15 s for each hello, 1, 2 and 5 s between them.
    const std::chrono::milliseconds waits[] = {1s, 2s, 5s};
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        // The hello must have arrived before time moves. Advancing earlier could spend the 15
        // seconds before this attempt's limit had begun to run. The exact count also shows that no
        // extra attempt was made.
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ws().framesOfType("hello").size() == attempt; }, 10000));
        EXPECT_EQ(currentPage(root), "waiting");
        EXPECT_FALSE(child<QPushButton>(root, "retryNow")->isVisibleTo(&root));
        // Lets the welcome limit run out. Over the four rounds the clock moves 4 × 15 s for the
        // limits and 1 + 2 + 5 s between them, 68 s in all, with no real waiting for it.
        time.advance(ConnectionController::kHelloLimit);
        // No pause follows the fourth attempt: the client has stopped trying, and the table has
        // just three entries.
        if (attempt < 4)
            time.advance(waits[attempt - 1]);
    }
    ASSERT_EQ(context.connection().value().status(), Status::disconnected);

    EXPECT_EQ(currentPage(root), "signInForm");
    EXPECT_EQ(child<QLineEdit>(root, "serverAddress")->text(), address);
    EXPECT_FALSE(child<QPushButton>(root, "retryNow")->isVisibleTo(&root));
    EXPECT_FALSE(child<QPushButton>(root, "signOut")->isVisibleTo(&root));
    // The notice must show the connection's own last error, or be empty if there is none, so the
    // wording is not fixed here.
    EXPECT_EQ(child<QLabel>(root, "notice")->text(), context.connection().value().lastError().value_or(""));
    render(root, "status-given-up");

    // The form works from there: the next sign-in opens a session again.
    peer.ws().setAutoWelcome(true);
    QTest::mouseClick(child<QPushButton>(root, "signIn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000));
    EXPECT_EQ(currentPage(root), "lobby");
}

// Drives the whole browser sign-in with a scripted browser: the click opens the consent page, the
// redirect brings back a result, and the token issued for it opens the session.
TEST(StatusView, GoogleSignInRunsThroughTheBrowserAndOpensTheSession)
{
    OnePortPeer peer;
    // Declared before the context, so it is still alive when the context destroys the opener that
    // was given this browser.
    test::PeerTestBrowser browser;
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    context.setUrlOpener(std::make_unique<test::TestBrowserOpener>(browser));
    app::FloorcastApp root(context);
    root.resize(760, 900);
    root.show();

    // The address typed in the form is the server the browser sign-in goes to.
    child<QLineEdit>(root, "serverAddress")->setText(peer.front.wsUrl().toString());
    QTest::mouseClick(child<QPushButton>(root, "signInGoogle"), Qt::LeftButton);
    // Checked before any event loop runs, so the button has to be disabled within the click
    // itself.
    EXPECT_FALSE(child<QPushButton>(root, "signInGoogle")->isEnabled()) << "one sign-in at a time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000))
        << child<QLabel>(root, "notice")->text().toStdString();

    EXPECT_EQ(context.serverUrl().value(), peer.front.wsUrl().toString());
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(browser.opened().first().path(), "/oauth/consent");
    // The session can be ready before the browser has finished loading its last page, so the page
    // gets its own wait; a status of 0 means it has no answer yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.pages().size() == 1 && browser.pages().first().status != 0; }, 10000));
    EXPECT_TRUE(browser.pages().first().body.contains("Signed in to Floorcast"));
    EXPECT_EQ(peer.signIn.pkceFailures(), 0);
    // The session must carry the very token the peer issued. Reading it with value(0) gives a
    // default when the list is empty, where indexing would be out of range.
    EXPECT_EQ(context.connection().value().bearerToken(), peer.signIn.issuedTokens().value(0));
    EXPECT_EQ(child<QLabel>(root, "status")->text(), "Signed in as Anna Lee");
    EXPECT_EQ(currentPage(root), "lobby");
}

// Every way of failing has to end alike: the button enabled again, the form on screen, the
// connection idle and no token issued. The cases differ in the notice alone.
TEST(StatusView, GoogleSignInDeclinedOrImpossibleLeavesTheFormUsable)
{
    struct Case {
        const char* name;
        std::optional<QString> consentError;
        bool browserOpens;
        // An empty string means that no message is expected.
        QString notice;
    };
    const Case cases[] = {
        // Declined in the browser: a silent cancel.
        {"declined", QStringLiteral("access_denied"), true, QString()},
        {"refused by the provider", QStringLiteral("server_error"), true, QStringLiteral("Google sign-in failed (server_error).")},
        {"no browser", std::nullopt, false, QStringLiteral("Failed to open the browser. Sign-in URL is in the server log.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own peer and context, so tokens, notices and a consent error from one
        // case cannot carry over to the next.
        OnePortPeer peer;
        peer.signIn.setConsentError(c.consentError);
        test::PeerTestBrowser browser;
        test::FakeUrlOpener refusing;
        refusing.setOutcome(test::FakeUrlOpener::Outcome::Refused);
        AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
        if (c.browserOpens)
            context.setUrlOpener(std::make_unique<test::TestBrowserOpener>(browser));
        app::FloorcastApp root(context);
        root.show();

        child<QLineEdit>(root, "serverAddress")->setText(peer.front.wsUrl().toString());
        auto* google = child<QPushButton>(root, "signInGoogle");
        QTest::mouseClick(google, Qt::LeftButton);
        // The button is disabled while a sign-in runs, so its return marks the end of the attempt,
        // whatever the result.
        ASSERT_TRUE(QTest::qWaitFor([&] { return google->isEnabled(); }, 10000));
        EXPECT_EQ(child<QLabel>(root, "notice")->text(), c.notice);
        EXPECT_EQ(context.connection().value().status(), Status::idle);
        EXPECT_EQ(currentPage(root), "signInForm");
        EXPECT_TRUE(peer.signIn.issuedTokens().isEmpty());
    }
}

// Follows the update line from appearing, through a download that opens and one that is refused,
// to its dismissal being stored.
TEST(StatusView, TheUpdateLineOffersTheNewVersionUntilDismissed)
{
    // Set before the context and root exist, so the check compares against this version from the
    // start. 1.2.9 is older than the 1.3.0 the peer offers, which is what brings the line up. The
    // override is static and outlives this test's objects, hence the reset at the end.
    AppVersion::setCurrentForTesting(QStringLiteral("1.2.9+4"));
    OnePortPeer peer;
    peer.http.setLatestRelease(QStringLiteral("1.3.0"));
    auto storeOwner = std::make_unique<InMemorySecureStore>();
    // The context takes ownership of the store and the opener; these references let the test read
    // what was written and change the opener's answer afterwards.
    InMemorySecureStore& store = *storeOwner;
    AppContext context(std::make_unique<SystemScheduler>(), std::move(storeOwner));
    auto openerOwner = std::make_unique<test::FakeUrlOpener>();
    test::FakeUrlOpener& opener = *openerOwner;
    context.setUrlOpener(std::move(openerOwner));
    context.serverUrl().update(peer.front.wsUrl().toString());
    app::FloorcastApp root(context);
    root.resize(760, 900);
    root.show();

    auto* line = child<QWidget>(root, "updateLine");
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible(); }, 10000));
    EXPECT_EQ(child<QLabel>(root, "updateText")->text(), "Update available — Floorcast 1.3.0");
    render(root, "status-update");

    QTest::mouseClick(child<QPushButton>(root, "update"), Qt::LeftButton);
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened().first().toString(), peer.front.httpBaseUrl() + "/downloads/floorcast-linux");
    EXPECT_TRUE(line->isVisible()) << "opening the download leaves the line as it is";

    // From here the same button meets an opener that refuses, so the second press must produce a
    // notice.
    opener.setOutcome(test::FakeUrlOpener::Outcome::Refused);
    QTest::mouseClick(child<QPushButton>(root, "update"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLabel>(root, "notice")->isVisible(); }, 10000));
    EXPECT_EQ(child<QLabel>(root, "notice")->text(), "Couldn't open the browser to download the update.");

    QTest::mouseClick(child<QPushButton>(root, "dismissUpdate"), Qt::LeftButton);
    EXPECT_FALSE(line->isVisible());
    // The line hides at once, but the write to the store may finish later, so it is waited for.
    // What is stored is the dismissed version, not a plain flag.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.values().contains("dismissed_update_version"); }, 10000));
    EXPECT_EQ(store.values().value("dismissed_update_version"), "1.3.0");
    AppVersion::setCurrentForTesting(std::nullopt);
}

TEST(RootView, APageThatThrowsWhileBuiltIsReplacedByTheFallbackAndReportedOnce)
{
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    app::FloorcastApp root(context);
    root.resize(760, 900);
    root.show();
    // Created after the root, so reports made while that was being built are not counted. It is
    // also destroyed first, so the previous sink is back before the root goes.
    RecordingCrashSink sink;

    // The page is attached to the host before the throw, as a real builder would leave it. No
    // pointer to it is returned, so the root has to find and remove what was left under the host.
    root.setPage([](QWidget* host) -> QWidget* {
        auto* page = new QWidget(host);
        page->setObjectName("halfBuilt");
        new QLabel("part of it", page);
        throw std::runtime_error("the page broke");
    });

    // No waiting: the exception is caught and reported before setPage returns.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_TRUE(sink.reports[0].error.contains("the page broke")) << sink.reports[0].error.toStdString();
    EXPECT_EQ(sink.reports[0].kind, "errorWidget");
    EXPECT_EQ(sink.reports[0].context, QStringLiteral("errorWidget"));
    EXPECT_FALSE(sink.reports[0].fatal);

    auto* fallback = qobject_cast<ui::CrashFallback*>(root.page());
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->isVisible());
    EXPECT_EQ(child<QLabel>(*fallback, "title")->text(), "Something went wrong on this screen.");
    EXPECT_EQ(child<QLabel>(*fallback, "hint")->text(), "Try going back, or restart the app.");
    // Widgets released with deleteLater stay findable until their deferred delete event is
    // handled. This handles all such events now, so the two lookups below see what really remains.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(root.findChild<QWidget*>("halfBuilt"), nullptr) << "nothing of the failed page stays behind";
    EXPECT_EQ(root.findChild<QWidget*>("StatusView"), nullptr) << "the page it replaced is gone";
    render(root, "crash-fallback");

    // The next page that builds takes the fallback's place; nothing more is reported.
    root.setPage([](QWidget* host) { return new QLabel("a page", host); });
    EXPECT_EQ(qobject_cast<QLabel*>(root.page())->text(), "a page");
    // Still one report in total: neither showing the fallback nor replacing it added another.
    EXPECT_EQ(sink.reports.size(), 1u);
}
