/*
 * Plays the room's active queue item when this device is the master, and otherwise shows what the
 * master reports. A room change settles the role, then syncToActive loads or mirrors the active
 * item, syncTransport follows the room's play switch and queue growth, and prefetchQueue fetches
 * uploads ahead. Loads are coroutines: beginLoad numbers them, and after a wait isCurrentLoad
 * tells whether a newer load, room or role has overtaken them. Deck signals and timers feed the
 * shared PlayerState, which pushState reports; on a mirroring device, snapshots and a ticker move
 * it instead.
 */
#include "audio/player_controller.h"

#include "audio/engine_steps.h"

#include "audio/audio_cache.h"
#include "audio/clap_listener.h"
#include "audio/filler_engine.h"
#include "audio/queue_advance.h"
#include "l10n/app_localizations.h"
#include "services/rest/api_client.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/time/pause.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <exception>
#include <stdexcept>
#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;

namespace {

// How a member shows an item: every streaming song as played through the video bridge.
PlaybackSupport mirroredSupportOf(const QueueItem& item)
{
    if (item.kind() == protocol::QueueItemKind::spacer)
        return PlaybackSupport::spacer;
    const protocol::Track* track = item.track().get();
    if (dynamic_cast<const protocol::UploadTrack*>(track))
        return PlaybackSupport::uploaded;
    if (streamsThroughVideo(track))
        return PlaybackSupport::youtubeRemote;
    return PlaybackSupport::unsupported;
}

} // namespace

// Two positions closer than kPositionSameMs count as the same, because a player seldom reports the
// exact millisecond that was asked for. The snapshot is taken before the first room update, so the
// next playback report is compared with the one that stood at construction, for instance to see
// whether its error is new.
PlayerController::PlayerController(PlayerInputs inputs, QObject* parent)
    : ValueHolder<PlayerState>(PlayerState(), parent)
    , m_in(std::move(inputs))
    , m_fader(m_in.seams.scheduler)
    , m_expectedPosition(m_in.seams.scheduler.clock(), kExpectHold,
                         [](const Millis& a, const Millis& b) { return std::abs((a - b).count()) < kPositionSameMs; })
    , m_expectedPlaying(m_in.seams.scheduler.clock(), kExpectHold)
    , m_expectedPlaylistPlaying(m_in.seams.scheduler.clock(), kExpectHold)
{
    connect(&m_in.room, &StateHolder::changed, this, &PlayerController::onRoomChanged);
    connect(&m_in.roomPlayback, &StateHolder::changed, this, &PlayerController::onRoomPlaybackChanged);
    connect(&m_in.playbackCommand, &StateHolder::changed, this, &PlayerController::onPlaybackCommand);
    m_snapshot = m_in.roomPlayback.value();
    // The room as it stands now counts as the first update.
    onRoomChanged();
}

// The generation is raised and the master role dropped before the deck goes, so isCurrentLoad is
// already false for a suspended load that the release wakes. The deck's signals are cut before its
// release, so that its last reports do not reach an object half taken down.
PlayerController::~PlayerController()
{
    stopSpeedStream();
    stopRateGlide();
    stopScrub();
    // Loads still in flight end quietly if a deck's release resumes them.
    ++m_loadGeneration;
    m_isMaster = false;
    disconnect(m_youtubeLink);
    m_remoteStartTimer.reset();
    m_statePushTimer.reset();
    m_mirrorTimer.reset();
    stopSpacerCountdown();
    disposeBreakMusicAndClap();
    detachStreams();
    releaseDeck(std::move(m_deck));
    m_fader.disposeCurrent();
}

// ---- room lifecycle ---------------------------------------------------------------------------------

bool PlayerController::computeIsMaster(const Room* room) const
{
    // Without a room or a connection id this device counts as a member, so it loads and reports
    // nothing until both are there.
    const auto& connId = m_in.connection.value().connId();
    return room && connId && room->masterConnId() == *connId;
}

// The order matters: first the role, then the timers and the playlist flag, then item and
// transport. A QCoro task runs at once up to its first real wait, so syncToActive has already
// claimed a new item through beginLoad when syncTransport looks at the state.
void PlayerController::onRoomChanged()
{
    // Both stay alive here: a command sent below may publish a newer room at once, re-entering.
    const Ptr<Room> next = m_in.room.value();
    const Ptr<Room> previous = std::exchange(m_room, next);
    const bool wasMaster = m_isMaster;
    m_isMaster = computeIsMaster(next.get());
    if (wasMaster && !m_isMaster)
        loseMaster();
    if (!wasMaster && m_isMaster) {
        // Continue the song where this device was mirroring it.
        if (m_loadedItemId)
            m_resumeHint = std::pair(*m_loadedItemId, static_cast<std::int64_t>(value().position().count()));
        // Forgetting the loaded item makes syncToActive load it here for real. With the id kept,
        // it would take the mirrored song as already playing and return early.
        m_loadedItemId.reset();
        m_loadedTrackKey.reset();
    }
    if (m_isMaster)
        ensureStatePushTimer();
    else
        stopStatePushTimer();

    const bool playlistPlaying = m_expectedPlaylistPlaying.resolve(next ? next->playing() : true);
    if (playlistPlaying != value().playlistPlaying())
        update({.playlistPlaying = playlistPlaying});

    startDetached(syncToActive(next), QStringLiteral("player sync"));
    syncTransport(previous.get(), next.get());
    prefetchQueue(next.get());
}

// Silences this device once the role is gone. Raising the generation makes waiting loads give up
// at their next check. The parked mark, the play intents and the watchdog's memory are dropped so
// that they cannot act on a later song if the role comes back.
void PlayerController::loseMaster()
{
    m_watchdog.reset();
    stopSpacerCountdown();
    stopBreakMusicAndClap();
    ++m_loadGeneration;
    m_autoAdvanceIntent = false;
    m_parkedAtQueueEnd = false;
    m_playIntent = false;
    m_fader.expedite();
    // A deck that is idle and not playing has nothing to fade and stays in m_deck for reuse.
    // Otherwise it moves to the fader, and ensureDeck makes a new one when needed.
    if (m_deck && (m_deck->isPlaying() || m_deck->processingState() != AudioDeck::ProcessingState::idle))
        retireDeckToFader(kRoleLossFade);
    // The wrapper drops the bool result of the pause. The lambda takes the task as a parameter,
    // which lives in the coroutine's frame; a capture would die with the temporary lambda while
    // the coroutine still waits.
    if (BridgeTransport* bridge = bridgeOf(value().support()))
        startDetached([](QCoro::Task<bool> pausing) -> QCoro::Task<> { co_await std::move(pausing); }(bridge->pause()),
                      QStringLiteral("bridge pause"));
}

// Gives null without a room, without an active id, and also when the id names no entry of the
// queue. syncToActive goes idle in all three cases.
Ptr<QueueItem> PlayerController::resolveActive(const Room* room)
{
    if (!room || !room->activeItemId())
        return nullptr;
    for (const auto& item : room->queue()) {
        if (item->id() == *room->activeItemId())
            return item;
    }
    return nullptr;
}

std::optional<std::string> PlayerController::trackKey(const QueueItem* item)
{
    if (!item || !item->track())
        return std::nullopt;
    return item->track()->id();
}

// Claims the player for one item, or for none, and overtakes the loads begun before. Example: a
// load waiting with number 4 finds m_loadGeneration at 5 after the next beginLoad and gives up.
// The remote-start and failure flags belong to a single load, so they start afresh here.
std::uint64_t PlayerController::beginLoad(const QueueItem* item)
{
    m_loadedItemId = item ? std::optional(item->id()) : std::nullopt;
    m_loadedTrackKey = trackKey(item);
    m_remoteStarted = false;
    m_loadFailed = false;
    return ++m_loadGeneration;
}

// A load may go on while three things hold: its number is still the latest, this device is still
// the master, and the item is still the active one. The room is read from the input, because
// m_room follows only when the change notice has arrived.
bool PlayerController::isCurrentLoad(std::uint64_t generation, const std::string& itemId) const
{
    if (generation != m_loadGeneration || !m_isMaster)
        return false;
    const Ptr<QueueItem> active = resolveActive(m_in.room.value().get());
    return active && active->id() == itemId;
}

// Brings the player to the room's active item in one of four ways: go idle, keep the running song,
// mirror it, or load it. Each room change ends up here, so the comparison of item id and track key
// is what keeps a mere queue edit from restarting the music.
QCoro::Task<> PlayerController::syncToActive(Ptr<Room> room)
{
    QPointer<PlayerController> self(this);
    const Ptr<QueueItem> item = resolveActive(room.get());
    if (!item) {
        m_rerollItemId.reset();
        if (!m_loadedItemId)
            co_return; // already idle
        const std::uint64_t generation = beginLoad(nullptr);
        m_playIntent = false;
        m_expectedPosition.clear();
        m_expectedPlaying.clear();
        stopSpacerCountdown();
        handOverBreakMusic(nullptr);
        const PlaybackSupport outgoing = value().support();
        // Support and role are read before the wait, as both may have changed by the time the deck
        // has stopped. The bridge to pause is the one that was in use when the item went away.
        const bool wasMaster = m_isMaster;
        QCoro::Task<> stopping = stopDeck();
        co_await std::move(stopping);
        if (!self || generation != m_loadGeneration)
            co_return;
        if (BridgeTransport* bridge = wasMaster ? bridgeOf(outgoing) : nullptr) {
            QCoro::Task<bool> pausing = bridge->pause();
            co_await std::move(pausing);
            if (!self || generation != m_loadGeneration)
                co_return;
        }
        set(PlayerState(PlayerState::Fields{.playlistPlaying = value().playlistPlaying()}));
        co_return;
    }

    if (item->id() == m_rerollItemId)
        m_rerollItemId.reset(); // re-drawn: loaded again even when the same song came back
    else if (item->id() == m_loadedItemId && trackKey(item.get()) == m_loadedTrackKey) {
        // The same song of the same entry: it keeps playing; only its speed is taken over.
        applySpeedFromQueueItem(*item);
        maybeCueNextYouTube(room.get());
        co_return;
    }

    // Both answers must be worked out before beginLoad, which overwrites the loaded id and key
    // that shouldSoftFadeOutgoing compares with. Autoplay also honours m_autoAdvanceIntent,
    // because the engine may report a pause between the end of one song and the selection of the
    // next.
    const bool softFade = shouldSoftFadeOutgoing(*item);
    const bool autoplay = value().playing() || m_autoAdvanceIntent;
    const std::uint64_t generation = beginLoad(item.get());
    m_expectedPosition.clear();
    m_expectedPlaying.clear();
    stopSpacerCountdown();
    handOverBreakMusic(item.get());

    // A mirroring device opens no audio. There is no wait between beginLoad and this point, so the
    // item needs no further check before it is shown.
    if (!m_isMaster) {
        mirrorItem(item);
        co_return;
    }

    // An upload that is still sounding leaves with its deck, so it can fade while the next song
    // opens on a fresh one. A deck that is loading or has completed has nothing worth fading and
    // stays in place.
    if (value().support() == PlaybackSupport::uploaded && !value().loading() && softFade && m_deck
        && m_deck->processingState() != AudioDeck::ProcessingState::completed)
        retireDeckToFader(kSoftFade);
    if (bridgeOf(value().support())) {
        QCoro::Task<> releasing = releaseOutgoingStream(item.get(), softFade);
        co_await std::move(releasing);
        if (!self || !isCurrentLoad(generation, item->id()))
            co_return;
    }

    std::int64_t startAtMs = 0;
    // The hint applies to the item it was taken from and is used up either way. If this device was
    // mirroring the item at 95,000 ms when it became master, the load starts at 95,000; for
    // another item it starts at 0.
    if (m_resumeHint && m_resumeHint->first == item->id())
        startAtMs = m_resumeHint->second;
    m_resumeHint.reset();

    QCoro::Task<> loading = loadItem(item, generation, autoplay, startAtMs);
    co_await std::move(loading);
    if (!self || !isCurrentLoad(generation, item->id()))
        co_return;
    // Cueing and reporting come after the load, so the report carries the state in which the load
    // ended, an error included.
    maybeCueNextYouTube(room.get());
    pushState();
}

// The anchor pairs the reported position with the local time at which it was taken over, and
// tickMirror counts on from there. A snapshot of another item is dropped; this item then stands at
// 0, not playing, until a report that fits it arrives.
void PlayerController::mirrorItem(const Ptr<QueueItem>& item)
{
    std::shared_ptr<const RoomPlaybackSnapshot> snapshot = m_in.roomPlayback.value();
    if (snapshot && !snapshot->describes(item->id()))
        snapshot.reset();
    m_mirrorAnchorMs = snapshot ? snapshot->position().count() : 0;
    m_mirrorAnchorAtMs = m_in.seams.nowMs();
    set(PlayerState(PlayerState::Fields{
        .item = item,
        .support = mirroredSupportOf(*item),
        .loading = snapshot && snapshot->loading().value_or(false),
        .playing = snapshot && snapshot->playing(),
        .playlistPlaying = true,
        .position = snapshot ? snapshot->position() : Millis(0),
        .duration = snapshot ? snapshot->duration() : std::nullopt,
        .speed = value().speed(),
        // A report that names this very item may have come first (the master loads as soon as it
        // selects): its error belongs to the item and would otherwise never show here.
        .error = snapshot && snapshot->itemId() == item->id() && snapshot->error()
                     ? std::optional(QString::fromStdString(*snapshot->error()))
                     : std::nullopt,
    }));
    syncMirrorTicker();
}

// Acts when the room's play switch flips, not on its level, so a room change about something else
// does not restart a paused song. The first update has no previous room and drives nothing here.
void PlayerController::syncTransport(const Room* previous, const Room* next)
{
    if (!m_isMaster || !previous || !next)
        return;
    if (previous->playing() != next->playing()) {
        m_parkedAtQueueEnd = false;
        if (next->playing() && !value().playing()) {
            // With no item to play, one has to be chosen: the room's active id if it has one, else
            // the first entry. The intent is set before the selection, because the answering room
            // may arrive within that very call and syncToActive reads the intent to decide on
            // autoplay.
            if (!value().item()) {
                if (!next->queue().empty()) {
                    ensurePlayingIntent();
                    m_in.connection.selectQueueItem(next->activeItemId().value_or(next->queue().front()->id()));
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

// Starts music when a song joins a room that is meant to play but is silent. If syncTransport has
// just started playback, value().playing() is already true and this returns, so one room change
// does not start two things. The growth check also proves that the new queue has an entry, which
// front() below relies on.
void PlayerController::maybeAutoStartOnQueueGrowth(const Room* previous, const Room* next)
{
    if (!m_isMaster || !previous || !next || !next->playing() || value().playing() || value().loading()
        || next->queue().size() <= previous->queue().size())
        return;
    const std::optional<std::string> firstAdded = firstAddedItemId(queueItemIds(*previous), queueItemIds(*next));
    if (!resolveActive(next)) {
        m_parkedAtQueueEnd = false;
        ensurePlayingIntent();
        m_in.connection.selectQueueItem(firstAdded.value_or(next->queue().front()->id()));
        return;
    }
    // An entry is still active here, so an added song starts something only if the player was
    // parked at the end of the queue. Otherwise it waits its turn.
    if (!m_parkedAtQueueEnd)
        return;
    m_parkedAtQueueEnd = false;
    const auto mode = next->playbackMode();
    // In the play-one and repeat-one modes an added song does not take over by itself; what comes
    // next is left to advanceForCurrentMode, as at the end of a song.
    if (firstAdded && mode != protocol::PlaybackMode::play_one && mode != protocol::PlaybackMode::repeat_one) {
        ensurePlayingIntent();
        m_in.connection.selectQueueItem(*firstAdded);
    } else {
        advanceForCurrentMode();
    }
}

// Runs on each room change and hands over the hashes of the whole queue, not just the additions.
// Entries whose track is no upload, or an upload without a hash, are left out, and an empty list
// starts no task.
void PlayerController::prefetchQueue(const Room* room)
{
    if (!m_isMaster || !room)
        return;
    QStringList hashes;
    for (const auto& item : room->queue()) {
        const auto* upload = dynamic_cast<const protocol::UploadTrack*>(item->track().get());
        if (upload && !upload->blobSha().empty())
            hashes << QString::fromStdString(upload->blobSha());
    }
    if (!hashes.isEmpty())
        startDetached(m_in.seams.blobStore->prefetch(hashes, httpBase()), QStringLiteral("blob prefetch"));
}

// A fade needs a song that is still sounding. The same entry with another track counts as a change
// too, which is how a re-drawn entry looks. Must run before beginLoad replaces the loaded id and
// key.
bool PlayerController::shouldSoftFadeOutgoing(const QueueItem& item) const
{
    if (!m_isMaster || !value().playing() || m_itemEnded)
        return false;
    if (item.id() != m_loadedItemId)
        return true;
    return trackKey(&item) != m_loadedTrackKey;
}

// ---- loading --------------------------------------------------------------------------------------------

QCoro::Task<> PlayerController::loadItem(Ptr<QueueItem> item, std::uint64_t generation, bool autoplay, std::int64_t startAtMs,
                                         std::optional<QString> statusNote)
{
    if (m_autoAdvanceIntent && !value().playing())
        log::line(QStringLiteral("[advance] carrying auto-advance intent into ") + QString::fromStdString(item->id())
                  + QStringLiteral(" (engine reported paused mid-select)"));
    // The intent is used up here. syncToActive has already folded it into autoplay, and a leftover
    // would start some later song that ought to stay paused.
    m_autoAdvanceIntent = false;
    m_parkedAtQueueEnd = false;
    m_expectedSpeed.clear();
    m_leadInItemId.reset();
    m_playIntent = autoplay;
    m_cuedNextKey.reset();

    // Borrowed from item, which each branch moves into its loader. The pointer therefore serves to
    // pick the branch and must not be read after the move.
    const protocol::Track* track = item->track().get();
    if (streamsThroughVideo(track) && m_youtube) {
        QCoro::Task<> loading = loadStreaming(std::move(item), generation, startAtMs, std::move(statusNote));
        co_await std::move(loading);
    } else if (streamsThroughVideo(track)) {
        // Without the video bridge streaming songs cannot play on this device.
        QCoro::Task<> loading = loadUnsupported(std::move(item), generation);
        co_await std::move(loading);
    } else if (item->kind() == protocol::QueueItemKind::spacer) {
        QCoro::Task<> loading = loadSpacer(std::move(item), generation, autoplay, startAtMs);
        co_await std::move(loading);
    } else if (dynamic_cast<const protocol::UploadTrack*>(track)) {
        QCoro::Task<> loading = loadUploaded(std::move(item), generation, autoplay, startAtMs, std::move(statusNote));
        co_await std::move(loading);
    } else {
        QCoro::Task<> loading = loadUnsupported(std::move(item), generation);
        co_await std::move(loading);
    }
}

// Shows the item as loading, looks for a cached copy, opens the source, sets volume and speed, and
// then plays. After each wait before playing, the load checks that it is still current. Once it
// has a deck, it also checks that m_deck is still that deck, since a role loss may have sent it to
// the fader meanwhile.
QCoro::Task<> PlayerController::loadUploaded(Ptr<QueueItem> item, std::uint64_t generation, bool autoplay,
                                             std::int64_t startAtMs, std::optional<QString> statusNote)
{
    QPointer<PlayerController> self(this);
    const std::string itemId = item->id();
    m_fadeGain = 1.0;
    m_itemEnded = false;
    m_rewindPending = false;
    const double speed = item->speedMultiplier().value_or(1.0);
    const std::optional<Millis> start = startAtMs > 0 ? std::optional(Millis(startAtMs)) : std::nullopt;

    PlayerState::Changes loading{.item = item,
                                 .support = PlaybackSupport::uploaded,
                                 .loading = true,
                                 .playing = autoplay,
                                 .position = start.value_or(Millis(0)),
                                 .speed = speed,
                                 .fillerActive = false,
                                 .clearDuration = true};
    if (statusNote)
        loading.error = *statusNote;
    else
        loading.clearError = true;
    update(loading);

    const auto& upload = static_cast<const protocol::UploadTrack&>(*item->track());
    const QString sha = QString::fromStdString(upload.blobSha());
    const QString address = blobAddress(httpBase(), sha).toString();
    QCoro::Task<std::optional<QString>> lookup = m_in.seams.blobStore->cachedPath(sha);
    const std::optional<QString> cached = co_await std::move(lookup);
    if (!self || !isCurrentLoad(generation, itemId))
        co_return;

    std::optional<QString> failure;
    try {
        AudioDeck& deck = ensureDeck();
        // The cached path decides two things at once: which source is opened, and whether it is
        // opened as a file or as an address.
        QCoro::Task<> opening = openWithLimit(deck, cached.value_or(address), cached.has_value(), start);
        co_await std::move(opening);
        if (!self || !isCurrentLoad(generation, itemId) || m_deck.get() != &deck)
            co_return;
        QCoro::Task<> volume = deck.setVolume(1.0);
        co_await std::move(volume);
        if (!self || !isCurrentLoad(generation, itemId) || m_deck.get() != &deck)
            co_return;
        stopRateGlide();
        m_deckRate = speed;
        QCoro::Task<> rate = deck.setSpeed(speed);
        co_await std::move(rate);
        if (!self || !isCurrentLoad(generation, itemId) || m_deck.get() != &deck)
            co_return;
        // Ending the loading state lets the deck's position and duration signals through again.
        // attachStreams drops them during a load, so a length announced meanwhile would be lost if
        // it were not read from the deck here.
        PlayerState::Changes loaded{.loading = false, .position = start.value_or(Millis(0)), .clearError = true};
        if (const auto length = deck.duration())
            loaded.duration = *length;
        else
            loaded.clearDuration = true;
        update(loaded);
        if (autoplay) {
            m_expectedPlaying.expect(true);
            update({.playing = true});
            QCoro::Task<> playing = deck.play();
            co_await std::move(playing);
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = AppLocalizations::audioDeckClosed();
    }
    // The message was kept until now because an overtaken load may fail as a consequence, and its
    // error must not land on the item that replaced it.
    if (!failure || !self || !isCurrentLoad(generation, itemId))
        co_return;
    // With this flag set, play() loads the item afresh instead of resuming a deck that holds
    // nothing playable.
    m_loadFailed = true;
    m_expectedPosition.clear();
    m_expectedPlaying.clear();
    update({.loading = false, .error = AppLocalizations::couldNotLoadAudio(*failure)});
}

// Lets the open race a timer of kOpenLimit; whichever settles the shared race first wakes this
// coroutine. The open runs detached, so a source that does not answer cannot hold up the load. A
// timeout and a failed open both leave as exceptions, which loadUploaded turns into the item's
// error.
QCoro::Task<> PlayerController::openWithLimit(AudioDeck& deck, QString source, bool isFile, std::optional<Millis> start)
{
    auto race = std::make_shared<OpenRace>();
    // The race owns this timer, so the callback refers to it weakly; a shared pointer would close
    // a cycle and keep both alive. timedOut is set before settle(), because settling may resume
    // the waiting coroutine, which reads the flag.
    race->timer = scheduler().singleShot(kOpenLimit, [weak = std::weak_ptr<OpenRace>(race)] {
        if (const auto locked = weak.lock(); locked && !locked->done) {
            locked->timedOut = true;
            locked->settle();
        }
    });
    // The deck may be destroyed during the wait, so the stop after a timeout goes through this
    // guard and not through the reference.
    QPointer<AudioDeck> guard(&deck);
    QCoro::Task<> open = isFile ? deck.openFile(source, start) : deck.openUrl(QUrl(source), start);
    startDetached(runOpen(std::move(open), race), QStringLiteral("deck open"));
    OpenRaceAwaiter settled{race};
    co_await settled;
    if (race->timedOut) {
        // A source that turns up late must not start on its own.
        if (guard)
            startDetached(quietly(guard->stop()), QStringLiteral("deck stop"));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kOpenLimit).count();
        throw std::runtime_error(AppLocalizations::audioLoadTimedOut(source, seconds).toStdString());
    }
    if (race->error)
        std::rethrow_exception(race->error);
}

// A break opens no source on the deck; its position comes from a clock. A timed break counts down
// and can resume where it stood, while a clap break starts at 0 and runs no countdown. The deck is
// stopped first, so the previous song does not sound into the break.
QCoro::Task<> PlayerController::loadSpacer(Ptr<QueueItem> item, std::uint64_t generation, bool autoplay, std::int64_t startAtMs)
{
    QPointer<PlayerController> self(this);
    const std::string itemId = item->id();
    QCoro::Task<> stopping = stopDeck();
    co_await std::move(stopping);
    if (!self || !isCurrentLoad(generation, itemId))
        co_return;
    stopSpacerCountdown();
    const bool adoptLeadIn = prepareBreakMusic(*item);

    const auto& spacer = item->spacer();
    const bool clap = spacer && spacer->mode() == protocol::SpacerMode::clap;
    const std::int64_t length = spacer ? spacer->durationMs() : 0;
    // The inner max keeps the upper bound at 0 or more, since std::clamp needs its bounds in
    // order. With a length of 10,000 ms, a start of 12,000 becomes 10,000 and the first tick ends
    // the break; a negative length gives 0.
    const std::int64_t start = clap ? 0 : std::clamp<std::int64_t>(startAtMs, 0, std::max<std::int64_t>(length, 0));
    m_fadeGain = 1.0;
    m_itemEnded = false;
    m_rewindPending = false;
    set(PlayerState(PlayerState::Fields{
        .item = item,
        .support = PlaybackSupport::spacer,
        .loading = false,
        .playing = autoplay,
        .playlistPlaying = true,
        .position = Millis(start),
        .duration = clap && length < 1 ? std::nullopt : std::optional(Millis(length)),
        .speed = value().speed(),
    }));
    if (autoplay) {
        if (!clap) {
            startSpacerCountdown(Millis(length), Millis(start));
            // The music gets the time that is left, not the full length: 30,000 ms resumed at
            // 12,000 leaves 18,000.
            startBreakMusic(item, adoptLeadIn, Millis(length - start));
        } else {
            startClapWait(*item, Millis(length));
        }
    } else {
        if (clap)
            log::line(QStringLiteral("[clap] break loaded but transport is PAUSED \u2014 press play to start listening"));
        // Music carried over for this break has nothing to accompany while the break stands
        // paused, so it is handed on to no item.
        if (adoptLeadIn)
            handOverBreakMusic(nullptr);
    }
    syncSpacerControlFlags();
    pushState();
}

// The previous song has to fall silent even though nothing replaces it, so the deck is stopped
// before the item is shown as unsupported.
QCoro::Task<> PlayerController::loadUnsupported(Ptr<QueueItem> item, std::uint64_t generation)
{
    QPointer<PlayerController> self(this);
    const std::string itemId = item->id();
    QCoro::Task<> stopping = stopDeck();
    co_await std::move(stopping);
    if (!self || !isCurrentLoad(generation, itemId))
        co_return;
    set(PlayerState(PlayerState::Fields{
        .item = item, .support = PlaybackSupport::unsupported, .playlistPlaying = true, .speed = value().speed()}));
}

// Serves play() when there is nothing to resume. Going through syncToActive would not help, as it
// returns early for an item that is already the loaded one; so the load is begun, cued and
// reported here, with autoplay on.
QCoro::Task<> PlayerController::startFreshLoad(Ptr<QueueItem> item)
{
    QPointer<PlayerController> self(this);
    const std::uint64_t generation = beginLoad(item.get());
    const std::string itemId = item->id();
    QCoro::Task<> loading = loadItem(std::move(item), generation, true);
    co_await std::move(loading);
    if (!self || !isCurrentLoad(generation, itemId))
        co_return;
    maybeCueNextYouTube(m_in.room.value().get());
    pushState();
}

// The deck object stays in m_deck for the next upload. Without a deck there is nothing to wait
// for, so callers need no check of their own.
QCoro::Task<> PlayerController::stopDeck()
{
    if (!m_deck)
        co_return;
    QCoro::Task<> stopping = quietly(m_deck->stop());
    co_await std::move(stopping);
}

QString PlayerController::httpBase() const
{
    return wsUrlToHttpBase(m_in.serverUrl.value());
}

// ---- the deck ----------------------------------------------------------------------------------------------

AudioDeck& PlayerController::ensureDeck()
{
    // Makes the deck on first use and again after the fader has taken the last one. If the factory
    // gives none, the exception is caught in loadUploaded and shown as a failed load. The signals
    // are connected before the caller can open anything.
    if (!m_deck) {
        m_deck = m_in.seams.deckFactory();
        if (!m_deck)
            throw std::runtime_error(AppLocalizations::audioDeckClosed().toStdString());
        attachStreams();
    }
    return *m_deck;
}

void PlayerController::attachStreams()
{
    // Detaching first keeps a single set of connections. With two, each handler would run twice,
    // and one finished song would advance the queue two times.
    detachStreams();
    AudioDeck* deck = m_deck.get();
    m_deckLinks << connect(deck, &AudioDeck::positionChanged, this, [this](Millis position) {
        // During a load the deck may still report positions of the previous song; they are
        // ignored, so the start position set by the loader stays on show.
        if (!value().loading()) {
            update({.position = m_expectedPosition.resolve(position)});
            applyUploadFade(position);
        }
    });
    m_deckLinks << connect(deck, &AudioDeck::durationChanged, this, [this](std::optional<Millis> duration) {
        if (!value().loading() && duration)
            update({.duration = *duration});
    });
    m_deckLinks << connect(deck, &AudioDeck::playingChanged, this,
                           [this](bool playing) { update({.playing = m_expectedPlaying.resolve(playing)}); });
    m_deckLinks << connect(deck, &AudioDeck::processingStateChanged, this, [this](AudioDeck::ProcessingState state) {
        if (state == AudioDeck::ProcessingState::completed && m_isMaster)
            advanceForCurrentMode();
    });
}

void PlayerController::detachStreams()
{
    for (const auto& link : std::as_const(m_deckLinks))
        disconnect(link);
    m_deckLinks.clear();
}

void PlayerController::retireDeckToFader(Millis fade)
{
    // The signals are cut first. A fading deck that still reported would move the position of the
    // next song, and its completion would advance the queue once more.
    detachStreams();
    // A fresh deck is made when the next song needs one.
    m_fader.retire(std::move(m_deck), fade, m_fadeGain);
}

// ---- breaks ------------------------------------------------------------------------------------------------

Millis PlayerController::spacerLength() const
{
    const auto& item = value().item();
    return item && item->spacer() ? Millis(item->spacer()->durationMs()) : Millis(0);
}

// Serves the first start, a resume and a seek alike: the caller passes the position as elapsed,
// and the clock counts on from there. The old timer is stopped first, so two countdowns do not
// tick side by side.
void PlayerController::startSpacerCountdown(Millis length, Millis elapsed)
{
    stopSpacerCountdown();
    m_spacerClock.start(length, elapsed, monotonicNow());
    setupCountdownBeeps(length, elapsed);
    m_spacerTimer = scheduler().repeating(kSpacerTick, [this] { tickSpacer(); });
}

void PlayerController::stopSpacerCountdown()
{
    m_spacerClock.stop();
    // May run inside the countdown's own tick.
    retireLater(std::move(m_spacerTimer));
}

// Unlike a stop, this pauses the clock and returns the time it had reached, which pause() then
// shows as the position.
Millis PlayerController::pauseSpacerCountdown()
{
    const Millis elapsed = m_spacerClock.pause(monotonicNow());
    retireLater(std::move(m_spacerTimer));
    return elapsed;
}

// The time comes from the monotonic clock and not from counting ticks, so late ticks do not
// stretch the break. With a length of 30,000 ms, a tick at 29,990 moves the position and one at
// 30,040 finishes the break.
void PlayerController::tickSpacer()
{
    const Millis elapsed = m_spacerClock.elapsed(monotonicNow());
    applyFillerEnvelope(elapsed);
    maybeFireCountdownBeeps(elapsed);
    if (elapsed < spacerLength())
        update({.position = elapsed});
    else
        finishSpacer();
}

// The countdown is stopped first, so that no further tick finishes the same break again. The full
// length is then shown and reported before the advance, because the advance may select another
// item and the report has to describe the break that ended.
void PlayerController::finishSpacer()
{
    if (!m_isMaster)
        return;
    stopSpacerCountdown();
    stopClapWait();
    beginFillerTailOut();
    update({.position = spacerLength()});
    syncSpacerControlFlags();
    pushState();
    advanceForCurrentMode();
}

// ---- queue advance -----------------------------------------------------------------------------------------

void PlayerController::ensurePlayingIntent()
{
    // Call this before selecting an item. It leaves two traces that syncToActive turns into
    // autoplay, the playing state and m_autoAdvanceIntent; the second still holds if the engine
    // reports a pause in between.
    m_expectedPlaying.expect(true);
    m_autoAdvanceIntent = true;
    m_playIntent = true;
    if (!value().playing())
        update({.playing = true});
}

// ---- transport ---------------------------------------------------------------------------------------------

QCoro::Task<> PlayerController::play()
{
    // The state shows playing at once, ahead of any engine. A member then sends the request to the
    // room and does nothing more locally. The master resumes what is loaded, and where that is not
    // possible the switch falls through to a fresh load of the active item.
    QPointer<PlayerController> self(this);
    m_expectedPlaying.expect(true);
    update({.playing = true});
    if (!m_isMaster) {
        m_in.connection.playbackPlay();
        co_return;
    }
    m_playIntent = true;
    switch (value().support()) {
    case PlaybackSupport::spacer: {
        const bool clap = value().item()->spacer() && value().item()->spacer()->mode() == protocol::SpacerMode::clap;
        // The countdown goes on from the position on show, which pause() has set to the elapsed
        // time. A clap break has no countdown to resume and waits for the clap anew.
        if (!clap)
            startSpacerCountdown(spacerLength(), value().position());
        else
            startClapWait(*value().item(), spacerLength());
        resumeBreakMusic(true);
        pushState();
        co_return;
    }
    case PlaybackSupport::uploaded:
        if (!value().item())
            co_return;
        // A failed load or a missing deck leaves the switch by the break below and so leads to the
        // fresh load.
        if (!m_loadFailed && m_deck) {
            resumeBreakMusic(false);
            QCoro::Task<> playing = quietly(m_deck->play());
            co_await std::move(playing);
            if (self)
                pushState();
            co_return;
        }
        break;
    case PlaybackSupport::unsupported:
        co_return;
    case PlaybackSupport::youtubeRemote:
        // A load already under way is left to finish, as a fresh one would overtake it and begin
        // again. The play intent has been recorded above.
        if (value().loading())
            co_return;
        // A resume needs a bridge that holds this very item and has already started it. If the
        // loaded id differs, the start has not happened or the load failed, the item is loaded
        // afresh.
        if (m_youtube && value().item() && m_loadedItemId == value().item()->id() && m_remoteStarted && !m_loadFailed) {
            QCoro::Task<bool> resuming = m_youtube->resume();
            co_await std::move(resuming);
            if (self)
                pushState();
            co_return;
        }
        break;
    case PlaybackSupport::appleMusicRemote:
        if (value().loading())
            co_return;
        if (m_apple && value().item() && m_loadedItemId == value().item()->id() && m_remoteStarted && !m_loadFailed) {
            QCoro::Task<bool> resuming = m_apple->resume();
            co_await std::move(resuming);
            if (self)
                pushState();
            co_return;
        }
        break;
    }
    // Nothing loaded that could resume: load the active item afresh.
    if (const Ptr<QueueItem> active = resolveActive(m_in.room.value().get())) {
        QCoro::Task<> loading = startFreshLoad(active);
        co_await std::move(loading);
    }
}

QCoro::Task<> PlayerController::pause()
{
    QPointer<PlayerController> self(this);
    m_expectedPlaying.expect(false);
    // Left set, the intent would make the next syncToActive start its song although playback has
    // been paused.
    m_autoAdvanceIntent = false;
    update({.playing = false});
    if (!m_isMaster) {
        m_in.connection.playbackPause();
        co_return;
    }
    m_playIntent = false;
    pauseBreakMusic(value().support() == PlaybackSupport::spacer);
    if (value().support() == PlaybackSupport::spacer) {
        const Millis elapsed = pauseSpacerCountdown();
        // The clock can run past the end between two ticks, so the position is capped: 30,040 ms
        // elapsed in a break of 30,000 is shown as 30,000.
        update({.position = std::min(elapsed, spacerLength())});
    } else if (value().support() == PlaybackSupport::youtubeRemote && m_youtube) {
        QCoro::Task<bool> pausing = m_youtube->pause();
        co_await std::move(pausing);
        if (!self)
            co_return;
    } else if (value().support() == PlaybackSupport::appleMusicRemote && m_apple) {
        QCoro::Task<bool> pausing = m_apple->pause();
        co_await std::move(pausing);
        if (!self)
            co_return;
    } else if (m_deck) {
        QCoro::Task<> pausing = quietly(m_deck->pause());
        co_await std::move(pausing);
        if (!self)
            co_return;
    }
    pushState();
}

QCoro::Task<> PlayerController::seekTo(Millis position)
{
    QPointer<PlayerController> self(this);
    // The target is recorded before the engine moves, because later positions from the deck or the
    // master pass through m_expectedPosition before they are shown.
    m_expectedPosition.expect(position);
    update({.position = position});
    if (!m_isMaster) {
        m_in.connection.playbackSeek(position.count());
        co_return;
    }
    switch (value().support()) {
    case PlaybackSupport::spacer: {
        const auto& spacer = value().item() ? value().item()->spacer() : nullptr;
        if (spacer && spacer->mode() == protocol::SpacerMode::clap)
            co_return;
        // A running countdown restarts at the new position. For a paused break the clock is
        // started and paused at once, which stores the position without setting a timer going.
        if (value().playing()) {
            startSpacerCountdown(spacerLength(), position);
        } else {
            m_spacerClock.start(spacerLength(), position, monotonicNow());
            m_spacerClock.pause(monotonicNow());
        }
        break;
    }
    case PlaybackSupport::uploaded: {
        if (!value().item() || !m_deck)
            co_return;
        QCoro::Task<> seeking = seekDeckDeclicked(position);
        co_await std::move(seeking);
        if (!self)
            co_return;
        break;
    }
    case PlaybackSupport::youtubeRemote: {
        if (!m_youtube)
            co_return;
        QCoro::Task<bool> seeking = m_youtube->seek(position);
        co_await std::move(seeking);
        if (!self)
            co_return;
        break;
    }
    case PlaybackSupport::appleMusicRemote: {
        if (!m_apple)
            co_return;
        QCoro::Task<bool> seeking = m_apple->seek(position);
        co_await std::move(seeking);
        if (!self)
            co_return;
        break;
    }
    default:
        co_return;
    }
    pushState();
}

void PlayerController::clearError()
{
    if (value().error())
        update({.clearError = true});
}

// ---- report and mirror -------------------------------------------------------------------------------------

void PlayerController::pushState()
{
    // Reports the state as it stands, so callers update it first. The item id goes along because a
    // mirroring device checks whether a report describes the item it shows.
    if (!m_isMaster || !value().item())
        return;
    const PlayerState& state = value();
    ConnectionController::PlaybackReport report{
        .playing = state.playing(),
        .positionMs = static_cast<double>(state.position().count()),
        .durationMs = state.duration() ? std::optional(static_cast<double>(state.duration()->count())) : std::nullopt,
        .error = state.error() ? std::optional(state.error()->toStdString()) : std::nullopt,
        .stalled = m_watchdog.stalled() ? std::optional(true) : std::nullopt,
        .degraded = degradedContext(),
        .loading = state.loading(),
        .itemId = state.item()->id(),
    };
    m_in.connection.pushPlaybackState(report);
}

void PlayerController::ensureStatePushTimer()
{
    if (!m_statePushTimer)
        m_statePushTimer = scheduler().repeating(kStatePushInterval, [this] {
            pushState();
            checkStall();
        });
}

void PlayerController::stopStatePushTimer()
{
    m_statePushTimer.reset();
}

void PlayerController::onPlaybackCommand()
{
    const auto& command = m_in.playbackCommand.value();
    if (!m_isMaster || !command)
        return;
    const std::string& kind = command->kind();
    if (kind == "play") {
        m_parkedAtQueueEnd = false;
        startDetached(play(), QStringLiteral("relayed play"));
    } else if (kind == "pause") {
        m_parkedAtQueueEnd = false;
        startDetached(pause(), QStringLiteral("relayed pause"));
    } else if (kind == "seek") {
        // A seek without a position is ignored, and so is a command of a kind not named here.
        if (command->positionMs())
            startDetached(seek(Millis(*command->positionMs())), QStringLiteral("relayed seek"));
    } else if (kind == "next") {
        next();
    }
}

void PlayerController::onRoomPlaybackChanged()
{
    // The snapshot is stored before the early returns, even on the master or for another item, so
    // the next call compares its error with the latest report and not with an older one.
    const auto previous = std::exchange(m_snapshot, m_in.roomPlayback.value());
    if (m_isMaster || !m_snapshot)
        return;
    const RoomPlaybackSnapshot& next = *m_snapshot;
    const auto& item = value().item();
    if (!item || !next.describes(item->id()))
        return;

    const std::optional<std::string> previousError = previous ? previous->error() : std::nullopt;
    const bool errorChanged = previousError != next.error();
    const bool playing = m_expectedPlaying.resolve(next.playing());
    Millis position = m_expectedPosition.resolve(next.position());
    m_mirrorAnchorMs = next.position().count();
    m_mirrorAnchorAtMs = m_in.seams.nowMs();
    const Millis current = value().position();
    // A small step back is not shown, as it would make the display jitter. The anchor has still
    // taken the reported position, so the display stands until the ticker has caught up with it. A
    // step back of kBackwardToleranceMs or more is followed.
    if (playing && position < current && current - position < Millis(kBackwardToleranceMs))
        position = current;

    PlayerState::Changes changes{.loading = next.loading().value_or(false), .playing = playing, .position = position};
    if (next.duration())
        changes.duration = *next.duration();
    // The error is touched just when it differs from the last report, so a message dismissed
    // through clearError does not come back with the next report that repeats it.
    if (errorChanged) {
        if (next.error())
            changes.error = QString::fromStdString(*next.error());
        else
            changes.clearError = true;
    }
    update(changes);
    syncMirrorTicker();
}

void PlayerController::syncMirrorTicker()
{
    const PlayerState& state = value();
    // An existing timer is kept, since reports arriving often would otherwise restart its interval
    // again and again and hold back the tick.
    if (!m_isMaster && state.item() && state.playing() && !state.loading()) {
        if (!m_mirrorTimer)
            m_mirrorTimer = scheduler().repeating(kMirrorInterval, [this] { tickMirror(); });
    } else {
        // May run inside the mirror's own tick.
        retireLater(std::move(m_mirrorTimer));
    }
}

void PlayerController::tickMirror()
{
    const PlayerState& state = value();
    if (m_isMaster || !state.item() || !state.playing() || state.loading()) {
        syncMirrorTicker();
        return;
    }
    const std::int64_t now = m_in.seams.nowMs();
    // An anchor time of 0 means that nothing has been anchored yet, and a clock that has gone back
    // would give a negative advance; in both cases the position stays.
    if (m_mirrorAnchorAtMs == 0 || now < m_mirrorAnchorAtMs)
        return;
    // Counts from the anchor, not from the last shown position, so rounding does not add up. With
    // an anchor at 60,000 ms, 500 ms passed and a speed of 1.2, the advance is 600 and the
    // position 60,600.
    const auto advanced = std::llround(static_cast<double>(now - m_mirrorAnchorAtMs) * state.speed());
    Millis position = m_expectedPosition.resolve(Millis(m_mirrorAnchorMs + advanced));
    const Millis current = state.position();
    if (position < current && current - position < Millis(kBackwardToleranceMs))
        return;
    // Without a new report the count would run past the end of the song, so it stops at a known
    // length above 0.
    if (state.duration() && *state.duration() > Millis(0) && *state.duration() < position)
        position = *state.duration();
    update({.position = position});
}

} // namespace fc::audio
