// Room entry and exit, the held room across a drop, the rejoin and what a returning master
// re-asserts, against the test peer's room model.
#include "connection_fixture.h"
#include "app/link_bootstrappers.h"
#include "state/server_url_notifier.h"
#include "util/store/in_memory_secure_store.h"

namespace fc::test {
namespace {

using namespace std::chrono_literals;
using protocol::Json;

Json parsed(const char* text)
{
    return protocol::field::parse(text);
}

QStringList rejoinLines(const log::LogCapture& log)
{
    QStringList lines;
    for (const QString& line : log.withTag(QStringLiteral("[ws]"))) {
        if (line.startsWith(QStringLiteral("[ws] rejoined ")))
            lines.append(line);
    }
    return lines;
}

TEST_F(ConnectionTest, AReturningMasterReassertsOnlyWhatTheRoomStillAgreesWith)
{
    enum class Drop { socket, restartAtZero, restartAtThree };
    struct Case {
        const char* name;
        Drop drop;
        // What the server's room went through while the master was away.
        std::function<void(PeerRoomModel&, const std::string&)> meanwhile;
        bool pause; // besides picking item-3, the master paused while away
        std::vector<Json> sent; // frames after hello and client_info, ids left out
        const char* log;
    };
    const Json join = parsed(R"({"type":"join_room","roomId":"room-1"})");
    const Json selectThird = parsed(R"({"type":"queue_select","itemId":"item-3"})");
    const Json paused = parsed(R"({"type":"set_playing","playing":false})");
    const Json resent = parsed(R"({"type":"playback_state_push","playing":true,"positionMs":61000,"durationMs":180000,"itemId":"item-2"})");
    const auto pickFirst = [](bool bump) {
        return [bump](PeerRoomModel& model, const std::string& id) { model.edit(id, [](auto& r) { r.activeItemId = "item-1"; }, bump); };
    };
    const std::vector<Case> cases = {
        {"room unchanged", Drop::socket, {}, true, {join, selectThird, paused, resent},
         "[ws] rejoined room-1: re-asserted (active=item-3, playing=false)"},
        {"another member picked another item", Drop::socket, pickFirst(true), true, {join, paused, resent},
         "[ws] rejoined room-1: re-asserted (active=null, playing=false)"},
        {"new incarnation at revision 0", Drop::restartAtZero, pickFirst(false), true, {join, selectThird, paused, resent},
         "[ws] rejoined room-1: re-asserted (active=item-3, playing=false)"},
        {"new incarnation at revision 3", Drop::restartAtThree, pickFirst(false), true, {join, paused, resent},
         "[ws] rejoined room-1: re-asserted (active=null, playing=false)"},
        {"the picked item was removed", Drop::socket,
         [](PeerRoomModel& model, const std::string& id) { model.edit(id, [](auto& r) { std::erase_if(r.queue, [](const auto& i) { return i.id == "item-3"; }); }, false); },
         false, {join, resent}, "[ws] rejoined room-1: adopted (active=null, playing=null)"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.rooms().reset();
        log.clear();
        make();
        ASSERT_TRUE(enterRoomWithQueue());
        controller->selectQueueItem("item-2");
        controller->setPlaying(true);
        ASSERT_TRUE(waitFor([&] { return room.value()->activeItemId() == "item-2" && room.value()->playing(); }));
        controller->pushPlaybackState({.playing = true, .positionMs = 60'000, .durationMs = 180'000, .itemId = "item-2"});
        const std::string roomId = room.value()->id();

        // Away: the room stays on screen as a held copy, and the master's choices show on it.
        if (c.drop == Drop::socket)
            server().drop();
        else
            peer.rooms().restart(c.drop == Drop::restartAtZero ? 0 : 3);
        ASSERT_TRUE(waitStatus(Status::connecting));
        EXPECT_TRUE(state().roomStale());
        if (c.meanwhile)
            c.meanwhile(peer.rooms(), roomId);
        controller->selectQueueItem("item-3");
        if (c.pause)
            controller->setPlaying(false);
        ASSERT_TRUE(room.value());
        EXPECT_EQ(room.value()->activeItemId(), "item-3");
        EXPECT_EQ(room.value()->playing(), !c.pause);

        // Back: the held room is joined again without a rejoining card.
        time.advance(1s);
        ASSERT_TRUE(waitFor([&] { return !rejoinLines(log).isEmpty(); }));
        EXPECT_EQ(state().rejoiningRoomId(), std::nullopt);
        ASSERT_TRUE(waitFrames(static_cast<qsizetype>(2 + c.sent.size())));
        QSignalSpy more(&server(), &PeerWsConnection::frameReceived);
        more.wait(100);
        EXPECT_EQ(sentFrom(2), c.sent);
        EXPECT_EQ(rejoinLines(log), QStringList{QString::fromUtf8(c.log)});
        EXPECT_FALSE(state().roomStale());
        EXPECT_EQ(state().connId(), server().connectionId());
        EXPECT_EQ(room.value()->masterConnId(), server().connectionId());
        controller.reset();
    }
}

TEST_F(ConnectionTest, AMemberAdoptsTheRoomItComesBackTo)
{
    const std::string roomId = peer.rooms().addRoom("Friday", "device-master");
    ASSERT_TRUE(signIn(devSession()));
    controller->joinRoom(roomId);
    ASSERT_TRUE(waitFor([&] { return room.value() != nullptr; }));
    controller->setPlaying(true); // a member's request; the playing flag is the room's
    ASSERT_TRUE(waitFor([&] { return room.value()->playing(); }));

    server().drop();
    ASSERT_TRUE(waitStatus(Status::connecting));
    controller->setPlaying(false); // not the master: the held room keeps the room's flag
    EXPECT_TRUE(room.value()->playing());
    time.advance(1s);
    ASSERT_TRUE(waitFor([&] { return !rejoinLines(log).isEmpty(); }));
    QSignalSpy more(&server(), &PeerWsConnection::frameReceived);
    more.wait(100);
    EXPECT_EQ(sentFrom(2), std::vector<Json>{parsed((R"({"type":"join_room","roomId":")" + roomId + R"("})").c_str())});
    EXPECT_EQ(rejoinLines(log), QStringList{QStringLiteral("[ws] rejoined %1: adopted (active=null, playing=null)").arg(QString::fromStdString(roomId))});
}

TEST_F(ConnectionTest, TheAnswerToARejoinTheUserLeftIsNeverShownAndARefusedRejoinNamesTheLostRoom)
{
    struct Case {
        const char* name;
        bool leaveFirst;
        bool answerWithRoom; // else an error quoting the join
    };
    const Case cases[] = {
        {"left, then the room arrives", true, true},
        {"left, then the join is refused", true, false},
        {"stayed, and the join is refused", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.rooms().reset();
        make();
        ASSERT_TRUE(enterRoomWithQueue());
        const std::string roomId = room.value()->id();
        peer.ws().setHandler("join_room", [](PeerWsConnection&, const Json&) {}); // answered by hand below
        server().drop();
        ASSERT_TRUE(waitStatus(Status::connecting));
        time.advance(1s);
        ASSERT_TRUE(waitFor([&] { return peer.ws().lastConnection()->framesOfType("join_room").size() == 1; }));
        const std::string joinId = (*server().framesOfType("join_room").first().json)["id"].get<std::string>();

        if (c.leaveFirst) {
            controller->leaveRoom();
            EXPECT_EQ(room.value(), nullptr);
            EXPECT_FALSE(state().roomStale());
            ASSERT_TRUE(waitFor([&] { return !store.stored(QString::fromLatin1(ConnectionController::kLastRoomKey)); }));
        }
        ASSERT_TRUE(waitUntilReceived(*controller, peer.ws())); // a leave sent first is counted
        const qsizetype before = server().frames().size();
        if (c.answerWithRoom) {
            Json answer = Json::object();
            answer["type"] = "room_state";
            answer["room"] = peer.rooms().roomJson(*peer.rooms().room(roomId));
            server().sendJson(answer);
            ASSERT_TRUE(waitFrames(before + 1));
            EXPECT_EQ(sentFrom(before), std::vector<Json>{parsed(R"({"type":"leave_room"})")});
        } else {
            Json answer = Json::object();
            answer["type"] = "error";
            answer["id"] = joinId;
            answer["code"] = "room_not_found";
            answer["message"] = "That room does not exist.";
            server().sendJson(answer);
            server().sendText(QStringLiteral(R"({"type":"room_list","rooms":[]})"));
            QSignalSpy read(&roomList, &StateHolder::changed);
            ASSERT_TRUE(read.wait(kNetworkWaitMs));
        }
        EXPECT_EQ(room.value(), nullptr);
        EXPECT_EQ(state().lastError(), std::nullopt);
        EXPECT_EQ(state().rejoiningRoomId(), std::nullopt);
        EXPECT_FALSE(state().roomStale());
        EXPECT_EQ(state().lostRoomName(), c.leaveFirst ? std::nullopt : std::optional(QStringLiteral("Friday")));
        controller.reset();
    }
}

TEST_F(ConnectionTest, TheLastRoomIsWrittenOncePerRoomAndDeletedOnLeaving)
{
    ASSERT_TRUE(enterRoomWithQueue());
    const auto lastRoomWrites = [&] {
        return std::count_if(store.writes.begin(), store.writes.end(),
                             [](const auto& w) { return w.first == QLatin1String(ConnectionController::kLastRoomKey); });
    };
    ASSERT_TRUE(waitFor([&] { return store.stored(QString::fromLatin1(ConnectionController::kLastRoomKey)) == QStringLiteral("room-1"); }));
    // Every queued song brought another state of the same room; the key was written for the first.
    EXPECT_EQ(lastRoomWrites(), 1);

    controller->leaveRoom();
    EXPECT_EQ(room.value(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !store.stored(QString::fromLatin1(ConnectionController::kLastRoomKey)); }));
    EXPECT_TRUE(waitFor([&] { return server().frames().last().type == "leave_room"; }));
}

// The server can send a state of the room just before it handles the leave; it arrives after the
// user left and must not put the room back.
TEST_F(ConnectionTest, AStateOfTheRoomSentBeforeTheServerHandledTheLeaveIsIgnored)
{
    ASSERT_TRUE(enterRoomWithQueue());
    const std::string roomId = room.value()->id();
    peer.ws().setHandler("leave_room", [&](PeerWsConnection& connection, const Json& message) {
        peer.rooms().edit(roomId, [](auto&) {}); // a state to every member, this one still counted in
        Json ack = {{"type", "ack"}, {"id", message["id"]}};
        connection.sendJson(ack);
        connection.sendJson(peer.rooms().roomListJson()); // read by the client after the state and the answer
    });
    int lists = 0;
    QObject::connect(&roomList, &StateHolder::changed, &roomList, [&] { ++lists; });
    controller->leaveRoom();
    ASSERT_EQ(room.value(), nullptr);
    ASSERT_TRUE(waitFor([&] { return lists > 0; }));
    EXPECT_EQ(room.value(), nullptr);
    EXPECT_FALSE(store.stored(QString::fromLatin1(ConnectionController::kLastRoomKey)));

    // Joining it again shows it.
    controller->joinRoom(roomId);
    EXPECT_TRUE(waitFor([&] { return room.value() != nullptr && room.value()->id() == roomId; }));
}

// The link handler hears of "ready" while the welcome is still being handled, joins the link's room
// and clears its request; the controller must not then join its own last room on top of it.
TEST_F(ConnectionTest, AJoinLinkWaitingAtTheWelcomeWinsOverTheLastRoom)
{
    const std::string lastRoom = peer.rooms().addRoom("Friday");
    const std::string linkRoom = peer.rooms().addRoom("Saturday");
    preset(QString::fromLatin1(ConnectionController::kLastRoomKey), QString::fromStdString(lastRoom));
    saved = devSession();
    pendingJoin.set(PendingJoin{linkRoom, std::nullopt});

    make();
    InMemorySecureStore addressStore;
    ServerUrlNotifier address(addressStore);
    DeepLinkBootstrapper links(pendingJoin, address, *controller, room,
                               {.joinRoom = [this](const std::string& id) { controller->joinRoom(id); },
                                .leaveRoom = [this] { controller->leaveRoom(); },
                                .restartConnection = [this] { controller->restartConnection(); }});

    ASSERT_TRUE(waitFor([&] { return room.value() != nullptr; }));
    QSignalSpy more(&server(), &PeerWsConnection::frameReceived);
    more.wait(200);
    std::vector<std::string> joined;
    for (const auto& frame : server().frames()) {
        if (frame.type == "join_room")
            joined.push_back((*frame.json)["roomId"].get<std::string>());
    }
    EXPECT_EQ(joined, std::vector<std::string>{linkRoom});
    EXPECT_EQ(room.value()->id(), linkRoom);
    EXPECT_EQ(pendingJoin.value(), std::nullopt);
}

TEST_F(ConnectionTest, AClosingThatCannotGoOutKeepsTheRoomAndItsRejoin)
{
    ASSERT_TRUE(enterRoomWithQueue());
    const std::string roomId = room.value()->id();
    server().drop();
    ASSERT_TRUE(waitStatus(Status::connecting));
    EXPECT_FALSE(controller->sendsRoomCommands());
    EXPECT_FALSE(controller->closeRoom()) << "nothing went out";
    ASSERT_NE(room.value(), nullptr) << "the room is still open for everyone else";
    EXPECT_TRUE(state().roomStale());

    // Back: the room is joined again, as if nothing had been pressed.
    time.advance(1s);
    ASSERT_TRUE(waitFor([&] { return !state().roomStale(); }));
    EXPECT_EQ(room.value()->id(), roomId);
    EXPECT_TRUE(controller->sendsRoomCommands());
    EXPECT_TRUE(server().framesOfType("close_room").isEmpty());
}

TEST_F(ConnectionTest, ClosingTheRoomKeepsItOnScreenUntilTheServerEndsIt)
{
    ASSERT_TRUE(enterRoomWithQueue());
    EXPECT_TRUE(controller->sendsRoomCommands());
    EXPECT_TRUE(controller->closeRoom());
    EXPECT_NE(room.value(), nullptr);
    ASSERT_TRUE(waitFor([&] { return room.value() == nullptr; }));
    EXPECT_EQ(state().lastError(), l10n::AppLocalizations::connectionRoomClosed());
    EXPECT_EQ(state().lastNoticeTone(), AppNoticeTone::info);

    // The notice of the closed room goes with it: the next room opens without it.
    controller->createRoom("Saturday");
    ASSERT_TRUE(waitFor([&] { return room.value() != nullptr; }));
    EXPECT_EQ(state().lastError(), std::nullopt);
}

} // namespace
} // namespace fc::test
