#pragma once
// PlayerController: the playback engine of one device, published as one PlayerState.
//
// On the master device (whose connection id is the room's master connection id) it plays the
// room's active queue item: uploaded songs on a local deck, from the audio cache or streamed from
// the server while the cache fills; streaming songs on the server's player pages; breaks as a
// countdown clock; anything it cannot play as an unsupported item. It never moves the queue by
// itself, and it reports its playback to the room every second and after every change. On every
// other device it mirrors the master's relayed report, moving the position on by itself between
// reports, and forwards transport requests.
//
// The controller is a thin coordinator: it follows the room (role, active item, transport flag,
// queue growth), chooses how an item loads, and routes the transport to the collaborator that owns
// each rule, each with its own state (docs/ARCHITECTURE.md has the table):
//   DeckPlayer        the deck of uploaded songs, its loads, de-clicked seeks and the fader
//   StreamingBridges  songs on the video and Apple Music bridges, their reports, the next video's cue
//   BreakRunner       breaks: countdown, count-ins, clap waits, filler music and the lead-in
//   FadeFollower      the fade-out of the playing song and the natural end of an item
//   QueueAdvancer     what plays next by the room's playback mode
//   SpeedControl      the speed stream to the room and the deck's rate glide
//   ScrubThrottle     the seeks of a scrub bar drag
//   MemberMirror      a member's view of the master's report
//   StatePusher       the master's report to the room
//   StallActions      the stall watchdog and its reloads, skips and remounts
//   DisplayAwakeHold  the display kept awake while this device plays
// and the shared kernel (EngineCore): the role, the current load's bookkeeping and the
// expectations that hold local changes against reports.
//
// Role: a member until the first room that names this device's connection as the master; the role
// changes only on a room update. A device that loses the role fades its deck out over 300 ms, stops
// reporting, and drops every load in flight; one that gains it loads the active item afresh at the
// position it was mirroring.
//
// Everything runs on the UI thread.

#include "audio/engine/break_runner.h"
#include "audio/engine/deck_player.h"
#include "audio/engine/display_awake.h"
#include "audio/engine/engine_core.h"
#include "audio/engine/fade_follower.h"
#include "audio/engine/member_mirror.h"
#include "audio/engine/player_inputs.h"
#include "audio/engine/queue_advancer.h"
#include "audio/engine/scrub_throttle.h"
#include "audio/engine/speed_control.h"
#include "audio/engine/stall_actions.h"
#include "audio/engine/state_pusher.h"
#include "audio/engine/streaming_bridges.h"
#include "audio/engine/player_state.h"
#include "state/value_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace fc::test {
struct PlayerControllerProbe;
}

namespace fc::audio {

// How an item loads on the master, in this order: a streaming song through the bridges (or, with no
// video bridge on this device, as unsupported), a break on the break clock, an uploaded song on the
// deck, anything else as unsupported.
enum class LoadRoute { streaming, spacer, uploaded, unsupported };
LoadRoute loadRouteOf(const protocol::QueueItem& item, bool hasVideoBridge);

// What the master does with a relayed transport request.
enum class RelayedCommand { play, pause, seek, next, ignore };
RelayedCommand relayedCommandOf(const std::string& kind, bool hasPosition);

class PlayerController final : public ValueHolder<PlayerState>, private PlayerStateSink {
public:
    static constexpr Millis kRoleLossFade{300};
    static constexpr Millis kSoftFade{3'000};
    static constexpr Millis kDeclickStep = DeckPlayer::kDeclickStep;

    explicit PlayerController(PlayerInputs inputs, QObject* parent = nullptr);
    ~PlayerController() override;

    // ---- transport ------------------------------------------------------------------------------
    // The operations behind the play/pause button, the scrub bar, the previous/next buttons, the
    // speed controls and the keyboard shortcuts. Any device may call them: on a member they show the
    // change at once and send the request the master carries out; on the master they act on the
    // deck, the bridges or the break clock and report.
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> seek(Millis position);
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
    // A position asked for while the scrub bar is dragged (see ScrubThrottle); the drag's final
    // seek() applies its position at once and ends the scrub.
    void scrubTo(Millis position);
    // Clears the state's error, if there is one.
    void clearError();

    // The live speed while a control moves, the final one of a change, a step and the reset (see
    // SpeedControl).
    void setSpeed(double speed);
    void commitSpeed(double speed);
    void nudgeSpeed(double step);
    void resetSpeed();

    // ---- the platform ---------------------------------------------------------------------------
    // Streaming songs (video, Spotify, Apple Music resolved to a video) play through `driver` from
    // now on; it must outlive the controller. Without one the master shows them as unsupported.
    void setYouTubeDriver(YouTubeDriver* driver);
    // Apple Music songs play through `driver` while the server has Apple Music configured
    // (`configured`) and the driver is ready; otherwise, and when a start is refused, through their
    // resolved video. Both must outlive the controller.
    void setAppleMusicDriver(AppleMusicDriver* driver, std::function<bool()> configured);
    // The hidden web-view hosts a stalled streaming song may remount (either may be none); they must
    // outlive the controller.
    void setWebViewEpochs(WebViewHostEpoch* playerHost, WebViewHostEpoch* watchHost);

    // ---- observation ----------------------------------------------------------------------------
    bool isMaster() const { return m_core.isMaster(); }
    // The deck that plays uploaded songs now (none before the first one), and the deck fading out.
    AudioDeck* deck() const { return m_deck.deck(); }
    AudioDeck* fadingDeck() const { return m_deck.fadingDeck(); }
    // The item queued on the deck to follow the song that plays, if any.
    const std::optional<std::string>& queuedItemId() const { return m_deck.queuedItemId(); }
    // The natural end of the current item has been handled (a finished fade or a streaming song's
    // end); it blocks a second advance until the next load.
    bool itemEnded() const { return m_core.load.itemEnded; }
    // Called whenever the engine hands over to what follows the current item (tests count these).
    void setAdvanceObserver(std::function<void()> observer) { m_advancer.setObserver(std::move(observer)); }

private:
    friend struct fc::test::PlayerControllerProbe;

    // PlayerStateSink
    const PlayerState& state() const override { return value(); }
    void update(const PlayerState::Changes& changes) override;
    void set(PlayerState state) override;
    void followDisplayAwake();

    // room lifecycle
    void onRoomChanged();
    void loseMaster();
    QCoro::Task<> syncToActive(protocol::Ptr<protocol::Room> room);
    QCoro::Task<> goIdle();
    void syncTransport(const protocol::Room* previous, const protocol::Room* next);
    void maybeAutoStartOnQueueGrowth(const protocol::Room* previous, const protocol::Room* next);
    void prefetchQueue(const protocol::Room* room);
    void preloadNext(const protocol::Room* room);
    bool shouldSoftFadeOutgoing(const protocol::QueueItem& item) const;

    // loading
    QCoro::Task<> loadItem(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, bool autoplay,
                           std::int64_t startAtMs = 0, std::optional<QString> statusNote = std::nullopt);
    QCoro::Task<> loadSpacer(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, bool autoplay,
                             std::int64_t startAtMs);
    QCoro::Task<> loadUnsupported(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation);
    QCoro::Task<> startFreshLoad(protocol::Ptr<protocol::QueueItem> item);
    // The stalled active item again, at `atMs`, with the stall's note.
    void reloadStalled(std::int64_t atMs);
    // The active item loaded again at `atMs` with `statusNote` shown meanwhile; it plays as `autoplay`
    // says, or as the master means it to when not given.
    void reopenActive(std::int64_t atMs, std::optional<QString> statusNote, std::optional<bool> autoplay = std::nullopt);

    // transport
    QCoro::Task<> seekTo(Millis position);
    void restartCurrentInPlace(bool play);
    void onDeckCompleted();
    // The deck found no sound output.
    void onNoSoundOutput();
    void onPlaybackCommand();
    void onRoomPlaybackChanged();

    PlayerInputs m_in;
    EngineCore m_core;
    DisplayAwakeHold m_awake;
    DeckPlayer m_deck;
    StreamingBridges m_streams;
    BreakRunner m_breaks;
    FadeFollower m_fades;
    QueueAdvancer m_advancer;
    SpeedControl m_speed;
    ScrubThrottle m_scrub;
    MemberMirror m_mirror;
    StallActions m_stalls;
    StatePusher m_pusher;

    protocol::Ptr<protocol::Room> m_room;                   // the room last seen
    std::shared_ptr<const RoomPlaybackSnapshot> m_snapshot; // the relayed report last seen
};

} // namespace fc::audio
