/*
 * Turns room updates, transport calls and deck events into actions on one playback state. A room
 * update settles the device's role first, then syncs the active item, then the playing flag, then
 * the downloads of queued uploads. Loads and transport calls are coroutines, so the room, the role
 * or the controller itself can change at each suspension. A load therefore takes a generation
 * number and compares it after waiting, and a QPointer tells whether the controller still exists.
 * The master acts on its deck, bridges or break clock and then pushes a report, while a member
 * changes its shown state and sends a request.
 */
#include "audio/engine/player_controller.h"

#include "audio/engine/engine_steps.h"
#include "audio/rules/queue_advance.h"
#include "l10n/app_localizations.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;

// Maps the relayed word to an action; matching is exact, so "Play" is ignored like any unknown
// word. A "seek" without a position is ignored too, which lets onPlaybackCommand read the position
// without checking again.
RelayedCommand relayedCommandOf(const std::string& kind, bool hasPosition)
{
    if (kind == "play")
        return RelayedCommand::play;
    if (kind == "pause")
        return RelayedCommand::pause;
    if (kind == "seek")
        return hasPosition ? RelayedCommand::seek : RelayedCommand::ignore;
    if (kind == "next")
        return RelayedCommand::next;
    return RelayedCommand::ignore;
}

// Collaborators reach each other through these callbacks instead of holding references to one
// another. Some name members that are built later, as the deck's positionStep names m_fades, so a
// callback must not run before the constructor body. Members are built in the order the class
// declares them: m_in comes before m_core, which is built from it.
PlayerController::PlayerController(PlayerInputs inputs, QObject* parent)
    : ValueHolder<PlayerState>(PlayerState(), parent)
    , m_in(std::move(inputs))
    , m_core(m_in, *this)
    , m_awake(m_in.keepAwake)
    , m_deck(m_core, {.positionStep = [this](Millis position) { m_fades.followDeck(position); },
                      .completed = [this] { onDeckCompleted(); },
                      .nextStarted = [this] { onDeckCompleted(); },
                      .rateApplied = [this](double rate) { m_speed.noteDeckRate(rate); },
                      .cacheArrived = [this] { reopenActive(value().position().count(), value().error()); },
                      .outputUnavailable = [this] { onNoSoundOutput(); }})
    , m_streams(m_core, {.stopDeck = [this] { return m_deck.stop(); },
                         .followFade =
                             [this](PlaybackSupport support, bool playing, bool previousPlaying, Millis position,
                                    const std::function<void(double)>& setVolume) {
                                 m_fades.followBridge(support, playing, previousPlaying, position, setVolume);
                             }})
    , m_breaks(m_core, {.songFollows = [this](std::unique_ptr<AudioDeck> deck,
                                              const Ptr<QueueItem>& item) { m_deck.adoptFollowed(std::move(deck), item); }})
    , m_fades(m_core, {.deck = [this] { return m_deck.deck(); },
                       .leadIn = [this](Millis remaining, double volume) { m_breaks.driveLeadIn(remaining, volume); }})
    , m_advancer(m_core, {.restartInPlace = [this](bool play) { restartCurrentInPlace(play); }})
    , m_speed(m_core, {.deck = [this] { return m_deck.deck(); },
                       .bridge = [this] { return m_streams.bridgeOf(value().support()); }})
    , m_scrub(m_core, [this](Millis position) { return seekTo(position); })
    , m_mirror(m_core)
    , m_stalls(m_core, {.youtube = [this] { return m_streams.youtube(); },
                        .reload = [this](std::int64_t atMs) { reloadStalled(atMs); },
                        .restartInPlace = [this](bool play) { restartCurrentInPlace(play); }})
    , m_pusher(m_core, {.stalled = [this] { return m_stalls.stalled(); },
                        .degraded = [this] { return m_streams.degradedContext(); },
                        .afterTick = [this] { m_stalls.check(); }})
{
    m_core.advance = [this] { m_advancer.advance(); };
    m_core.pushState = [this] { m_pusher.push(); };
    connect(&m_in.room, &StateHolder::changed, this, &PlayerController::onRoomChanged);
    connect(&m_in.roomPlayback, &StateHolder::changed, this, &PlayerController::onRoomPlaybackChanged);
    connect(&m_in.playbackCommand, &StateHolder::changed, this, &PlayerController::onPlaybackCommand);
    // Taken before any change signal arrives, so the first relayed report is compared with the one
    // that stood at construction.
    m_snapshot = m_in.roomPlayback.value();
    // The room as it stands now counts as the first update.
    onRoomChanged();
}

PlayerController::~PlayerController()
{
    // Everything is stopped here, while all members still exist, because the callbacks lead from
    // one member into another. The deck goes last: the bridges' stopDeck and the fades' deck
    // callback both refer to it.
    m_awake.follow(false);
    m_speed.stop();
    m_scrub.stop();
    // Loads still in flight end quietly if a deck's release resumes them.
    ++m_core.load.generation;
    m_core.role.relinquish();
    m_streams.stop();
    m_pusher.stop();
    m_mirror.stop();
    m_breaks.stopCountdown();
    m_breaks.dispose();
    m_deck.dispose();
}

// ---- room lifecycle ---------------------------------------------------------------------------------

void PlayerController::onRoomChanged()
{
    // Both stay alive here: a command sent below may publish a newer room at once, re-entering.
    const Ptr<Room> next = m_in.room.value();
    // m_room is replaced before anything is sent, so an update that re-enters compares itself with
    // this room and not with the older one.
    const Ptr<Room> previous = std::exchange(m_room, next);
    switch (m_core.role.follow(next.get(), m_in.connection.value().connId())) {
    case RoleChange::lost:
        loseMaster();
        break;
    case RoleChange::gained:
        // Continue the song where this device was mirroring it.
        if (m_core.load.itemId)
            m_core.role.noteResume(*m_core.load.itemId, static_cast<std::int64_t>(value().position().count()));
        m_core.load.itemId.reset();
        m_core.load.trackKey.reset();
        break;
    case RoleChange::kept:
        break;
    }
    m_pusher.follow(m_core.isMaster());
    followDisplayAwake();

    // No room counts as playing. The expectation set by togglePlayPause has its say first, so a
    // room update sent before the toggle arrived does not flip the button back.
    const bool playlistPlaying = m_core.expect.playlistPlaying.resolve(next ? next->playing() : true);
    if (playlistPlaying != value().playlistPlaying())
        update({.playlistPlaying = playlistPlaying});

    // A QCoro task runs at once up to its first suspension. The sync has therefore already begun
    // the new load, or found the song unchanged, when syncTransport looks at the state.
    startDetached(syncToActive(next), QStringLiteral("player sync"));
    syncTransport(previous.get(), next.get());
    prefetchQueue(next.get());
}

void PlayerController::update(const PlayerState::Changes& changes)
{
    // Whether the display stays awake depends on the state, so it is worked out again after each
    // replacement, here and in set().
    replace(value().copyWith(changes));
    followDisplayAwake();
}

void PlayerController::set(PlayerState state)
{
    replace(std::move(state));
    followDisplayAwake();
}

void PlayerController::followDisplayAwake()
{
    m_awake.follow(keepsDisplayAwake(value(), m_core.isMaster()));
}

void PlayerController::loseMaster()
{
    m_stalls.reset();
    m_breaks.stopAll();
    ActiveLoad& load = m_core.load;
    // Loads waiting at a co_await find a different number when they resume and give up. One begun
    // as generation 7 now meets 8.
    ++load.generation;
    // These flags belong to a master's plans. Left set, an autoAdvanceIntent from this spell would
    // make a later sync start playing by itself.
    load.autoAdvanceIntent = false;
    load.parkedAtQueueEnd = false;
    load.playIntent = false;
    m_deck.expediteFade();
    m_deck.preload(nullptr);
    if (m_deck.busy())
        m_deck.retire(kRoleLossFade);
    m_breaks.syncFlags();
    // The lambda captures nothing and takes the task as a parameter, because parameters are kept
    // in the coroutine's frame. A capture would live in the temporary lambda and be gone when the
    // coroutine resumes. The wrapper also drops the bool result, giving startDetached a plain
    // task.
    if (BridgeTransport* bridge = m_streams.bridgeOf(value().support()))
        startDetached([](QCoro::Task<bool> pausing) -> QCoro::Task<> { co_await std::move(pausing); }(bridge->pause()),
                      QStringLiteral("bridge pause"));
}

// The room is taken by value: it is read again after the waits below, when m_room may already hold
// a newer one.
QCoro::Task<> PlayerController::syncToActive(Ptr<Room> room)
{
    QPointer<PlayerController> self(this);
    const Ptr<QueueItem> item = resolveActive(room.get());
    if (!item) {
        QCoro::Task<> idling = goIdle();
        co_await std::move(idling);
        co_return;
    }

    ActiveLoad& load = m_core.load;
    if (item->id() == m_advancer.rerollItemId())
        m_advancer.clearReroll(); // re-drawn: loaded again even when the same song came back
    else if (item->id() == load.itemId && trackKeyOf(item.get()) == load.trackKey) {
        // The same song of the same entry: it keeps playing; only its speed is taken over.
        m_speed.applyFromQueueItem(*item);
        m_streams.maybeCueNext(room.get());
        preloadNext(room.get());
        co_return;
    }

    // Both values are read before load.begin(), which makes the new item the current one.
    // Afterwards the outgoing id and track key could no longer be compared with the incoming ones.
    // An advance the engine made itself counts as autoplay even if the state does not show
    // playing.
    const bool softFade = shouldSoftFadeOutgoing(*item);
    const bool autoplay = value().playing() || load.autoAdvanceIntent;
    const std::uint64_t generation = load.begin(item.get());
    // A new item starts clean: the stall of the one before is not reported for it.
    m_stalls.reset();
    // Expectations belong to the outgoing song. A seek to 90,000 ms still being waited for would
    // otherwise hold back the position of the new one.
    m_core.expect.position.clear();
    m_core.expect.playing.clear();
    m_breaks.stopCountdown();
    m_breaks.handOver(item.get());

    // A member loads nothing: it shows the item from here on through the master's reports.
    if (!m_core.isMaster()) {
        m_mirror.mirror(item);
        co_return;
    }

    // Only an uploaded song that is open and has not run out is faded over three seconds beside
    // its successor. A song still loading or already completed has nothing left to fade.
    if (value().support() == PlaybackSupport::uploaded && !value().loading() && softFade && m_deck.deck()
        && m_deck.deck()->processingState() != AudioDeck::ProcessingState::completed)
        m_deck.retire(kSoftFade);
    if (m_streams.bridgeOf(value().support())) {
        QCoro::Task<> releasing = m_streams.releaseOutgoing(item.get(), softFade);
        co_await std::move(releasing);
        // self is tested first, as m_core is gone with the controller. A newer sync during the
        // wait has begun its own load, and this one must not load over it.
        if (!self || !m_core.isCurrentLoad(generation, item->id()))
            co_return;
    }

    // Asked for after the check above, so a sync that was overtaken leaves the noted position
    // alone.
    const std::int64_t startAtMs = m_core.role.takeResumeAt(item->id());
    QCoro::Task<> loading = loadItem(item, generation, autoplay, startAtMs);
    co_await std::move(loading);
    if (!self || !m_core.isCurrentLoad(generation, item->id()))
        co_return;
    // What follows is prepared only now, since preloadNext offers nothing while the state says
    // loading. The report comes last and so describes the finished load.
    m_streams.maybeCueNext(room.get());
    preloadNext(room.get());
    m_pusher.push();
}

QCoro::Task<> PlayerController::goIdle()
{
    QPointer<PlayerController> self(this);
    m_advancer.clearReroll();
    ActiveLoad& load = m_core.load;
    // Without this check every update of a room with no active item would stop the deck and
    // publish an empty state again.
    if (!load.itemId)
        co_return; // already idle
    const std::uint64_t generation = load.begin(nullptr);
    load.playIntent = false;
    m_core.expect.position.clear();
    m_core.expect.playing.clear();
    m_breaks.stopCountdown();
    m_breaks.handOver(nullptr);
    // Read before the waits, during which both the state and the role may change. They decide
    // which bridge, if any, has to be paused below.
    const PlaybackSupport outgoing = value().support();
    const bool wasMaster = m_core.isMaster();
    m_deck.preload(nullptr);
    QCoro::Task<> stopping = m_deck.stop();
    co_await std::move(stopping);
    // An item that became active during the wait has begun a newer load. Going on would replace
    // its state with the empty one.
    if (!self || generation != m_core.load.generation)
        co_return;
    if (BridgeTransport* bridge = wasMaster ? m_streams.bridgeOf(outgoing) : nullptr) {
        QCoro::Task<bool> pausing = bridge->pause();
        co_await std::move(pausing);
        if (!self || generation != m_core.load.generation)
            co_return;
    }
    set(PlayerState(PlayerState::Fields{.playlistPlaying = value().playlistPlaying()}));
}

void PlayerController::syncTransport(const Room* previous, const Room* next)
{
    if (!m_core.isMaster() || !previous || !next)
        return;
    // Only a change of the room's flag acts, not its value. When this master toggles to play, its
    // own state already says playing as the room's answer comes back, so neither branch runs and
    // the song is not started twice.
    if (previous->playing() != next->playing()) {
        m_core.load.parkedAtQueueEnd = false;
        if (next->playing() && !value().playing()) {
            if (!value().item()) {
                // The active entry, or the first without one. An active id that names no entry is
                // not asked for: the server would only refuse it.
                const Ptr<QueueItem> active = resolveActive(next);
                const Ptr<QueueItem> target = active ? active : !next->activeItemId() && !next->queue().empty() ? next->queue().front() : nullptr;
                if (target) {
                    // The intent is set before the request, because selecting may publish the
                    // newer room at once and its sync then decides about autoplay.
                    m_core.ensurePlayingIntent();
                    m_in.connection.selectQueueItem(target->id());
                }
            } else {
                startDetached(play(), QStringLiteral("room play"));
            }
        } else if (!next->playing() && value().playing()) {
            startDetached(pause(), QStringLiteral("room pause"));
        }
    }
    maybeAutoStartOnQueueGrowth(previous, next);
}

void PlayerController::maybeAutoStartOnQueueGrowth(const Room* previous, const Room* next)
{
    // Only growth counts: going from 3 items to 4 may start playback, while swapping one of 3 for
    // another does not. Growth also means the new queue has at least one item, so front() below
    // has something to return. If syncTransport has just called play(), the state already says
    // playing and this returns.
    if (!m_core.isMaster() || !previous || !next || !next->playing() || value().playing() || value().loading()
        || next->queue().size() <= previous->queue().size())
        return;
    ActiveLoad& load = m_core.load;
    const std::optional<std::string> firstAdded = firstAddedItemId(queueItemIds(*previous), queueItemIds(*next));
    if (!resolveActive(next)) {
        load.parkedAtQueueEnd = false;
        m_core.ensurePlayingIntent();
        m_in.connection.selectQueueItem(firstAdded.value_or(next->queue().front()->id()));
        return;
    }
    // The active item still exists. Unless the master had parked at the end of the queue, it is
    // standing still for another reason, and an added song must not start it.
    if (!load.parkedAtQueueEnd)
        return;
    load.parkedAtQueueEnd = false;
    const auto mode = next->playbackMode();
    // The added song is the natural successor except in the two single-song modes. There, or when
    // no added id was found, the advancer picks by the mode.
    if (firstAdded && mode != protocol::PlaybackMode::play_one && mode != protocol::PlaybackMode::repeat_one) {
        m_core.ensurePlayingIntent();
        m_in.connection.selectQueueItem(*firstAdded);
    } else {
        m_advancer.advance();
    }
}

void PlayerController::preloadNext(const Room* room)
{
    // The song that follows in the queue's order waits on the deck, to follow without a gap; after a
    // break, behind the break's count-in, to start with its end.
    const bool ready = m_core.isMaster() && room && value().item() && !value().loading();
    const Ptr<QueueItem> next = ready ? upcomingLinearItem(*room) : nullptr;
    // A null next withdraws the song queued before, so losing readiness or reaching the end of the
    // queue leaves no outdated successor on the deck.
    m_deck.preload(next);
    m_breaks.follow(value().support() == PlaybackSupport::spacer ? next : nullptr);
}

void PlayerController::prefetchQueue(const Room* room)
{
    if (!m_core.isMaster() || !room)
        return;
    QStringList hashes;
    for (const auto& item : room->queue()) {
        // Only uploads have a blob to fetch; other tracks fail the cast. An upload without a hash
        // is left out, as there is nothing to ask for.
        const auto* upload = dynamic_cast<const protocol::UploadTrack*>(item->track().get());
        if (upload && !upload->blobSha().empty())
            hashes << QString::fromStdString(upload->blobSha());
    }
    if (!hashes.isEmpty())
        startDetached(m_in.seams.blobStore->prefetch(hashes, m_core.httpBase()), QStringLiteral("blob prefetch"));
}

bool PlayerController::shouldSoftFadeOutgoing(const QueueItem& item) const
{
    const ActiveLoad& load = m_core.load;
    // A song that reached its end has nothing left to blend, so its successor starts without this
    // fade.
    if (!m_core.isMaster() || !value().playing() || load.itemEnded)
        return false;
    if (item.id() != load.itemId)
        return true;
    // The same entry can carry another song after a re-draw. Entry A going from song X to song Y
    // fades; A drawing X again does not.
    return trackKeyOf(&item) != load.trackKey;
}

// ---- transport ---------------------------------------------------------------------------------------------

QCoro::Task<> PlayerController::play()
{
    QPointer<PlayerController> self(this);
    // The expectation comes before the update and the request, so a report already on its way
    // cannot turn the button back.
    m_core.expect.playing.expect(true);
    update({.playing = true});
    if (!m_core.isMaster()) {
        m_in.connection.playbackPlay();
        co_return;
    }
    m_core.load.playIntent = true;
    const PlaybackSupport support = value().support();
    switch (support) {
    case PlaybackSupport::spacer:
        m_breaks.play();
        m_pusher.push();
        co_return;
    case PlaybackSupport::uploaded:
        if (!value().item())
            co_return;
        if (value().loading()) {
            // The song is still opening: it starts as soon as it is open.
            m_pusher.push();
            co_return;
        }
        // A failed load skips the resume and falls through to the fresh load below. This is how
        // play works again after onNoSoundOutput, which marks the load failed even though a deck
        // may exist.
        if (!m_core.load.failed && m_deck.deck()) {
            m_breaks.resumeMusic(false);
            QCoro::Task<> playing = m_deck.play();
            co_await std::move(playing);
            if (self)
                m_pusher.push();
            co_return;
        }
        break;
    case PlaybackSupport::unsupported:
        co_return;
    case PlaybackSupport::youtubeRemote:
    case PlaybackSupport::appleMusicRemote:
        if (value().loading())
            co_return;
        if (m_streams.canResume(support)) {
            QCoro::Task<bool> resuming = m_streams.bridgeOf(support)->resume();
            co_await std::move(resuming);
            if (self)
                m_pusher.push();
            co_return;
        }
        break;
    }
    // Nothing loaded that could resume: load the active item afresh.
    if (const Ptr<QueueItem> active = m_core.activeItem()) {
        QCoro::Task<> loading = startFreshLoad(active);
        co_await std::move(loading);
    }
}

QCoro::Task<> PlayerController::pause()
{
    QPointer<PlayerController> self(this);
    m_core.expect.playing.expect(false);
    // syncToActive plays the next item if this flag is set, even when the state says paused. A
    // pause pressed between an advance and the room's answer would be lost without clearing it.
    m_core.load.autoAdvanceIntent = false;
    update({.playing = false});
    if (!m_core.isMaster()) {
        m_in.connection.playbackPause();
        co_return;
    }
    m_core.load.playIntent = false;
    const PlaybackSupport support = value().support();
    m_breaks.pauseMusic(support == PlaybackSupport::spacer);
    if (support == PlaybackSupport::spacer) {
        m_breaks.pause();
        // The song after the break may already sound on the song deck, before its load.
        if (m_deck.deck() && m_deck.deck()->isPlaying())
            startDetached(m_deck.pause(), QStringLiteral("deck pause"));
    } else if (BridgeTransport* bridge = m_streams.bridgeOf(support)) {
        QCoro::Task<bool> pausing = bridge->pause();
        co_await std::move(pausing);
        if (!self)
            co_return;
    } else if (m_deck.deck()) {
        QCoro::Task<> pausing = m_deck.pause();
        co_await std::move(pausing);
        if (!self)
            co_return;
    }
    m_pusher.push();
}

QCoro::Task<> PlayerController::togglePlayPause()
{
    // The flip is based on what this device shows, not on the room's flag, which may lag behind.
    // Two quick presses therefore cancel out.
    const bool playing = !value().playing();
    m_core.expect.playlistPlaying.expect(playing);
    m_core.expect.playing.expect(playing);
    update({.playing = playing, .playlistPlaying = playing});
    // The room's playing flag; servers before protocol 5 also need the request relayed by hand.
    m_in.connection.setPlaying(playing, !m_core.isMaster());
    if (!m_core.isMaster())
        co_return;
    m_core.load.parkedAtQueueEnd = false;
    QCoro::Task<> acting = playing ? play() : pause();
    co_await std::move(acting);
}

QCoro::Task<> PlayerController::seek(Millis position)
{
    // The scrub ends first, so no throttled position from the drag can land after this final one.
    // The throttle itself calls seekTo(), since going through here would stop the scrub it is
    // carrying out.
    m_scrub.stop();
    QCoro::Task<> seeking = seekTo(position);
    co_await std::move(seeking);
}

QCoro::Task<> PlayerController::seekTo(Millis position)
{
    QPointer<PlayerController> self(this);
    m_core.expect.position.expect(position);
    update({.position = position});
    if (!m_core.isMaster()) {
        m_in.connection.playbackSeek(position.count());
        co_return;
    }
    const PlaybackSupport support = value().support();
    switch (support) {
    case PlaybackSupport::spacer:
        // When the break refuses the position nothing is reported. The cases that get as far as
        // the push below have finished their seek, so the report follows the move.
        if (!m_breaks.seek(position))
            co_return;
        break;
    case PlaybackSupport::uploaded: {
        if (!value().item() || !m_deck.deck())
            co_return;
        QCoro::Task<> seeking = m_deck.seekDeclicked(position);
        co_await std::move(seeking);
        if (!self)
            co_return;
        break;
    }
    case PlaybackSupport::youtubeRemote:
    case PlaybackSupport::appleMusicRemote: {
        BridgeTransport* bridge = m_streams.bridgeOf(support);
        if (!bridge)
            co_return;
        QCoro::Task<bool> seeking = bridge->seek(position);
        co_await std::move(seeking);
        if (!self)
            co_return;
        break;
    }
    case PlaybackSupport::unsupported:
        co_return;
    }
    m_pusher.push();
}

void PlayerController::scrubTo(Millis position)
{
    m_scrub.scrubTo(position);
}

void PlayerController::clearError()
{
    if (value().error())
        update({.clearError = true});
}

void PlayerController::next()
{
    if (!m_core.isMaster()) {
        m_in.connection.playbackNext();
        return;
    }
    // During a break the runner may have something of its own to skip. Only when it returns false
    // does the queue advance.
    if (value().support() == PlaybackSupport::spacer && m_breaks.skip())
        return;
    m_advancer.advance();
}

void PlayerController::prev()
{
    m_advancer.stepQueue(-1);
}

void PlayerController::stepQueue(int places)
{
    m_advancer.stepQueue(places);
}

void PlayerController::setSpeed(double speed)
{
    m_speed.setSpeed(speed);
}

void PlayerController::commitSpeed(double speed)
{
    m_speed.commitSpeed(speed);
}

void PlayerController::nudgeSpeed(double step)
{
    m_speed.nudgeSpeed(step);
}

void PlayerController::resetSpeed()
{
    m_speed.resetSpeed();
}

void PlayerController::onDeckCompleted()
{
    // One hand-over per item: a fade's end or the watchdog's skip may have handed over already, and
    // the end of the song before must not skip the one that is opening.
    ActiveLoad& load = m_core.load;
    if (value().loading() || load.itemEnded)
        return;
    // Set before advancing, because the advance can lead back here through a room update. It also
    // tells shouldSoftFadeOutgoing that this song is over, so the next one starts without the
    // three-second fade.
    load.itemEnded = true;
    m_advancer.advance();
}

void PlayerController::onNoSoundOutput()
{
    // Nothing can be heard on this device, whatever plays: say so, and mean nothing to play until the
    // next play (which opens the song, and the output, again), so the watchdog neither reloads nor
    // skips while the room waits. The room's own playing flag is left as it is.
    log::line(QStringLiteral("[audio] no sound output on this device"));
    ActiveLoad& load = m_core.load;
    // Sends the next play() to a fresh load instead of resuming the deck that has no output.
    load.failed = true;
    load.playIntent = false;
    load.autoAdvanceIntent = false;
    // A play or seek still expected would otherwise hold its old value against the stopped state
    // published below.
    m_core.expect.playing.clear();
    m_core.expect.position.clear();
    update({.loading = false, .playing = false, .error = AppLocalizations::noSoundOutput()});
    m_pusher.push();
}

void PlayerController::restartCurrentInPlace(bool play)
{
    ActiveLoad& load = m_core.load;
    load.playIntent = play;
    // The run that just finished counts as handled, so onDeckCompleted ignores a further end
    // signal for it while this flag stands.
    load.itemEnded = true;
    load.rewindPending = true;
    // The fade-out may have brought the gain down to nothing; the repeat has to start at full
    // level.
    load.fadeGain = 1.0;
    if (!play)
        load.autoAdvanceIntent = false;

    const Ptr<QueueItem> item = value().item();
    if (item && item->kind() == protocol::QueueItemKind::spacer) {
        m_breaks.restart(play);
        return;
    }
    const PlaybackSupport support = value().support();
    if (support == PlaybackSupport::youtubeRemote || support == PlaybackSupport::appleMusicRemote) {
        m_streams.restartInPlace(support, play);
        return;
    }
    if (m_deck.deck()) {
        if (play)
            m_core.ensurePlayingIntent();
        startDetached(m_deck.restart(play), QStringLiteral("restart in place"));
    }
}

// ---- the room's relays ---------------------------------------------------------------------------------------

void PlayerController::onPlaybackCommand()
{
    const auto& command = m_in.playbackCommand.value();
    if (!m_core.isMaster() || !command)
        return;
    switch (relayedCommandOf(command->kind(), command->positionMs().has_value())) {
    case RelayedCommand::play:
        // An explicit play or pause replaces the wait at the end of the queue. Left set, the flag
        // would let a song added later move the queue on its own.
        m_core.load.parkedAtQueueEnd = false;
        startDetached(play(), QStringLiteral("relayed play"));
        break;
    case RelayedCommand::pause:
        m_core.load.parkedAtQueueEnd = false;
        startDetached(pause(), QStringLiteral("relayed pause"));
        break;
    case RelayedCommand::seek:
        // Uses seek() and not seekTo(), so a drag in progress on the master's own scrub bar ends
        // and cannot override the relayed position.
        startDetached(seek(Millis(*command->positionMs())), QStringLiteral("relayed seek"));
        break;
    case RelayedCommand::next:
        next();
        break;
    case RelayedCommand::ignore:
        break;
    }
}

void PlayerController::onRoomPlaybackChanged()
{
    // The snapshot is exchanged on the master too, before the role is tested. A device that later
    // becomes a member then compares its next report with the latest one and not with one from
    // before it was master.
    const auto previous = std::exchange(m_snapshot, m_in.roomPlayback.value());
    if (m_core.isMaster() || !m_snapshot)
        return;
    m_mirror.onSnapshot(previous.get(), *m_snapshot);
}

// ---- the platform ------------------------------------------------------------------------------------------

void PlayerController::setYouTubeDriver(YouTubeDriver* driver)
{
    m_streams.setYouTubeDriver(driver);
}

void PlayerController::setAppleMusicDriver(AppleMusicDriver* driver, std::function<bool()> configured)
{
    m_streams.setAppleMusicDriver(driver, std::move(configured));
}

void PlayerController::setWebViewEpochs(WebViewHostEpoch* playerHost, WebViewHostEpoch* watchHost)
{
    m_stalls.setWebViewEpochs(playerHost, watchHost);
}

} // namespace fc::audio
