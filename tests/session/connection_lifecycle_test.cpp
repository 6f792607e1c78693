// Start-up, hello and welcome, the hello limit, sign-out and stale callbacks, against the test peer.
#include "connection_fixture.h"

#include "protocol/server_messages.h"
#include "session/ws_client.h"

namespace fc::test {
namespace {

using protocol::Json;
using namespace std::chrono_literals;

TEST_F(ConnectionTest, SavedSessionSaysHelloAndJoinsTheLastRoomShowingTheRejoiningCardUntilItsState)
{
    const std::string roomId = peer.rooms().addRoom("Friday");
    preset(QString::fromLatin1(ConnectionController::kLastRoomKey), QString::fromStdString(roomId));
    saved = tokenSession();

    // What screens saw at each change: the rejoining room and the room on screen.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> seen;
    make();
    const auto record = [&] { seen.emplace_back(state().rejoiningRoomId(), room.value() ? std::optional(room.value()->id()) : std::nullopt); };
    QObject::connect(controller.get(), &StateHolder::changed, record);
    QObject::connect(&room, &StateHolder::changed, record);

    ASSERT_TRUE(waitFor([&] { return room.value() != nullptr; }));
    EXPECT_EQ(typesOn(server()), (std::vector<std::string>{"hello", "client_info", "join_room"}));

    const Json& hello = *server().frames()[0].json;
    EXPECT_EQ(hello["auth"]["sessionToken"], "tok-1");
    EXPECT_FALSE(hello.contains("devAuth"));
    EXPECT_FALSE(hello.contains("resumeConnId"));
    EXPECT_EQ(hello["device"]["id"], "device-A");
    EXPECT_EQ(hello["device"]["kind"], "desktop");
    EXPECT_EQ(hello["device"]["os"].get<std::string>().rfind("linux-", 0), 0u);
    EXPECT_EQ(hello["device"]["appVersion"], "1.2.3+4");
    EXPECT_EQ((*server().frames()[1].json)["protocolVersion"], 5);
    EXPECT_EQ((*server().frames()[2].json)["roomId"], roomId);

    EXPECT_EQ(state().status(), Status::ready);
    EXPECT_EQ(state().connId(), "conn-1");
    EXPECT_EQ(state().serverProtocolVersion(), 5);
    EXPECT_EQ(state().bearerToken(), QStringLiteral("tok-1"));
    EXPECT_EQ(state().user()->id(), "dev-user");
    EXPECT_EQ(state().rejoiningRoomId(), std::nullopt);
    EXPECT_EQ(room.value()->id(), roomId);

    // The card showed while the join was in flight, and went when the room arrived.
    const std::pair<std::optional<std::string>, std::optional<std::string>> inFlight{roomId, std::nullopt};
    EXPECT_NE(std::find(seen.begin(), seen.end(), inFlight), seen.end());
    const std::pair<std::optional<std::string>, std::optional<std::string>> arrived{std::nullopt, roomId};
    EXPECT_EQ(seen.back(), arrived);
}

TEST_F(ConnectionTest, TheRejoiningCardGoesAfterEightSecondsWithoutAnAnswer)
{
    const std::string roomId = peer.rooms().addRoom("Friday");
    peer.ws().setHandler("join_room", {}); // the join is never answered
    preset(QString::fromLatin1(ConnectionController::kLastRoomKey), QString::fromStdString(roomId));
    saved = devSession();
    make();

    ASSERT_TRUE(waitFor([&] { return state().rejoiningRoomId().has_value(); }));
    EXPECT_EQ(state().rejoiningRoomId(), roomId);
    time.advance(ConnectionController::kRejoiningCard - Millis(1));
    EXPECT_EQ(state().rejoiningRoomId(), roomId);
    time.advance(Millis(1));
    EXPECT_EQ(state().rejoiningRoomId(), std::nullopt);
}

TEST_F(ConnectionTest, ASignInWhileTheSavedLastRoomIsReadKeepsThatRoomOutOfTheNewSession)
{
    const std::string roomId = peer.rooms().addRoom("Friday");
    preset(QString::fromLatin1(ConnectionController::kLastRoomKey), QString::fromStdString(roomId));
    saved = tokenSession();
    store.holdReads();
    make();
    // The saved session is found; its last room is still being read when somebody signs in by hand.
    ASSERT_TRUE(waitFor([&] { return initialSession.value().has_value(); }));
    ASSERT_TRUE(signIn(devSession(QStringLiteral("Bea"))));
    store.releaseReads();

    // A drop with no room on screen: the next welcome has nothing to join.
    server().drop();
    ASSERT_TRUE(waitStatus(Status::connecting));
    time.advance(1s);
    ASSERT_TRUE(waitStatus(Status::ready));
    ASSERT_TRUE(waitFrames(2));
    QSignalSpy more(&server(), &PeerWsConnection::frameReceived);
    EXPECT_FALSE(more.wait(200));
    EXPECT_EQ(typesOn(server()), (std::vector<std::string>{"hello", "client_info"}));
    EXPECT_EQ(state().rejoiningRoomId(), std::nullopt);
    EXPECT_EQ(state().user()->displayName(), "Bea");
}

TEST_F(ConnectionTest, WithoutASavedSessionNothingOpensAndAnEmptyLastRoomCountsAsNone)
{
    make();
    QSignalSpy opened(&peer.ws(), &PeerWsServer::connectionOpened);
    EXPECT_FALSE(opened.wait(200));
    EXPECT_EQ(state(), ConnectionState());
    controller.reset();

    preset(QString::fromLatin1(ConnectionController::kLastRoomKey), QString());
    saved = devSession();
    initialSession.invalidate();
    make();
    ASSERT_TRUE(waitStatus(Status::ready));
    ASSERT_TRUE(waitFrames(2));
    QSignalSpy more(&server(), &PeerWsConnection::frameReceived);
    EXPECT_FALSE(more.wait(200));
    EXPECT_EQ(typesOn(server()), (std::vector<std::string>{"hello", "client_info"}));
    EXPECT_EQ(state().rejoiningRoomId(), std::nullopt);
}

TEST_F(ConnectionTest, HelloCarriesTheSessionsCredentialAndTheWelcomeSetsTheVersion)
{
    struct Case {
        const char* name;
        bool token;
        std::optional<int> version;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"token session, version 5", true, 5, {"hello", "client_info"}},
        {"development session, no version", false, std::nullopt, {"hello"}},
        {"development session, version 2", false, 2, {"hello", "client_info"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.ws().setProtocolVersion(c.version);
        make();
        ASSERT_TRUE(signIn(c.token ? tokenSession() : devSession(QStringLiteral("  Ana Lee "))));
        ASSERT_TRUE(waitFrames(static_cast<qsizetype>(c.frames.size())));
        QSignalSpy more(&server(), &PeerWsConnection::frameReceived);
        more.wait(100);
        EXPECT_EQ(typesOn(server()), c.frames);

        const Json& hello = *server().frames()[0].json;
        EXPECT_EQ(hello.contains("auth"), c.token);
        EXPECT_EQ(hello.contains("devAuth"), !c.token);
        if (!c.token) {
            EXPECT_EQ(hello["devAuth"]["fakeUserId"], "ana lee");
            EXPECT_EQ(hello["devAuth"]["displayName"], "Ana Lee");
            EXPECT_EQ(state().bearerToken(), std::nullopt);
        }
        EXPECT_EQ(state().serverProtocolVersion(), c.version.value_or(1));
        controller.reset();
    }
}

TEST_F(ConnectionTest, AWelcomeThatNeverComesTearsDownAfterFifteenSeconds)
{
    peer.ws().setAutoWelcome(false);
    make();
    detach(controller->connect(devSession()));
    ASSERT_TRUE(waitStatus(Status::authenticating));
    ASSERT_TRUE(waitFrames(1));
    QSignalSpy closed(&server(), &PeerWsConnection::closed);

    time.advance(ConnectionController::kHelloLimit - Millis(1));
    EXPECT_EQ(state().status(), Status::authenticating);
    time.advance(Millis(1));
    EXPECT_EQ(state().status(), Status::connecting);
    EXPECT_EQ(state().lastError(), l10n::AppLocalizations::connectionHelloTimeout());
    EXPECT_EQ(state().lastNoticeTone(), AppNoticeTone::error);
    EXPECT_TRUE(closed.wait(kNetworkWaitMs));
}

TEST_F(ConnectionTest, ConnectWhileReadyDoesNothingAndSignOutEndsEverything)
{
    ASSERT_TRUE(signIn(devSession()));
    detach(controller->connect(tokenSession()));
    EXPECT_EQ(peer.ws().connections().size(), 1);
    EXPECT_EQ(state().status(), Status::ready);

    QSignalSpy closed(&server(), &PeerWsConnection::closed);
    detach(controller->disconnect());
    ASSERT_TRUE(waitFor([&] { return state() == ConnectionState(); }));
    EXPECT_TRUE(closed.wait(kNetworkWaitMs));
    // No timer of that session is left to reopen anything.
    time.advance(std::chrono::minutes(2));
    QSignalSpy opened(&peer.ws(), &PeerWsServer::connectionOpened);
    EXPECT_FALSE(opened.wait(200));
}

// A token belongs to the server that issued it; the address may have been changed since (a join
// link to another server). The token is not offered there: the user signs in anew.
TEST_F(ConnectionTest, ATokenIsNeverSentToAServerThatDidNotIssueIt)
{
    make();
    const Session elsewhere(UserProfile({.id = "user-ana", .email = "ana@example.test", .displayName = "Ana", .oauthProvider = "google"}),
                            QStringLiteral("tok-1"), QStringLiteral("https://floor.example.test"));
    QSignalSpy opened(&peer.ws(), &PeerWsServer::tcpAccepted);
    detach(controller->connect(elsewhere));
    EXPECT_EQ(state().status(), Status::idle);
    EXPECT_EQ(state().lastError(),
              l10n::AppLocalizations::connectionSignInOnOtherServer(QStringLiteral("127.0.0.1:%1").arg(peer.wsUrl().port())));
    EXPECT_EQ(state().lastNoticeTone(), AppNoticeTone::warning);
    EXPECT_EQ(state().bearerToken(), std::nullopt);
    EXPECT_FALSE(opened.wait(200));
}

// The address changes under a running session (a join link to another server) and the connection
// restarts. A development session carries no secret and goes along; a token session is signed out
// at once with a notice that names the new server. The new address here reaches the same peer
// under another host name, so the peer sees whatever would have been sent there.
TEST_F(ConnectionTest, ARestartOnAnotherServerTakesADevelopmentSessionAlongButNoToken)
{
    for (const bool withToken : {false, true}) {
        SCOPED_TRACE(withToken ? "token session" : "development session");
        serverUrl.set(peer.wsUrl().toString());
        controller.reset();
        ASSERT_TRUE(signIn(withToken ? tokenSession() : devSession()));
        const qsizetype socketsBefore = peer.ws().connections().size();

        QUrl other = peer.wsUrl();
        other.setHost(QStringLiteral("localhost"));
        serverUrl.set(other.toString());
        controller->restartConnection();

        if (withToken) {
            EXPECT_EQ(state().status(), Status::idle);
            EXPECT_EQ(state().lastError(),
                      l10n::AppLocalizations::connectionSignInOnOtherServer(QStringLiteral("localhost:%1").arg(other.port())));
            time.advance(std::chrono::seconds(5));
            QSignalSpy opened(&peer.ws(), &PeerWsServer::tcpAccepted);
            EXPECT_FALSE(opened.wait(200)) << "nothing is opened towards the new server";
            EXPECT_EQ(peer.ws().connections().size(), socketsBefore);
        } else {
            EXPECT_EQ(state().status(), Status::connecting);
            time.advance(std::chrono::seconds(1)); // the first back-off delay
            ASSERT_TRUE(waitStatus(Status::ready));
            EXPECT_EQ(peer.ws().connections().size(), socketsBefore + 1);
            EXPECT_EQ(state().user()->id(), "ana");
            EXPECT_EQ(state().lastError(), std::nullopt);
        }
    }
}

// A stored token of another server than the address the run starts with: it is not offered, the
// user is told to sign in on the current server, and the stored sign-in stays for its own server.
TEST_F(ConnectionTest, AStoredTokenOfAnotherServerAsksForASignInHereAndStaysStored)
{
    preset(QStringLiteral("session_token"), QStringLiteral("tok-1"));
    saved = Session(UserProfile({.id = "user-ana", .email = "ana@example.test", .displayName = "Ana", .oauthProvider = "google"}),
                    QStringLiteral("tok-1"), QStringLiteral("https://floor.example.test"));
    QSignalSpy opened(&peer.ws(), &PeerWsServer::tcpAccepted);
    make();
    ASSERT_TRUE(waitFor([&] { return state().lastError().has_value(); }));
    EXPECT_EQ(state().status(), Status::idle);
    EXPECT_EQ(state().lastError(),
              l10n::AppLocalizations::connectionSignInOnOtherServer(QStringLiteral("127.0.0.1:%1").arg(peer.wsUrl().port())));
    EXPECT_FALSE(opened.wait(200));
    EXPECT_EQ(store.stored(QStringLiteral("session_token")), QStringLiteral("tok-1"));
}

TEST_F(ConnectionTest, CallbacksOfAnOldGenerationChangeNothing)
{
    // A late device id: the opening it belonged to was replaced meanwhile, so it opens nothing.
    TestGate gate;
    deviceIdGate = &gate;
    make();
    detach(controller->connect(devSession()));
    EXPECT_EQ(state().status(), Status::connecting);
    detach(controller->disconnect());
    ASSERT_TRUE(waitFor([&] { return state() == ConnectionState(); }));
    gate.release();
    QSignalSpy opened(&peer.ws(), &PeerWsServer::connectionOpened);
    EXPECT_FALSE(opened.wait(200));
    EXPECT_EQ(state(), ConnectionState());

    // A late connect: the first socket's upgrade hangs, a new sign-in replaces it, and the hanging
    // connect fails at its ready limit long after.
    peer.ws().setUpgradeStalled(true);
    detach(controller->connect(devSession()));
    ASSERT_TRUE(waitFor([&] { return peer.ws().stalledUpgrades() == 1; }));
    detach(controller->disconnect());
    ASSERT_TRUE(waitFor([&] { return state() == ConnectionState(); }));
    peer.ws().setUpgradeStalled(false);
    ASSERT_TRUE(signIn(devSession()));
    const ConnectionState ready = state();
    time.advance(WsClient::kReadyLimit);
    QCoreApplication::processEvents();
    EXPECT_EQ(state(), ready);

    // A late frame and a late end of a torn-down client reach nothing.
    QPointer<WsClient> old = clients.back();
    ASSERT_TRUE(old);
    controller->restartConnection();
    const ConnectionState waiting = state();
    EXPECT_EQ(waiting.status(), Status::connecting);
    emit old->messageReceived(protocol::ServerToClientMessage::fromJson(
        protocol::field::parse(R"({"type":"room_list","rooms":[{"id":"r1","name":"Late","memberCount":1,"createdAt":1}]})")));
    emit old->ended();
    EXPECT_TRUE(roomList.list().empty());
    EXPECT_EQ(state(), waiting);
}

} // namespace
} // namespace fc::test
