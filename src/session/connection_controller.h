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
// It works with three collaborators of its own: a RoomMembership value (room_membership.h) that
// holds where the session stands with its room and decides what each event means for it, a
// LivenessWatch (liveness_watch.h) that notices a silent connection and reports the drop, and the
// reconnect policy (reconnect_policy.h). The controller applies their decisions and owns every
// side effect: the socket, the holders, the published state, the stored last room and the timers.
// connection_controller.cpp holds the lifecycle, connection_messages.cpp the server messages,
// connection_room.cpp the room's entry, exit and rejoin, and connection_commands.cpp the thin
// command layer (room, queue and transport commands).
//
// Everything runs on the UI thread.

#include "protocol/client_messages.h"
#include "protocol/json_fields.h"
#include "protocol/room.h"
#include "protocol/server_messages.h"
#include "services/signin/user_profile.h"
#include "state/async_value.h"
#include "session/connection_state.h"
#include "session/liveness_watch.h"
#include "session/reconnect_policy.h"
#include "session/room_membership.h"
#include "state/pending_links.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "session/ws_client_factory.h"
#include "util/time/clock.h"
#include "util/store/secure_store.h"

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

class ConnectionController final : public ValueHolder<ConnectionState> {
public:
    static constexpr Millis kHelloLimit{15'000};
    static constexpr Millis kLivenessTick = LivenessWatch::kTick;
    static constexpr Millis kProbeAfter = LivenessWatch::kProbeAfter;
    static constexpr Millis kProbeLimit = LivenessWatch::kProbeLimit;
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
    // The socket of the current connection (null between connections): it writes on a thread of its
    // own, and tells how far it has come.
    const WsClient* socket() const { return m_client.get(); }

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
    // room to rejoin (after the server address changed). A token session of another server is
    // signed out at once instead, with a notice that asks to sign in on the current server.
    void restartConnection();

    // ---- room entry and exit ---------------------------------------------------------------------
    void createRoom(const std::string& name);
    void joinRoom(const std::string& roomId);
    void leaveRoom();
    // Ends the current room for everyone; true when "close_room" went out. While it cannot go out
    // (a dropped session holding its room) nothing changes here: the room stays, and its rejoin too.
    bool closeRoom();

    // ---- room, queue and transport commands ------------------------------------------------------
    // Each returns true when its message went out: false outside a room, also while a dropped
    // session holds its room (and for an empty random pool). A command with nothing to change
    // returns true.
    // True when the server takes "afterItemId" (protocol 5 or later).
    bool canInsertAfter() const;
    // True while a room command would go out now. A caller whose command sets a local expectation
    // first (selectQueueItem) asks this before, so that a choice that cannot be sent shows nowhere.
    bool sendsRoomCommands() const;

    bool selectQueueItem(const std::string& itemId);
    bool setPlaybackMode(protocol::PlaybackMode mode);
    bool setPlaying(bool playing, bool forwardToMaster = false);
    bool playbackPlay();
    bool playbackPause();
    bool playbackNext();
    bool playbackSeek(std::int64_t positionMs);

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

    bool addToQueue(const std::string& trackId, std::optional<std::string> afterItemId = std::nullopt);
    bool addRandomFromFolder(const std::string& folderId, const std::string& label, std::optional<std::string> ownerId = std::nullopt,
                             std::optional<std::string> afterItemId = std::nullopt);
    bool addRandomFromPlaylist(const std::string& playlistId, const std::string& label,
                               std::optional<std::string> afterItemId = std::nullopt);
    bool addRandomFromTrackPool(const std::string& label, protocol::PtrList<protocol::RandomPoolTrack> pool,
                                std::optional<std::string> afterItemId = std::nullopt);
    bool addSpacerToQueue(std::optional<std::int64_t> durationMs = std::nullopt, std::optional<protocol::SpacerMode> mode = std::nullopt,
                          std::optional<std::string> afterItemId = std::nullopt);
    bool reorderQueue(const std::string& itemId, std::int64_t toIndex);
    bool removeFromQueue(const std::string& itemId);
    bool removeRoundFromQueue(const std::string& roundInstanceId);
    bool removeHeatFromQueue(const std::string& heatInstanceId);
    bool removeSocialFromQueue(const std::string& socialInstanceId);
    bool reshuffleRound(const std::string& roundInstanceId);
    bool updateRound(const std::string& roundInstanceId, std::optional<std::int64_t> breakMs, std::optional<std::int64_t> musicMs);
    bool rerollRandomItem(const std::string& itemId);
    bool clearQueue();
    bool setQueueItemSpeed(const std::string& itemId, double speedMultiplier);

    struct FadeChange {
        std::optional<std::int64_t> fadeStartAtMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        bool clearFadeStart = false;
        bool clearFadeDuration = false;
    };
    bool setQueueItemFade(const std::string& itemId, const FadeChange& change);

    // The break music a change sets, shared by a break's settings and the room's defaults. Only what
    // changed; none means unchanged; a clear flag takes that music away.
    struct FillerChange {
        std::optional<std::string> trackId = std::nullopt;
        std::optional<std::string> playlistId = std::nullopt;
        std::optional<std::string> folderId = std::nullopt;
        std::optional<bool> sameSong = std::nullopt;
        std::optional<std::int64_t> volumePercent = std::nullopt;
        bool clearTrack = false;
        bool clearPlaylist = false;
        bool clearFolder = false;
    };

    // Only what changed; none means unchanged.
    struct SpacerChange {
        std::optional<std::int64_t> countInBeeps = std::nullopt;
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::optional<protocol::SpacerMode> mode = std::nullopt;
        FillerChange filler = {};
        bool clearFillerVolume = false;
    };
    bool setQueueItemSpacer(const std::string& itemId, const SpacerChange& change);

    struct DefaultsChange {
        std::optional<std::int64_t> fadeStartAtMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        std::optional<std::int64_t> defaultSpacerMs = std::nullopt;
        FillerChange filler = {};
    };
    bool setQueueDefaults(const DefaultsChange& change);

    bool stopSocial(bool removeUpcoming = false);
    // Moves the room's audio to the device; true when the request went out (false outside a room,
    // also while a dropped session holds its room).
    bool promoteMaster(const std::string& deviceId);
    bool disconnectMember(const std::string& connId);
    bool disconnectOthers();
    // Shows the colour at once, then tells the server (PATCH /api/profile/color); failures are ignored.
    QCoro::Task<> setThemeColor(std::int64_t color);

private:
    struct LastPush {
        protocol::PlaybackStatePush::Fields fields;
        Millis builtAt;
    };

    void update(const ConnectionState::Changes& changes) { replace(value().copyWith(changes)); }
    // The server's protocol version as published in the state (1 before the first welcome).
    int serverProtocolVersion() const { return value().serverProtocolVersion().value_or(1); }
    std::string appVersionText() const;

    // lifecycle
    QCoro::Task<> tryAutoConnect();
    QCoro::Task<> open();
    void sendHello(const Session& session, const std::string& deviceId, std::optional<std::string> resumeConnId);
    void onWelcome(const protocol::Welcome& welcome);
    void teardownSocket();
    void endSession();
    void clearUserHolders();
    void forceSignOut(const QString& notice, AppNoticeTone tone);
    // A token session goes only to the server that issued it: with another current address it is
    // signed out and the user is asked to sign in there. True when that happened.
    bool refuseForeignSession();
    bool send(const protocol::ClientToServerMessage& message);
    LivenessWatch::Probe sendProbe();
    void handleDrop(std::uint64_t generation, std::optional<QString> text);
    void scheduleReconnect(const std::optional<QString>& text);

    // server messages
    void onMessage(const protocol::Ptr<protocol::ServerToClientMessage>& message);
    void onRoomState(const protocol::Ptr<protocol::Room>& room);
    void onError(const protocol::ErrorMsg& error);
    void onRoomExit(const protocol::RoomExit& exit);
    void onDecodeError(const WsDecodeError& error);

    // the room's side effects
    void releaseHeldRoom();
    void setRejoining(std::optional<std::string> roomId);
    void setLastRoomId(std::optional<std::string> roomId);
    void completeRejoin(const protocol::Ptr<protocol::Room>& room, const RoomMembership::RoomArrival& arrival);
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

    // One socket lifetime.
    std::unique_ptr<WsClient> m_client;
    std::uint64_t m_generation = 0;
    std::unique_ptr<Timer> m_helloTimer;
    LivenessWatch m_liveness;

    // The session across sockets.
    std::optional<Session> m_session;
    bool m_stopped = false;
    bool m_disposed = false;
    int m_attempt = 0;
    bool m_welcomedOnce = false;
    std::unique_ptr<Timer> m_reconnectTimer;
    // Resumption: the last welcome's connection id, whether the next hello may offer it (a server
    // of protocol 5 or later welcomed it and did not refuse or ignore a resuming hello since), and
    // whether the hello on the current socket offered it.
    std::optional<std::string> m_lastConnectionId;
    bool m_nextHelloMayResume = false;
    bool m_helloWasResume = false;
    int m_decodeErrors = 0;
    // The notice of the room that ended last, while it may still be shown: the next room clears it.
    std::optional<QString> m_roomExitNotice;

    // The room.
    RoomMembership m_membership;
    std::optional<LastPush> m_lastPush;
    std::unique_ptr<Timer> m_rejoiningTimer;
    std::optional<std::string> m_storedLastRoomId;
};

} // namespace fc
