#pragma once
// Devices that play together against the test peer: each with its own session controller, holders,
// fake decks and blob store, and a player controller over them, all on one virtual time. The peer
// runs on real time; network events are waited for on the event loop, timers move only with
// time.advance().

#include "audio/engine/player_controller.h"
#include "clap_fixture.h"
#include "fake_url_opener.h"
#include "playback_doubles.h"
#include "session/connection_fixture.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace fc::test {

class PlayerDevice {
public:
    PlayerDevice(VirtualTime& virtualTime, const QUrl& serverAddress, const QString& deviceName)
        : time(virtualTime)
        , deviceId([deviceName] { return deviceIdAfter(nullptr, deviceName); })
    {
        serverUrl.set(serverAddress.toString());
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
            .wsClientFactory = {},
            .appVersion = [] { return std::optional<QString>(QStringLiteral("1.0.0+1")); },
            .osText = {},
        });
        player = makePlayer(blobs);
    }
    ~PlayerDevice()
    {
        player.reset();
        connection.reset();
    }

    // The device's player over another blob store (the real cache, say) instead of `blobs`, and on
    // `scheduler` (the system's time, say) instead of the virtual time when one is given.
    void rebuildPlayer(std::shared_ptr<audio::AudioBlobStore> blobStore, Scheduler* scheduler = nullptr)
    {
        player.reset();
        player = makePlayer(std::move(blobStore), scheduler);
    }
    std::unique_ptr<audio::PlayerController> makePlayer(std::shared_ptr<audio::AudioBlobStore> blobStore,
                                                        Scheduler* scheduler = nullptr)
    {
        return std::make_unique<audio::PlayerController>(audio::PlayerInputs{
            .seams = {.scheduler = scheduler ? *scheduler : static_cast<Scheduler&>(time),
                      .apiClient = {},
                      .blobStore = std::move(blobStore),
                      .deckFactory = [this] { return deckFactory ? deckFactory() : makeFakeDeck(); },
                      .streamResolver = resolver,
                      .urlOpener = urlOpener},
            .connection = *connection,
            .room = room,
            .roomPlayback = roomPlayback,
            .playbackCommand = playbackCommand,
            .serverUrl = serverUrl,
            .library = &library,
            .playlists = &playlists,
            .microphone =
                [this] {
                    auto made = std::make_unique<FakeMicrophone>();
                    made->permission = micPermission;
                    microphones.emplace_back(made.get());
                    return made;
                },
            .keepAwake = [this]() -> audio::KeepAwakeController& { return keepAwake; },
        });
    }

    // Signs in with a development session and waits for the welcome.
    bool signIn(const QString& name)
    {
        detach(connection->connect(Session::dev(name)));
        return QTest::qWaitFor([&] { return connection->value().status() == Status::ready; }, kNetworkWaitMs);
    }

    const audio::PlayerState& state() const { return player->value(); }
    FakeAudioDeck* deck() const { return static_cast<FakeAudioDeck*>(player->deck()); }

    std::unique_ptr<audio::AudioDeck> makeFakeDeck()
    {
        auto deck = std::make_unique<FakeAudioDeck>(time);
        deck->unreadable = unreadable;
        deck->hanging = hanging;
        decks.emplace_back(deck.get());
        return deck;
    }

    VirtualTime& time;
    // What every new deck fails to open or never finishes opening.
    std::set<QString> unreadable;
    std::set<QString> hanging;
    std::vector<QPointer<FakeAudioDeck>> decks;
    audio::AudioDeckFactory deckFactory; // none: fake decks
    // The microphones clap breaks opened, and whether they may record.
    std::vector<QPointer<FakeMicrophone>> microphones;
    bool micPermission = true;

    // The display's keep-awake, with every switch the player asked of it.
    struct RecordingKeepAwake final : audio::KeepAwakeBackend {
        void setAwake(bool awake) override { switches.push_back(awake); }
        std::vector<bool> switches;
    } awakeBackend;
    audio::KeepAwakeController keepAwake{awakeBackend};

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

    AsyncValue<QString> deviceId;
    AsyncValue<std::optional<Session>> initialSession{[] { return savedSession(std::nullopt); }};
    AuthService auth{store, time};
    FakeUrlOpener urlOpener;
    std::shared_ptr<FakeBlobStore> blobs = std::make_shared<FakeBlobStore>();
    std::shared_ptr<FakeStreamResolver> resolver = std::make_shared<FakeStreamResolver>();
    std::unique_ptr<ConnectionController> connection;
    std::unique_ptr<audio::PlayerController> player;
};

// The peer's end of `device`'s session (null before it has a connection id the peer knows).
inline PeerWsConnection* peerConnectionOf(const PeerWsServer& ws, const PlayerDevice& device)
{
    for (auto* connection : ws.connections()) {
        if (connection->connectionId() == device.connection->value().connId())
            return connection;
    }
    return nullptr;
}

// The frames of `type` that `device` sent to the peer.
inline std::vector<protocol::Json> framesSentBy(const PeerWsServer& ws, const PlayerDevice& device, const std::string& type)
{
    std::vector<protocol::Json> out;
    if (const auto* connection = peerConnectionOf(ws, device)) {
        for (const auto& frame : connection->framesOfType(type))
            out.push_back(frame.json.value_or(protocol::Json()));
    }
    return out;
}

} // namespace fc::test
