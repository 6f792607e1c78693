// The home screen in the root view against the test peer: signing in reaches the lobby and a
// created room, a drop keeps the room on screen with the held banner (master and member texts),
// "Retry now" reconnects, a drop without a room counts its attempts and ends on the sign-in form,
// the update banner asks before it opens the download page, and a page that fails to build is
// replaced by the fallback. Renders the sign-in form, the lobby, the reconnect card and the room
// with its poster at each window size.
#include "app/floorcast_app.h"

#include "app/app_context.h"
#include "fake_url_opener.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/socket/session_token_hello.h"
#include "peer/http/signin_routes.h"
#include "peer/test_peer.h"
#include "screens/home/home_screen.h"
#include "ui/navigation/route_stack.h"
#include "services/crash/crash_reporter.h"
#include "services/update/app_version.h"
#include "test_support.h"
#include "ui/overlays/app_menu.h"
#include "ui/components/crash_fallback.h"
#include "util/log.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace fc;
using namespace std::chrono_literals;

namespace {

// Looks through the whole widget tree for a name and a type together, so a widget with the right
// name but another class counts as missing. A miss is recorded with its name, which then stands in
// the output ahead of whatever the caller does with the null.
template <class W>
W* child(QWidget& root, const char* name)
{
    auto* widget = root.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Saves one picture per window size and then restores the old size, because the tests go on to
// check things that depend on the width, such as the brand in a room.
void render(QWidget& widget, const QString& name)
{
    const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};
    // Saving an image does not create its folder, so the folder has to be there first.
    QDir().mkpath(test::outputDir());
    const QSize before = widget.size();
    for (const QSize size : sizes) {
        widget.resize(size);
        // Lets the layout react to the new size before the picture is taken. The size ends up in
        // the file name, for example "home-room-390x844.png".
        QCoreApplication::processEvents();
        widget.grab().save(
            QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
    }
    widget.resize(before);
    QCoreApplication::processEvents();
}

// Gives null when the root shows some other page, such as the crash fallback.
screens::HomeScreen* home(app::FloorcastApp& root)
{
    return qobject_cast<screens::HomeScreen*>(root.page());
}

// Without a home screen this answers `status`, so a wait for the lobby, a room or the sign-in form
// cannot be met by a page that is not there.
screens::HomeBody bodyOf(app::FloorcastApp& root)
{
    return home(root) ? home(root)->body() : screens::HomeBody::status;
}

// Goes through the form as a user does: the developer toggle first, then the name field, then
// Return. It does not wait for the session, so each caller waits for the state that it needs.
void signInAsDeveloper(app::FloorcastApp& root, const QString& name)
{
    QTest::mouseClick(child<QAbstractButton>(root, "devModeToggle"), Qt::LeftButton);
    auto* field = child<QLineEdit>(root, "displayNameField");
    field->setText(name);
    QTest::keyClick(field, Qt::Key_Return);
}

// A device: its context against the server at `address` and its root view on screen.
struct Device {
    // Runs on real time unless a test hands in a `VirtualTime`. The default width of 800 is under
    // the 1000 px at which a room shows the brand.
    Device(const QUrl& address, std::unique_ptr<Scheduler> scheduler = std::make_unique<SystemScheduler>(), QSize size = {800, 1000})
        : context(std::move(scheduler), std::make_unique<InMemorySecureStore>())
    {
        // The address is set before the root view exists, so nothing in the view starts out with
        // another server.
        context.serverUrl().update(address.toString());
        root = std::make_unique<app::FloorcastApp>(context);
        root->resize(size);
        root->show();
    }

    // Declared before `root`, which is built on it: members are destroyed in reverse order, so the
    // view goes first and the context outlives it.
    AppContext context;
    std::unique_ptr<app::FloorcastApp> root;
};

// Signs out as a person would: the profile button, then "Sign out" in its sheet (outside a room
// nothing is asked).
void signOutThroughProfile(app::FloorcastApp& root)
{
    QTest::mouseClick(child<QAbstractButton>(root, "profileMenu"), Qt::LeftButton);
    QAbstractButton* signOut = nullptr;
    // An ASSERT in a helper leaves only the helper. If the sheet never shows its button, the test
    // itself carries on and fails at its own wait for the sign-in form.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (signOut = root.findChild<QAbstractButton*>("profileSignOut")) != nullptr && signOut->isVisible(); }, 5000));
    QTest::mouseClick(signOut, Qt::LeftButton);
}

// Unlike `child`, a missing label is not recorded as a failure here; it reads as an empty text,
// and the caller's comparison shows the difference.
QString textOf(app::FloorcastApp& root, const char* name)
{
    auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

} // namespace

TEST(HomeScreen, SigningInReachesTheLobbyAndACreatedRoomWithItsPoster)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    // Called for its effect, as the result is dropped. The tests that create a room make this call
    // before a device connects; the tests without a room leave it out.
    peer.rooms();
    // 1280 px is wide enough for the brand to stay beside a room, which is checked below before
    // the window is made narrower.
    Device device(peer.wsUrl(), std::make_unique<SystemScheduler>(), {1280, 800});
    app::FloorcastApp& root = *device.root;

    ASSERT_EQ(bodyOf(root), screens::HomeBody::signIn);
    EXPECT_TRUE(child<QLabel>(root, "homeBrand")->isVisible()) << "the lobby and sign-in show the product name";
    EXPECT_FALSE(child<QWidget>(root, "profileMenu")->isVisible()) << "nobody to sign out";
    render(root, "home-signin");

    signInAsDeveloper(root, QStringLiteral("Ada Lovelace"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::lobby; }, 10000));
    EXPECT_TRUE(child<QWidget>(root, "profileMenu")->isVisible());
    EXPECT_NE(root.findChild<QWidget*>("LobbyView"), nullptr);
    render(root, "home-lobby-0-rooms");

    // The lobby's "Library" slides the library page in; its "Back" returns.
    auto* library = child<QAbstractButton>(root, "libraryButton");
    ASSERT_TRUE(library->isVisible());
    EXPECT_EQ(library->accessibleName(), "Library");
    QTest::mouseClick(library, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.routes().topName() == "/library"; }, 5000));
    auto* back = root.findChild<QAbstractButton*>("pageBack");
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    // The home page has to be on top again before the room's name is typed into it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.routes().topName() == "/"; }, 5000));

    auto* roomName = child<QLineEdit>(root, "roomName");
    // A name that looks like markup: the pane's label and the title's accessible name must both
    // give it back unchanged, neither escaped nor stripped of its tags.
    roomName->setText(QStringLiteral("<b>Friday</b> social"));
    QTest::keyClick(roomName, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::room; }, 10000));
    // The rail's "Room" shows the room pane in the content pane.
    QTest::mouseClick(child<QAbstractButton>(root, "roomNav-Room"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(root, "roomPaneName"), "<b>Friday</b> social") << "names show as plain text";
    EXPECT_EQ(child<QAbstractButton>(root, "roomTitle")->accessibleName(), "<b>Friday</b> social")
        << "outside phones the room's title opens its actions";
    EXPECT_TRUE(child<QLabel>(root, "homeBrand")->isVisible()) << "1280 px: the brand stays beside the room";
    // Goes from 1280 to 800 while the room stays open, so the brand has to react to the resize
    // alone and not to a change of body.
    root.resize(800, 1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(child<QLabel>(root, "homeBrand")->isVisible()) << "narrower than 1000 px in a room: no brand";
    EXPECT_NE(root.findChild<QWidget*>("RoomInviteBlock"), nullptr) << "the room invites with its code";
    render(root, "home-room");

    // Leaving from the title's menu: this device plays the room's audio, so it asks first.
    QTest::mouseClick(child<QAbstractButton>(root, "roomTitle"), Qt::LeftButton);
    ui::AppMenuEntry* leave = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The entries are searched anew at each poll, because the menu opens only after the
            // click. Visibility is part of the match, so an entry that exists but is not on screen
            // is not clicked.
            for (auto* entry : root.findChildren<ui::AppMenuEntry*>())
                if (entry->item().label == "Leave room" && entry->isVisible())
                    leave = entry;
            return leave != nullptr;
        },
        5000));
    QTest::mouseClick(leave, Qt::LeftButton);
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Finishes pending `deleteLater` calls first, so that the search does not pick a
            // widget that is already on its way out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The text alone does not identify the button that confirms: a button named
            // "leaveRoom" is passed over even when it carries the same words.
            for (auto* button : root.findChildren<QPushButton*>())
                if (button->text() == "Leave room" && button->isVisible() && button->objectName() != "leaveRoom")
                    confirm = button;
            return confirm != nullptr;
        },
        5000));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::lobby; }, 10000));
    signOutThroughProfile(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::signIn; }, 10000));
}

TEST(HomeScreen, ADropKeepsTheRoomOnScreenWithTheHeldBannerAndRetryNowReconnects)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms();
    Device device(peer.wsUrl());
    AppContext& master = device.context;
    app::FloorcastApp& root = *device.root;
    signInAsDeveloper(root, QStringLiteral("Ada"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::lobby; }, 10000));
    master.connection().createRoom("Floor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::room; }, 10000));
    // Being the master decides the banner's text, so it has to be settled before the connection is
    // dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.sessionValues().isMaster().value(); }, 10000));

    peer.ws().setAutoWelcome(false); // the next session waits for the test
    // The welcome must be off before this drop. Otherwise a quick reconnect could clear the stale
    // flag before the banner is looked at.
    peer.ws().lastConnection()->drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.connection().value().roomStale(); }, 10000));
    EXPECT_EQ(bodyOf(root), screens::HomeBody::room) << "the room stays on screen";
    // The pointer is used again after the reconnect, which relies on the banner being hidden then
    // and not destroyed.
    auto* banner = child<QWidget>(root, "room-held-banner");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(textOf(root, "room-held-bannerText"), "Connection lost — reconnecting. The music keeps playing here.");
    auto* retry = child<QPushButton>(root, "heldRetryNow");
    EXPECT_TRUE(retry->isVisible());
    render(root, "home-held-room");

    // Switched on before the click, or the session started by "Retry now" would wait for a welcome
    // as well.
    peer.ws().setAutoWelcome(true);
    // Signing in has already sent a hello and the client may have retried by itself, so the test
    // looks for growth over this count and not for a fixed number.
    const qsizetype hellos = peer.ws().framesOfType("hello").size();
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ws().framesOfType("hello").size() > hellos; }, 10000));
    // A new hello shows only that a session was tried. The reconnect is complete when the room is
    // no longer stale and the banner has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !master.connection().value().roomStale() && !banner->isVisible(); }, 15000));
    EXPECT_EQ(bodyOf(root), screens::HomeBody::room);
}

TEST(HomeScreen, AMemberHearsThatItsControlsComeBack)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms();
    // The master needs no window: it is a bare context that creates the room and stays connected,
    // which makes the device under test a plain member.
    AppContext master(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    master.serverUrl().update(peer.wsUrl().toString());
    startDetached(master.connection().connect(Session::dev(QStringLiteral("Ada"))), QStringLiteral("sign-in"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.connection().value().status() == Status::ready; }, 10000));
    master.connection().createRoom("Floor");
    // The room arrives after the request, and its id is read below for the join, so the value must
    // not be null by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.room().value() != nullptr; }, 10000));

    Device device(peer.wsUrl());
    AppContext& member = device.context;
    app::FloorcastApp& root = *device.root;
    signInAsDeveloper(root, QStringLiteral("Ben"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::lobby; }, 10000));
    member.connection().joinRoom(master.room().value()->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::room; }, 10000));

    peer.ws().setAutoWelcome(false);
    // The member connected after the master, so the last connection is the member's and the
    // master's session is left alone.
    peer.ws().lastConnection()->drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return member.connection().value().roomStale(); }, 10000));
    EXPECT_EQ(textOf(root, "room-held-bannerText"), "Connection lost — reconnecting. Your controls work again once it's back.");
}

TEST(HomeScreen, ADropWithoutARoomShowsTheReconnectCardWithItsAttempts)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    auto scheduler = std::make_unique<test::VirtualTime>();
    // Taken before the pointer is moved into the device. The scheduler then belongs to the
    // context, so the reference holds for as long as the device lives.
    test::VirtualTime& time = *scheduler;
    Device device(peer.wsUrl(), std::move(scheduler));
    AppContext& context = device.context;
    app::FloorcastApp& root = *device.root;
    signInAsDeveloper(root, QStringLiteral("Ada"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::lobby; }, 10000));

    peer.ws().setAutoWelcome(false); // a server that never says hello back
    peer.ws().lastConnection()->drop();
    // Moves virtual time on in small steps, letting the network events in between, until `holds`.
    const auto reach = [&](const std::function<bool()>& holds) {
        // The limit keeps a condition that never comes true from hanging the test: 1200 steps of
        // 250 ms are 300 s of virtual time, at the cost of about 6 s of real waiting.
        for (int step = 0; step < 1200 && !holds(); ++step) {
            // The sockets run in real time and the timers in virtual time, so both have to move in
            // turn. Advancing alone would run the timers without letting the peer's traffic
            // through.
            QTest::qWait(5);
            time.advance(250ms);
        }
        // Asks once more, so that a condition met by the very last step still counts.
        return holds();
    };
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // Waits for exactly this number. The small steps matter here: if an attempt were skipped
        // between two looks, the equality would never hold.
        ASSERT_TRUE(reach([&] { return context.connection().value().reconnectAttempt() == attempt; }));
        ASSERT_EQ(bodyOf(root), screens::HomeBody::reconnect);
        // The same wording as in the rules: 1 reads "First retry", 2 reads "Attempt 2".
        EXPECT_EQ(textOf(root, "reconnectAttempt"), attempt == 1 ? QString("First retry") : QString("Attempt %1").arg(attempt));
        if (attempt == 2)
            render(root, "home-reconnect");
    }
}

TEST(HomeScreen, ASessionThatIsNeverWelcomedEndsOnTheSignInFormWithItsNotice)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    // Set before the first sign-in, so here it is the first session that hangs and not a reconnect
    // after a working one.
    peer.ws().setAutoWelcome(false); // a server that never says hello back
    auto scheduler = std::make_unique<test::VirtualTime>();
    test::VirtualTime& time = *scheduler;
    Device device(peer.wsUrl(), std::move(scheduler));
    AppContext& context = device.context;
    app::FloorcastApp& root = *device.root;
    signInAsDeveloper(root, QStringLiteral("Ada"));
    // Once the peer has the hello, the client is waiting for its answer, which is the moment that
    // "Authenticating…" describes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.ws().framesOfType("hello").isEmpty(); }, 10000));
    // The test has not moved virtual time so far, so these checks do not race against a timeout of
    // the session.
    EXPECT_EQ(bodyOf(root), screens::HomeBody::status);
    EXPECT_EQ(textOf(root, "statusMessage"), "Authenticating…");
    // Steps through at most 300 s of virtual time and stops as soon as the session gives up.
    for (int step = 0; step < 1200 && context.connection().value().status() != Status::disconnected; ++step) {
        QTest::qWait(5);
        time.advance(250ms);
    }
    ASSERT_EQ(context.connection().value().status(), Status::disconnected);
    EXPECT_EQ(bodyOf(root), screens::HomeBody::signIn) << "not a dead lobby";
    auto* notice = child<QWidget>(root, "sessionNotice");
    EXPECT_TRUE(notice->isVisible());
    // Compared with the state's own error and not with fixed words; what matters is that the form
    // passes on the reason.
    EXPECT_EQ(textOf(root, "sessionNoticeText"), context.connection().value().lastError().value_or(QString()));
    QTest::mouseClick(child<QAbstractButton>(root, "sessionNoticeDismiss"), Qt::LeftButton);
    // Dismissing clears the error in the connection state, and the notice goes with it. Both are
    // checked straight after the click, with no wait.
    EXPECT_FALSE(context.connection().value().lastError().has_value());
    EXPECT_FALSE(notice->isVisible());
}

TEST(HomeScreen, TheUpdateBannerAsksBeforeItOpensTheDownloadPage)
{
    // Set before the context is built, so the version check compares 1.2.9 with the 1.3.0 that the
    // server offers.
    AppVersion::setCurrentForTesting(QStringLiteral("1.2.9+4"));
    test::PeerWsServer ws;
    test::PeerHttpServer http;
    test::PeerSignInRoutes signIn{http};
    test::acceptSessionTokens(ws, signIn);
    // Puts the socket and HTTP servers behind one address, as the client is given a single server
    // URL. It refers to both, so it is declared after them.
    test::OnePortFront front{ws, http};
    ASSERT_TRUE(front.listen());
    http.setLatestRelease(QStringLiteral("1.3.0"));
    auto storeOwner = std::make_unique<InMemorySecureStore>();
    // Keeps a way to look into the store after the context has taken it over; the last check reads
    // from it.
    InMemorySecureStore& store = *storeOwner;
    AppContext context(std::make_unique<SystemScheduler>(), std::move(storeOwner));
    auto openerOwner = std::make_unique<test::FakeUrlOpener>();
    // The opener records the addresses instead of starting a browser. The reference is taken
    // before ownership passes to the context.
    test::FakeUrlOpener& opener = *openerOwner;
    context.setUrlOpener(std::move(openerOwner));
    context.serverUrl().update(front.wsUrl().toString());
    app::FloorcastApp root(context);
    root.resize(800, 1000);
    root.show();

    auto* banner = child<QWidget>(root, "updateBanner");
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, 10000));
    EXPECT_EQ(textOf(root, "updateBannerText"), "Update available — Floorcast 1.3.0");

    // The alert's buttons share one object name, so the label tells them apart. The result says
    // whether such a button was found, so a wrong label fails the test and is not silently
    // skipped.
    const auto press = [&](const QString& label) {
        for (auto* button : root.findChildren<QPushButton*>("appAlertAction")) {
            if (button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        }
        return false;
    };
    QTest::mouseClick(child<QPushButton>(root, "updateStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.findChild<QWidget*>("appAlert") != nullptr; }, 5000));
    EXPECT_EQ(textOf(root, "appAlertTitle"), "Get the update?");
    EXPECT_EQ(textOf(root, "appAlertBody"), "Version 1.3.0 is available from the Floorcast download page.");
    ASSERT_TRUE(press(QStringLiteral("Not now")));
    // A closed alert may still be waiting for its deferred deletion, and `findChild` would go on
    // finding it until that has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(root.findChild<QWidget*>("appAlert"), nullptr) << "the alert closed";
    EXPECT_TRUE(opener.opened().isEmpty()) << "no answer opens nothing";

    // Saying "Not now" closes the alert only: the banner's button is still there and asks again.
    QTest::mouseClick(child<QPushButton>(root, "updateStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.findChild<QWidget*>("appAlert") != nullptr; }, 5000));
    ASSERT_TRUE(press(QStringLiteral("Open page")));
    // Exactly one address, which also shows that the refused round before it added none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.opened().size() == 1; }, 5000));
    EXPECT_EQ(opener.opened().first().toString(), front.httpBaseUrl() + "/downloads/floorcast-linux");

    QTest::mouseClick(child<QAbstractButton>(root, "updateDismiss"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !banner->isVisible(); }, 5000));
    // The dismissal is also written to the store, and that is waited for separately from the
    // banner's disappearance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.values().contains("dismissed_update_version"); }, 10000));
    // The override is static and would carry over into the tests that run after this one in the
    // same process.
    AppVersion::setCurrentForTesting(std::nullopt);
}

namespace {

// Keeps the two arguments that the test looks at; the sink's other arguments are dropped.
struct Report {
    QString error;
    QString kind;
};

// Records what reaches the crash reporter and puts the previous sink back afterwards.
class RecordingCrashSink {
public:
    // The previous sink is read in the initializer list, before the body replaces it; the other
    // way round, it would save its own lambda.
    RecordingCrashSink() : m_previous(CrashReporter::instance().sink())
    {
        // The lambda holds `this`, so the object has to stay where it is until the destructor has
        // put the old sink back.
        CrashReporter::instance().setSink([this](const QString& error, const std::optional<QString>&, const std::optional<QString>&,
                                                 bool, const QString& kind) { reports.push_back({error, kind}); });
    }
    // Runs on an early return from a failed ASSERT too, so a failing test does not leave its sink
    // behind for the next one.
    ~RecordingCrashSink() { CrashReporter::instance().setSink(m_previous); }

    std::vector<Report> reports;

private:
    CrashReporter::Sink m_previous;
};

} // namespace

TEST(RootView, APageThatThrowsWhileBuiltIsReplacedByTheFallbackAndReportedOnce)
{
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    app::FloorcastApp root(context);
    root.resize(760, 900);
    root.show();
    // Installed after the root is up, so the count covers only what `setPage` reports.
    RecordingCrashSink sink;

    // The page throws after it has been given its parent. The host therefore already owns a widget
    // that was never returned, and the root has to find and remove it without a pointer from the
    // builder.
    root.setPage([](QWidget* host) -> QWidget* {
        auto* page = new QWidget(host);
        page->setObjectName("halfBuilt");
        throw std::runtime_error("the page broke");
    });

    // Stops here unless there is exactly one report, as the next lines read the first element.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_TRUE(sink.reports[0].error.contains("the page broke")) << sink.reports[0].error.toStdString();
    EXPECT_EQ(sink.reports[0].kind, "errorWidget");
    auto* fallback = qobject_cast<ui::CrashFallback*>(root.page());
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->isVisible());
    // Runs deferred deletions, so the two searches below see what really stays in the tree.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(root.findChild<QWidget*>("halfBuilt"), nullptr) << "nothing of the failed page stays behind";
    EXPECT_EQ(root.findChild<QWidget*>("HomeScreen"), nullptr) << "the page it replaced is gone";
}
