/*
 * Starts streaming songs on the video or Apple Music page and feeds what those pages report back
 * into the core's state. A load picks a route from the track's type, stops the local deck, writes
 * a fresh loading state, takes a start token from the driver and asks it to play. The coroutines
 * can be overtaken at each wait, so they carry the load's generation and item id and check both
 * before touching shared state. After the start, the driver listeners take over: they merge
 * position, playing, duration and errors into the state and pass the report on to the fade hook.
 */
#include "audio/engine/streaming_bridges.h"

#include "audio/engine/engine_steps.h"
#include "audio/rules/queue_advance.h"
#include "l10n/app_localizations.h"
#include "util/detached_task.h"
#include "util/time/pause.h"
#include "util/library/tempo.h"

#include <QPointer>

#include <cmath>
#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;

// The track's dynamic type decides, and a null track fails each cast and ends as none. The flag
// matters for Apple Music songs alone: the same song gives appleMusic with true and appleVideo
// with false.
StreamRoute streamRouteOf(const protocol::Track* track, bool appleMusicPlayable)
{
    if (dynamic_cast<const protocol::SpotifyTrack*>(track))
        return StreamRoute::spotifyVideo;
    if (dynamic_cast<const protocol::AppleMusicTrack*>(track))
        return appleMusicPlayable ? StreamRoute::appleMusic : StreamRoute::appleVideo;
    if (dynamic_cast<const protocol::YouTubeTrack*>(track))
        return StreamRoute::video;
    return StreamRoute::none;
}

// Looks for the active item in the queue and judges it and its linear successor. An active id that
// matches no queued item gives false, even when the queue holds streaming songs.
bool streamingSongAtHand(const Room* room)
{
    if (!room || !room->activeItemId())
        return false;
    // Passing false for the Apple Music flag is enough here: it changes which route comes out, not
    // whether the route is none. The null test covers a queue with no upcoming item.
    const auto streaming = [](const Ptr<QueueItem>& item) {
        return item && streamRouteOf(item->track().get(), false) != StreamRoute::none;
    };
    for (const Ptr<QueueItem>& item : room->queue()) {
        if (item->id() == *room->activeItemId())
            return streaming(item) || streaming(upcomingLinearItem(*room));
    }
    return false;
}

StreamingBridges::StreamingBridges(EngineCore& core, Hooks hooks)
    : m_core(core)
    , m_hooks(std::move(hooks))
{
}

StreamingBridges::~StreamingBridges()
{
    stop();
}

// The start guard's callback captures a bare this, so the timer has to go before the object does.
// The destructor calls this as well, and a second call finds nothing left to do.
void StreamingBridges::stop()
{
    disconnect(m_youtubeLink);
    m_remoteStartTimer.reset();
}

void StreamingBridges::setYouTubeDriver(YouTubeDriver* driver)
{
    // The old link goes first: the listener reads m_youtube rather than the sender, so a late
    // signal from the former driver would be taken for a report of the new one.
    disconnect(m_youtubeLink);
    m_youtube = driver;
    // Seeded with the driver's present value, so that the first change is compared with what the
    // driver really said before and not with a default state.
    m_lastYouTubeState = driver ? driver->value() : YouTubeDriverState{};
    if (driver)
        m_youtubeLink = connect(driver, &StateHolder::changed, this, &StreamingBridges::onYouTubeDriverChanged);
}

void StreamingBridges::setAppleMusicDriver(AppleMusicDriver* driver, std::function<bool()> configured)
{
    disconnect(m_appleLink);
    m_apple = driver;
    // Kept as a function and asked again at each routing decision, so a change in the server's
    // configuration counts from the next song on without setting the driver again.
    m_appleConfigured = std::move(configured);
    m_lastAppleState = driver ? driver->value() : AppleMusicDriverState{};
    if (driver)
        m_appleLink = connect(driver, &StateHolder::changed, this, &StreamingBridges::onAppleDriverChanged);
}

// The answer holds for the moment of the call only: the page may become ready or drop out while a
// coroutine waits. An empty `configured` function counts as not configured.
bool StreamingBridges::appleMusicPlayable() const
{
    return m_apple && m_appleConfigured && m_appleConfigured()
           && m_apple->value().availability == AppleMusicAvailability::ready;
}

BridgeTransport* StreamingBridges::bridgeOf(PlaybackSupport support) const
{
    switch (support) {
    case PlaybackSupport::youtubeRemote:
        return m_youtube;
    case PlaybackSupport::appleMusicRemote:
        return m_apple;
    default:
        return nullptr;
    }
}

// remoteStarted is set once the driver has accepted play, so a start that is still pending or was
// refused cannot be resumed and needs a new load. The id comparison rules out a state that still
// shows another item than the one last loaded.
bool StreamingBridges::canResume(PlaybackSupport support) const
{
    const auto& item = m_core.state().item();
    const ActiveLoad& load = m_core.load;
    return bridgeOf(support) && item && load.itemId == item->id() && load.remoteStarted && !load.failed;
}

// ---- loading ----------------------------------------------------------------------------------------------

QCoro::Task<> StreamingBridges::load(Ptr<QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                                     std::optional<QString> statusNote)
{
    // Held in a pointer of its own because `item` is moved into the chosen loader further down.
    const Ptr<protocol::Track> track = item->track();
    std::optional<QString> videoId;
    // A video song fills videoId at once. Spotify and Apple Music songs fill this function
    // instead, so their lookup runs only when loadViaYouTube reaches it, after the deck has
    // stopped and the loading state is showing.
    VideoResolve resolve;
    switch (streamRouteOf(track.get(), appleMusicPlayable())) {
    case StreamRoute::spotifyVideo: {
        const auto spotify = std::dynamic_pointer_cast<const protocol::SpotifyTrack>(track);
        // The resolver and the track are captured by shared pointer, so both live on through the
        // waits between here and the lookup.
        resolve = [resolver = m_core.in.seams.streamResolver, spotify] { return resolver->spotifyVideoId(spotify); };
        break;
    }
    case StreamRoute::appleMusic:
    case StreamRoute::appleVideo: {
        const auto apple = std::dynamic_pointer_cast<const protocol::AppleMusicTrack>(track);
        // The song's resolved video is also the Apple Music bridge's fall-back.
        resolve = [resolver = m_core.in.seams.streamResolver, apple] { return resolver->appleVideoId(apple); };
        // Both Apple routes share this case, so the question is asked again; nothing is awaited
        // since the switch, and the lookup is prepared for either outcome.
        if (appleMusicPlayable()) {
            QCoro::Task<> viaApple = loadViaAppleMusic(std::move(item), generation, startAtMs, std::move(statusNote),
                                                       std::move(resolve));
            co_await std::move(viaApple);
            co_return;
        }
        // The Apple Music page must not go on with an earlier song under the video (the video's
        // load stops the deck itself).
        if (m_apple) {
            QPointer<StreamingBridges> self(this);
            const std::string itemId = item->id();
            QCoro::Task<bool> pausing = m_apple->pause();
            co_await std::move(pausing);
            // `self` is tested first because m_core is reached through this object, which may have
            // been destroyed during the wait. A newer load fails the second test and this one ends
            // without a trace.
            if (!self || !m_core.isCurrentLoad(generation, itemId))
                co_return;
        }
        break;
    }
    case StreamRoute::video:
        videoId = QString::fromStdString(std::static_pointer_cast<const protocol::YouTubeTrack>(track)->youtubeVideoId());
        break;
    case StreamRoute::none:
        break;
    }
    // Songs that do not go to the Apple Music bridge end up here, with either a known id or a way
    // to find one.
    QCoro::Task<> loading = loadViaYouTube(std::move(item), generation, startAtMs, std::move(statusNote),
                                           std::move(videoId), std::move(resolve));
    co_await std::move(loading);
}

// Replaces the whole state instead of updating it, so the previous song's duration and error do
// not linger. A status note is stored as the error, which makes playbackReportOf report the song
// as not playing until a later update clears it, even though `playing` is true here.
double StreamingBridges::beginRemoteLoad(const Ptr<QueueItem>& item, PlaybackSupport support, std::int64_t startAtMs,
                                         const std::optional<QString>& statusNote)
{
    m_core.load.startRun();
    const double speed = playableSpeed(item->speedMultiplier());
    m_core.set(PlayerState(PlayerState::Fields{
        .item = item,
        .support = support,
        .loading = true,
        .playing = true,
        .playlistPlaying = true,
        .position = Millis(startAtMs),
        .speed = speed,
        .error = statusNote,
    }));
    return speed;
}

// Runs in a fixed order: deck silent, fresh state, start token, video lookup if no id is known,
// play, then speed. The state is written before the lookup so that the song shows as loading while
// the server searches.
QCoro::Task<> StreamingBridges::loadViaYouTube(Ptr<QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                                               std::optional<QString> statusNote, std::optional<QString> videoId,
                                               VideoResolve resolve)
{
    QPointer<StreamingBridges> self(this);
    const std::string itemId = item->id();
    // A streaming song always starts playing, whatever the room's flag.
    m_core.load.playIntent = true;
    QCoro::Task<> stopping = m_hooks.stopDeck();
    co_await std::move(stopping);
    if (!self || !m_core.isCurrentLoad(generation, itemId))
        co_return;

    const double speed = beginRemoteLoad(item, PlaybackSupport::youtubeRemote, startAtMs, statusNote);
    YouTubeDriver& driver = *m_youtube;
    // The token names this start. It is taken before the lookup, so a start prepared in the
    // meantime makes currentStartToken differ and the outcome below can be told from a real
    // refusal.
    const int token = driver.prepareStart();

    if (!videoId) {
        QCoro::Task<std::optional<QString>> resolving = resolve();
        videoId = co_await std::move(resolving);
        if (!self)
            co_return;
        // The prepared start will not be used, so its token is cancelled; the state now belongs to
        // the newer load and is left alone.
        if (!m_core.isCurrentLoad(generation, itemId)) {
            driver.cancelStart(token);
            co_return;
        }
        // The lookup found no video for the song. Marking the load failed keeps canResume from
        // offering it and tells the stall watchdog's context that this is a failure, not a song in
        // progress.
        if (!videoId) {
            driver.cancelStart(token);
            m_core.load.failed = true;
            m_core.update({.loading = false,
                           .playing = false,
                           .error = AppLocalizations::youtubeNoEquivalent(QString::fromStdString(item->track()->title()))});
            co_return;
        }
    }

    QCoro::Task<bool> starting = driver.play(Millis(startAtMs), *videoId, token);
    const bool accepted = co_await std::move(starting);
    if (!self || !m_core.isCurrentLoad(generation, itemId))
        co_return;
    // Refused because another start holds the driver now. That is no fault of this song, so
    // load.failed stays unset and no error is shown.
    if (!accepted && token != driver.currentStartToken()) {
        // A newer start took over.
        m_core.update({.loading = false, .playing = false});
        co_return;
    }
    if (accepted) {
        m_core.load.remoteStarted = true;
        // Normal speed needs no command. The tolerance absorbs rounding: 1.0005 is 0.0005 away and
        // is skipped, while 1.25 is 0.25 away and is sent.
        if (std::abs(speed - 1.0) > 0.001) {
            QCoro::Task<> rating = driver.setPlaybackRate(speed, token);
            co_await std::move(rating);
            if (!self || !m_core.isCurrentLoad(generation, itemId))
                co_return;
        }
        // The page's report may have come back before the command's answer: then the driver listener
        // has already taken the start's outcome (playing, or its error) into the state.
        if (driver.value().starting) {
            // Accepted but not yet confirmed: loading stays on, a status note is cleared, and the
            // guard limits the wait. The driver listener turns loading off when the page confirms.
            m_core.update({.loading = true, .playing = true, .clearError = true});
            armRemoteStartTimeout(generation, itemId);
        }
        co_return;
    }
    // Refused with the token still current, so the song itself failed. Without a message from the
    // driver, the error already in the state is left as it is.
    m_core.load.failed = true;
    PlayerState::Changes failed{.loading = false, .playing = false};
    if (driver.value().errorMessage)
        failed.error = *driver.value().errorMessage;
    m_core.update(failed);
}

// Follows the same order as loadViaYouTube, but needs no lookup, and an accepted play ends loading
// at once, without a start guard. A refusal hands the song over to the video bridge under the same
// generation.
QCoro::Task<> StreamingBridges::loadViaAppleMusic(Ptr<QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                                                  std::optional<QString> statusNote, VideoResolve fallback)
{
    QPointer<StreamingBridges> self(this);
    const std::string itemId = item->id();
    const auto track = std::dynamic_pointer_cast<const protocol::AppleMusicTrack>(item->track());
    m_core.load.playIntent = true;
    QCoro::Task<> stopping = m_hooks.stopDeck();
    co_await std::move(stopping);
    if (!self || !m_core.isCurrentLoad(generation, itemId) || !track)
        co_return;
    // A video still sounding from the song before would play on under this one.
    if (m_youtube && m_youtube->value().playing)
        startDetached([](QCoro::Task<bool> pausing) -> QCoro::Task<> { co_await std::move(pausing); }(m_youtube->pause()),
                      QStringLiteral("video bridge pause"));

    const double speed = beginRemoteLoad(item, PlaybackSupport::appleMusicRemote, startAtMs, statusNote);
    AppleMusicDriver& driver = *m_apple;
    const int token = driver.prepareStart();
    QCoro::Task<bool> starting = driver.play(Millis(startAtMs), QString::fromStdString(track->appleMusicSongId()), token);
    const bool accepted = co_await std::move(starting);
    if (!self || !m_core.isCurrentLoad(generation, itemId))
        co_return;
    if (accepted) {
        m_core.load.remoteStarted = true;
        if (std::abs(speed - 1.0) > 0.001) {
            QCoro::Task<> rating = driver.setPlaybackRate(speed, token);
            co_await std::move(rating);
            if (!self || !m_core.isCurrentLoad(generation, itemId))
                co_return;
        }
        // The driver listener ignores reports while the state is loading, so this update is also
        // what lets the Apple page's position and duration through.
        m_core.update({.loading = false, .playing = true, .clearError = true});
        co_return;
    }
    if (token != driver.currentStartToken())
        co_return; // a newer start took over
    // Refused: the song's video plays instead, after the page has been told to stop.
    QCoro::Task<bool> pausing = driver.pause();
    co_await std::move(pausing);
    if (!self || !m_core.isCurrentLoad(generation, itemId))
        co_return;
    // The empty video id makes the loader run `fallback`. It begins the load afresh, which
    // switches the state's support to the video bridge and puts the position back to startAtMs.
    QCoro::Task<> viaVideo = loadViaYouTube(std::move(item), generation, startAtMs, std::move(statusNote), std::nullopt,
                                            std::move(fallback));
    co_await std::move(viaVideo);
}

// Assigning the new timer drops the guard of an earlier start. A successful start does not cancel
// it; the callback finds loading already off and does nothing.
void StreamingBridges::armRemoteStartTimeout(std::uint64_t generation, std::string itemId)
{
    m_remoteStartTimer = m_core.scheduler().singleShot(kRemoteStartLimit, [this, generation, itemId] {
        // The timer owns the closure that is running now, and generation and itemId are still read
        // from it below, so the timer is handed to retireLater instead of being destroyed on the
        // spot.
        retireLater(std::move(m_remoteStartTimer));
        if (!m_core.isCurrentLoad(generation, itemId) || !m_core.state().loading())
            return;
        m_core.load.failed = true;
        m_core.update({.loading = false, .playing = false, .error = AppLocalizations::youtubeDidNotStart()});
        m_core.pushState();
    });
}

// ---- transport ----------------------------------------------------------------------------------------------

QCoro::Task<> StreamingBridges::releaseOutgoing(const QueueItem* incoming, bool softFade)
{
    // The outgoing song's bridge is read from the state, so this has to run before the next load
    // writes its own support there. Local songs have no bridge and end here.
    const PlaybackSupport support = m_core.state().support();
    BridgeTransport* bridge = bridgeOf(support);
    if (!bridge)
        co_return;
    // A streaming song that follows on the same bridge simply replaces this one there. Every
    // streaming kind may end up on the video page; only Apple Music songs go to the Apple page.
    const protocol::Track* next = incoming ? incoming->track().get() : nullptr;
    // For an Apple Music song, another Apple Music song takes the page over; a Spotify song, or no
    // next song at all, makes the cast null and the page is paused.
    const bool takesOver = support == PlaybackSupport::youtubeRemote
        ? streamsThroughVideo(next)
        : dynamic_cast<const protocol::AppleMusicTrack*>(next) != nullptr;
    if (takesOver)
        co_return;
    // The fade runs detached, so the caller can go on while the old song dies away. The plain
    // pause below is awaited instead.
    if (softFade) {
        startDetached(bridge->fadeOutAndPause(), QStringLiteral("bridge fade out"));
        co_return;
    }
    QCoro::Task<bool> pausing = bridge->pause();
    co_await std::move(pausing);
}

// Pausing comes before the rewind so that the song's beginning is not heard when it should stay
// still; resuming comes last, once the rewind and volume commands have been issued. Full volume
// undoes what a fade may have left behind.
void StreamingBridges::restartInPlace(PlaybackSupport support, bool play)
{
    // The page rewinds on its own; nothing here waits for it.
    BridgeTransport* bridge = bridgeOf(support);
    if (!bridge)
        return;
    if (!play)
        startDetached(bridge->pause(), QStringLiteral("restart in place: pause"));
    startDetached(bridge->seek(Millis(0)), QStringLiteral("restart in place: rewind"));
    startDetached(bridge->setVolume(1.0), QStringLiteral("restart in place: volume"));
    if (play)
        startDetached(bridge->resume(), QStringLiteral("restart in place: resume"));
}

// ---- the next video ---------------------------------------------------------------------------------------

void StreamingBridges::maybeCueNext(const Room* room)
{
    if (!m_core.isMaster() || !room || !m_youtube || m_core.state().support() != PlaybackSupport::youtubeRemote)
        return;
    const Ptr<QueueItem> next = upcomingLinearItem(*room);
    // With nothing to follow, the key is dropped, so the same item is cued again if it returns to
    // that place.
    if (!next) {
        m_cuedNextKey.reset();
        return;
    }
    // The item id alone would miss a track that changes within the same item; adding the track's
    // key makes such a change cue again.
    const std::string key = next->id() + "|" + trackKeyOf(next.get()).value_or("");
    if (key == m_cuedNextKey)
        return;
    // Stored before the lookup ends, so repeated calls during the wait do not start a second one.
    // A lookup that finds nothing is therefore not repeated until the key changes or forgetCue
    // clears it.
    m_cuedNextKey = key;
    startDetached(cueNextVideo(next), QStringLiteral("cue next video"));
}

QCoro::Task<> StreamingBridges::cueNextVideo(Ptr<QueueItem> item)
{
    QPointer<StreamingBridges> self(this);
    QCoro::Task<std::optional<QString>> resolving = resolveCueVideoId(std::move(item));
    const std::optional<QString> videoId = co_await std::move(resolving);
    // m_youtube is read anew after the wait, because setYouTubeDriver may have replaced or removed
    // the driver meanwhile.
    if (!self || !videoId || !m_youtube)
        co_return;
    QCoro::Task<> cueing = m_youtube->cueNext(*videoId);
    co_await std::move(cueing);
}

// Finds the video by the same routes as load, with Apple Music's readiness judged now. The static
// casts rely on streamRouteOf having already established the track's type.
QCoro::Task<std::optional<QString>> StreamingBridges::resolveCueVideoId(Ptr<QueueItem> item)
{
    const Ptr<protocol::Track> track = item->track();
    const std::shared_ptr<StreamResolver> resolver = m_core.in.seams.streamResolver;
    switch (streamRouteOf(track.get(), appleMusicPlayable())) {
    case StreamRoute::video:
        co_return QString::fromStdString(std::static_pointer_cast<const protocol::YouTubeTrack>(track)->youtubeVideoId());
    case StreamRoute::spotifyVideo: {
        QCoro::Task<std::optional<QString>> resolving =
            resolver->spotifyVideoId(std::static_pointer_cast<const protocol::SpotifyTrack>(track));
        co_return co_await std::move(resolving);
    }
    case StreamRoute::appleVideo: {
        QCoro::Task<std::optional<QString>> resolving =
            resolver->appleVideoId(std::static_pointer_cast<const protocol::AppleMusicTrack>(track));
        co_return co_await std::move(resolving);
    }
    case StreamRoute::appleMusic: // plays on its own bridge: no video to cue
    case StreamRoute::none:
        break;
    }
    co_return std::nullopt;
}

// ---- the drivers' state -----------------------------------------------------------------------------------

void StreamingBridges::onYouTubeDriverChanged()
{
    if (!m_youtube)
        return;
    // The snapshot moves on before the checks below, so a report that is ignored here still serves
    // as the previous one for the next.
    const YouTubeDriverState previous = std::exchange(m_lastYouTubeState, m_youtube->value());
    const YouTubeDriverState& driver = m_lastYouTubeState;
    const PlayerState& state = m_core.state();
    // The page may still report on a song that is no longer the loaded one, or after this device
    // stopped being master; such reports must not reach the state.
    if (!m_core.isMaster() || state.support() != PlaybackSupport::youtubeRemote || !state.item()
        || m_core.load.itemId != state.item()->id())
        return;

    // Until the start is confirmed, position and playing say nothing reliable about the new song,
    // so only an error is taken, and it ends the load as failed.
    if (state.loading() && driver.starting) {
        if (driver.errorMessage) {
            m_core.load.failed = true;
            m_core.update({.loading = false, .playing = false, .error = *driver.errorMessage});
        }
        return;
    }

    // Read before the update turns loading off. The first report after a load is pushed to the
    // room at once; later ones wait for the periodic report.
    const bool wasLoading = state.loading();
    // `expect` holds recent local changes against the page's reports, which can lag: without it, a
    // report sent before a seek took effect would pull the position back.
    PlayerState::Changes changes{.loading = false,
                                 .playing = m_core.expect.playing.resolve(driver.playing),
                                 .position = m_core.expect.position.resolve(driver.position),
                                 .duration = driver.duration};
    // An error code without a message leaves the present error text standing instead of clearing
    // it, since the page is still in error.
    if (!driver.errorCode)
        changes.clearError = true;
    else if (driver.errorMessage)
        changes.error = *driver.errorMessage;
    m_core.update(changes);
    if (wasLoading)
        m_core.pushState();

    // The hook gets the driver's own values, not the resolved ones, plus the previous playing
    // flag, so it can see the page start or stop. The volume setter holds a QPointer and does
    // nothing once the driver is gone.
    m_hooks.followFade(PlaybackSupport::youtubeRemote, driver.playing, previous.playing, driver.position,
                       [driverPtr = QPointer<YouTubeDriver>(m_youtube)](double volume) {
                           if (driverPtr)
                               startDetached(driverPtr->setVolume(volume), QStringLiteral("bridge volume"));
                       });
}

void StreamingBridges::onAppleDriverChanged()
{
    if (!m_apple)
        return;
    const AppleMusicDriverState previous = std::exchange(m_lastAppleState, m_apple->value());
    const AppleMusicDriverState& driver = m_lastAppleState;
    const PlayerState& state = m_core.state();
    // Unlike the video listener, this one stays out while loading, because loadViaAppleMusic
    // settles the start itself from the answer to play. That is why the changes below leave the
    // loading flag alone.
    if (!m_core.isMaster() || state.support() != PlaybackSupport::appleMusicRemote || !state.item()
        || m_core.load.itemId != state.item()->id() || state.loading())
        return;
    PlayerState::Changes changes{.playing = m_core.expect.playing.resolve(driver.playing),
                                 .position = m_core.expect.position.resolve(driver.position),
                                 .duration = driver.duration};
    if (driver.errorMessage)
        changes.error = *driver.errorMessage;
    else
        changes.clearError = true;
    m_core.update(changes);
    m_hooks.followFade(PlaybackSupport::appleMusicRemote, driver.playing, previous.playing, driver.position,
                       [driverPtr = QPointer<AppleMusicDriver>(m_apple)](double volume) {
                           if (driverPtr)
                               startDetached(driverPtr->setVolume(volume), QStringLiteral("apple volume"));
                       });
}

// The offline check comes first, so an Apple Music song on its video reports
// youtube_bridge_offline while the page is down and apple_fallback_youtube once it is ready.
std::optional<std::string> StreamingBridges::degradedContext() const
{
    if (m_core.state().support() != PlaybackSupport::youtubeRemote)
        return std::nullopt;
    if (!m_youtube || m_youtube->value().availability != YouTubeAvailability::ready)
        return "youtube_bridge_offline";
    const auto& item = m_core.state().item();
    // The state's support is the video bridge at this point, so an Apple Music track here means
    // that its video plays in its place.
    if (item && dynamic_cast<const protocol::AppleMusicTrack*>(item->track().get()))
        return "apple_fallback_youtube";
    return std::nullopt;
}

} // namespace fc::audio
