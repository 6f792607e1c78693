#pragma once
// The session controller against the test peer: a real WebSocket server on loopback with its room
// model, the controller's timers on virtual time, and its holders, device id, saved session and
// sign-in service made here so each test can see and steer them.
//
// Network events are waited for on the event loop (waitFor); timers move only with time.advance().

#include "peer/test_peer.h"
#include "recording_secure_store.h"
#include "l10n/app_localizations.h"
#include "services/rest/api_client.h"
#include "services/signin/auth_service.h"
#include "session/connection_controller.h"
#include "util/log.h"
#include "virtual_time.h"

#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fc::test {

inline constexpr int kNetworkWaitMs = 5000;

// A point a test opens by hand, for "the wait is still running" cases.
class TestGate {
public:
    void release()
    {
        m_open = true;
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto handle : waiting)
            handle.resume();
    }
    auto wait()
    {
        struct Awaiter {
            TestGate& gate;
            bool await_ready() const noexcept { return gate.m_open; }
            void await_suspend(std::coroutine_handle<> handle) { gate.m_waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

inline QCoro::Task<QString> deviceIdAfter(TestGate* gate, QString id)
{
    if (gate)
        co_await gate->wait();
    co_return id;
}

inline QCoro::Task<std::optional<Session>> savedSession(std::optional<Session> session)
{
    co_return session;
}

// Waits, processing events for at most kNetworkWaitMs of real time, until the peer has received
// every frame `controller`'s socket wrote. The socket writes on a thread of its own, so a frame sent
// a moment ago may still be on its way when a test counts what the peer has: a count taken then,
// and time moved on, would take that frame for the next one. The peer's end is the latest socket
// that came from the client socket's port (the connection id will not do: it goes with the room, and
// a socket outlives leaving one); without a socket, or before it wrote anything, there is nothing
// to wait for.
inline bool waitUntilReceived(const ConnectionController& controller, const PeerWsServer& ws)
{
    return QTest::qWaitFor(
        [&] {
            const WsClient* socket = controller.socket();
            if (!socket)
                return true;
            if (socket->writing())
                return false;
            const auto written = static_cast<qsizetype>(socket->framesWritten());
            if (written == 0)
                return true;
            const auto& ends = ws.connections();
            for (auto end = ends.crbegin(); end != ends.crend(); ++end) {
                if ((*end)->clientPort() == socket->localPort())
                    return (*end)->received() >= written;
            }
            return false;
        },
        kNetworkWaitMs);
}

// Starts a task whose result nobody waits for.
template <class T>
void detach(QCoro::Task<T> task)
{
    [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        serverUrl.set(peer.wsUrl().toString());
    }

    void TearDown() override { controller.reset(); }

    ConnectionController& make()
    {
        // A new controller starts from no room, as after a restart of the application.
        room.clear();
        roomPlayback.clear();
        controller = std::make_unique<ConnectionController>(ConnectionController::Collaborators{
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
            .wsClientFactory = [this](const auto& address) {
                auto client = defaultWsClientFactory(time)(address);
                clients.emplace_back(client.get());
                return client;
            },
            .appVersion = [] { return std::optional<QString>(QStringLiteral("1.2.3+4")); },
            .osText = {},
        });
        return *controller;
    }

    const ConnectionState& state() const { return controller->value(); }

    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = kNetworkWaitMs)
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }
    bool waitStatus(Status status) { return waitFor([&] { return state().status() == status; }); }

    // The peer's side of the newest socket.
    PeerWsConnection& server() { return *peer.ws().lastConnection(); }
    std::vector<std::string> typesOn(const PeerWsConnection& connection) const
    {
        std::vector<std::string> types;
        for (const auto& frame : connection.frames())
            types.push_back(frame.type);
        return types;
    }
    // Waits until the newest socket has received `count` frames.
    bool waitFrames(qsizetype count) { return waitFor([&] { return peer.ws().lastConnection() && server().frames().size() >= count; }); }

    // Signs in and waits for the welcome.
    bool signIn(Session session)
    {
        if (!controller)
            make();
        detach(controller->connect(std::move(session)));
        return waitStatus(Status::ready);
    }

    static Session devSession(const QString& name = QStringLiteral("Ana")) { return Session::dev(name); }
    Session tokenSession(const QString& token = QStringLiteral("tok-1")) const
    {
        return Session(UserProfile({.id = "user-ana", .email = "ana@example.test", .displayName = "Ana", .oauthProvider = "google"}), token,
                       wsUrlToHttpBase(peer.wsUrl().toString()));
    }

    void preset(const QString& key, const QString& value) { store.preset(key, value); }

    // Signed in (development session) and inside a new room of the peer with the songs "song-a",
    // "song-b" and "song-c" queued as item-1 to item-3.
    bool enterRoomWithQueue()
    {
        peer.rooms();
        if (!signIn(devSession()))
            return false;
        controller->createRoom("Friday");
        if (!waitFor([&] { return room.value() != nullptr; }))
            return false;
        for (const char* song : {"song-a", "song-b", "song-c"})
            controller->addToQueue(song);
        return waitFor([&] { return room.value()->queue().size() == 3; });
    }

    // The messages of `type` the newest socket received from its frame `from` on, in order.
    std::vector<protocol::Json> framesOf(const std::string& type, qsizetype from = 0)
    {
        std::vector<protocol::Json> out;
        const auto& frames = server().frames();
        for (qsizetype i = from; i < frames.size(); ++i) {
            if (frames[i].type == type)
                out.push_back(frames[i].json.value_or(protocol::Json()));
        }
        return out;
    }

    // The frames the newest socket received from `index` on, each without its "id".
    std::vector<protocol::Json> sentFrom(qsizetype index)
    {
        std::vector<protocol::Json> out;
        const auto& frames = server().frames();
        for (qsizetype i = index; i < frames.size(); ++i) {
            protocol::Json frame = frames[i].json.value_or(protocol::Json());
            if (frame.is_object())
                frame.erase("id");
            out.push_back(std::move(frame));
        }
        return out;
    }

    TestPeer peer;
    VirtualTime time;
    RecordingSecureStore store;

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

    SettableHolder<QString> serverUrl{QString()};
    TestGate* deviceIdGate = nullptr;
    AsyncValue<QString> deviceId{[this] { return deviceIdAfter(deviceIdGate, QStringLiteral("device-A")); }};
    std::optional<Session> saved;
    AsyncValue<std::optional<Session>> initialSession{[this] { return savedSession(saved); }};
    AuthService auth{store, time};
    log::LogCapture log;

    std::vector<QPointer<WsClient>> clients;
    std::unique_ptr<ConnectionController> controller;
};

} // namespace fc::test
