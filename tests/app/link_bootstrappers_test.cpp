// Links from outside: a pending join acts only once a session is ready, never takes the current
// session to another server, and a pending import asks for a library screen only when none shows.
#include "app/link_bootstrappers.h"
#include "state/room_notifier.h"
#include "state/server_url_notifier.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include "protocol/protocol.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc;

namespace {

// Builds the room through the protocol's own JSON reading. The id is pasted into the text
// unescaped, so it must not contain quotes or backslashes.
protocol::Ptr<protocol::Room> roomWithId(const std::string& id)
{
    const auto json = protocol::field::parse(R"({"id":")" + id + R"(","name":"Tango night","hostUserId":"u1",
        "masterDeviceId":"d1","masterConnId":"c1","createdAt":1,"members":[],"queue":[],"playbackMode":"play_all",
        "playing":false,"queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":0}})");
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

// Ready with a signed-in user, made from a default state so that the other fields keep their
// defaults.
ConnectionState readyState()
{
    const auto user = std::make_shared<const protocol::User>(
        protocol::User::fromJson(protocol::field::parse(R"({"id":"u1","displayName":"Anna"})")));
    return ConnectionState().copyWith({.status = Status::ready, .user = user});
}

// The bootstrapper is declared last because it is given the holders above it, and its callbacks
// write to actions. It is therefore also destroyed first, while they still exist.
struct Fixture {
    test::VirtualTime time;
    InMemorySecureStore store;
    ServerUrlNotifier serverUrl{store};
    SettableHolder<ConnectionState> connection{ConnectionState()};
    RoomNotifier room{time};
    PendingJoinNotifier pending{std::nullopt};
    QStringList actions;
    DeepLinkBootstrapper bootstrapper{pending, serverUrl, connection, room,
                                      {.joinRoom = [this](const std::string& id) { actions << "join " + QString::fromStdString(id); },
                                       .leaveRoom = [this] { actions << "leave"; },
                                       .restartConnection = [this] {
                                           // Logs the address as it is at the moment of the
                                           // restart, which shows that the address was changed
                                           // before the restart was asked for.
                                           actions << "restart on " + serverUrl.value();
                                           // Stands in for a real restart by leaving the ready
                                           // state straight away. If the state stayed ready, the
                                           // join could go out at once on the old session, and the
                                           // test could not see it wait.
                                           connection.set(connection.value().copyWith({.status = Status::connecting}));
                                       }}};
};

} // namespace

TEST(DeepLinkBootstrapper, AJoinWaitsWhileSignedOutAndJoinsOnceReady)
{
    Fixture f;
    f.pending.set(PendingJoin{"room-b", std::nullopt});
    EXPECT_TRUE(f.actions.isEmpty());
    ASSERT_TRUE(f.pending.value());

    f.connection.set(readyState());
    EXPECT_EQ(f.actions, QStringList{"join room-b"});
    // The join is used up once carried out, so a later reconnect does not repeat it.
    EXPECT_FALSE(f.pending.value());
}

TEST(DeepLinkBootstrapper, LeavesTheShownRoomOrOnlyClearsForTheSameRoom)
{
    struct Case {
        const char* shown;
        const char* pending;
        QStringList expected;
    };
    // From another room the leave comes before the join. When the linked room is already shown
    // nothing is done, yet the pending join is still cleared.
    const Case cases[] = {
        {nullptr, "room-b", {"join room-b"}},
        {"room-a", "room-b", {"leave", "join room-b"}},
        {"room-b", "room-b", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pending);
        Fixture f;
        // The session is ready and the room shown before the link arrives, so setting the pending
        // join is what triggers the actions.
        f.connection.set(readyState());
        if (c.shown)
            f.room.apply(roomWithId(c.shown));
        f.pending.set(PendingJoin{c.pending, std::nullopt});
        EXPECT_EQ(f.actions, c.expected);
        EXPECT_FALSE(f.pending.value());
    }
}

// The session is not signed out here: the connection restarts on the new address and decides
// whether the session may go along (a token session never does).
TEST(DeepLinkBootstrapper, ALinkToAnotherServerSwitchesTheAddressRestartsAndJoinsOnceReady)
{
    Fixture f;
    f.connection.set(readyState());
    f.pending.set(PendingJoin{"room-b", QString("wss://other.example/ws")});

    EXPECT_EQ(f.actions, QStringList{"restart on wss://other.example/ws"});
    EXPECT_EQ(f.serverUrl.value(), "wss://other.example/ws");
    // Still pending because the restart moved the connection to connecting. The next ready state,
    // set below, is what sends the join.
    ASSERT_TRUE(f.pending.value()) << "the join waits for a session on the new server";

    f.connection.set(readyState()); // welcomed there
    EXPECT_EQ(f.actions, (QStringList{"restart on wss://other.example/ws", "join room-b"}));
    EXPECT_FALSE(f.pending.value());
}

// Case and an explicit default port do not make another server.
TEST(DeepLinkBootstrapper, TheSameServerWrittenDifferentlyIsNoSwitch)
{
    struct Case {
        const char* current;
        const char* link;
        bool switches;
    };
    // In the first two rows the addresses differ in letter case, in a default port (443 for wss,
    // 80 for ws) and in a trailing slash, and count as one server. A different port such as 8443,
    // or ws in place of wss, makes it another.
    const Case cases[] = {
        {"wss://example.org/ws", "WSS://Example.org:443/ws", false},
        {"ws://Floor.local:80/ws", "ws://floor.local/ws/", false},
        {"wss://example.org/ws", "wss://example.org:8443/ws", true},
        {"wss://example.org/ws", "ws://example.org/ws", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        Fixture f;
        f.serverUrl.update(QString::fromLatin1(c.current));
        f.connection.set(readyState());
        f.pending.set(PendingJoin{"room-b", QString::fromLatin1(c.link)});
        if (c.switches) {
            // A switch logs the restart alone, as the connection is then no longer ready and the
            // join has to wait.
            EXPECT_EQ(f.actions, QStringList{"restart on " + QString::fromLatin1(c.link)});
        } else {
            EXPECT_EQ(f.actions, QStringList{"join room-b"});
            // Without a switch the address keeps its current spelling and is not rewritten to the
            // link's.
            EXPECT_EQ(f.serverUrl.value(), QString::fromLatin1(c.current));
        }
    }
}

TEST(DeepLinkBootstrapper, ABlankServerAddressInALinkMeansTheCurrentServer)
{
    Fixture f;
    f.serverUrl.update(QStringLiteral("wss://custom.example/ws"));
    f.connection.set(readyState());
    // Three spaces rather than an empty text: the address counts as blank after trimming, so
    // neither the address nor the connection is touched.
    f.pending.set(PendingJoin{"room-b", QString("   ")});

    EXPECT_EQ(f.actions, QStringList{"join room-b"});
    EXPECT_EQ(f.serverUrl.value(), "wss://custom.example/ws");
    EXPECT_FALSE(f.pending.value());
}

TEST(ShareIntentBootstrapper, AsksForALibraryOnlyWithAClientAndNoLibraryShowing)
{
    PendingImportUrlNotifier pending{std::nullopt};
    LibraryMountedNotifier mounted;
    SettableHolder<bool> signedIn{false};
    // The function tells whether there is a client, and the list names the holders whose change
    // calls for another look. That is how signing in, with no new link, can act on one that is
    // already waiting.
    ShareIntentBootstrapper bootstrapper(pending, mounted, [&] { return signedIn.value(); }, {&signedIn});
    // Attached before the first link is set, so that a request sent too early would be counted.
    QSignalSpy opened(&bootstrapper, &ShareIntentBootstrapper::openLibraryRequested);

    pending.set(QString("https://example.com/playlist"));
    EXPECT_EQ(opened.count(), 0) << "nobody signed in";
    // The link set while signed out was kept, and this change alone brings the request for it.
    signedIn.set(true);
    EXPECT_EQ(opened.count(), 1);
    // From here a library screen counts as showing, so the second link leaves the count at one.
    mounted.registerScreen();
    pending.set(QString("https://example.com/other"));
    EXPECT_EQ(opened.count(), 1) << "a showing library takes the link itself";
}
