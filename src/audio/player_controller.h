#pragma once
// PlayerController: the playback engine of one device, published as one PlayerState.
//
// On the master device (whose connection id is the room's master connection id) it plays the
// room's active queue item: uploaded songs on a local deck, from the audio cache or streamed from
// the server while the cache fills; breaks as a countdown clock; anything it cannot play as an
// unsupported item. It never moves the queue by itself, and it reports its playback to the room
// every second and after every change. On every other device it mirrors the master's relayed
// report, moving the position on by itself between reports, and forwards transport requests.
//
// Role: a member until the first room that names this device's connection as the master; the role
// changes only on a room update. A device that loses the role fades its deck out over 300 ms, stops
// reporting, and drops every load in flight; one that gains it loads the active item afresh at the
// position it was mirroring.
//
// Every asynchronous step of a load carries the load generation it began with and ends quietly once
// a newer load (or a role change) has moved the generation on, so the newest room always wins.
// Streaming songs (video, Spotify, Apple Music resolved to a video) play through the video bridge's
// driver (setYouTubeDriver; without one the master shows them as unsupported), Apple Music songs on
// their own bridge when it can play them (setAppleMusicDriver); a member mirrors them like any other
// item.
//
// The deck is made on first use, so a device that never plays never loads the audio back end.
// Everything runs on the UI thread.

#include "audio/apple_music_driver.h"
#include "audio/audio_deck.h"
#include "audio/beep_player.h"
#include "audio/bridge_transport.h"
#include "audio/fade_envelope.h"
#include "audio/microphone.h"
#include "audio/playback_seams.h"
#include "audio/playback_watchdog.h"
#include "audio/player_state.h"
#include "audio/serial_chain.h"
#include "audio/transition_fader.h"
#include "audio/web_view_host_epoch.h"
#include "audio/youtube_driver.h"
#include "protocol/room.h"
#include "session/connection_controller.h"
#include "state/expected_field.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fc::test {
struct PlayerControllerProbe;
}

namespace fc::audio {

class ClapListener;
class FillerEngine;

// A pausable countdown of a break: elapsed = what earlier runs accumulated, plus the current run.
class SpacerClock {
public:
    void start(Millis duration, Millis elapsed, Millis now)
    {
        m_duration = duration;
        m_runStart = now;
        m_accumulated = elapsed;
        m_running = true;
    }
    // Folds the current run in and stops; the elapsed time.
    Millis pause(Millis now)
    {
        if (m_running) {
            m_accumulated += now - m_runStart;
            m_running = false;
        }
        return m_accumulated;
    }
    void stop() { m_running = false; }
    Millis elapsed(Millis now) const { return m_accumulated + (m_running ? now - m_runStart : Millis(0)); }
    bool running() const { return m_running; }

private:
    Millis m_duration{0};
    Millis m_runStart{0};
    Millis m_accumulated{0};
    bool m_running = false;
};

// What the controller reads and commands; each must outlive it.
struct PlayerInputs {
    PlaybackSeams seams;
    ConnectionController& connection;            // the session state (connection id, protocol) and commands
    const RoomNotifier& room;
    const RoomPlaybackNotifier& roomPlayback;    // the master's report as relayed to this member
    const PlaybackCommandNotifier& playbackCommand; // members' requests relayed to this master
    const ValueHolder<QString>& serverUrl;       // the room session's address; blobs come from its HTTP base
    // Break music: the own library and playlists it is chosen from (none: breaks stay silent), and
    // the microphone a clap break listens to (none: the system's).
    const LibraryNotifier* library = nullptr;
    const PlaylistsNotifier* playlists = nullptr;
    MicrophoneFactory microphone{};
};

class PlayerController final : public ValueHolder<PlayerState> {
public:
    static constexpr Millis kStatePushInterval{1'000};
    static constexpr Millis kMirrorInterval{250};
    static constexpr Millis kOpenLimit{15'000};
    static constexpr Millis kExpectHold{1'500};
    static constexpr Millis kRoleLossFade{300};
    static constexpr Millis kSoftFade{3'000};
    static constexpr Millis kSpacerTick{100};
    // A relayed position that lies behind the shown one by less than this is not applied while
    // playing (no small backward jumps); two positions this close count as the same expectation.
    static constexpr std::int64_t kBackwardToleranceMs = 1'500;
    static constexpr std::int64_t kPositionSameMs = 2'000;

    explicit PlayerController(PlayerInputs inputs, QObject* parent = nullptr);
    ~PlayerController() override;

    // ---- transport ------------------------------------------------------------------------------
    // On a member these show the change at once and send the request the server relays to the
    // master; on the master they act on the deck or the break clock and report.
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> seek(Millis position);
    // Clears the state's error, if there is one.
    void clearError();

    // ---- observation ----------------------------------------------------------------------------
    bool isMaster() const { return m_isMaster; }
    // The deck that plays uploaded songs now (none before the first one), and the deck fading out.
    AudioDeck* deck() const { return m_deck.get(); }
    AudioDeck* fadingDeck() const { return m_fader.fading(); }

    // ---- fades and count-ins ----------------------------------------------------------------------
    // Called whenever the engine hands over to what follows the current item (tests count these).
    void setAdvanceObserver(std::function<void()> observer) { m_advanceObserver = std::move(observer); }

    // ---- queue advance, transport and speed -----------------------------------------------------
    // The operations behind the play/pause button, the scrub bar, the previous/next buttons, the
    // speed controls and the keyboard shortcuts. Any device may call them: on a member they show
    // the change at once and send the request the master carries out.
    static constexpr Millis kScrubInterval{140};      // at most one seek per interval while dragging
    static constexpr Millis kSpeedStreamInterval{150}; // at most one speed message per interval
    static constexpr Millis kRateGlideInterval{30};   // one step of the deck's rate glide
    static constexpr Millis kDeclickStep{10};         // one step of the volume ramp after a seek

    // Flips play/pause: the button shows the new flag at once, the room's playing flag follows
    // ("set_playing"; below protocol 5 a member also sends the play or pause request), and the
    // master plays or pauses. A member's flag is held against stale reports for 1.5 s.
    QCoro::Task<> togglePlayPause();
    // The next item by the room's playback mode (the master decides; a member only asks it).
    void next();
    // The item before the active one; nothing on the first.
    void prev();
    // Selects the item `places` away from the active one (the first for a forward step when there
    // is no active item); a target outside the queue does nothing.
    void stepQueue(int places);
    // A position asked for while the scrub bar is dragged: the first is applied at once, later ones
    // at most every kScrubInterval with only the latest kept, and never to another item than the
    // one it was asked for. The drag's final seek() applies its position at once and ends the scrub.
    void scrubTo(Millis position);
    // The live speed while a control moves: clamped to 0.7..1.3, snapped to 1.0 within 0.005,
    // shown at once, sent to the room at most every kSpeedStreamInterval (first and latest value,
    // changes of 0.0005 or more), and glided into on the deck over about 300 ms.
    void setSpeed(double speed);
    // The final speed of a change (end of a drag, a key, a reset): sent at once. It changes neither
    // the state nor the deck: callers either called setSpeed before or pass the speed shown.
    void commitSpeed(double speed);
    // setSpeed of the shown speed plus `step`, rounded to hundredths; reaches the room through the
    // speed stream (no commit).
    void nudgeSpeed(double step);
    // Back to normal speed, committed.
    void resetSpeed();

private:
    // room lifecycle
    void onRoomChanged();
    bool computeIsMaster(const protocol::Room* room) const;
    void loseMaster();
    QCoro::Task<> syncToActive(protocol::Ptr<protocol::Room> room);
    void syncTransport(const protocol::Room* previous, const protocol::Room* next);
    void maybeAutoStartOnQueueGrowth(const protocol::Room* previous, const protocol::Room* next);
    void prefetchQueue(const protocol::Room* room);
    void mirrorItem(const protocol::Ptr<protocol::QueueItem>& item);
    void applySpeedFromQueueItem(const protocol::QueueItem& item);

    // loading
    static protocol::Ptr<protocol::QueueItem> resolveActive(const protocol::Room* room);
    static std::optional<std::string> trackKey(const protocol::QueueItem* item);
    std::uint64_t beginLoad(const protocol::QueueItem* item);
    bool isCurrentLoad(std::uint64_t generation, const std::string& itemId) const;
    bool shouldSoftFadeOutgoing(const protocol::QueueItem& item) const;
    QCoro::Task<> loadItem(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, bool autoplay,
                           std::int64_t startAtMs = 0, std::optional<QString> statusNote = std::nullopt);
    QCoro::Task<> loadUploaded(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, bool autoplay,
                               std::int64_t startAtMs, std::optional<QString> statusNote);
    QCoro::Task<> loadSpacer(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, bool autoplay,
                             std::int64_t startAtMs);
    QCoro::Task<> loadUnsupported(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation);
    QCoro::Task<> startFreshLoad(protocol::Ptr<protocol::QueueItem> item);
    // Opens the source on the deck, failing with the time-out text after kOpenLimit.
    QCoro::Task<> openWithLimit(AudioDeck& deck, QString source, bool isFile, std::optional<Millis> start);
    QCoro::Task<> stopDeck();
    QString httpBase() const;

    // the deck
    AudioDeck& ensureDeck();
    void attachStreams();
    void detachStreams();
    void retireDeckToFader(Millis fade);

    // breaks
    void startSpacerCountdown(Millis length, Millis elapsed);
    void stopSpacerCountdown();
    Millis pauseSpacerCountdown();
    void tickSpacer();
    void finishSpacer();
    Millis spacerLength() const;

    // queue advance (what plays after the current item): filled in with the playback modes
    void advanceForCurrentMode();
    void ensurePlayingIntent();

    // report and mirror
    void pushState();
    void ensureStatePushTimer();
    void stopStatePushTimer();
    void onRoomPlaybackChanged();
    void onPlaybackCommand();
    void syncMirrorTicker();
    void tickMirror();

    void update(const PlayerState::Changes& changes) { replace(value().copyWith(changes)); }
    void set(PlayerState state) { replace(std::move(state)); }
    Millis monotonicNow() const { return m_in.seams.scheduler.clock().now(); }
    Scheduler& scheduler() { return m_in.seams.scheduler; }

    PlayerInputs m_in;

    std::unique_ptr<AudioDeck> m_deck;
    QList<QMetaObject::Connection> m_deckLinks;
    TransitionFader m_fader;

    protocol::Ptr<protocol::Room> m_room;                  // the room last seen
    std::shared_ptr<const RoomPlaybackSnapshot> m_snapshot; // the relayed report last seen
    bool m_isMaster = false;

    std::optional<std::string> m_loadedItemId;
    std::optional<std::string> m_loadedTrackKey;
    std::uint64_t m_loadGeneration = 0;
    std::optional<std::pair<std::string, std::int64_t>> m_resumeHint;
    bool m_remoteStarted = false;
    bool m_loadFailed = false;
    bool m_playIntent = false;
    bool m_parkedAtQueueEnd = false;
    bool m_autoAdvanceIntent = false;
    double m_fadeGain = 1.0;
    bool m_itemEnded = false;
    bool m_rewindPending = false;

    ExpectedField<Millis> m_expectedPosition;
    ExpectedField<bool> m_expectedPlaying;
    ExpectedField<bool> m_expectedPlaylistPlaying;

    SpacerClock m_spacerClock;
    std::unique_ptr<Timer> m_spacerTimer;

    std::unique_ptr<Timer> m_statePushTimer;
    std::unique_ptr<Timer> m_mirrorTimer;
    std::int64_t m_mirrorAnchorMs = 0;
    std::int64_t m_mirrorAnchorAtMs = 0;

    // ---- fades and count-ins ----------------------------------------------------------------------
    // The fade envelope of the active item at `position` of a song of `length`; none without a room.
    std::optional<FadeEnvelope> computeFade(Millis position, std::optional<Millis> length) const;
    // Every position event of the deck while not loading: follows the envelope and ends the song once
    // it has run out.
    void applyUploadFade(Millis position);
    void setupCountdownBeeps(Millis length, Millis elapsed);
    void maybeFireCountdownBeeps(Millis elapsed);
    // One beep on the beep player (made on first use).
    void soundBeep();

    std::int64_t m_countInBeeps = 0;
    std::int64_t m_beepsFired = 0;
    std::int64_t m_beepIntervalMs = 800;
    std::unique_ptr<BeepPlayer> m_beepPlayer;
    std::function<void()> m_advanceObserver;

    // ---- queue advance, transport and speed -----------------------------------------------------
    // queue advance (player_controller_advance.cpp)
    void advanceLinear(const protocol::Room& room, bool wrap);
    void advanceLinearOrRepeatLast(const protocol::Room& room);
    void advanceRandom(const protocol::Room& room, bool repeat);
    // Rewinds the current item and plays it again (`play`) or stops there.
    void restartCurrentInPlace(bool play);
    QCoro::Task<> restartUploadDeck(bool play);
    // True while a restart in place still waits for its rewind: the position has not left the end
    // zone (the last 500 ms) yet, so the fade steps must not take the item for ended again.
    bool awaitingRewind(Millis position, std::optional<Millis> duration);

    std::set<std::string> m_randomPlayed;        // played in the random modes; pruned to the queue
    std::optional<std::string> m_rerollItemId;   // the item whose random song was asked to be re-drawn

    // transport (player_controller_transport.cpp)
    QCoro::Task<> seekTo(Millis position);
    // Seeks the deck after the seeks before it; while playing, silent during the jump and ramped
    // back to the fade gain in three kDeclickStep steps.
    QCoro::Task<> seekDeckDeclicked(Millis position);
    QCoro::Task<> seekDeckStep(Millis position);
    void tickScrub();
    void flushScrub();
    void stopScrub();

    SerialChain m_seekChain;
    std::unique_ptr<Timer> m_scrubTimer;
    std::optional<Millis> m_pendingScrub;
    std::optional<std::string> m_scrubItemId;

    // speed (player_controller_speed.cpp)
    void streamSpeed(double speed);
    void sendStreamedSpeed();
    void stopSpeedStream();
    void glideDeckRate(double rate);
    void rateGlideStep();
    void stopRateGlide();
    // The rate of a streaming bridge; nothing for the local deck (it glides instead).
    void applyBridgeRate(double rate);

    ExpectedField<double> m_expectedSpeed{m_in.seams.scheduler.clock(), kExpectHold,
                                          [](const double& a, const double& b) { return std::abs(a - b) < 0.001; }};
    std::unique_ptr<Timer> m_speedStreamTimer;
    std::optional<double> m_streamedSpeed;
    std::optional<std::string> m_speedStreamItemId;
    std::optional<double> m_lastSentSpeed;
    std::unique_ptr<Timer> m_rateGlideTimer;
    std::optional<double> m_rateGlideTarget;
    std::optional<double> m_deckRate;

    // ---- clap breaks, break music and the lead-in (player_controller_breaks.cpp) -----------------
    // A clap break listens (master only, only while playing) until a clap or until its length
    // runs out, then counts in with 800 ms beeps and ends. Filler music plays under breaks that
    // use it, rises under a song fading out before such a break, and tails out under the next song.
    friend struct fc::test::PlayerControllerProbe;
    ClapListener& clap();
    bool clapRunning() const;
    void startClapWait(const protocol::QueueItem& item, Millis length);
    void onClapDetected();
    void onClapUnavailable(const QString& reason);
    void runCountInThenAdvance();
    void stopClapWait();
    // One count-in beep after a clap (the beep player sounds it).
    void countInBeep();
    FillerEngine& filler();
    Millis spacerRemainingMs() const;
    void syncSpacerControlFlags();
    // Song volume below 1 while a fade runs: the filler of the next break rises as 1 − volume.
    void maybeDriveLeadIn(Millis remainingFade, double songVolume);
    static protocol::Ptr<protocol::QueueItem> upcomingLinearSpacer(const protocol::Room& room);
    // Hooks of loading, transport and role changes.
    bool prepareBreakMusic(const protocol::QueueItem& item);
    void startBreakMusic(const protocol::Ptr<protocol::QueueItem>& item, bool adoptLeadIn, Millis rest);
    void handOverBreakMusic(const protocol::QueueItem* next);
    void applyFillerEnvelope(Millis elapsed);
    void beginFillerTailOut();
    void pauseBreakMusic(bool onBreak);
    void resumeBreakMusic(bool onBreak);
    void stopBreakMusicAndClap();
    void disposeBreakMusicAndClap();

    std::unique_ptr<ClapListener> m_clapListener;
    std::unique_ptr<Timer> m_clapTimeout;
    std::vector<std::unique_ptr<Timer>> m_countInTimers;
    std::function<void()> m_countInBeepProbe;
    std::unique_ptr<FillerEngine> m_filler;
    std::optional<std::string> m_leadInItemId;

    // ---- the video bridge (player_controller_streaming.cpp) ---------------------------------------
public:
    // Streaming songs (video, Spotify, Apple Music resolved to a video) play through `driver` from
    // now on; it must outlive the controller. Without one the master shows them as unsupported.
    void setYouTubeDriver(YouTubeDriver* driver);
    // The natural end of the current item has been handled (a finished fade or a streaming song's
    // end); it blocks a second advance until the next load.
    bool itemEnded() const { return m_itemEnded; }

private:
    static constexpr Millis kRemoteStartLimit{15'000};
    // A streaming song counts as ended this close before its end.
    static constexpr std::int64_t kRemoteEndZoneMs = 500;
    using VideoResolve = std::function<QCoro::Task<std::optional<QString>>()>;

    QCoro::Task<> loadStreaming(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                                std::optional<QString> statusNote);
    // A streaming song's load begins: a fresh state, loading and playing at the start position with
    // the item's speed (returned), the fade and end flags cleared.
    double beginRemoteLoad(const protocol::Ptr<protocol::QueueItem>& item, PlaybackSupport support, std::int64_t startAtMs,
                           const std::optional<QString>& statusNote);
    QCoro::Task<> loadViaYouTube(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                                 std::optional<QString> statusNote, std::optional<QString> videoId, VideoResolve resolve);
    void armRemoteStartTimeout(std::uint64_t generation, std::string itemId);
    void maybeCueNextYouTube(const protocol::Room* room);
    QCoro::Task<std::optional<QString>> resolveCueVideoId(protocol::Ptr<protocol::QueueItem> item);
    QCoro::Task<> cueNextVideo(protocol::Ptr<protocol::QueueItem> item);
    void onYouTubeDriverChanged();
    // The bridge that plays songs of `support` here: the video bridge's driver or the Apple Music
    // driver; none for the local kinds, or while that driver is not set.
    BridgeTransport* bridgeOf(PlaybackSupport support) const;
    void applyRemoteFade(bool bridgePlaying, Millis position, const std::function<void(double)>& setVolume,
                         PlaybackSupport support, bool previousPlaying);
    std::optional<std::string> degradedContext() const;
    // The streaming item that is replaced or removed: fade it out or pause it on its bridge, unless
    // `incoming` takes that bridge over.
    QCoro::Task<> releaseOutgoingStream(const protocol::QueueItem* incoming, bool softFade);

    YouTubeDriver* m_youtube = nullptr;
    QMetaObject::Connection m_youtubeLink;
    YouTubeDriverState m_lastYouTubeState;
    std::optional<std::string> m_cuedNextKey;
    std::unique_ptr<Timer> m_remoteStartTimer;

    // ---- stall watchdog (player_controller_watchdog.cpp) --------------------------------------------
public:
    // The hidden web-view hosts a stalled streaming song may remount (either may be none); they must
    // outlive the controller.
    void setWebViewEpochs(WebViewHostEpoch* playerHost, WebViewHostEpoch* watchHost);

private:
    // One observation, run by the report timer right after the report.
    void checkStall();
    void retryStalled();
    void skipStalled();
    void remountStalledWebView();

    PlaybackWatchdog m_watchdog;
    WebViewHostEpoch* m_playerHostEpoch = nullptr;
    WebViewHostEpoch* m_watchHostEpoch = nullptr;

    // ---- the Apple Music bridge (player_controller_apple.cpp) ---------------------------------------
public:
    // Apple Music songs play through `driver` while the server has Apple Music configured
    // (`configured`) and the driver is ready; otherwise, and when a start is refused, through their
    // resolved video. Both must outlive the controller.
    void setAppleMusicDriver(AppleMusicDriver* driver, std::function<bool()> configured);

private:
    bool appleMusicPlayable() const;
    QCoro::Task<> loadViaAppleMusic(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation,
                                    std::int64_t startAtMs, std::optional<QString> statusNote, VideoResolve fallback);
    void onAppleDriverChanged();

    AppleMusicDriver* m_apple = nullptr;
    std::function<bool()> m_appleConfigured;
    QMetaObject::Connection m_appleLink;
    AppleMusicDriverState m_lastAppleState;
};

} // namespace fc::audio
