// Sign-in and the stored session against the test peer: Google sign-in through the test browser and
// the loopback listener (with the peer's PKCE check), the polling variant in virtual time, Sign in
// with Apple through an injected credential source, development sign-in, loading and sign-out.
#include "services/signin/auth_service.h"
#include "services/signin/loopback_listener.h"

#include "fake_url_opener.h"
#include "peer/http/http_server.h"
#include "peer/http/signin_routes.h"
#include "peer/pages/test_browser_opener.h"
#include "task_probe.h"
#include "util/store/in_memory_secure_store.h"
#include "util/log.h"
#include "virtual_time.h"

#include <QNetworkAccessManager>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

namespace field = protocol::field;
using test::PeerHttpAnswer;

// Virtual time that counts the client's 2 s pauses between polls, so a test knows when the client
// is waiting again.
class PollTime final : public Scheduler {
public:
    const Clock& clock() const override { return time; }
    // Only a delay of exactly kPollInterval counts as a pause, so a timer of another length is not
    // mistaken for one. The count rises in the same call that sets the timer, so a test that sees
    // it change from the event loop can advance time at once.
    std::unique_ptr<Timer> singleShot(Millis delay, std::function<void()> callback) override
    {
        if (delay == AuthService::kPollInterval)
            ++pauses;
        return time.singleShot(delay, std::move(callback));
    }
    std::unique_ptr<Timer> repeating(Millis interval, std::function<void()> callback) override
    {
        return time.repeating(interval, std::move(callback));
    }

    // The clock and both kinds of timer use this one object, so the time a test reads and the
    // timers it fires stay in step. Tests advance it directly.
    test::VirtualTime time;
    int pauses = 0;
};

// Scripted Apple ID credential.
class FixedAppleCredential final : public AppleCredentialSource {
public:
    // An unset token stands for a credential without one. The task finishes at once, so no step of
    // a test has to wait for it.
    explicit FixedAppleCredential(std::optional<QString> token) : m_token(std::move(token)) {}
    QCoro::Task<std::optional<QString>> identityToken() override { co_return m_token; }

private:
    std::optional<QString> m_token;
};

// Gives the text of a failure of type E. When the task succeeded or failed in another way, a
// placeholder comes back, so the caller's comparison fails with a readable message instead of
// reading an empty result.
template <class E, class T>
QString failureText(const std::shared_ptr<test::TaskOutcome<T>>& outcome)
{
    const auto error = test::failure<E>(outcome);
    if (!error)
        return QStringLiteral("(no failure of that kind)");
    // SignInException carries its text as a QString, other exceptions as the UTF-8 of what(). The
    // choice is made at compile time because message() need not exist on them.
    if constexpr (std::is_same_v<E, SignInException>)
        return error->message();
    else
        return QString::fromUtf8(error->what());
}

// Wires a real AuthService to the local peer, an in-memory store and virtual time. By default the
// opener just records the address, so a sign-in stays waiting until the test acts as the browser.
// Switching to browserOpener lets the test browser follow the redirects to the listener without
// further steps.
class AuthServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.listen());
        auth.setNetwork(&network);
        auth.setUrlOpener(&opener);
    }

    QString base() const { return peer.baseUrl(); }
    // Keeps a missing key apart from a key with an empty value, which a plain value() lookup would
    // merge.
    std::optional<QString> stored(const char* key) const
    {
        const auto& values = store.values();
        return values.contains(QString::fromLatin1(key)) ? std::optional(values.value(QString::fromLatin1(key)))
                                                         : std::nullopt;
    }
    void preset(const char* key, const QString& value) { QCoro::waitFor(store.write(QString::fromLatin1(key), value)); }
    // Fills all four session keys with values of another server and a development name, so a test
    // can tell whether a sign-in replaced, removed or kept them.
    void presetOldSession()
    {
        preset(signinkey::sessionToken, QStringLiteral("old-token"));
        preset(signinkey::sessionUserJson,
               QStringLiteral(R"({"id":"old","email":"old@x.org","displayName":"Old","oauthProvider":"google"})"));
        preset(signinkey::sessionServerUrl, QStringLiteral("https://old.example.org"));
        preset(signinkey::devDisplayName, QStringLiteral("Old Name"));
    }
    // The state of the sign-in the client opened in the (fake) browser.
    QString openedState() const
    {
        // Needs an address already recorded by the fake opener; last() on an empty list is not
        // allowed.
        return QUrlQuery(opener.opened().last()).queryItemValue(QStringLiteral("state"));
    }
    QUrl callbackUrl(const QString& pathAndQuery) const
    {
        // The listener's port is known only once a sign-in has told it to the peer, so wait for
        // the browser to be opened before calling this.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(*routes.lastLoopbackPort()).arg(pathAndQuery));
    }
    const test::BrowserPage& load(const QUrl& url)
    {
        // The page count is taken before opening, so the page of an earlier load can't satisfy the
        // wait. A status of 0 means the page has not arrived yet.
        const qsizetype before = browser.pages().size();
        browser.open(url);
        EXPECT_TRUE(test::pumpUntil([&] { return browser.pages().size() > before && browser.pages().last().status != 0; }));
        return browser.pages().last();
    }
    // True once nothing listens on the sign-in's loopback port any more.
    bool listenerClosed() const
    {
        QTcpSocket probe;
        // A port that still listens lets the probe connect, so it does not fall back to the
        // unconnected state and the wait runs out. Checking for a refused connection rules out
        // other errors.
        probe.connectToHost(QHostAddress::LocalHost, *routes.lastLoopbackPort());
        const bool refused = test::pumpUntil([&] { return probe.state() == QAbstractSocket::UnconnectedState; });
        return refused && probe.error() == QAbstractSocket::ConnectionRefusedError;
    }
    std::optional<protocol::Json> jsonOf(const QByteArray& body) const { return field::parse(body.toStdString()); }

    test::PeerHttpServer peer;
    test::PeerSignInRoutes routes{peer};
    QNetworkAccessManager network;
    PollTime time;
    InMemorySecureStore store;
    // Members are built in the order they are declared, so the store and the time exist before the
    // service that takes them, and outlive it.
    AuthService auth{store, time};
    test::FakeUrlOpener opener;
    test::PeerTestBrowser browser;
    test::TestBrowserOpener browserOpener{browser};
};

// ---- Google through the browser and the loopback listener ---------------------------------------------

TEST_F(AuthServiceTest, GoogleLoopbackSignInEndToEnd)
{
    presetOldSession();
    routes.setExchangeDelay(150ms); // the browser must wait for the exchange
    auth.setUrlOpener(&browserOpener);
    // Records what the store held when the page loaded. "none" means the page came before the
    // token was stored, while an unset value means no page was loaded at all.
    std::optional<QString> tokenWhenPageArrived;
    QObject::connect(&browser, &test::PeerTestBrowser::pageLoaded, &browser,
                     [&] { tokenWhenPageArrived = stored(signinkey::sessionToken).value_or(QStringLiteral("none")); });
    log::LogCapture logs;

    auto outcome = test::finish(auth.signInWithGoogle(base()));
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error) << failureText<SignInException>(outcome).toStdString();
    const Session& session = *outcome->value;
    // A single issued token shows that the code was exchanged once.
    ASSERT_EQ(routes.issuedTokens().size(), 1);
    const QString token = routes.issuedTokens().first();
    EXPECT_EQ(session.user().id(), "google-anna");
    EXPECT_EQ(session.sessionToken(), token);
    EXPECT_EQ(session.serverBase(), base());

    // Stored: token, profile and issuing server; the development name is gone.
    EXPECT_EQ(stored(signinkey::sessionToken), token);
    // Compares the parsed profile rather than the text, so the check does not hang on how the JSON
    // is written.
    EXPECT_EQ(UserProfile::fromJson(*jsonOf(stored(signinkey::sessionUserJson)->toUtf8())), session.user());
    EXPECT_EQ(stored(signinkey::sessionServerUrl), base());
    EXPECT_EQ(stored(signinkey::devDisplayName), std::nullopt);

    // The browser went from the consent page to the loopback callback and got the success page, and
    // only after the exchange had finished and the session was stored.
    ASSERT_TRUE(test::pumpUntil([&] { return !browser.pages().isEmpty() && browser.pages().first().status != 0; }));
    const test::BrowserPage& page = browser.pages().first();
    ASSERT_EQ(page.visited.size(), 2);
    EXPECT_EQ(page.visited[1].path(), QStringLiteral("/callback"));
    EXPECT_EQ(page.visited[1].port(), *routes.lastLoopbackPort());
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<h1") && page.body.contains("Signed in to Floorcast"));
    EXPECT_EQ(tokenWhenPageArrived, token);

    // The peer checked the verifier against the challenge (S256); the verifier is 43 characters.
    EXPECT_EQ(routes.pkceFailures(), 0);
    const auto start = *jsonOf(peer.requestsTo("POST", "/api/auth/sign-in/google/start").first().body);
    const auto exchange = *jsonOf(peer.requestsTo("POST", "/api/auth/sign-in/exchange").first().body);
    const QString verifier = QString::fromStdString(field::requiredText(exchange, "codeVerifier"));
    // 43 characters is the shortest verifier PKCE permits. The challenge is worked out again from
    // the verifier below, which ties the two requests to one sign-in.
    EXPECT_EQ(verifier.size(), 43);
    EXPECT_EQ(QString::fromStdString(field::requiredText(start, "codeChallenge")), AuthService::pkceS256(verifier));
    EXPECT_EQ(field::requiredText(start, "codeChallengeMethod"), "S256");
    // The old token was in the store when the exchange went out, yet it must not be sent along.
    EXPECT_FALSE(peer.requestsTo("POST", "/api/auth/sign-in/exchange").first().hasHeader("Authorization"));

    EXPECT_TRUE(listenerClosed());
    // The capture began before the sign-in, so this covers what was logged during all of it.
    for (const QString& line : logs.lines())
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

TEST_F(AuthServiceTest, OtherRequestsToTheListenerGetTheNotFoundPageAndTheWaitGoesOn)
{
    // Started without waiting for the end, because the task can't finish until the right callback
    // arrives.
    auto outcome = test::startTask(auth.signInWithGoogle(base()));
    ASSERT_TRUE(test::pumpUntil([&] { return opener.opened().size() == 1; }));
    const QString state = openedState();

    // Each address misses one thing: the first has the right state on a wrong path, the second a
    // code with a wrong state, the third no state. None may end the wait, or any local request
    // could break off a sign-in.
    for (const QString& wrong : {QStringLiteral("/other?state=") + state, QStringLiteral("/callback?state=nope&code=c"),
                                 QStringLiteral("/callback")}) {
        const test::BrowserPage& page = load(callbackUrl(wrong));
        EXPECT_EQ(page.status, 404) << wrong.toStdString();
        EXPECT_TRUE(page.body.contains("This isn&#39;t the sign-in this app window is waiting for."))
            << wrong.toStdString();
    }
    EXPECT_FALSE(outcome->done);

    // The recorded address leads through the peer's consent page to the callback with the right
    // state, which shows that the listener still works after the strays.
    const test::BrowserPage& page = load(opener.opened().first());
    EXPECT_TRUE(page.body.contains("Signed in to Floorcast"));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->error);
}

TEST_F(AuthServiceTest, CallbackOutcomesGiveTheirPageAndFailure)
{
    struct Case {
        const char* name;
        std::optional<QString> error;
        std::optional<QString> description;
        const char* pageDetail;
        QString failure; // empty: cancelled
    };
    const QString markup = QStringLiteral("<b>Blocked</b> & <script>alert(1)</script>");
    // "access_denied" counts as the user's own choice and ends as a cancellation. Other errors
    // become a failure whose text is the server's description or, without one, a sentence with the
    // error code.
    const Case cases[] = {
        {"declined", QStringLiteral("access_denied"), std::nullopt, "Sign-in was not completed.", QString()},
        {"other error", QStringLiteral("server_error"), std::nullopt, "Sign-in was not completed.",
         QStringLiteral("Google sign-in failed (server_error).")},
        {"error with a description", QStringLiteral("server_error"), markup, "Sign-in was not completed.", markup},
    };
    auth.setUrlOpener(&browserOpener);
    for (const Case& c : cases) {
        // Each round writes the old session again, so the checks at the end compare with known
        // values.
        presetOldSession();
        routes.setConsentError(c.error, c.description);
        auto outcome = test::finish(auth.signInWithGoogle(base()));
        ASSERT_TRUE(outcome->done) << c.name;
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(test::failure<SignInCancelledException>(outcome)) << c.name;
        } else {
            EXPECT_EQ(failureText<SignInException>(outcome), c.failure) << c.name;
        }
        ASSERT_TRUE(test::pumpUntil([&] { return browser.pages().last().status != 0; }));
        const QByteArray body = browser.pages().last().body;
        EXPECT_TRUE(body.contains(c.pageDetail)) << c.name;
        // The description goes unchanged into the exception text, as the table expects, but its
        // markup must not reach the page. The page keeps to its fixed sentence.
        EXPECT_FALSE(body.contains("<script") || body.contains("<b>")) << c.name;
        // A failed sign-in leaves the previous session as it was.
        EXPECT_EQ(stored(signinkey::sessionToken), QStringLiteral("old-token")) << c.name;
        EXPECT_EQ(stored(signinkey::devDisplayName), QStringLiteral("Old Name")) << c.name;
    }
}

TEST_F(AuthServiceTest, CallbackWithoutCodeAndRefusedExchange)
{
    auto noCode = test::startTask(auth.signInWithGoogle(base()));
    ASSERT_TRUE(test::pumpUntil([&] { return opener.opened().size() == 1; }));
    // The state is right, so this callback belongs to the sign-in and ends it, unlike one with a
    // wrong state. An empty code is treated as no code.
    EXPECT_TRUE(load(callbackUrl(QStringLiteral("/callback?state=") + openedState() + QStringLiteral("&code=")))
                    .body.contains("No sign-in code arrived."));
    ASSERT_TRUE(test::pumpUntil([&] { return noCode->done; }));
    EXPECT_EQ(failureText<SignInException>(noCode), QStringLiteral("Sign-in did not return a code."));

    struct Case {
        PeerHttpAnswer answer;
        QString failure;
    };
    // A "message" in a JSON answer is shown as it is. The body "boom" is not JSON, so a general
    // sentence with the status takes its place.
    const Case cases[] = {
        {PeerHttpAnswer::json(400, R"({"message":"Code expired."})"), QStringLiteral("Code expired.")},
        {PeerHttpAnswer::text(500, "boom"), QStringLiteral("Sign-in failed (500).")},
    };
    auth.setUrlOpener(&browserOpener);
    for (const Case& c : cases) {
        peer.queueAnswer("POST", "/api/auth/sign-in/exchange", c.answer);
        auto outcome = test::finish(auth.signInWithGoogle(base()));
        EXPECT_EQ(failureText<SignInException>(outcome), c.failure);
        ASSERT_TRUE(test::pumpUntil([&] { return browser.pages().last().status != 0; }));
        // The listener holds the browser's request until the exchange has ended, so the page can
        // report a failure that happens after the callback.
        EXPECT_TRUE(browser.pages().last().body.contains("The app could not finish signing in."));
        EXPECT_EQ(stored(signinkey::sessionToken), std::nullopt);
    }
}

// Each sign-in request gives up after 25 s with the same sentence, and nothing is stored.
TEST_F(AuthServiceTest, SignInRequestsGiveUpAfterTwentyFiveSeconds)
{
    struct Case {
        const char* name;
        const char* path;
        std::function<std::shared_ptr<test::TaskOutcome<Session>>()> start;
    };
    // The order matters: the last row switches the fixture to the test browser and nothing
    // switches it back. The rows before it need no browser, since they hang in their first
    // request.
    const Case cases[] = {
        {"Apple exchange", "/api/auth/sign-in",
         [&] {
             auth.setAppleCredentialSource(std::make_unique<FixedAppleCredential>(QStringLiteral("apple-identity-token")));
             return test::startTask(auth.signInWithApple(base()));
         }},
        {"Google start", "/api/auth/sign-in/google/start", [&] { return test::startTask(auth.signInWithGoogle(base())); }},
        {"code exchange", "/api/auth/sign-in/exchange",
         [&] {
             auth.setUrlOpener(&browserOpener); // the browser follows the redirect to the listener
             return test::startTask(auth.signInWithGoogle(base()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.queueAnswer("POST", c.path, PeerHttpAnswer::hanging());
        const qsizetype before = peer.requestsTo("POST", c.path).size();
        auto outcome = c.start();
        // Time may move only once the request is out. Advanced earlier, it would not count towards
        // this request's limit.
        ASSERT_TRUE(test::pumpUntil([&] { return peer.requestsTo("POST", c.path).size() > before; }));
        // One millisecond short of the limit the task must still be waiting, and the last
        // millisecond must end it. The requests that came before used no virtual time, so the full
        // limit applies to the hanging one.
        time.time.advance(AuthService::kRequestTimeout - 1ms);
        EXPECT_FALSE(test::pumpUntil([&] { return outcome->done; }, 50));
        time.time.advance(1ms);
        ASSERT_TRUE(test::pumpUntil([&] { return outcome->done; }));
        EXPECT_EQ(failureText<SignInException>(outcome),
                  QStringLiteral("The server didn't respond \u2014 check your connection and try again."));
        EXPECT_EQ(stored(signinkey::sessionToken), std::nullopt);
    }
}

TEST_F(AuthServiceTest, LoopbackWaitEndsAfterFiveMinutesAndClosesTheListener)
{
    auto outcome = test::startTask(auth.signInWithGoogle(base()));
    ASSERT_TRUE(test::pumpUntil([&] { return opener.opened().size() == 1; }));
    // 299 s and then 1 s more make the 300 s of the limit, which pins the end to the second.
    time.time.advance(299s);
    EXPECT_FALSE(test::pumpUntil([&] { return outcome->done; }, 50));
    time.time.advance(1s);
    ASSERT_TRUE(test::pumpUntil([&] { return outcome->done; }));
    EXPECT_EQ(failureText<SignInException>(outcome), QStringLiteral("Sign-in timed out after 5 minutes."));
    EXPECT_TRUE(listenerClosed());
}

TEST_F(AuthServiceTest, StartAndBrowserFailures)
{
    struct Case {
        const char* name;
        std::optional<PeerHttpAnswer> start;
        test::FakeUrlOpener::Outcome opener;
        QString failure;
    };
    // For status 503 the server's own message wins over the built-in sentence about missing
    // credentials. Other failures give the status and the body. The row with a file address shows
    // that the address is checked before it is handed to the browser.
    const Case cases[] = {
        {"no credentials, server's text", PeerHttpAnswer::json(503, R"({"message":"Not set up here."})"),
         test::FakeUrlOpener::Outcome::Opened, QStringLiteral("Not set up here.")},
        {"no credentials", PeerHttpAnswer::text(503, "down"), test::FakeUrlOpener::Outcome::Opened,
         QStringLiteral("Server has no Google OAuth credentials configured.")},
        {"other status", PeerHttpAnswer::text(500, "boom"), test::FakeUrlOpener::Outcome::Opened,
         QStringLiteral("Sign-in start failed (500): boom")},
        {"not a web address", PeerHttpAnswer::json(200, R"({"state":"s","url":"file:///etc/passwd","loopback":true})"),
         test::FakeUrlOpener::Outcome::Opened, QStringLiteral("The server sent an unusable sign-in address.")},
        {"browser refuses", std::nullopt, test::FakeUrlOpener::Outcome::Refused,
         QStringLiteral("Failed to open the browser. Sign-in URL is in the server log.")},
    };
    for (const Case& c : cases) {
        opener.setOutcome(c.opener);
        // A row without an answer uses the peer's normal start route, so that the sign-in gets as
        // far as the opener.
        if (c.start)
            peer.queueAnswer("POST", "/api/auth/sign-in/google/start", *c.start);
        const qsizetype opened = opener.opened().size();
        auto outcome = test::finish(auth.signInWithGoogle(base()));
        EXPECT_EQ(failureText<SignInException>(outcome), c.failure) << c.name;
        // A failed start must not open a browser. The row where the browser refuses is left out
        // because its failure comes from the opener itself.
        if (c.start) {
            EXPECT_EQ(opener.opened().size(), opened) << c.name;
        }
    }
}

// ---- polling, in virtual time ---------------------------------------------------------------------------

class GooglePollingTest : public AuthServiceTest {
protected:
    void SetUp() override
    {
        AuthServiceTest::SetUp();
        // Without the loopback offer in the start answer, the client falls back to asking the
        // server for the result.
        routes.setOfferLoopback(false);
        // Notes the virtual time at which each poll reaches the peer, so tests can compare exact
        // times without real waiting.
        QObject::connect(&peer, &test::PeerHttpServer::requestReceived, &peer, [this](int index) {
            if (peer.requests().at(index).rawPath == "/api/auth/sign-in/poll")
                pollTimes.push_back(time.time.now());
        });
    }

    // Starts a sign-in and returns at its first pause, before any poll has gone out. It also
    // returns if the sign-in ends early, so callers check the outcome.
    std::shared_ptr<test::TaskOutcome<Session>> startPolling()
    {
        time.pauses = 0;
        auto outcome = test::startTask(auth.signInWithGoogle(base()));
        EXPECT_TRUE(test::pumpUntil([&] { return time.pauses == 1 || outcome->done; }));
        // The first pause begins here, so the first poll is due 2 s later and not at once.
        startedAt = time.time.now();
        return outcome;
    }
    // Lets the next poll go out and waits until its answer was handled.
    void nextPoll(const std::shared_ptr<test::TaskOutcome<Session>>& outcome)
    {
        // The count is read before time moves. A higher count afterwards means the answer was
        // handled and the client is waiting again. This does not fit a poll that hangs, since one
        // interval is too short to reach its limit.
        const int pauses = time.pauses;
        time.time.advance(AuthService::kPollInterval);
        ASSERT_TRUE(test::pumpUntil([&] { return time.pauses > pauses || outcome->done; }));
    }

    std::vector<Millis> pollTimes;
    Millis startedAt{0};
};

TEST_F(GooglePollingTest, PollsEveryTwoSecondsUntilTheSignInIsReady)
{
    auto outcome = startPolling();
    EXPECT_EQ(opener.opened().size(), 1);
    nextPoll(outcome);
    nextPoll(outcome);
    // Approved after the second poll, so the third one, 6 s after the start, is the first to find
    // the sign-in ready.
    routes.approvePending();
    nextPoll(outcome);
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error) << failureText<SignInException>(outcome).toStdString();
    EXPECT_EQ(pollTimes, (std::vector<Millis>{startedAt + 2s, startedAt + 4s, startedAt + 6s}));
    EXPECT_EQ(outcome->value->sessionToken(), routes.issuedTokens().last());
    EXPECT_EQ(stored(signinkey::sessionToken), routes.issuedTokens().last());
    EXPECT_EQ(peer.requestsTo("GET", "/api/auth/sign-in/poll").first().rawQuery,
              "state=" + QUrlQuery(opener.opened().first()).queryItemValue(QStringLiteral("state")).toLatin1());
    // The listener was bound but not used; it is closed all the same.
    EXPECT_TRUE(listenerClosed());
}

TEST_F(GooglePollingTest, PollAnswersThatEndTheSignIn)
{
    struct Case {
        PeerHttpAnswer answer;
        QString failure;
    };
    // A 404 means the state has expired and gets a fixed sentence in place of the server's "gone".
    // A 400 shows the JSON message, or the plain body if it is not JSON, or a general sentence if
    // the JSON has no message. Any other status, here 502, is reported by number.
    const Case cases[] = {
        {PeerHttpAnswer::json(404, R"({"message":"gone"})"), QStringLiteral("Sign-in state expired before completion.")},
        {PeerHttpAnswer::json(400, R"({"message":"Denied."})"), QStringLiteral("Denied.")},
        {PeerHttpAnswer::json(400, R"({})"), QStringLiteral("Sign-in failed.")},
        {PeerHttpAnswer::text(400, "plain refusal"), QStringLiteral("plain refusal")},
        {PeerHttpAnswer::json(502, R"({})"), QStringLiteral("Unexpected poll response (502).")},
    };
    for (const Case& c : cases) {
        // Queued before the start, so it meets the first poll, and that one poll must end the
        // sign-in.
        peer.queueAnswer("GET", "/api/auth/sign-in/poll", c.answer);
        auto outcome = startPolling();
        nextPoll(outcome);
        ASSERT_TRUE(outcome->done);
        EXPECT_EQ(failureText<SignInException>(outcome), c.failure);
    }
}

TEST_F(GooglePollingTest, APollWithoutAnswerIsSkippedAndUnknownStatusesKeepPolling)
{
    // Queued answers are used in order, one for each request: the first poll hangs, the second
    // gets a status the client does not know, and the third reaches the peer's own route.
    peer.queueAnswer("GET", "/api/auth/sign-in/poll", PeerHttpAnswer::hanging());
    peer.queueAnswer("GET", "/api/auth/sign-in/poll", PeerHttpAnswer::json(200, R"({"status":"waiting"})"));
    auto outcome = startPolling();
    // nextPoll() can't be used here, because no new pause begins while the poll is hanging.
    time.time.advance(2s);
    ASSERT_TRUE(test::pumpUntil([&] { return pollTimes.size() == 1; }));
    // Reaching the limit of a single poll leads to another pause and not to a failure. The polls
    // therefore fall at 2 s, 14 s and 16 s after the start.
    time.time.advance(10s); // the hanging poll runs into its limit
    ASSERT_TRUE(test::pumpUntil([&] { return time.pauses == 2; }));
    nextPoll(outcome);
    routes.approvePending();
    nextPoll(outcome);
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(pollTimes.size(), 3u);
}

TEST_F(GooglePollingTest, GivesUpAfterFiveMinutes)
{
    auto outcome = startPolling();
    // At one poll every 2 s, the 300 s limit is reached after 150 polls. The bound of 200 stops
    // the loop if the client does not give up.
    while (!outcome->done && pollTimes.size() < 200)
        nextPoll(outcome);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(failureText<SignInException>(outcome), QStringLiteral("Sign-in timed out after 5 minutes."));
    // A last poll still goes out at the limit itself, and only then does the sign-in time out.
    EXPECT_EQ(pollTimes.back(), startedAt + 300s);
}

// ---- Sign in with Apple ---------------------------------------------------------------------------------

TEST_F(AuthServiceTest, AppleExchange)
{
    struct Case {
        const char* name;
        std::optional<QString> identityToken;
        std::optional<PeerHttpAnswer> answer;
        QString failure; // empty: signed in
        std::optional<QString> code;
    };
    // The empty QString() fills the optional, so this row shows that an empty token counts as a
    // missing one. In the refusals, the failure text is the JSON message, else a sentence with the
    // status, and a body that is not JSON is shown as it is. The code is passed on when the answer
    // has one.
    const Case cases[] = {
        {"accepted", QStringLiteral("apple-identity-token"), std::nullopt, QString(), std::nullopt},
        {"no identity token", QString(), std::nullopt, QStringLiteral("Apple did not return an identity token."),
         std::nullopt},
        {"refused with message and code", QStringLiteral("forged"), std::nullopt,
         QStringLiteral("The Apple identity token was refused."), QStringLiteral("invalid_apple_token")},
        {"refused without message", QStringLiteral("x"), PeerHttpAnswer::json(400, R"({"code":"bad"})"),
         QStringLiteral("Sign-in failed (400)."), QStringLiteral("bad")},
        {"refused, not JSON", QStringLiteral("x"), PeerHttpAnswer::text(502, "Bad gateway"),
         QStringLiteral("Bad gateway"), std::nullopt},
    };
    for (const Case& c : cases) {
        auth.setAppleCredentialSource(std::make_unique<FixedAppleCredential>(c.identityToken));
        // Rows without an answer are judged by the peer's own route, which accepts the first token
        // and refuses "forged".
        if (c.answer)
            peer.queueAnswer("POST", "/api/auth/sign-in", *c.answer);
        auto outcome = test::finish(auth.signInWithApple(base()));
        ASSERT_TRUE(outcome->done) << c.name;
        if (c.failure.isEmpty()) {
            ASSERT_FALSE(outcome->error) << c.name;
            EXPECT_EQ(outcome->value->user().id(), "apple-ben");
            EXPECT_EQ(stored(signinkey::sessionToken), outcome->value->sessionToken());
            // first() is right because the accepted row runs first and sends the first request to
            // this path.
            const auto body = *jsonOf(peer.requestsTo("POST", "/api/auth/sign-in").first().body);
            EXPECT_EQ(field::requiredText(body, "provider"), "apple");
            continue;
        }
        const auto error = test::failure<SignInException>(outcome);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->message(), c.failure) << c.name;
        EXPECT_EQ(error->code(), c.code) << c.name;
    }
}

TEST_F(AuthServiceTest, AppleIsNotAvailableOnThisComputer)
{
    // No credential source was set, so the sign-in must fail before anything is sent.
    auto outcome = test::finish(auth.signInWithApple(base()));
    EXPECT_EQ(failureText<SignInException>(outcome), QStringLiteral("Sign in with Apple is not available on this computer."));
    EXPECT_TRUE(peer.requests().isEmpty());
}

TEST_F(AuthServiceTest, ACompletedSignInThatCannotBeStoredFails)
{
    // The server accepts the sign-in and just the write of the profile fails. Success must not be
    // reported then, as the next start would not find a complete session.
    store.setFailing(QString::fromLatin1(signinkey::sessionUserJson), true);
    auth.setAppleCredentialSource(std::make_unique<FixedAppleCredential>(QStringLiteral("apple-identity-token")));
    auto outcome = test::finish(auth.signInWithApple(base()));
    EXPECT_EQ(failureText<SignInException>(outcome), QStringLiteral("Could not save the sign-in on this computer."));
}

// A sign-in stored only in part must not leave its token paired with the previous sign-in's profile
// or server: the next start would offer the new token to the old server.
TEST_F(AuthServiceTest, ASignInStoredOnlyInPartLeavesNoTokenForTheOldServer)
{
    // Lets the profile and then the server address fail to be written, on top of a complete old
    // session, so leftovers of both sign-ins could mix.
    for (const char* failing : {signinkey::sessionUserJson, signinkey::sessionServerUrl}) {
        SCOPED_TRACE(failing);
        presetOldSession();
        store.setFailing(QString::fromLatin1(failing), true);
        auth.setAppleCredentialSource(std::make_unique<FixedAppleCredential>(QStringLiteral("apple-identity-token")));
        auto outcome = test::finish(auth.signInWithApple(base()));
        EXPECT_EQ(failureText<SignInException>(outcome), QStringLiteral("Could not save the sign-in on this computer."));
        // Writing is allowed again before loading, so the result depends on what the failed
        // sign-in left behind and not on the failing store.
        store.setFailing(QString::fromLatin1(failing), false);

        auto loaded = test::finish(auth.loadSessionFor(QStringLiteral("https://old.example.org")));
        ASSERT_TRUE(loaded->done && !loaded->error);
        const std::optional<Session>& session = *loaded->value;
        // Either no session or a session without a token is accepted; what matters is that no
        // token is offered to the old address.
        EXPECT_FALSE(session && session->sessionToken()) << "a token went back to the old server";
    }
}

// ---- development sign-in, stored session, sign-out ----------------------------------------------------

TEST_F(AuthServiceTest, DevelopmentSignInStoresTheNameAndDropsTheTokenKeys)
{
    presetOldSession();
    // The spaces around the name are trimmed, and the id is the name in lower case: "  Anna Lee "
    // gives the display name "Anna Lee" and the id "anna lee". The email is built from the id,
    // with a domain that is reserved and can't exist.
    auto outcome = test::finish(auth.signInDev(QStringLiteral("  Anna Lee ")));
    ASSERT_TRUE(outcome->done && !outcome->error);
    const UserProfile& user = outcome->value->user();
    EXPECT_EQ(user.id(), "anna lee");
    EXPECT_EQ(user.displayName(), "Anna Lee");
    EXPECT_EQ(user.email(), "anna lee@dev.invalid");
    EXPECT_EQ(user.oauthProvider(), "dev");
    EXPECT_FALSE(user.isAdmin() || user.pictureUrl() || user.colorSeed());
    EXPECT_EQ(outcome->value->sessionToken(), std::nullopt);
    EXPECT_EQ(stored(signinkey::devDisplayName), QStringLiteral("Anna Lee"));
    // The old token, profile and server must go. A stored profile takes precedence on loading, so
    // the new name would otherwise be ignored at the next start.
    EXPECT_EQ(stored(signinkey::sessionToken), std::nullopt);
    EXPECT_EQ(stored(signinkey::sessionUserJson), std::nullopt);
    EXPECT_EQ(stored(signinkey::sessionServerUrl), std::nullopt);
    EXPECT_TRUE(peer.requests().isEmpty());
}

TEST_F(AuthServiceTest, LoadSessionReadsWhatIsStored)
{
    const QString profile = QStringLiteral(R"({"id":"u1","email":"u1@x.org","displayName":"U","oauthProvider":"google"})");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QString>> keys;
        std::optional<std::string> userId;
        std::optional<QString> token;
        std::optional<QString> server;
    };
    // A stored profile decides first and the development name is looked at only without one, as
    // the "Ignored" row shows. A profile loads even without a token, and an empty development name
    // counts as none.
    const Case cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt, std::nullopt},
        {"empty development name", {{signinkey::devDisplayName, QString()}}, std::nullopt, std::nullopt, std::nullopt},
        {"development name", {{signinkey::devDisplayName, QStringLiteral("Bo")}}, "bo", std::nullopt, std::nullopt},
        {"profile without token", {{signinkey::sessionUserJson, profile}}, "u1", std::nullopt, std::nullopt},
        {"full session",
         {{signinkey::sessionUserJson, profile},
          {signinkey::sessionToken, QStringLiteral("t1")},
          {signinkey::sessionServerUrl, QStringLiteral("https://a.example.org")},
          {signinkey::devDisplayName, QStringLiteral("Ignored")}},
         "u1", QStringLiteral("t1"), QStringLiteral("https://a.example.org")},
    };
    for (const Case& c : cases) {
        // Each row gets its own store and service, so keys of an earlier row can't fill in what
        // this one leaves out.
        InMemorySecureStore fresh;
        for (const auto& [key, value] : c.keys)
            QCoro::waitFor(fresh.write(QString::fromLatin1(key), value));
        AuthService service(fresh, time);
        auto outcome = test::finish(service.loadSession());
        ASSERT_TRUE(outcome->done && !outcome->error) << c.name;
        const std::optional<Session>& session = *outcome->value;
        EXPECT_EQ(session ? std::optional(session->user().id()) : std::nullopt, c.userId) << c.name;
        EXPECT_EQ(session ? session->sessionToken() : std::nullopt, c.token) << c.name;
        EXPECT_EQ(session ? session->serverBase() : std::nullopt, c.server) << c.name;
    }

    // A profile that is present but incomplete is an error for the caller to handle. It is not
    // passed off as being signed out.
    preset(signinkey::sessionUserJson, QStringLiteral(R"({"id":"u1"})"));
    EXPECT_TRUE(test::failure<protocol::DecodeError>(test::finish(auth.loadSession())));
}

TEST_F(AuthServiceTest, SignOutForgetsTheBridgeTokenThenDeletesEveryKey)
{
    presetOldSession();
    bool forgot = false;
    // The callback looks into the store at the moment it is called. The token still being there
    // proves that it runs before the keys are deleted.
    auth.setForgetBridgeToken([&] { forgot = store.values().contains(QString::fromLatin1(signinkey::sessionToken)); });
    test::finish(auth.signOut());
    EXPECT_TRUE(forgot);
    EXPECT_TRUE(store.values().isEmpty());
}

// ---- records and helpers ----------------------------------------------------------------------------------

TEST(UserProfile, ReadsStrictlyAndWritesInOrder)
{
    const auto json = [](const char* text) { return field::parse(text); };
    const UserProfile full = UserProfile::fromJson(json(
        R"({"colorSeed":5,"isAdmin":true,"pictureUrl":"p","oauthProvider":"google","displayName":"D","email":"e","id":"i"})"));
    // The fields are written in a fixed order, whatever order they were read in; the input above
    // has them reversed.
    EXPECT_EQ(field::dump(full.toJson()),
              R"({"id":"i","email":"e","displayName":"D","oauthProvider":"google","pictureUrl":"p","isAdmin":true,"colorSeed":5})");

    // isAdmin is true only for a JSON true, so the text "true" grants nothing and raises no error.
    // Fields that are unset or false are left out when writing.
    const UserProfile notAdmin = UserProfile::fromJson(
        json(R"({"id":"i","email":"e","displayName":"D","oauthProvider":"dev","isAdmin":"true"})"));
    EXPECT_FALSE(notAdmin.isAdmin());
    EXPECT_EQ(field::dump(notAdmin.toJson()), R"({"id":"i","email":"e","displayName":"D","oauthProvider":"dev"})");

    // In turn: a missing id, a null id, an email that is a number, a picture address that is a
    // number and a seed with a fraction. An optional field may be absent, but with a wrong type it
    // is refused too.
    for (const char* bad : {R"({"email":"e","displayName":"D","oauthProvider":"g"})",
                            R"({"id":null,"email":"e","displayName":"D","oauthProvider":"g"})",
                            R"({"id":"i","email":3,"displayName":"D","oauthProvider":"g"})",
                            R"({"id":"i","email":"e","displayName":"D","oauthProvider":"g","pictureUrl":1})",
                            R"({"id":"i","email":"e","displayName":"D","oauthProvider":"g","colorSeed":1.5})"}) {
        EXPECT_THROW(UserProfile::fromJson(json(bad)), protocol::DecodeError) << bad;
    }
}

TEST(Pkce, VerifierAndChallengeFollowTheS256Method)
{
    // The example pair of the PKCE standard.
    EXPECT_EQ(AuthService::pkceS256(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QString verifier = AuthService::pkceVerifier();
    EXPECT_EQ(verifier.size(), 43);
    // "+", "/" and "=" belong to ordinary Base64 and have a meaning of their own in URLs, so the
    // verifier must use the URL-safe alphabet without padding.
    EXPECT_FALSE(verifier.contains(QLatin1Char('=')) || verifier.contains(QLatin1Char('+'))
                 || verifier.contains(QLatin1Char('/')));
    // A verifier must be new for each sign-in; a repeated one would no longer tie a code to the
    // sign-in that asked for it.
    EXPECT_NE(verifier, AuthService::pkceVerifier());
}

TEST(LoopbackPage, TextIsEscapedAndEmptyDetailGetsTheDefault)
{
    const QString page = loopbackResultPage(QStringLiteral("Sign-in not completed"),
                                            QStringLiteral("<img src=x onerror=\"alert('1')\"> & more"));
    // Quotes are escaped as well as angle brackets, so the text stays plain inside an attribute
    // too. Each "&" is escaped once: the ones that begin an entity are not escaped again.
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;img src=x onerror=&quot;alert(&#39;1&#39;)&quot;&gt; &amp; more")));
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
    EXPECT_EQ(page.count(QStringLiteral("Sign-in not completed")), 2); // title and heading
}

TEST(SessionServer, ATokenSessionBelongsOnlyToItsServer)
{
    const Session dev = Session::dev(QStringLiteral("Bo"));
    const UserProfile user = dev.user();
    struct Case {
        Session session;
        const char* address;
        bool belongs;
    };
    // The web socket address is compared with the stored server by scheme, host and port. wss
    // matches https, the case of the host does not matter and port 443 is the default. Plain ws
    // does not match https, so a token is not sent unencrypted to a server that issued it over
    // TLS. A token without a known server belongs nowhere, while a development session has no
    // token and fits any address.
    const Case cases[] = {
        {dev, "wss://anywhere.example.org/ws", true},
        {Session(user, QStringLiteral("t"), QStringLiteral("https://a.example.org")), "wss://a.example.org/ws", true},
        {Session(user, QStringLiteral("t"), QStringLiteral("https://a.example.org")), "wss://A.example.org:443/ws", true},
        {Session(user, QStringLiteral("t"), QStringLiteral("https://a.example.org")), "ws://a.example.org/ws", false},
        {Session(user, QStringLiteral("t"), QStringLiteral("https://a.example.org")), "wss://b.example.org/ws", false},
        {Session(user, QStringLiteral("t"), QStringLiteral("http://127.0.0.1:8787")), "ws://127.0.0.1:8787/ws", true},
        {Session(user, QStringLiteral("t"), std::nullopt), "ws://127.0.0.1:8787/ws", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.session.belongsTo(QString::fromLatin1(c.address)), c.belongs) << c.address;
}

} // namespace
} // namespace fc
