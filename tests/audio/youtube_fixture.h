#pragma once
// The video bridge against the test peer: the peer's room session and REST halves on one port, its
// player pages and command relay, a master device (A) in a room, and A's YouTubeDriver over A's
// session and holders, all on one virtual time. Pages are either the scripted page client (virtual
// time) or a real web view. Network events are waited for on the event loop; timers move only with
// time.advance().

#include "audio/bridges/youtube_driver.h"
#include "peer/http/one_port_front.h"
#include "peer/pages/page_client.h"
#include "peer/pages/player_pages.h"
#include "player_fixture.h"
#include "services/task_probe.h"

#include <memory>

namespace fc::test {

class YouTubeBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.rooms();
        ASSERT_TRUE(front.listen());
        pages.setSessionUrl(front.wsUrl());
    }
    void TearDown() override
    {
        page.close();
        for (auto& d : devices) {
            if (d.player)
                d.device->player->setYouTubeDriver(nullptr);
        }
        devices.clear();
    }

    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kNetworkWaitMs); }

    struct Device {
        std::unique_ptr<PlayerDevice> device;
        std::unique_ptr<BridgeTokenCache> tokens;
        std::unique_ptr<audio::YouTubeDriver> driver;
        bool player = false;
    };

    // A signed-in device with its driver; with `viaPlayer` its player plays streaming songs through it.
    Device& addDevice(const QString& id, const QString& name, bool viaPlayer)
    {
        Device d;
        d.device = std::make_unique<PlayerDevice>(time, front.wsUrl(), id);
        EXPECT_TRUE(d.device->signIn(name));
        d.tokens = std::make_unique<BridgeTokenCache>(time);
        PlayerDevice* raw = d.device.get();
        d.driver = std::make_unique<audio::YouTubeDriver>(audio::YouTubeDriverInputs{
            .scheduler = time,
            .apiClient = [this, raw]() -> std::optional<ApiClient> {
                if (!signedIn || !raw->connection->value().user())
                    return std::nullopt;
                return ApiClient(wsUrlToHttpBase(raw->serverUrl.value()),
                                 QString::fromStdString(raw->connection->value().user()->id()), std::nullopt, time);
            },
            .bridgeTokens = *d.tokens,
            .urlOpener = raw->urlOpener,
            .bridgeState = raw->youtubeBridgeState,
            .connection = *raw->connection,
            .room = raw->room,
            .videoSite = videoSite.value_or(audio::VideoSiteSettings::defaults()),
        });
        if (viaPlayer)
            raw->player->setYouTubeDriver(d.driver.get());
        d.player = viaPlayer;
        devices.push_back(std::move(d));
        return devices.back();
    }

    // A (the master) in a new room with `items` queued (each: track id and kind).
    bool enterRoom(const std::vector<std::pair<std::string, std::string>>& items, bool viaPlayer = true)
    {
        Device& a = addDevice(QStringLiteral("device-A"), QStringLiteral("Ana"), viaPlayer);
        a.device->connection->createRoom("Floor");
        if (!waitFor([&] { return a.device->room.value() != nullptr; }))
            return false;
        roomId = a.device->room.value()->id();
        if (items.empty())
            return true;
        return edit([&](PeerRoomModel::RoomData& room) {
            for (const auto& [track, kind] : items) {
                PeerRoomModel::ItemData item{.id = "item-" + std::to_string(room.queue.size() + 1), .trackId = track};
                item.source = kind;
                room.queue.push_back(item);
            }
        });
    }

    // B joins A's room as a member.
    bool joinMember()
    {
        Device& b = addDevice(QStringLiteral("device-B"), QStringLiteral("Ben"), true);
        b.device->connection->joinRoom(roomId);
        return waitFor([&] { return b.device->room.value() && b.device->room.value()->id() == roomId; });
    }

    bool edit(const std::function<void(PeerRoomModel::RoomData&)>& change)
    {
        peer.rooms().edit(roomId, change);
        const auto revision = peer.rooms().room(roomId)->revision;
        return waitFor([&] {
            for (const auto& d : devices) {
                if (!d.device->room.value() || d.device->room.value()->revision() < revision)
                    return false;
            }
            return true;
        });
    }

    PlayerDevice& a() { return *devices.at(0).device; }
    audio::YouTubeDriver& driver() { return *devices.at(0).driver; }
    std::string userId() { return a().connection->value().user()->id(); }

    // The scripted page of A's user connects; true once A's driver saw it online.
    bool openPage()
    {
        page.open(front.wsUrl(), userId());
        return waitFor([&] {
            return pages.pageConnected(PeerPlayerPages::Bridge::youtube, userId())
                   && driver().value().availability == audio::YouTubeAvailability::ready;
        });
    }

    // A bridge report as the room delivers it, straight into A's holder.
    void report(protocol::YouTubeBridgeState::Fields fields)
    {
        a().youtubeBridgeState.set(std::make_shared<const protocol::YouTubeBridgeState>(std::move(fields)));
    }

    // Moves virtual time on in the driver's 200 ms poll steps, letting queued events run between them.
    void advance(Millis total)
    {
        for (Millis spent{0}; spent < total; spent += kPoll) {
            time.advance(std::min(kPoll, total - spent));
            QCoreApplication::processEvents();
        }
    }
    static constexpr Millis kPoll = audio::YouTubeDriver::kReadyPoll;

    TestPeer peer;
    PeerHttpServer http;
    OnePortFront front{peer.ws(), http};
    PeerPlayerPages pages{http, peer.ws(), peer.rooms()};
    VirtualTime time;
    PeerPageClient page{time};
    std::vector<Device> devices;
    std::string roomId;
    bool signedIn = true;
    // The video site the drivers made from now on use (default: the real one).
    std::optional<audio::VideoSiteSettings> videoSite;
};

} // namespace fc::test
