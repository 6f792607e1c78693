// The sign-in form over the real sign-in service, server address, saved session and session
// controller, against the test peer (room session and sign-in routes on one port) on virtual time:
// development and browser sign-in, one sign-in at a time, the failure banner and file, the fields
// that follow the stored address and the saved session. Renders the form at each window size.
#include "screens/signin/connect_form.h"

#include "fake_url_opener.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/socket/session_token_hello.h"
#include "peer/http/signin_routes.h"
#include "peer/pages/test_browser_opener.h"
#include "peer/socket/ws_server.h"
#include "recording_secure_store.h"
#include "services/signin/auth_service.h"
#include "services/update/app_version.h"
#include "session/connection_controller.h"
#include "state/initial_session.h"
#include "state/server_url_notifier.h"
#include "test_support.h"
#include "protocol/json_fields.h"
#include "ui/theme/app_style.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace fc;
using screens::ConnectForm;

namespace {

// Upper limit in milliseconds for each QTest::qWaitFor here. It counts real time, not
// `VirtualTime`, and the wait handles events and returns as soon as its condition holds, so only a
// failing wait spends the full ten seconds.
constexpr int kWaitMs = 10000;

// The URL opener the sign-in service holds: the test browser (which follows the consent page back
// to the client), or a browser that opens but never loads anything.
class SwitchableOpener final : public UrlOpener {
public:
    explicit SwitchableOpener(test::PeerTestBrowser& browser) : m_browser(browser) {}
    // The choice is made per call, so setLoads() affects later opens only. While loading is off,
    // the URL is just recorded; a test can take it from idleOpened() and open it in the test
    // browser later, which plays a user who answers after a delay.
    bool openExternal(const QUrl& url) override { return m_loads ? m_browser.openExternal(url) : m_idle.openExternal(url); }
    void setLoads(bool loads) { m_loads = loads; }
    const QList<QUrl>& idleOpened() const { return m_idle.opened(); }

private:
    test::TestBrowserOpener m_browser;
    test::FakeUrlOpener m_idle;
    bool m_loads = true;
};

QCoro::Task<QString> fixedDeviceId()
{
    co_return QStringLiteral("device-A");
}

// One client and one peer, wired together per test or per case. Members are built in declaration
// order and many take earlier ones by reference (`front` takes `ws` and `http`, `initialSession`
// takes `auth` and `serverUrl`), so moving a declaration can hand a constructor an object that
// doesn't exist yet.
struct FormFixture {
    FormFixture()
    {
        test::acceptSessionTokens(ws, signIn);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and a
        // constructor can't do that. A failed listen is recorded and setup carries on. Listening
        // comes before wsUrl() is read for the client's address below.
        EXPECT_TRUE(front.listen());
        EXPECT_TRUE(http.listen()); // the consent page is served from the HTTP half's own port
        auth.setUrlOpener(&opener);
        serverUrl.update(front.wsUrl().toString());
        // Built in the constructor body, after the URL opener and the server address are in place,
        // and kept behind a pointer so the destructor can end it at a chosen moment, before the
        // services and notifiers it was given.
        connection = std::make_unique<ConnectionController>(ConnectionController::Collaborators{
            .scheduler = time,
            .store = store,
            .holders = {.room = room,
                        .roomList = roomList,
                        .library = library,
                        .playlists = playlists,
                        .rounds = rounds,
                        .heats = heats,
                        .socials = socials,
                        .linkedAccounts = linkedAccounts,
                        .roomPlayback = roomPlayback,
                        .playbackCommand = playbackCommand,
                        .youtubeBridgeState = youtubeBridgeState,
                        .appleMusicBridgeState = appleMusicBridgeState,
                        .pendingJoin = pendingJoin},
            .deviceId = deviceId,
            .initialSession = initialSession,
            .auth = auth,
            .serverUrl = serverUrl,
            .appVersion = [] { return std::optional<QString>(QStringLiteral("1.2.3+4")); },
        });
    }

    ~FormFixture()
    {
        // The form was handed `*connection`, so it goes first. Resetting an empty pointer does
        // nothing, which covers a test that never made a form or has already destroyed it.
        form.reset();
        connection.reset();
    }

    // Kept apart from the constructor so that a test can first set peer answers, preset the store
    // or hold its reads. The form has to be shown: Qt's isVisible() is false for each child of a
    // hidden window, so the visibility checks would otherwise mean nothing.
    ConnectForm& makeForm()
    {
        form = std::make_unique<ConnectForm>(ConnectForm::Inputs{
            .auth = auth,
            .serverUrl = serverUrl,
            .initialSession = initialSession,
            .connection = *connection,
            .errorFileFolder = folder.path(),
        });
        form->resize(800, 1000);
        form->show();
        return *form;
    }

    template <class W>
    W* child(const char* name)
    {
        // Finds by object name and by class, so a widget with the right name but another type
        // counts as absent. The absence is recorded with the name and null is returned, while the
        // helpers below use the result directly; the names must match those the form sets.
        auto* widget = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QAbstractButton* google() { return child<QAbstractButton>("googleSignIn"); }
    QAbstractButton* apple() { return child<QAbstractButton>("appleSignIn"); }
    QLineEdit* nameField() { return child<QLineEdit>("displayNameField"); }
    QLineEdit* serverField() { return child<QLineEdit>("serverField"); }
    QLabel* bannerText() { return child<QLabel>("errorText"); }
    bool bannerShown() { return child<QWidget>("errorBanner")->isVisible(); }

    // Clicks the toggle rather than setting a state, so it assumes the advanced part is closed.
    // Call it once per form, before using a server or name field.
    void openAdvanced() { QTest::mouseClick(child<QAbstractButton>("devModeToggle"), Qt::LeftButton); }
    void typeNameAndEnter(const QString& name)
    {
        nameField()->setFocus();
        // setText() replaces the whole content, so a name the form filled in earlier isn't left in
        // front of the typed one. The Return key then goes through the field's own key handling,
        // as it would for a user.
        nameField()->setText(name);
        QTest::keyClick(nameField(), Qt::Key_Return);
    }
    // Returns at once, with true, when the form isn't busy, so by itself it doesn't prove that a
    // sign-in ran. It works right after a click because the form turns busy within the click; the
    // outcome still needs its own check. False means the time ran out.
    bool waitIdleForm() { return QTest::qWaitFor([&] { return !form->isBusy(); }, kWaitMs); }

    Status status() const { return connection->value().status(); }
    QString errorFile() const { return QDir(folder.path()).filePath(ConnectForm::kErrorFileName); }
    // An empty optional means the file couldn't be opened, which the tests read as no failure
    // recorded. An existing but empty file gives an empty string instead.
    std::optional<QString> errorFileText() const
    {
        QFile file(errorFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }
    // The development display name the newest hello carried, if it was a development hello.
    std::optional<QString> helloDevName() const
    {
        // The last hello is the one that counts if the client has connected more than once. The
        // result is empty in three cases: no hello yet, a hello without JSON, or one without
        // `devAuth`, as after a browser sign-in. A test that expects empty should therefore first
        // know that a connection was made.
        const auto hellos = ws.framesOfType("hello");
        if (hellos.isEmpty() || !hellos.last().json)
            return std::nullopt;
        const auto& json = *hellos.last().json;
        if (!json.contains("devAuth"))
            return std::nullopt;
        return QString::fromStdString(json["devAuth"]["displayName"].get<std::string>());
    }

    // The peer: room session and sign-in routes on one port, accepting the tokens it issued.
    test::PeerWsServer ws;
    test::PeerHttpServer http;
    test::PeerSignInRoutes signIn{http};
    test::OnePortFront front{ws, http};
    test::PeerTestBrowser browser;
    SwitchableOpener opener{browser};

    test::VirtualTime time;
    // Shared by the sign-in service, the address notifier and the connection controller, so what
    // one of them stores is visible to the others and to the test. `writes` lists what was
    // written, and a test clears it before the step it wants to measure.
    test::RecordingSecureStore store;
    QTemporaryDir folder;
    log::LogCapture log;

    // One notifier shared by rounds, heats and socials, so it's declared ahead of all three.
    PlanTemplatesLoadedNotifier loaded;
    RoomNotifier room{time};
    RoomListNotifier roomList;
    LibraryNotifier library;
    PlaylistsNotifier playlists;
    RoundsNotifier rounds{loaded};
    HeatsNotifier heats{loaded};
    SocialsNotifier socials{loaded};
    LinkedAccountsNotifier linkedAccounts;
    RoomPlaybackNotifier roomPlayback;
    PlaybackCommandNotifier playbackCommand;
    YouTubeBridgeStateNotifier youtubeBridgeState;
    AppleMusicBridgeStateNotifier appleMusicBridgeState;
    PendingJoinNotifier pendingJoin{std::nullopt};
    AsyncValue<QString> deviceId{[] { return fixedDeviceId(); }};

    AuthService auth{store, time};
    ServerUrlNotifier serverUrl{store};
    InitialSessionProvider initialSession{auth, serverUrl};
    std::unique_ptr<ConnectionController> connection;
    std::unique_ptr<ConnectForm> form;
};

} // namespace

TEST(ConnectForm, DevelopmentSignInConnectsWithTheTypedNameAndABlankNameSaysWhyAtTheField)
{
    struct Case {
        const char* name;
        QString typed;
        bool byEnter; // else the "Continue as dev user" button
        // Empty means the attempt must be refused. The padded case expects the name without its
        // blanks: "  Ada Lovelace " is both sent and stored as "Ada Lovelace".
        std::optional<QString> signedInAs;
    };
    const Case cases[] = {
        {"a name and Enter", QStringLiteral("Ada Lovelace"), true, QStringLiteral("Ada Lovelace")},
        {"a padded name and the button", QStringLiteral("  Ada Lovelace "), false, QStringLiteral("Ada Lovelace")},
        {"blanks and Enter", QStringLiteral("   "), true, std::nullopt},
        {"nothing and the button", QString(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFixture t;
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.serverUrl.isLoaded(); }, kWaitMs));
        t.makeForm();
        // The fixture has already set the address by now. Waiting for the address to load and then
        // clearing the list leaves only writes made by the sign-in attempt, which the refused
        // cases need when they expect no writes at all.
        t.store.writes.clear();
        t.openAdvanced();
        ASSERT_TRUE(t.form->advancedShown());

        if (c.byEnter) {
            t.typeNameAndEnter(c.typed);
        } else {
            t.nameField()->setText(c.typed);
            QTest::mouseClick(t.child<QPushButton>("devSignIn"), Qt::LeftButton);
        }

        if (c.signedInAs) {
            // Two waits, because the status leaves idle when connecting starts, while the hello
            // reaches the peer only after the socket is open. Reading the name straight after the
            // first wait could find no hello.
            ASSERT_TRUE(QTest::qWaitFor([&] { return t.status() != Status::idle; }, kWaitMs)) << "the sign-in connects";
            ASSERT_TRUE(QTest::qWaitFor([&] { return t.helloDevName().has_value(); }, kWaitMs));
            EXPECT_EQ(t.helloDevName(), c.signedInAs);
            EXPECT_EQ(t.store.stored(signinkey::devDisplayName), c.signedInAs);
            ASSERT_TRUE(t.waitIdleForm());
            EXPECT_FALSE(t.child<QLabel>("displayNameError")->isVisible());
        } else {
            // Checked with no wait: the refusal has to be decided inside the key press or click
            // itself, before anything is started.
            EXPECT_FALSE(t.form->isBusy());
            EXPECT_EQ(t.status(), Status::idle);
            EXPECT_TRUE(t.store.writes.empty()) << "nothing is stored, not even the address";
            EXPECT_FALSE(t.store.stored(signinkey::devDisplayName));
            EXPECT_FALSE(t.bannerShown());
            // The field says why nothing happened, and holds the focus for the name.
            QLabel* error = t.child<QLabel>("displayNameError");
            ASSERT_TRUE(error->isVisible());
            EXPECT_EQ(error->text(), QStringLiteral("Enter a display name to sign in."));
            // The form's own focusWidget() names the child that last took focus within it, even
            // when the window isn't the active one. In the button case the test never focused the
            // name field, so this shows that the form moved the focus there.
            EXPECT_EQ(t.form->focusWidget(), t.nameField());
            EXPECT_EQ(t.nameField()->accessibleDescription(), error->text());
            // Typing clears it.
            QTest::keyClicks(t.nameField(), QStringLiteral("A"));
            EXPECT_FALSE(error->isVisible());
        }
        EXPECT_FALSE(t.errorFileText()) << "no failure was recorded";
    }
}

TEST(ConnectForm, ASignInTheKeyringKeepsOnlyForThisRunGoesOnAndSaysItWillNotBeRemembered)
{
    {
        // The braces end this fixture, with its servers, store and log capture, before the second
        // one starts, so the notice logged here can't be found in the second log.
        FormFixture t;
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.serverUrl.isLoaded(); }, kWaitMs));
        t.makeForm();
        t.openAdvanced();
        // The keyring refused the values and took them into memory (what a stalled one does too).
        t.store.remembers = false;
        t.typeNameAndEnter(QStringLiteral("Ada"));
        // The hello has to carry the name although the store didn't keep it. The user learns of
        // this through a snackbar, seen here as a log line, and not through the failure banner,
        // since the sign-in itself succeeded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.helloDevName() == QStringLiteral("Ada"); }, kWaitMs)) << "the sign-in goes on";
        ASSERT_TRUE(t.waitIdleForm());
        EXPECT_FALSE(t.bannerShown());
        EXPECT_TRUE(t.log.lines().contains(QStringLiteral("[snackbar/error] Signed in for now: this computer's keyring did not store "
                                                          "the sign-in, so it will not be remembered after you close Floorcast.")));
    }

    // A keyring that remembers: no such notice.
    FormFixture kept;
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.serverUrl.isLoaded(); }, kWaitMs));
    kept.makeForm();
    kept.openAdvanced();
    kept.typeNameAndEnter(QStringLiteral("Bea"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.helloDevName() == QStringLiteral("Bea"); }, kWaitMs));
    EXPECT_TRUE(kept.log.withTag(QStringLiteral("[snackbar/error]")).isEmpty());
}

TEST(ConnectForm, AWaitingBrowserSignInKeepsTheDevelopmentFlowOut)
{
    FormFixture t;
    t.makeForm();
    t.opener.setLoads(false); // the browser opens the consent page, but the user has not answered yet
    t.openAdvanced();
    QTest::mouseClick(t.google(), Qt::LeftButton);
    // The click returns before the consent page is opened, as the service first asks the peer to
    // start the sign-in. The recorded URL is the sign that the service now waits for the browser.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.opener.idleOpened().isEmpty(); }, kWaitMs));
    ASSERT_TRUE(t.form->isBusy());
    EXPECT_FALSE(t.google()->isEnabled());
    EXPECT_FALSE(t.apple()->isEnabled());
    EXPECT_FALSE(t.child<QPushButton>("devSignIn")->isEnabled());
    EXPECT_TRUE(t.nameField()->isEnabled()) << "the fields stay editable";

    // Enter in the name field while the browser sign-in waits starts nothing.
    t.typeNameAndEnter(QStringLiteral("Ada Lovelace"));
    // Lets queued work run first. Without it, the checks that nothing happened could pass merely
    // because a started sign-in hadn't got that far.
    QCoreApplication::processEvents();
    EXPECT_EQ(t.status(), Status::idle);
    EXPECT_FALSE(t.store.stored(signinkey::devDisplayName));
    EXPECT_TRUE(t.ws.framesOfType("hello").isEmpty());

    // The user finishes in the browser: the Google session is the one kept and connected.
    t.browser.open(t.opener.idleOpened().first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.status() == Status::ready; }, kWaitMs));
    ASSERT_TRUE(t.waitIdleForm());
    // The first token the peer issued must be both the one in use and the one in the store. With
    // the development name absent from the store and from the hello, this shows that the Enter
    // pressed during the wait left nothing behind to run later.
    EXPECT_EQ(t.connection->value().bearerToken(), t.signIn.issuedTokens().value(0));
    EXPECT_EQ(t.store.stored(signinkey::sessionToken), t.signIn.issuedTokens().value(0));
    EXPECT_FALSE(t.store.stored(signinkey::devDisplayName));
    EXPECT_FALSE(t.helloDevName());
    EXPECT_FALSE(t.bannerShown());
}

TEST(ConnectForm, BrowserSignInOutcomes)
{
    // Matches the whole first line of the failure file: a timestamp with milliseconds, one space
    // and the provider. A line ending in "provider=google" captures "google". The anchors reject
    // any additional text on that line.
    const QRegularExpression firstLine(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} provider=(\w+)$)"));
    struct Case {
        const char* name;
        std::function<void(FormFixture&)> script;
        bool apple;
        std::optional<QString> banner; // none: no banner and no file
        bool connects = false;
    };
    // Declining in the browser isn't treated as a failure: there is no banner, no file and no log
    // line, and the form simply becomes idle again without connecting. A server error and the
    // unavailable Apple sign-in do count as failures.
    const Case cases[] = {
        {"approved in the browser", [](FormFixture&) {}, false, std::nullopt, true},
        {"declined in the browser", [](FormFixture& t) { t.signIn.setConsentError(QStringLiteral("access_denied")); }, false,
         std::nullopt},
        {"the server answers 500 with markup",
         [](FormFixture& t) {
             t.http.setAnswer("POST", "/api/auth/sign-in/google/start", test::PeerHttpAnswer::text(500, "<b>down</b> & out"));
         },
         false, QStringLiteral("Sign-in start failed (500): <b>down</b> & out")},
        {"Apple on this computer", [](FormFixture&) {}, true, QStringLiteral("Sign in with Apple is not available on this computer.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFixture t;
        // Runs before the form exists, so the peer's answer is in place before any click can send
        // a request.
        c.script(t);
        t.makeForm();
        QAbstractButton* button = c.apple ? t.apple() : t.google();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(t.waitIdleForm());
        EXPECT_TRUE(t.google()->isEnabled());
        EXPECT_TRUE(t.apple()->isEnabled());
        if (c.connects) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return t.status() == Status::ready; }, kWaitMs));
            EXPECT_EQ(t.store.stored(ServerUrlNotifier::kKey), t.front.wsUrl().toString()) << "the address in the field is stored";
        } else {
            EXPECT_EQ(t.status(), Status::idle);
        }
        if (!c.banner) {
            EXPECT_FALSE(t.bannerShown());
            EXPECT_FALSE(t.errorFileText());
            EXPECT_TRUE(t.log.withTag("[signin]").isEmpty());
            continue;
        }
        EXPECT_TRUE(t.bannerShown());
        EXPECT_EQ(t.bannerText()->text(), *c.banner);
        // The message can hold text from the server. With plain text format, "<b>down</b> & out"
        // appears character for character; otherwise QLabel could take it for markup and show a
        // bold word.
        EXPECT_EQ(t.bannerText()->textFormat(), Qt::PlainText);
        const auto text = t.errorFileText();
        ASSERT_TRUE(text);
        const QStringList lines = text->split(QLatin1Char('\n'));
        // The file holds the stamp line and the message, each ended by a newline. Splitting
        // "stamp\nmessage\n" gives three parts, the last one empty; more lines are accepted.
        ASSERT_GE(lines.size(), 3);
        const auto match = firstLine.match(lines[0]);
        ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
        EXPECT_EQ(match.captured(1), c.apple ? "apple" : "google");
        EXPECT_EQ(lines[1], *c.banner);
        EXPECT_EQ(text->count(QStringLiteral(" provider=")), 1);
        const QString word = c.apple ? QStringLiteral("apple") : QStringLiteral("google");
        // Comparing with a one-entry list checks the wording and also that the failure was logged
        // once only.
        EXPECT_EQ(t.log.withTag("[signin]"), QStringList{QStringLiteral("[signin] %1 failed: %2").arg(word, *c.banner)});

        // Dismissing clears the banner; nothing else changes.
        QTest::mouseClick(t.child<QAbstractButton>("dismissError"), Qt::LeftButton);
        EXPECT_FALSE(t.bannerShown());
        EXPECT_FALSE(t.form->errorText());
    }
}

TEST(ConnectForm, ASecondFailureReplacesTheBannerAndTheFile)
{
    FormFixture t;
    t.http.setAnswer("POST", "/api/auth/sign-in/google/start", test::PeerHttpAnswer::text(500, "down"));
    t.makeForm();
    QTest::mouseClick(t.google(), Qt::LeftButton);
    ASSERT_TRUE(t.waitIdleForm());
    ASSERT_TRUE(t.errorFileText());
    EXPECT_TRUE(t.errorFileText()->contains(" provider=google\n"));

    QTest::mouseClick(t.apple(), Qt::LeftButton);
    // Accepts both timings: the Apple sign-in may still be running when the click returns, or may
    // already have ended with its banner.
    EXPECT_TRUE(t.form->isBusy() || t.bannerShown());
    ASSERT_TRUE(t.waitIdleForm());
    EXPECT_EQ(t.bannerText()->text(), "Sign in with Apple is not available on this computer.");
    const QString text = t.errorFileText().value_or(QString());
    // A single provider mark, together with the absence of "down", shows that the second failure
    // overwrote the file. Appending would leave two marks and the old message.
    EXPECT_EQ(text.count(" provider="), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(" provider=apple\nSign in with Apple is not available on this computer.\n"));
    EXPECT_FALSE(text.contains("down"));
}

TEST(ConnectForm, AFailureAfterTheFormWentIsStillWrittenDown)
{
    FormFixture t;
    t.http.setAnswer("POST", "/api/auth/sign-in/google/start", test::PeerHttpAnswer::text(500, "down"));
    t.makeForm();
    QTest::mouseClick(t.google(), Qt::LeftButton);
    // Makes sure the request is still under way. If the sign-in had already ended, the file would
    // be written while the form existed and the test would prove nothing.
    ASSERT_TRUE(t.form->isBusy());
    t.form.reset();
    // There is no form left to ask whether it's busy, so the file itself is the signal. The
    // service, the controller and the folder belong to the fixture and outlive the form, and the
    // sign-in's remaining work has to manage with those.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.errorFileText().has_value(); }, kWaitMs));
    EXPECT_TRUE(t.errorFileText()->contains(" provider=google\n"));
}

TEST(ConnectForm, TheFieldsFollowTheStoredAddressAndTheSavedSession)
{
    struct Case {
        const char* name;
        std::optional<Session> saved;
        // Text put in the name field while the saved session is still loading. When it isn't
        // empty, it wins over the saved name: "Charles" stays although "Ada" loads afterwards.
        QString typedFirst;
        QString expected;
    };
    const UserProfile grace({.id = "g1", .email = "g@example.org", .displayName = "Grace", .oauthProvider = "google"});
    const Case cases[] = {
        {"a saved development session", Session::dev(QStringLiteral("<b>Ada</b> & co")), QString(), QStringLiteral("<b>Ada</b> & co")},
        {"typed before it loaded", Session::dev(QStringLiteral("Ada")), QStringLiteral("Charles"), QStringLiteral("Charles")},
        {"a token session", Session(grace, QStringLiteral("tok-1")), QString(), QString()},
        {"none saved", std::nullopt, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFixture t;
        // A token session is preset as a token plus the user's JSON, a development session as a
        // display name alone. Only the latter fills the name field; the token session's "Grace" is
        // a display name too, yet the field stays empty.
        if (c.saved && c.saved->sessionToken()) {
            t.store.preset(signinkey::sessionToken, *c.saved->sessionToken());
            t.store.preset(signinkey::sessionUserJson, QString::fromStdString(protocol::field::dump(c.saved->user().toJson())));
        } else if (c.saved) {
            t.store.preset(signinkey::devDisplayName, QString::fromStdString(c.saved->user().displayName()));
        }
        // Has to come before the form is made and the text is set. Otherwise the saved name could
        // arrive first, and the case with typed text would no longer test a late load.
        t.store.holdReads(); // the saved session loads after the form is up
        t.makeForm();
        t.openAdvanced();
        t.nameField()->setText(c.typedFirst);
        t.store.releaseReads();
        // The outer optional says that loading has finished, not that a session was found. That is
        // why the wait also ends in the case with none saved.
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.initialSession.value().has_value(); }, kWaitMs));
        EXPECT_EQ(t.nameField()->text(), c.expected);
    }

    // The address: shown at once, followed when it changes elsewhere, stored by Enter in the field.
    FormFixture t;
    t.makeForm();
    EXPECT_EQ(t.serverField()->text(), t.front.wsUrl().toString());
    t.serverUrl.update(QStringLiteral("wss://rooms.example.org/ws"));
    t.openAdvanced();
    EXPECT_EQ(t.serverField()->text(), "wss://rooms.example.org/ws");
    t.serverField()->setFocus();
    t.serverField()->setText(QStringLiteral("  ws://127.0.0.1:9/ws "));
    QTest::keyClick(t.serverField(), Qt::Key_Return);
    EXPECT_EQ(t.serverUrl.value(), "ws://127.0.0.1:9/ws");
    EXPECT_EQ(t.status(), Status::idle) << "storing the address signs nobody in";
}

TEST(ConnectForm, AServerAddressThatIsNoWebAddressIsRefusedAtTheField)
{
    struct Case {
        const char* name;
        QString typed;
        std::optional<QString> stored; // none: refused, nothing stored or started
    };
    // Accepted addresses are trimmed and end up with a WebSocket scheme: http turns into ws and
    // https into wss, whatever the letter case of the scheme. A missing host is refused even when
    // the scheme is right.
    const Case cases[] = {
        {"words", QStringLiteral("my server"), std::nullopt},
        {"another scheme", QStringLiteral("ftp://example.org/ws"), std::nullopt},
        {"no host", QStringLiteral("wss:///ws"), std::nullopt},
        {"a host without a scheme", QStringLiteral("example.org"), std::nullopt},
        {"wss", QStringLiteral(" wss://rooms.example.org/ws "), QStringLiteral("wss://rooms.example.org/ws")},
        {"http is the same server's WebSocket", QStringLiteral("http://127.0.0.1:9/ws"), QStringLiteral("ws://127.0.0.1:9/ws")},
        {"https", QStringLiteral("HTTPS://rooms.example.org/ws"), QStringLiteral("wss://rooms.example.org/ws")},
    };
    const QString refusal = QStringLiteral("Enter a server address that starts with ws://, wss://, http:// or https://.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enter in the server field, then each sign-in: a refused address stores nothing and starts nothing.
        FormFixture t;
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.serverUrl.isLoaded(); }, kWaitMs));
        t.makeForm();
        // Taken before typing, so that a refused entry can be shown to leave the current address
        // as it was.
        const QString before = t.serverUrl.value();
        t.openAdvanced();
        t.serverField()->setFocus();
        t.serverField()->setText(c.typed);
        QTest::keyClick(t.serverField(), Qt::Key_Return);
        QLabel* error = t.child<QLabel>("serverFieldError");
        if (c.stored) {
            EXPECT_EQ(t.serverUrl.value(), *c.stored);
            EXPECT_FALSE(error->isVisible());
            continue;
        }
        EXPECT_EQ(t.serverUrl.value(), before);
        ASSERT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), refusal);
        EXPECT_EQ(t.serverField()->accessibleDescription(), refusal);
        t.store.writes.clear();
        // A valid name leaves the address as the only reason to refuse the development sign-in.
        // Both sign-ins are then tried against the refused text still in the field, and neither
        // may fall back on the address stored earlier.
        t.nameField()->setText(QStringLiteral("Ada"));
        QTest::mouseClick(t.child<QPushButton>("devSignIn"), Qt::LeftButton);
        QTest::mouseClick(t.google(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(t.form->isBusy());
        EXPECT_EQ(t.status(), Status::idle);
        EXPECT_TRUE(t.store.writes.empty());
        EXPECT_TRUE(t.http.requests().isEmpty()) << "no browser sign-in";
        EXPECT_TRUE(error->isVisible());
        // The clicks were on sign-in buttons, so this shows that a refused sign-in sends the user
        // back to the field that needs correcting.
        EXPECT_EQ(t.form->focusWidget(), t.serverField());
        // Editing the address clears the message.
        QTest::keyClicks(t.serverField(), QStringLiteral("x"));
        EXPECT_FALSE(error->isVisible());
    }
}

TEST(ConnectForm, RendersAtEachWindowSize)
{
    FormFixture t;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Theme and version belong to the whole process, not to the fixture, so they're put back at
    // the end of the test; otherwise later tests would run with them.
    ui::applyAppTheme(*app, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    AppVersion::setCurrentForTesting(QStringLiteral("1.4.2+37"));
    t.http.setAnswer("POST", "/api/auth/sign-in/google/start",
                   test::PeerHttpAnswer::text(500, "The sign-in service is down for maintenance <b>until noon</b>."));
    t.makeForm();
    const struct {
        const char* sizeClass;
        QSize size;
    } sizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    QDir().mkpath(test::outputDir());
    // Saves one image per size for the state the form is in, such as "signin-closed-phone.png".
    // With three calls and four sizes that makes twelve files. Only the saving is checked, not how
    // the images look.
    const auto renderAll = [&](const QString& name) {
        for (const auto& s : sizes) {
            t.form->resize(s.size);
            // A card that grows past the window takes a few passes: the card, then the page, then the scroll area.
            for (int pass = 0; pass < 4; ++pass)
                QCoreApplication::processEvents();
            EXPECT_TRUE(t.form->grab().save(QDir(test::outputDir()).filePath(QStringLiteral("signin-%1-%2.png").arg(name, s.sizeClass))));
        }
    };
    renderAll(QStringLiteral("closed"));

    QTest::mouseClick(t.google(), Qt::LeftButton);
    ASSERT_TRUE(t.waitIdleForm());
    t.openAdvanced();
    t.nameField()->setText(QStringLiteral("Ada Lovelace"));
    renderAll(QStringLiteral("advanced-error"));

    // Both fields refused: each says why under itself.
    t.serverField()->setText(QStringLiteral("my server"));
    QTest::keyClick(t.serverField(), Qt::Key_Return);
    t.nameField()->clear();
    // The address message from the Enter above has to survive this attempt, which adds the one for
    // the empty name, so that the last set of images shows both at once.
    QTest::mouseClick(t.child<QPushButton>("devSignIn"), Qt::LeftButton);
    ASSERT_TRUE(t.child<QLabel>("serverFieldError")->isVisible());
    ASSERT_TRUE(t.child<QLabel>("displayNameError")->isVisible());
    renderAll(QStringLiteral("field-errors"));

    // Every control has a name a screen reader can say.
    int controls = 0;
    for (QWidget* w : t.form->findChildren<QWidget*>()) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        // Keeps visible buttons and line edits only, so the count below depends on the state
        // reached above: the banner is up and the advanced part is open. With either one hidden,
        // its controls would be skipped and the total would fall short of seven.
        if ((!button && !qobject_cast<QLineEdit*>(w)) || !w->isVisible() || qobject_cast<QLineEdit*>(w->parentWidget()))
            continue; // (a field's icon belongs to the field)
        ++controls;
        EXPECT_NE(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
        // A button can be read out by its caption, so an accessible name is needed only when it
        // has no text. A line edit always needs one, since its content isn't a name.
        const bool named = !w->accessibleName().isEmpty() || (button && !button->text().isEmpty());
        EXPECT_TRUE(named) << w->objectName().toStdString() << " " << w->metaObject()->className();
    }
    EXPECT_EQ(controls, 7) << "Google, Apple, banner's dismiss, toggle, two fields, development button";
    AppVersion::setCurrentForTesting(std::nullopt);
    app->setStyleSheet(QString());
}

TEST(ConnectForm, TheKeyboardReachesEveryControlInReadingOrder)
{
    FormFixture t;
    t.makeForm();
    // Qt gives keyboard focus only within the active window. Without this, and the wait below for
    // the focus to arrive, QApplication::focusWidget() could be null and the Tab keys would have
    // no target.
    QApplication::setActiveWindow(t.form.get());
    t.google()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.google()->hasFocus(); }, kWaitMs));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), t.apple());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* toggle = t.child<QAbstractButton>("devModeToggle");
    EXPECT_EQ(QApplication::focusWidget(), toggle);
    EXPECT_EQ(toggle->text(), "Advanced");
    // The toggle still has the focus afterwards, so the next Tab starts from it and goes into the
    // fields that have just appeared.
    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_TRUE(t.form->advancedShown());
    EXPECT_EQ(toggle->text(), "Hide advanced");
    const char* order[] = {"serverField", "displayNameField", "devSignIn"};
    for (const char* name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), t.form->findChild<QWidget*>(QString::fromLatin1(name))) << name;
    }

    // Enter on a brand button starts its sign-in.
    QTest::keyClick(t.apple(), Qt::Key_Return);
    ASSERT_TRUE(t.waitIdleForm());
    EXPECT_EQ(t.bannerText()->text(), "Sign in with Apple is not available on this computer.");
}
