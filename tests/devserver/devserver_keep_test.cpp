// Rooms of the development server outlive a restart on the same data folder (in process, two
// devices on virtual time): the room comes back with its name, join code, host and master, queue,
// active entry, playback mode and defaults (a new room's song length of 1:30 among them, which
// "Fade out early" plays of each song); the devices come back into it as after a drop, the master's
// device as the master again; a newcomer finds it in the lobby and joins by its code. A folder's own
// picture is served at its address before and after a restart.
#include "peer/dev_server.h"

#include "app/app_context.h"
#include "task_probe.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fc {
namespace {

using namespace std::chrono_literals;
using protocol::Json;

// Upper bound for each wait that depends on a server or a device; a wait ends as soon as its
// condition holds, so a passing run rarely comes near it.
constexpr int kRestartWaitMs = 10'000;

// Each test gets a fresh fixture and so an empty data folder. Servers and devices are locals of
// the test body, destroyed before the folder is removed.
class DevServerKeep : public ::testing::Test {
protected:
    // The context owns the scheduler; time is a borrowed pointer into it for moving this device's
    // clock, valid only as long as context lives.
    struct Device {
        test::VirtualTime* time = nullptr;
        std::unique_ptr<AppContext> context;
        AppContext* operator->() const { return context.get(); }
    };

    // Port 0 takes any free port; a restart passes the earlier port instead. Failures are EXPECTs
    // because ASSERT cannot be used in a function that returns a value, so a server that failed to
    // open is still returned.
    std::unique_ptr<test::DevServer> start(quint16 port)
    {
        auto server = std::make_unique<test::DevServer>(test::DevServerOptions{.port = port, .dataFolder = dir.filePath(QStringLiteral("data"))});
        EXPECT_TRUE(server->open()) << server->error().toStdString();
        EXPECT_TRUE(server->listen()) << server->error().toStdString();
        return server;
    }

    // Returns once the connection is ready. The sign-in itself runs detached, so its outcome is
    // seen through the connection's status.
    Device signedIn(const QUrl& server, const QString& name)
    {
        auto time = std::make_unique<test::VirtualTime>();
        // Braced initializers run left to right, so time.get() is read before the scheduler is
        // moved into the context. Swapping the two members of Device would leave the pointer null.
        Device device{time.get(), std::make_unique<AppContext>(std::move(time), std::make_unique<InMemorySecureStore>())};
        device->serverUrl().update(server.toString());
        startDetached(device->connection().connect(Session::dev(name)), QStringLiteral("sign-in"));
        EXPECT_TRUE(test::pumpUntil([&] { return device->connection().value().status() == Status::ready; }, kRestartWaitMs));
        return device;
    }

    // The result points into the room's own member list, so the caller must keep the room alive
    // while using it; null when the user is not a member.
    static const protocol::Member* memberOf(const protocol::Room& room, const std::string& userId)
    {
        for (const auto& member : room.members())
            if (member->userId() == userId)
                return member.get();
        return nullptr;
    }

    QTemporaryDir dir;
};

TEST_F(DevServerKeep, ARoomComesBackAfterARestartAndItsDevicesReturnToItAsAfterADrop)
{
    auto server = start(0);
    // Read while the server still exists: the devices keep this address, so the restarted server
    // must listen on the same port.
    const quint16 port = static_cast<quint16>(server->wsUrl().port());
    const std::string waltz = server->libraries().addFolder("ana", "Waltz");
    const std::string moonRiver = server->libraries().addTrack("ana", "Moon River", waltz);
    const std::string secondWaltz = server->libraries().addTrack("ana", "Second Waltz", waltz);
    Device ana = signedIn(server->wsUrl(), QStringLiteral("Ana"));
    Device bob = signedIn(server->wsUrl(), QStringLiteral("Bob"));

    ana->connection().createRoom("Friday");
    ASSERT_TRUE(test::pumpUntil([&] { return ana->room().value() != nullptr; }, kRestartWaitMs));
    EXPECT_EQ(ana->room().value()->queueDefaults()->fadeStartAtMs(), 90'000) << "a new room plays 1:30 of each song when it fades early";
    EXPECT_EQ(ana->room().value()->queueDefaults()->fadeDurationMs(), 0) << "and plays songs in full until asked";
    ana->connection().addToQueue(moonRiver);
    ana->connection().addToQueue(secondWaltz);
    ana->connection().addSpacerToQueue(5'000, protocol::SpacerMode::filler);
    ana->connection().setPlaybackMode(protocol::PlaybackMode::repeat_all);
    // Only the fade duration is given; the start at 90'000 must stay as it was, which is checked
    // again after the restart.
    ana->connection().setQueueDefaults({.fadeDurationMs = 4'000});
    ASSERT_TRUE(test::pumpUntil([&] { return ana->room().value()->queue().size() == 3 && ana->room().value()->queueDefaults()->fadeDurationMs() == 4'000; },
                                kRestartWaitMs));
    // The second entry rather than the first, so that a restart falling back to the head of the
    // queue would be noticed.
    const std::string second = ana->room().value()->queue()[1]->id();
    ana->connection().selectQueueItem(second);
    bob->connection().joinRoom(ana->room().value()->joinCode().value());
    ASSERT_TRUE(test::pumpUntil([&] { return bob->room().value() && ana->room().value()->members().size() == 2
                                             && ana->room().value()->activeItemId() == std::optional(second); },
                                kRestartWaitMs));
    // Holds the room as it stood before the restart, for comparison with what the new server
    // sends.
    const protocol::Ptr<protocol::Room> before = ana->room().value();

    // The server stops (keeping what it holds) and starts again on its folder and port.
    server.reset();
    // Both drops must be seen first; otherwise the check for the return below could be met by the
    // state from before the stop.
    ASSERT_TRUE(test::pumpUntil([&] { return ana->connection().value().status() == Status::connecting
                                             && bob->connection().value().status() == Status::connecting; },
                                kRestartWaitMs));
    server = start(port);
    // Each device has its own virtual clock, so both are moved, and only once the server listens
    // again, for the reconnection to find it.
    ana.time->advance(1s);
    bob.time->advance(1s);
    // A room value alone proves nothing, since it may be the one kept through the drop: it must
    // also be fresh, with both members online.
    const auto back = [&](const Device& device) {
        const auto room = device->room().value();
        return device->connection().value().status() == Status::ready && !device->connection().value().roomStale() && room
            && room->members().size() == 2 && memberOf(*room, "ana")->online() && memberOf(*room, "bob")->online();
    };
    ASSERT_TRUE(test::pumpUntil([&] { return back(ana) && back(bob); }, kRestartWaitMs));

    // Read from Bob's device while the earlier room came from Ana's, so the comparison also shows
    // that both see the same room.
    const protocol::Ptr<protocol::Room> after = bob->room().value();
    EXPECT_EQ(after->id(), before->id());
    EXPECT_EQ(after->joinCode(), before->joinCode());
    EXPECT_EQ(after->name(), "Friday");
    EXPECT_EQ(after->hostUserId(), "ana");
    EXPECT_EQ(after->masterDeviceId(), before->masterDeviceId());
    EXPECT_TRUE(memberOf(*after, "ana")->isMaster()) << "the master's device holds its role again";
    EXPECT_FALSE(memberOf(*after, "bob")->isMaster());
    ASSERT_EQ(after->queue().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(after->queue()[i]->id(), before->queue()[i]->id());
    // Equal ids only show that the entries and their order survived; the title and the spacer's
    // mode show that their contents did too.
    ASSERT_NE(after->queue()[0]->track(), nullptr);
    EXPECT_EQ(after->queue()[0]->track()->title(), "Moon River");
    EXPECT_EQ(after->queue()[2]->spacer()->mode(), std::optional(protocol::SpacerMode::filler));
    EXPECT_EQ(after->activeItemId(), std::optional(second));
    EXPECT_EQ(after->playbackMode(), protocol::PlaybackMode::repeat_all);
    EXPECT_EQ(after->queueDefaults()->fadeDurationMs(), 4'000);
    EXPECT_EQ(after->queueDefaults()->fadeStartAtMs(), 90'000) << "\"Fade out early\" keeps the new room's song length";
    EXPECT_NE(after->incarnation(), before->incarnation()) << "a restarted server";

    // A newcomer finds the room in the lobby and joins it by its code.
    Device carl = signedIn(server->wsUrl(), QStringLiteral("Carl"));
    // Exactly one room: the restart neither lost it nor listed it twice.
    ASSERT_TRUE(test::pumpUntil([&] { return carl->roomList().list().size() == 1; }, kRestartWaitMs));
    EXPECT_EQ(carl->roomList().list().front()->name(), "Friday");
    carl->connection().joinRoom(before->joinCode().value());
    ASSERT_TRUE(test::pumpUntil([&] { return carl->room().value() && carl->room().value()->id() == before->id(); }, kRestartWaitMs));
    EXPECT_EQ(carl->room().value()->members().size(), 3u);
}

TEST_F(DevServerKeep, AFoldersOwnPictureIsServedAtItsAddressBeforeAndAfterARestart)
{
    auto server = start(0);
    const quint16 port = static_cast<quint16>(server->wsUrl().port());
    const std::string waltz = server->libraries().addFolder("ana", "Waltz");
    Device ana = signedIn(server->wsUrl(), QStringLiteral("Ana"));
    // The explicit length covers the eight bytes of the PNG signature: 0x89, three letters and
    // four control characters. Plain text follows, as the test compares bytes and never draws the
    // picture.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("the folder's own picture");
    auto saved = test::finish(ana->sessionValues().libraryApi().value()->uploadFolderArtImage(QString::fromStdString(waltz), picture,
                                                                                             QStringLiteral("waltz.png")),
                              kRestartWaitMs);
    ASSERT_TRUE(saved->value && *saved->value);
    // A missing address becomes an empty string, so the next check catches both cases.
    const std::string address = (*saved->value)->artImageUrl().value_or("");
    ASSERT_FALSE(address.empty());

    QNetworkAccessManager network;
    // Takes the server as an argument because the test replaces it between calls; the address is
    // relative to that server's base URL.
    const auto fetch = [&](const test::DevServer& at) {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(at.httpBaseUrl() + QString::fromStdString(address))));
        // The server runs in this process, so events are pumped while waiting instead of blocking.
        test::pumpUntil([&] { return reply->isFinished(); });
        // Status and body are copied out before the reply is released. Without an HTTP answer the
        // status converts to 0, so the comparison with 200 fails.
        const auto answer = std::pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
        reply->deleteLater();
        return answer;
    };
    EXPECT_EQ(fetch(*server), std::pair(200, picture));
    // The old server must be gone first: in the assignment alone, start(port) would run while it
    // still held the port and the folder.
    server.reset();
    server = start(port);
    // A folder without the key yields an empty string, which cannot equal the address already
    // found to be non-empty.
    EXPECT_EQ(server->libraries().folder("ana", waltz)->value("artImageUrl", std::string()), address) << "the folder keeps its address";
    EXPECT_EQ(fetch(*server), std::pair(200, picture)) << "and its picture";
}

} // namespace
} // namespace fc
