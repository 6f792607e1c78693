// Silence probes, drops, the reconnect back-off and resumption, against the test peer.
#include "connection_fixture.h"
#include "util/server_address.h"

#include <QTcpServer>

namespace fc::test {
namespace {

using namespace std::chrono_literals;

// Checks how a connection finds out that its peer is gone and how it comes back. Two plain tests
// call the policy functions planReconnect and userFacingConnectionError directly; the fixture
// tests run a controller against the test peer. Timers follow the fixture's time, which moves when
// a test advances it, while frames, refusals and closings cross real sockets and take real time.
// Tests therefore wait for the network's effect before the next advance, or the new timer would
// not yet be running.
TEST(ReconnectPolicy, WaitsGrowAndAClientThatNeverGotInGivesUpAfterFourFailures)
{
    struct Case {
        int attempt;
        bool welcomedOnce;
        ReconnectPlan plan;
    };
    // attempt counts from zero the failures already behind, so attempt 3 without a welcome is the
    // fourth failure and ends the retries. After a welcome the delay stays at 30 s while the
    // number keeps counting: attempt 40 gives nextAttempt 41. The user sees either the error text
    // (displayAttempt 0) or the attempt number, which is attempt + 1.
    const Case cases[] = {
        {0, false, {.retry = true, .delay = 1s, .nextAttempt = 1, .showError = true, .displayAttempt = 0}},
        {2, false, {.retry = true, .delay = 5s, .nextAttempt = 3, .showError = true, .displayAttempt = 0}},
        {3, false, {.retry = false, .delay = 0s, .nextAttempt = 0, .showError = true, .displayAttempt = 0}},
        {0, true, {.retry = true, .delay = 1s, .nextAttempt = 1, .showError = false, .displayAttempt = 1}},
        {5, true, {.retry = true, .delay = 30s, .nextAttempt = 6, .showError = false, .displayAttempt = 6}},
        {40, true, {.retry = true, .delay = 30s, .nextAttempt = 41, .showError = false, .displayAttempt = 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attempt " << c.attempt << (c.welcomedOnce ? ", welcomed" : ", never welcomed"));
        EXPECT_EQ(planReconnect(c.attempt, c.welcomedOnce), c.plan);
    }
}

TEST(ReconnectPolicy, NetworkFailuresReadAsOneSentenceThatNamesTheServerAndOtherTextsStayAsTheyAre)
{
    // The mixed-case host checks that the sentence shows it in lower case. The port appears
    // because the address spells it out; the last case has none, and its sentence names the host
    // alone.
    const QString server = QStringLiteral("wss://Floor.Example.org:8443/ws");
    const QString unreachable = QStringLiteral("Could not reach Floorcast at floor.example.org:8443. Check your connection and try again.");
    EXPECT_EQ(userFacingConnectionError(std::nullopt, server), std::nullopt);
    EXPECT_EQ(userFacingConnectionError(QStringLiteral("Connection failed: Connection refused"), server), unreachable);
    EXPECT_EQ(userFacingConnectionError(QStringLiteral("Connection timed out after 10 s"), server), unreachable);
    EXPECT_EQ(userFacingConnectionError(QStringLiteral("Failed host lookup: 'x'"), server), unreachable);
    EXPECT_EQ(userFacingConnectionError(QStringLiteral("TLS handshake failed"), server), QStringLiteral("TLS handshake failed"));
    EXPECT_EQ(userFacingConnectionError(QStringLiteral("Connection failed: Host not found"), QStringLiteral("wss://example.org/ws")),
              QStringLiteral("Could not reach Floorcast at example.org. Check your connection and try again."));
}

// A silent peer is probed by protocol version: nothing below 2, "client_info" up to 4, "ping" from 5.
TEST_F(ConnectionTest, ASilentServerIsProbedByItsVersionAndDroppedWhenTheProbeGoesUnanswered)
{
    struct Case {
        std::optional<int> version;
        // Empty when this version must not be probed at all.
        std::optional<std::string> probe;
    };
    const Case cases[] = {{std::nullopt, std::nullopt}, {3, "client_info"}, {5, "ping"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version.value() : 1);
        peer.ws().setProtocolVersion(c.version);
        make();
        ASSERT_TRUE(signIn(devSession()));
        const qsizetype sent = c.version ? 2 : 1; // hello, and client_info from version 2
        ASSERT_TRUE(waitFrames(sent));
        // Set after the opening frames have arrived. The clock has not moved since the welcome, so
        // the silence is counted from zero and the probe falls due exactly at kProbeAfter.
        server().setSilent(true);

        time.advance(ConnectionController::kProbeAfter - 1ms);
        QSignalSpy frames(&server(), &PeerWsConnection::frameReceived);
        EXPECT_FALSE(frames.wait(100));
        time.advance(1ms);
        if (!c.probe) {
            // Never probed: only the socket's end could drop it.
            EXPECT_FALSE(frames.wait(100));
            time.advance(2min);
            EXPECT_EQ(state().status(), Status::ready);
        } else {
            ASSERT_TRUE(waitFrames(sent + 1));
            EXPECT_EQ(server().frames().last().type, *c.probe);
            // The answer limit runs from the moment the probe was sent, so one millisecond short
            // of it the connection still counts as ready.
            time.advance(ConnectionController::kProbeLimit - 1ms);
            EXPECT_EQ(state().status(), Status::ready);
            time.advance(1ms);
            EXPECT_EQ(state().status(), Status::connecting);
            EXPECT_EQ(state().reconnectAttempt(), 1);
            EXPECT_EQ(state().lastError(), std::nullopt); // after a welcome no text, only the attempt
        }
        controller.reset();
    }
}

TEST_F(ConnectionTest, TheDeadSocketIsReplacedAfterOneSecondAndTheNewHelloOffersTheOldConnection)
{
    ASSERT_TRUE(signIn(devSession()));
    ASSERT_TRUE(waitFrames(2));
    // Kept by reference because server() means the newest connection once the client has
    // reconnected, and the old one's id is compared at the end.
    PeerWsConnection& first = server();
    first.setSilent(true);
    // A frame the client can be seen to have read.
    const auto frameFromServer = [&] {
        QSignalSpy read(&roomList, &StateHolder::changed);
        first.sendText(QStringLiteral(R"({"type":"room_list","rooms":[]})"));
        return read.wait(kNetworkWaitMs);
    };
    QSignalSpy sent(&first, &PeerWsConnection::frameReceived);

    // The welcome came at 0 s and a frame at 5 s. The ticks keep their phase (every 5 s from the
    // welcome), so the silence reaches 20 s at the 25 s tick.
    time.advance(5s);
    ASSERT_TRUE(frameFromServer());
    // Now at 24 s. The 20 s tick saw only 15 s of silence, because the frame at 5 s restarted the
    // count, so no probe has gone out.
    time.advance(19s);
    EXPECT_FALSE(sent.wait(100));
    time.advance(1s);
    ASSERT_TRUE(sent.wait(kNetworkWaitMs));
    EXPECT_EQ(first.frames().last().type, "ping");

    // An answer within 10 s keeps the connection.
    ASSERT_TRUE(frameFromServer());
    // At 35 s the limit of the first probe would have run out; the answer at 25 s called it off.
    time.advance(10s);
    EXPECT_EQ(state().status(), Status::ready);

    // Silent from the 25 s answer on: probed at the 45 s tick, dropped 10 s later.
    QSignalSpy closed(&first, &PeerWsConnection::closed);
    time.advance(10s);
    ASSERT_TRUE(waitFor([&] { return first.framesOfType("ping").size() == 2; }));
    time.advance(10s - 1ms);
    EXPECT_EQ(state().status(), Status::ready);
    time.advance(1ms);
    EXPECT_EQ(state().status(), Status::connecting);
    EXPECT_EQ(state().reconnectAttempt(), 1);
    EXPECT_TRUE(closed.wait(kNetworkWaitMs));

    QSignalSpy opened(&peer.ws(), &PeerWsServer::connectionOpened);
    // The drop came at 55 s, and the first back-off delay is one second: nothing opens at 999 ms,
    // and the next millisecond starts the new socket.
    time.advance(999ms);
    EXPECT_FALSE(opened.wait(100));
    time.advance(1ms);
    ASSERT_TRUE(waitStatus(Status::ready));
    const protocol::Json& hello = *server().frames().first().json;
    EXPECT_EQ(hello["resumeConnId"], first.connectionId());
    EXPECT_EQ(state().connId(), server().connectionId());
    EXPECT_EQ(state().reconnectAttempt(), 0);
}

TEST_F(ConnectionTest, AResumingHelloThatIsRefusedOrUnansweredIsFollowedByOneWithoutResumption)
{
    ASSERT_TRUE(signIn(devSession()));

    // Refused: said again at once on the same socket, without the old connection.
    peer.rooms().setRefuseResume(true);
    server().drop();
    ASSERT_TRUE(waitStatus(Status::connecting));
    time.advance(1s);
    ASSERT_TRUE(waitStatus(Status::ready));
    const QList<PeerFrame> hellos = server().framesOfType("hello");
    // Both hellos are on one socket, so the refusal cost neither a reconnect nor a back-off delay.
    ASSERT_EQ(hellos.size(), 2);
    EXPECT_EQ((*hellos[0].json)["resumeConnId"], "conn-1");
    EXPECT_FALSE(hellos[1].json->contains("resumeConnId"));
    EXPECT_EQ(state().lastError(), std::nullopt);

    // Unanswered: the hello limit drops it, and the next hello does not try again.
    peer.rooms().setRefuseResume(false);
    peer.ws().setAutoWelcome(false);
    server().drop();
    ASSERT_TRUE(waitStatus(Status::connecting));
    time.advance(1s);
    ASSERT_TRUE(waitStatus(Status::authenticating));
    ASSERT_TRUE(waitFrames(1));
    EXPECT_EQ((*server().frames().first().json)["resumeConnId"], "conn-2");
    // Switched back on before the limit expires, so that the next socket is welcomed. The current
    // one has already had its hello left unanswered and still runs into the limit.
    peer.ws().setAutoWelcome(true);
    time.advance(ConnectionController::kHelloLimit);
    ASSERT_EQ(state().status(), Status::connecting);
    // No welcome came between the drop and the hello limit, so the attempt count was not reset and
    // the second delay applies.
    time.advance(2s); // the second failed attempt in a row waits 2 s
    ASSERT_TRUE(waitStatus(Status::ready));
    EXPECT_FALSE(server().frames().first().json->contains("resumeConnId"));
}

TEST_F(ConnectionTest, AServerNeverReachedIsTriedFourTimesWithItsReasonThenGivenUp)
{
    // A port nobody listens on.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. It has to be read before
    // the close, since a closed server reports port 0.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    serverUrl.set(QStringLiteral("ws://127.0.0.1:%1/ws").arg(probe.serverPort()));
    probe.close();

    make();
    detach(controller->connect(devSession()));
    // The entries in clients turn null when their client is destroyed, so this holds once the n-th
    // client was made and has gone again. The refusal comes over the real network and has to be
    // waited for.
    const auto failedAttempts = [&](std::size_t n) { return waitFor([&] { return clients.size() == n && !clients.back(); }); };
    const QString reason = l10n::AppLocalizations::connectionUnreachable(serverDisplayName(serverUrl.value()));
    ASSERT_TRUE(failedAttempts(1));
    std::size_t made = 1;
    // Three delays separate the four attempts; the fourth failure has no delay after it.
    for (const Millis delay : {1000ms, 2000ms, 5000ms}) {
        SCOPED_TRACE(delay.count());
        EXPECT_EQ(state().status(), Status::connecting);
        EXPECT_EQ(state().lastError(), reason);
        EXPECT_EQ(state().reconnectAttempt(), 0);
        time.advance(delay - 1ms);
        EXPECT_EQ(clients.size(), made);
        time.advance(1ms);
        // The new client is made during the advance itself, so its count can be checked without
        // waiting.
        ASSERT_EQ(clients.size(), ++made);
        ASSERT_TRUE(failedAttempts(made));
    }
    ASSERT_TRUE(failedAttempts(4));
    EXPECT_EQ(state().status(), Status::disconnected);
    EXPECT_EQ(state().lastError(), reason);
    // Far longer than any back-off delay, to show that giving up left no retry timer behind.
    time.advance(5min);
    EXPECT_EQ(clients.size(), 4u);
}

TEST_F(ConnectionTest, AfterOneWelcomeADownServerIsRetriedForeverWithAttemptNumbersAndNoText)
{
    ASSERT_TRUE(signIn(devSession()));
    // Noted before the shutdown, because the server must come back on the same port for the
    // client's unchanged address to reach it.
    const quint16 port = peer.ws().port();
    peer.ws().shutdown();
    ASSERT_TRUE(waitStatus(Status::connecting));

    std::size_t attempts = clients.size();
    // The lost connection itself counts as the first failure, so attempt 1 shows before any retry
    // has been made.
    int shown = 1;
    // The second 30 s shows that the delay has stopped growing, while the attempt number goes on
    // to 7.
    for (const Millis delay : {1s, 2s, 5s, 10s, 20s, 30s, 30s}) {
        SCOPED_TRACE(delay.count());
        EXPECT_EQ(state().reconnectAttempt(), shown);
        EXPECT_EQ(state().lastError(), std::nullopt);
        time.advance(delay - 1ms);
        EXPECT_EQ(clients.size(), attempts);
        time.advance(1ms);
        ASSERT_EQ(clients.size(), ++attempts);
        // The next delay starts when this attempt has failed, so advancing before the refusal
        // arrives would miss it.
        ASSERT_TRUE(waitFor([&] { return !clients.back(); })); // refused
        ++shown;
    }

    // The retry action during a wait opens at once; the server is back.
    ASSERT_TRUE(peer.ws().listen(QHostAddress::LocalHost, port));
    controller->retryNow();
    ASSERT_TRUE(waitStatus(Status::ready));
    EXPECT_EQ(state().reconnectAttempt(), 0);
    // Exactly one more client: the retry took the place of the pending 30 s wait instead of adding
    // a second attempt beside it.
    EXPECT_EQ(clients.size(), attempts + 1);
}

} // namespace
} // namespace fc::test
