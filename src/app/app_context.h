#pragma once
// The composition root: made once at start-up and passed down. It owns the time seam, the secure
// store and every application-wide state holder; services join it as they arrive. Nothing here is
// global: whoever needs a holder gets it from the context they were given.
//
// Holders are made with the context and live as long as it does; the persisted ones start loading
// their stored entries at that moment.

#include "actions/dance_queue_actions.h"
#include "actions/library_actions.h"
#include "actions/queue_actions.h"
#include "actions/upload_queue.h"
#include "audio/engine/player_controller.h"
#include "audio/keepawake/keep_awake_controller.h"
#include "audio/rules/playback_mode_choice.h"
#include "screens/queue/queue_onboarding_rules.h"
#include "services/waveform_peaks.h"
#include "state/interface_preferences.h"
#include "state/playback_clock_mode.h"
#include "state/last_import_folder.h"
#include "state/navigation_signals.h"
#include "state/pending_links.h"
#include "state/plan_recents.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "services/signin/auth_service.h"
#include "services/bridge_tokens.h"
#include "session/connection_controller.h"
#include "session/connection_state.h"
#include "app/device_id.h"
#include "state/initial_session.h"
#include "state/server_url_notifier.h"
#include "session/session_values.h"
#include "session/viewed_library.h"
#include "state/viewed_library_owner.h"
#include "session/ws_client_factory.h"
#include "util/time/clock.h"
#include "util/store/secure_store.h"
#include "util/url_opener.h"
#include "ui/dragdrop/avatar_drop_zone.h"
#include "ui/layout/app_layout.h"
#include "ui/pickers/file_picker.h"

#include <QObject>

#include <memory>

namespace fc {

// The opener the context hands to every service that opens the browser: it forwards to the opener
// set last, so services made before the host's opener arrived use it too. Without one nothing opens.
class ForwardingUrlOpener final : public UrlOpener {
public:
    bool openExternal(const QUrl& url) override { return m_target && m_target->openExternal(url); }
    void setTarget(std::unique_ptr<UrlOpener> target) { m_target = std::move(target); }

private:
    std::unique_ptr<UrlOpener> m_target;
};

class AppContext final : public QObject {
    Q_OBJECT
public:
    // Production start-up: the system clock and timers, and the keychain (or, when no keychain
    // service answers, the in-memory store for this run). The context, whose connection starts on
    // its own, is made only once `networkReady` has completed (the trust roots are in place), while
    // the keychain is asked in the meantime. `urlOpener` opens the desktop's default browser.
    static QCoro::Task<std::unique_ptr<AppContext>> create(QCoro::Task<void> networkReady,
                                                           std::unique_ptr<UrlOpener> urlOpener);

    AppContext(std::unique_ptr<Scheduler> scheduler, std::unique_ptr<SecureStore> store, QObject* parent = nullptr);
    ~AppContext() override;

    Scheduler& scheduler() { return *m_scheduler; }
    const Clock& clock() const { return m_scheduler->clock(); }
    SecureStore& secureStore() { return *m_store; }
    // Opens addresses in the browser (sign-in, the update's download page). Nothing opens until an
    // opener is set; a new one replaces the last for every service.
    UrlOpener& urlOpener() { return m_urlOpener; }
    void setUrlOpener(std::unique_ptr<UrlOpener> opener) { m_urlOpener.setTarget(std::move(opener)); }

    // The current room, and one holder per server topic.
    RoomNotifier& room() { return m_room; }
    LibraryNotifier& library() { return m_library; }
    PlaylistsNotifier& playlists() { return m_playlists; }
    RoundsNotifier& rounds() { return m_rounds; }
    HeatsNotifier& heats() { return m_heats; }
    SocialsNotifier& socials() { return m_socials; }
    PlanTemplatesLoadedNotifier& planTemplatesLoaded() { return m_planTemplatesLoaded; }
    LinkedAccountsNotifier& linkedAccounts() { return m_linkedAccounts; }
    RoomListNotifier& roomList() { return m_roomList; }
    RoomPlaybackNotifier& roomPlayback() { return m_roomPlayback; }
    PlaybackCommandNotifier& playbackCommand() { return m_playbackCommand; }
    YouTubeBridgeStateNotifier& youtubeBridgeState() { return m_youtubeBridgeState; }
    AppleMusicBridgeStateNotifier& appleMusicBridgeState() { return m_appleMusicBridgeState; }

    // Persisted interface preferences.
    LibraryTileSizeNotifier& libraryTileSize() { return m_libraryTileSize; }
    RecentFoldersNotifier& recentFolders() { return m_recentFolders; }
    RightPaneWidthNotifier& rightPaneWidth() { return m_rightPaneWidth; }
    HiddenPlaylistIdsNotifier& hiddenAppleMusicPlaylistIds() { return m_hiddenAppleMusicPlaylistIds; }
    LibraryRowDensityNotifier& libraryRowDensity() { return m_libraryRowDensity; }
    NowPlayingHintDismissedNotifier& nowPlayingHintDismissed() { return m_nowPlayingHintDismissed; }
    QueueGestureTipDismissedNotifier& queueGestureTipDismissed() { return m_queueGestureTipDismissed; }

    // Navigation and search signals of this run.
    RoomDestinationNotifier& roomDestination() { return m_roomDestination; }
    RoomTabIndex& roomTabIndex() { return m_roomTabIndex; }
    DesktopPaneIndex& desktopPaneIndex() { return m_desktopPaneIndex; }
    LibrarySearchActive& librarySearchActive() { return m_librarySearchActive; }
    LibrarySearchFocusSignal& librarySearchFocusSignal() { return m_librarySearchFocusSignal; }
    LibraryFolderJumpSignal& libraryFolderJumpSignal() { return m_libraryFolderJumpSignal; }
    QueuePanelAnchor& queuePanelAnchor() { return m_queuePanelAnchor; }

    // Links from outside and the last import folder.
    PendingJoinNotifier& pendingJoin() { return m_pendingJoin; }
    PendingImportUrlNotifier& pendingImportUrl() { return m_pendingImportUrl; }
    LibraryMountedNotifier& libraryMounted() { return m_libraryMounted; }
    LastImportFolder& lastImportFolder() { return m_lastImportFolder; }

    // When each plan was last started (the plan list's order); the start operations touch it.
    PlanRecentsNotifier& planRecents() { return m_planRecents; }

    // Server address, device id, sign-in and the saved session.
    ServerUrlNotifier& serverUrl() { return m_serverUrl; }
    DeviceIdProvider& deviceId() { return m_deviceId; }
    AuthService& authService() { return m_auth; }
    // The one cached streaming bridge token; sign-out forgets it.
    BridgeTokenCache& bridgeTokens() { return m_bridgeTokens; }
    InitialSessionProvider& initialSession() { return m_initialSession; }
    const WsClientFactory& wsClientFactory() const { return m_wsClientFactory; }
    void setWsClientFactory(WsClientFactory factory) { m_wsClientFactory = std::move(factory); }

    // The session state, and the REST credentials and services, master flag, server answers,
    // crash uploader settings and theme colour derived from it.
    const ValueHolder<ConnectionState>& connectionState() const { return *m_connection; }
    // The session controller: the one WebSocket session, its commands, and the state above.
    ConnectionController& connection() { return *m_connection; }
    SessionValues& sessionValues() { return *m_sessionValues; }

    // Whose library the library screen shows (none: the own), and other members' shared content:
    // the shared-view cache with its prefetcher and the viewed library, playlists and accent colour.
    ViewedLibraryOwnerNotifier& viewedLibraryOwner() { return m_viewedLibraryOwner; }
    ViewedLibraries& viewedLibraries() { return *m_viewedLibraries; }

    // The serial upload queue of the run (the library screen's chip and the queue workspace show it).
    UploadQueueController& uploadQueue() { return *m_uploadQueue; }
    // The queue's three-step ladder: idle at start and for every newly signed-in user, never stored.
    screens::LadderPhaseNotifier& ladderPhase() { return *m_ladderPhase; }
    // What a LibraryActions reads and patches; the library screen makes its own controller from it
    // for the screen's lifetime.
    LibraryActionInputs libraryActionInputs();
    // What a queue action controller reads and commands; the controller lives with its owner.
    QueueActionInputs queueActionInputs();
    // What the dance actions read and command (this device's player included).
    DanceQueueInputs danceQueueInputs();

    // The now-playing displays' clock mode, the waveform peaks of uploaded songs (one cache for
    // the run), and the display keep-awake, made on first use over the session bus's screen saver.
    PlaybackClockModeNotifier& playbackClockMode() { return m_playbackClockMode; }
    WaveformPeaksStore& waveformPeaks() { return m_waveformPeaks; }
    // Remembered by the Playback sheet for the app's run and never stored: the last fade length
    // switched off (5000 ms at first) and the last continuing playback choice (none at first).
    SettableHolder<std::int64_t>& lastFadeDurationMs() { return m_lastFadeDurationMs; }
    SettableHolder<std::optional<audio::PlaybackModeChoice>>& lastContinueChoice() { return m_lastContinueChoice; }
    audio::KeepAwakeController& keepAwake();
    // Whether a mouse-like pointer is connected, asked when a view that adapts to it is made (tests
    // answer for the platform).
    bool hasHoverPointer() const { return m_hasHoverPointer(); }
    void setHasHoverPointer(std::function<bool()> ask) { m_hasHoverPointer = std::move(ask); }
    // The system's file picker (tests put a recording one in its place).
    ui::FilePicker& filePicker() { return *m_filePicker; }
    void setFilePicker(std::unique_ptr<ui::FilePicker> picker) { m_filePicker = std::move(picker); }
    // The playback engine of this device: it plays the room's queue while this device is the master
    // and mirrors the master otherwise. Its decks (libmpv) and the audio cache are made on first use.
    audio::PlayerController& player() { return *m_player; }
    // What makes the player's decks (libmpv with the first sound output that works); a factory set
    // later makes every deck opened after it (tests render to a file).
    void setAudioDeckFactory(audio::AudioDeckFactory factory) { m_audioDeckFactory = std::move(factory); }
    // The video bridge's driver: streaming songs play on the server's video player page through it.
    audio::YouTubeDriver& youtubeDriver() { return *m_youtube; }
    // The Apple Music bridge's driver: Apple Music songs play on the user's Apple Music page through it.
    audio::AppleMusicDriver& appleMusicDriver() { return *m_apple; }
    // The generations of the hidden player page hosts (a remount raises one).
    audio::WebViewHostEpoch& youtubePlayerHostEpoch() { return *m_playerHostEpoch; }
    audio::WebViewHostEpoch& youtubeWatchHostEpoch() { return *m_watchHostEpoch; }
    // The wish for the video site's sign-in window (the linked-accounts page asks for it).
    audio::YouTubeSignIn& youtubeSignIn() { return m_youtubeSignIn; }

    // The member avatars of the library rail that take dropped songs: one registry for the run.
    ui::LibraryAvatarDropRegistry& libraryAvatarDropRegistry() { return m_libraryAvatarDropRegistry; }

private:
    void connectCoverCredentials();

    // Declared first so they outlive every holder that reads time or the store.
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<SecureStore> m_store;
    ForwardingUrlOpener m_urlOpener;

    RoomNotifier m_room;
    LibraryNotifier m_library;
    PlaylistsNotifier m_playlists;
    PlanTemplatesLoadedNotifier m_planTemplatesLoaded;
    RoundsNotifier m_rounds;
    HeatsNotifier m_heats;
    SocialsNotifier m_socials;
    LinkedAccountsNotifier m_linkedAccounts;
    RoomListNotifier m_roomList;
    RoomPlaybackNotifier m_roomPlayback;
    PlaybackCommandNotifier m_playbackCommand;
    YouTubeBridgeStateNotifier m_youtubeBridgeState;
    AppleMusicBridgeStateNotifier m_appleMusicBridgeState;

    LibraryTileSizeNotifier m_libraryTileSize;
    RecentFoldersNotifier m_recentFolders;
    RightPaneWidthNotifier m_rightPaneWidth;
    HiddenPlaylistIdsNotifier m_hiddenAppleMusicPlaylistIds;
    LibraryRowDensityNotifier m_libraryRowDensity;
    DismissedFlagNotifier m_nowPlayingHintDismissed;
    DismissedFlagNotifier m_queueGestureTipDismissed;

    RoomDestinationNotifier m_roomDestination;
    RoomTabIndex m_roomTabIndex;
    DesktopPaneIndex m_desktopPaneIndex;
    LibrarySearchActive m_librarySearchActive;
    LibrarySearchFocusSignal m_librarySearchFocusSignal;
    LibraryFolderJumpSignal m_libraryFolderJumpSignal;
    QueuePanelAnchor m_queuePanelAnchor;

    PendingJoinNotifier m_pendingJoin;
    PendingImportUrlNotifier m_pendingImportUrl;
    LibraryMountedNotifier m_libraryMounted;
    LastImportFolder m_lastImportFolder;
    PlanRecentsNotifier m_planRecents{*m_store, m_scheduler->clock()};

    ServerUrlNotifier m_serverUrl;
    DeviceIdProvider m_deviceId;
    BridgeTokenCache m_bridgeTokens;
    AuthService m_auth;
    InitialSessionProvider m_initialSession;
    WsClientFactory m_wsClientFactory;
    audio::AudioDeckFactory m_audioDeckFactory;
    std::unique_ptr<ConnectionController> m_connection;
    ViewedLibraryOwnerNotifier m_viewedLibraryOwner{m_room};
    std::unique_ptr<SessionValues> m_sessionValues;
    std::unique_ptr<ViewedLibraries> m_viewedLibraries;
    std::unique_ptr<UploadQueueController> m_uploadQueue;
    std::unique_ptr<screens::LadderPhaseNotifier> m_ladderPhase;
    PlaybackClockModeNotifier m_playbackClockMode{*m_store};
    WaveformPeaksStore m_waveformPeaks{*m_scheduler};
    SettableHolder<std::int64_t> m_lastFadeDurationMs{5000};
    SettableHolder<std::optional<audio::PlaybackModeChoice>> m_lastContinueChoice{std::nullopt};
    std::unique_ptr<audio::KeepAwakeBackend> m_keepAwakeBackend;
    std::unique_ptr<audio::KeepAwakeController> m_keepAwake;
    ui::LibraryAvatarDropRegistry m_libraryAvatarDropRegistry;
    std::unique_ptr<ui::FilePicker> m_filePicker = std::make_unique<ui::DialogFilePicker>();
    std::function<bool()> m_hasHoverPointer = ui::hasHoverPointer;
    std::unique_ptr<audio::YouTubeDriver> m_youtube;
    std::unique_ptr<audio::AppleMusicDriver> m_apple;
    std::unique_ptr<audio::WebViewHostEpoch> m_playerHostEpoch;
    std::unique_ptr<audio::WebViewHostEpoch> m_watchHostEpoch;
    audio::YouTubeSignIn m_youtubeSignIn;
    // Last: it reads the session, the holders and the server address until it ends.
    std::unique_ptr<audio::PlayerController> m_player;
};

} // namespace fc
