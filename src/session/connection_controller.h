#pragma once
// ConnectionController: the one session controller of the client, publishing ConnectionState.
//
// It owns the single WebSocket session for the whole run: it loads the saved sign-in, opens a
// socket through a WsClient, says hello, waits for the welcome, keeps the connection alive (silence
// probes, drops, back-off), turns server messages into state (one holder per topic), brings the
// user back into the room after a drop or a restart, and carries every room, queue and transport
// command that screens and the playback engine issue. Nothing else writes to the socket.
//
// Every socket lifetime has a generation number. Each socket callback, timer, probe and awaited
// step carries the generation it was made in and does nothing once the counter has moved on, so a
// late frame, a late connect or a late timer of an old socket leaves no trace. The counter moves
// before any tear-down, so callbacks fired by the tear-down itself find a stale generation too.
//
// The implementation is split by concern: connection_lifecycle.cpp (start-up, opening, hello,
// welcome, sign-out), connection_dispatch.cpp (server messages), connection_liveness.cpp (probes,
// drops, back-off), connection_rooms.cpp (room entry, rejoin, last room) and
// connection_commands.cpp (room, queue and transport commands).
//
// Everything runs on the UI thread.

#include "protocol/client_messages.h"
#include "protocol/json_fields.h"
#include "protocol/room.h"
#include "protocol/server_messages.h"
#include "services/user_profile.h"
#include "state/async_value.h"
#include "session/connection_state.h"
#include "state/pending_links.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "session/ws_client_factory.h"
#include "util/clock.h"
#include "util/secure_store.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fc {

class AuthService;
class MyThemeColorNotifier;

// What the reconnect policy decides after a drop.
struct ReconnectPlan {
    bool retry = false;
    Millis delay{0};
    int nextAttempt = 0;
    bool showError = false;
    int displayAttempt = 0; // 0: no number is shown

    friend bool operator==(const ReconnectPlan&, const ReconnectPlan&) = default;
};

// Never welcomed: the first opening plus three more after 1, 2 and 5 s, then give up. Welcomed at
// least once: forever, after 1, 2, 5, 10, 20 and then every 30 s, with attempt numbers and no text.
ReconnectPlan planReconnect(int attempt, bool welcomedOnce);

// What the client last saw of a room.
struct RoomSighting {
    std::optional<std::int64_t> revision{};
    std::optional<std::string> incarnation{};
    std::optional<std::string> activeItemId{};
    bool playing = false;

    static RoomSighting of(const protocol::Room& room);
    friend bool operator==(const RoomSighting&, const RoomSighting&) = default;
};

// What a returning master re-asserts after getting back into its room.
struct RejoinPlan {
    std::optional<std::string> activeItemId{};
    std::optional<bool> playing{};
    bool resendPush = false;

    friend bool operator==(const RejoinPlan&, const RejoinPlan&) = default;
};

struct RejoinInput {
    bool isMasterNow = false;                      // this connection is master of the returned room
    std::optional<RoomSighting> lastSighting{};    // the room as last seen before the drop
    std::optional<std::string> localActiveItemId{};// the held room's active item (the master's choice)
    bool localPlaying = false;                     // the held room's playing flag
    RoomSighting returned{};                       // the room the server gave back
    std::function<bool(const std::string&)> inReturnedQueue{};
    bool wasMaster = false;                        // this device was master of the held room
};

// A returning master re-asserts a choice only while the room counts as unchanged, or where the
// server still shows what the master last saw; a change made by another member meanwhile wins.
// Members, and devices that lost the master role, adopt the server's room (the empty plan).
RejoinPlan planRejoin(const RejoinInput& input);

// The failure texts of a drop as the user sees them: network failures read as one sentence, any
// other text is shown as it is.
std::optional<QString> userFacingConnectionError(const std::optional<QString>& text);

namespace connectiontext {
inline constexpr auto helloTimeout = "The server did not answer. Retrying…";
inline constexpr auto probeFailed = "The server stopped responding.";
inline constexpr auto unreachable = "Could not reach Floorcast. Check your connection and try again.";
inline constexpr auto sessionExpired = "Your session expired — please sign in again.";
inline constexpr auto unreadable = "This app couldn't read a message from the server. It may be out of date — check for an update.";
inline constexpr auto roomClosed = "This room was closed.";
} // namespace connectiontext

class ConnectionController final : public ValueHolder<ConnectionState> {
public:
    static constexpr Millis kHelloLimit{15'000};
    static constexpr Millis kLivenessTick{5'000};
    static constexpr Millis kProbeAfter{20'000};
    static constexpr Millis kProbeLimit{10'000};
    static constexpr Millis kRejoiningCard{8'000};
    static constexpr auto kLastRoomKey = "last_room_id";

    // The per-topic holders the controller feeds and empties.
    struct Holders {
        RoomNotifier& room;
        RoomListNotifier& roomList;
        LibraryNotifier& library;
        PlaylistsNotifier& playlists;
        RoundsNotifier& rounds;
        HeatsNotifier& heats;
        SocialsNotifier& socials;
        LinkedAccountsNotifier& linkedAccounts;
        RoomPlaybackNotifier& roomPlayback;
        PlaybackCommandNotifier& playbackCommand;
        YouTubeBridgeStateNotifier& youtubeBridgeState;
        AppleMusicBridgeStateNotifier& appleMusicBridgeState;
        const PendingJoinNotifier& pendingJoin;
    };

    // Everything the controller works with; every reference must outlive it.
    struct Collaborators {
        Scheduler& scheduler;
        SecureStore& store;
        Holders holders;
        AsyncValue<QString>& deviceId;
        AsyncValue<std::optional<Session>>& initialSession;
        AuthService& auth;
        // The WebSocket address, read once per opening.
        const ValueHolder<QString>& serverUrl;
        // Default: defaultWsClientFactory on the scheduler.
        WsClientFactory wsClientFactory = {};
        // Default: AppVersion::current.
        std::function<std::optional<QString>()> appVersion = {};
        // Default: detectOs.
        std::function<QString()> osText = {};
    };

    // Starts at the initial state and tries the saved session once control returns to the event loop.
    explicit ConnectionController(Collaborators collaborators, QObject* parent = nullptr);
    // Disposal: no callback of any socket or timer acts afterwards.
    ~ConnectionController() override;

    // The theme colour holder that setThemeColor sets (made after the controller, from its state).
    void setThemeColorHolder(MyThemeColorNotifier* holder) { m_themeColor = holder; }

    // ---- session ---------------------------------------------------------------------------------
    // Signs in with a session (after a sign-in); ignored unless idle or disconnected.
    QCoro::Task<> connect(Session session);
    // The user's sign-out: closes the session, forgets the room and every per-user value.
    QCoro::Task<> disconnect();
    void clearError();
    void clearLostRoom();
    // The banner's retry: opens at once while a back-off wait runs; otherwise nothing.
    void retryNow();
    // A fresh connection to the current server address after the first back-off delay, with no
    // room to rejoin (after the server address changed).
    void restartConnection();

    // ---- room entry and exit ---------------------------------------------------------------------
    void createRoom(const std::string& name);
    void joinRoom(const std::string& roomId);
    void leaveRoom();
    void closeRoom();

    // ---- room, queue and transport commands (dropped silently outside a room) ---------------------
    // True when the server takes "afterItemId" (protocol 5 or later).
    bool canInsertAfter() const;

    void selectQueueItem(const std::string& itemId);
    void setPlaybackMode(protocol::PlaybackMode mode);
    void setPlaying(bool playing, bool forwardToMaster = false);
    void playbackPlay();
    void playbackPause();
    void playbackNext();
    void playbackSeek(std::int64_t positionMs);

    struct PlaybackReport {
        bool playing = false;
        double positionMs = 0;
        std::optional<double> durationMs = std::nullopt;
        std::optional<std::string> error = std::nullopt;
        std::optional<bool> stalled = std::nullopt;
        std::optional<std::string> degraded = std::nullopt;
        bool loading = false;
        std::optional<std::string> itemId = std::nullopt;
    };
    // The master's playback report; kept for a resend after a rejoin even when it cannot be sent.
    void pushPlaybackState(const PlaybackReport& report);

    void addToQueue(const std::string& trackId, std::optional<std::string> afterItemId = std::nullopt);
    void addRandomFromFolder(const std::string& folderId, const std::string& label, std::optional<std::string> ownerId = std::nullopt,
                             std::optional<std::string> afterItemId = std::nullopt);
    void addRandomFromPlaylist(const std::string& playlistId, const std::string& label,
                               std::optional<std::string> afterItemId = std::nullopt);
    void addRandomFromTrackPool(const std::string& label, protocol::PtrList<protocol::RandomPoolTrack> pool,
                                std::optional<std::string> afterItemId = std::nullopt);
    void addSpacerToQueue(std::optional<std::int64_t> durationMs = std::nullopt, std::optional<protocol::SpacerMode> mode = std::nullopt,
                          std::optional<std::string> afterItemId = std::nullopt);
    void reorderQueue(const std::string& itemId, std::int64_t toIndex);
    void removeFromQueue(const std::string& itemId);
    void removeRoundFromQueue(const std::string& roundInstanceId);
    void removeHeatFromQueue(const std::string& heatInstanceId);
    void removeSocialFromQueue(const std::string& socialInstanceId);
    void reshuffleRound(const std::string& roundInstanceId);
    void updateRound(const std::string& roundInstanceId, std::optional<std::int64_t> breakMs, std::optional<std::int64_t> musicMs);
    void rerollRandomItem(const std::string& itemId);
    void clearQueue();
    void setQueueItemSpeed(const std::string& itemId, double speedMultiplier);

    struct FadeChange {
        std::optional<std::int64_t> fadeStartAtMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        bool clearFadeStart = false;
        bool clearFadeDuration = false;
    };
    void setQueueItemFade(const std::string& itemId, const FadeChange& change);

    // Only what changed; none means unchanged.
    struct SpacerChange {
        std::optional<std::int64_t> countInBeeps = std::nullopt;
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::optional<protocol::SpacerMode> mode = std::nullopt;
        std::optional<std::string> fillerTrackId = std::nullopt;
        std::optional<std::string> fillerPlaylistId = std::nullopt;
        std::optional<std::string> fillerFolderId = std::nullopt;
        std::optional<bool> fillerSameSong = std::nullopt;
        std::optional<std::int64_t> fillerVolumePercent = std::nullopt;
        bool clearFillerTrack = false;
        bool clearFillerPlaylist = false;
        bool clearFillerFolder = false;
        bool clearFillerVolume = false;
    };
    void setQueueItemSpacer(const std::string& itemId, const SpacerChange& change);

    struct DefaultsChange {
        std::optional<std::int64_t> fadeStartAtMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        std::optional<std::int64_t> defaultSpacerMs = std::nullopt;
        std::optional<std::string> fillerTrackId = std::nullopt;
        std::optional<std::string> fillerPlaylistId = std::nullopt;
        std::optional<std::string> fillerFolderId = std::nullopt;
        std::optional<bool> fillerSameSong = std::nullopt;
        std::optional<std::int64_t> fillerVolumePercent = std::nullopt;
        bool clearFillerTrack = false;
        bool clearFillerPlaylist = false;
        bool clearFillerFolder = false;
    };
    void setQueueDefaults(const DefaultsChange& change);

    void stopSocial(bool removeUpcoming = false);
    void promoteMaster(const std::string& deviceId);
    void disconnectMember(const std::string& connId);
    void disconnectOthers();
    // Shows the colour at once, then tells the server (PATCH /api/profile/color); failures are ignored.
    QCoro::Task<> setThemeColor(std::int64_t color);

private:
    struct Probe;
    struct LastPush {
        protocol::PlaybackStatePush::Fields fields;
        Millis builtAt;
    };

    void update(const ConnectionState::Changes& changes) { replace(value().copyWith(changes)); }
    int protocolVersion() const { return value().serverProtocolVersion().value_or(1); }
    std::string appVersionText() const;

    // lifecycle
    QCoro::Task<> tryAutoConnect();
    QCoro::Task<> open();
    void sendHello(const Session& session, const std::string& deviceId, std::optional<std::string> resumeConnId);
    void onWelcome(const protocol::Welcome& welcome);
    void teardownSocket();
    void forgetSessionContinuity();
    void endSession();
    void clearUserHolders();
    void forceSignOut();
    bool send(const protocol::ClientToServerMessage& message);

    // dispatch
    void onMessage(const protocol::Ptr<protocol::ServerToClientMessage>& message);
    void onRoomState(const protocol::Ptr<protocol::Room>& room);
    void onError(const protocol::ErrorMsg& error);
    void onRoomExit(const protocol::RoomExit& exit);
    void onDecodeError(const WsDecodeError& error);

    // liveness
    void startLivenessWatch(std::uint64_t generation);
    void noteFrame();
    void probeSocket(std::function<void(bool)> done);
    void completeProbe(bool answered);
    void failProbe() { completeProbe(false); }
    void handleDrop(std::uint64_t generation, std::optional<QString> text);
    void scheduleReconnect(const std::optional<QString>& text);

    // rooms
    void releaseHeldRoom();
    void abandonRejoinInFlight();
    void setRejoining(std::optional<std::string> roomId);
    void setLastRoomId(std::optional<std::string> roomId);
    void completeRejoin(const protocol::Ptr<protocol::Room>& room);
    void resendLastPush();
    bool heldAsMaster() const;
    QCoro::Task<std::optional<std::string>> loadLastRoomId();

    // commands
    bool sendRoom(const protocol::ClientToServerMessage& message);
    std::optional<std::string> insertAfter(std::optional<std::string> itemId) const;

    Scheduler& m_scheduler;
    SecureStore& m_store;
    Holders m_holders;
    AsyncValue<QString>& m_deviceId;
    AsyncValue<std::optional<Session>>& m_initialSession;
    AuthService& m_auth;
    const ValueHolder<QString>& m_serverUrl;
    WsClientFactory m_wsClientFactory;
    std::function<std::optional<QString>()> m_appVersion;
    std::function<QString()> m_osText;
    MyThemeColorNotifier* m_themeColor = nullptr;

    std::unique_ptr<WsClient> m_client;
    std::uint64_t m_generation = 0;
    std::unique_ptr<Timer> m_helloTimer;
    std::unique_ptr<Timer> m_livenessTimer;
    Millis m_silence{0};
    std::shared_ptr<Probe> m_probe;
    std::unique_ptr<Timer> m_probeTimer;
    bool m_inRoom = false;
    std::optional<std::string> m_heldRoomId;
    std::optional<std::string> m_heldConnId;
    std::optional<std::string> m_lastConnectionId;
    int m_protocolVersion = 1;
    bool m_helloWasResume = false;
    std::optional<RoomSighting> m_lastSighting;
    std::optional<LastPush> m_lastPush;
    std::optional<Session> m_session;
    int m_attempt = 0;
    bool m_welcomedOnce = false;
    std::unique_ptr<Timer> m_reconnectTimer;
    bool m_stopped = false;
    std::optional<std::string> m_pendingRoomId;
    std::optional<std::string> m_joinRequestId;
    std::optional<std::string> m_joinRoomId;
    bool m_abandonJoin = false;
    std::unique_ptr<Timer> m_rejoiningTimer;
    std::optional<QString> m_rejoinRoomName;
    std::optional<std::string> m_storedLastRoomId;
    bool m_disposed = false;
    int m_decodeErrors = 0;
};

} // namespace fc
