// PlayerController's streaming branches: songs played through the video bridge (video tracks, and
// Spotify and Apple Music tracks resolved to a video), the cue of the next video, the driver's state
// taken into the player's, a streaming song's fade and end, which come from the bridge's position
// reports instead of a deck, and the outgoing song on either bridge.
#include "audio/player_controller.h"

#include "audio/engine_steps.h"

#include "audio/queue_advance.h"
#include "l10n/app_localizations.h"
#include "util/detached_task.h"
#include "util/time/pause.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;

// Replaces the video driver and follows its changes. The old connection goes first, so a driver
// that has been replaced no longer reaches onYouTubeDriverChanged. A null driver leaves no
// connection and a default last state.
void PlayerController::setYouTubeDriver(YouTubeDriver* driver)
{
    disconnect(m_youtubeLink);
    m_youtube = driver;
    // Seeded with the new driver's present state, so its first change is compared with that and
    // not with what the previous driver last reported.
    m_lastYouTubeState = driver ? driver->value() : YouTubeDriverState{};
    if (driver)
        m_youtubeLink = connect(driver, &StateHolder::changed, this, &PlayerController::onYouTubeDriverChanged);
}

// ---- loading ----------------------------------------------------------------------------------------------

QCoro::Task<> PlayerController::loadStreaming(Ptr<QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                                              std::optional<QString> statusNote)
{
    // Held separately because the item itself is moved into the chosen loader below.
    const Ptr<protocol::Track> track = item->track();
    std::optional<QString> videoId;
    // Only stored here: loadViaYouTube calls it after the old deck has stopped, and only when no
    // video id is known. A YouTube track fills in the id instead.
    VideoResolve resolve;
    if (const auto spotify = std::dynamic_pointer_cast<const protocol::SpotifyTrack>(track)) {
        resolve = [resolver = m_in.seams.streamResolver, spotify] { return resolver->spotifyVideoId(spotify); };
    } else if (const auto apple = std::dynamic_pointer_cast<const protocol::AppleMusicTrack>(track)) {
        // Through the Apple Music bridge when it can play here; else, and as its fall-back, the
        // song's resolved video.
        resolve = [resolver = m_in.seams.streamResolver, apple] { return resolver->appleVideoId(apple); };
        if (appleMusicPlayable()) {
            QCoro::Task<> viaApple = loadViaAppleMusic(std::move(item), generation, startAtMs, std::move(statusNote),
                                                       std::move(resolve));
            co_await std::move(viaApple);
            co_return;
        }
        // The Apple Music page must not go on with an earlier song under the video (the video's
        // load stops the deck itself).
        if (m_apple) {
            QPointer<PlayerController> self(this);
            // The id is copied before the wait. A newer load may begin while the page pauses, and
            // generation and id together tell whether this one still counts.
            const std::string itemId = item->id();
            QCoro::Task<bool> pausing = m_apple->pause();
            co_await std::move(pausing);
            if (!self || !isCurrentLoad(generation, itemId))
                co_return;
        }
    } else if (const auto video = std::dynamic_pointer_cast<const protocol::YouTubeTrack>(track)) {
        videoId = QString::fromStdString(video->youtubeVideoId());
    }
    QCoro::Task<> loading = loadViaYouTube(std::move(item), generation, startAtMs, std::move(statusNote),
                                           std::move(videoId), std::move(resolve));
    co_await std::move(loading);
}

// Puts a streaming song into the state as loading. It builds a whole new state instead of updating
// the old one, so the previous song's duration and error do not carry over. The speed is returned
// because the bridge can take it only once the start is accepted.
double PlayerController::beginRemoteLoad(const Ptr<QueueItem>& item, PlaybackSupport support, std::int64_t startAtMs,
                                         const std::optional<QString>& statusNote)
{
    m_fadeGain = 1.0;
    // Left set, this latch would keep applyRemoteFade from ever advancing past the new song.
    m_itemEnded = false;
    m_rewindPending = false;
    const double speed = item->speedMultiplier().value_or(1.0);
    set(PlayerState(PlayerState::Fields{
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

// Starts a song on the video page: stop the deck, show the loading state, find the video, play it,
// then set its rate. Each wait can outlast the controller or this load, so both are checked before
// the state is touched again; self comes first because isCurrentLoad is a member.
QCoro::Task<> PlayerController::loadViaYouTube(Ptr<QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                                               std::optional<QString> statusNote, std::optional<QString> videoId,
                                               VideoResolve resolve)
{
    QPointer<PlayerController> self(this);
    const std::string itemId = item->id();
    // A streaming song always starts playing, whatever the room's flag.
    m_playIntent = true;
    QCoro::Task<> stopping = stopDeck();
    co_await std::move(stopping);
    if (!self || !isCurrentLoad(generation, itemId))
        co_return;

    const double speed = beginRemoteLoad(item, PlaybackSupport::youtubeRemote, startAtMs, statusNote);
    YouTubeDriver& driver = *m_youtube;
    // The token is taken before the lookup, so the start can be withdrawn while the video is still
    // being sought. Both exits after the lookup that find the load outdated or without a video
    // hand it back through cancelStart.
    const int token = driver.prepareStart();

    if (!videoId) {
        QCoro::Task<std::optional<QString>> resolving = resolve();
        videoId = co_await std::move(resolving);
        // Kept apart from the load check below: an outdated load must still cancel its token,
        // while a destroyed controller just ends.
        if (!self)
            co_return;
        if (!isCurrentLoad(generation, itemId)) {
            driver.cancelStart(token);
            co_return;
        }
        if (!videoId) {
            driver.cancelStart(token);
            // checkStall passes this flag to the watchdog as part of its context.
            m_loadFailed = true;
            update({.loading = false,
                    .playing = false,
                    .error = AppLocalizations::youtubeNoEquivalent(QString::fromStdString(item->track()->title()))});
            co_return;
        }
    }

    QCoro::Task<bool> starting = driver.play(Millis(startAtMs), *videoId, token);
    const bool accepted = co_await std::move(starting);
    if (!self || !isCurrentLoad(generation, itemId))
        co_return;
    // A refusal with an outdated token is no failure of the song, so neither an error nor
    // m_loadFailed is set.
    if (!accepted && token != driver.currentStartToken()) {
        // A newer start took over.
        update({.loading = false, .playing = false});
        co_return;
    }
    if (accepted) {
        m_remoteStarted = true;
        // A song at normal speed needs no command: 1.0005 is skipped, 1.25 is sent.
        if (std::abs(speed - 1.0) > 0.001) {
            QCoro::Task<> rating = driver.setPlaybackRate(speed, token);
            co_await std::move(rating);
            if (!self || !isCurrentLoad(generation, itemId))
                co_return;
        }
        // The page's report may have come back before the command's answer: then the driver listener
        // has already taken the start's outcome (playing, or its error) into the state.
        if (driver.value().starting) {
            // Clears the status note that beginRemoteLoad showed as the error. Loading stays on
            // until the driver reports an outcome or the timeout strikes.
            update({.loading = true, .playing = true, .clearError = true});
            armRemoteStartTimeout(generation, itemId);
        }
        co_return;
    }
    // Reached only when the driver refused a start whose token is still current.
    m_loadFailed = true;
    PlayerState::Changes failed{.loading = false, .playing = false};
    if (driver.value().errorMessage)
        failed.error = *driver.value().errorMessage;
    update(failed);
}

void PlayerController::armRemoteStartTimeout(std::uint64_t generation, std::string itemId)
{
    // Acts only if the same load is still waiting. A report that ended loading, or a newer load,
    // turns the late timer into a no-op.
    m_remoteStartTimer = scheduler().singleShot(kRemoteStartLimit, [this, generation, itemId] {
        // The timer cannot be destroyed inside its own callback, so it is handed over to be
        // released later.
        retireLater(std::move(m_remoteStartTimer));
        if (!isCurrentLoad(generation, itemId) || !value().loading())
            return;
        m_loadFailed = true;
        update({.loading = false, .playing = false, .error = AppLocalizations::youtubeDidNotStart()});
        pushState();
    });
}

// ---- the next video ---------------------------------------------------------------------------------------

void PlayerController::maybeCueNextYouTube(const Room* room)
{
    if (!m_isMaster || !room || !m_youtube || value().support() != PlaybackSupport::youtubeRemote)
        return;
    const Ptr<QueueItem> next = upcomingLinearItem(*room);
    if (!next) {
        // Forgetting the key lets the same item be cued again if it comes back as the next one.
        m_cuedNextKey.reset();
        return;
    }
    // The track is part of the key, so an item that keeps its id but gets another track is cued
    // anew.
    const std::string key = next->id() + "|" + trackKey(next.get()).value_or("");
    if (key == m_cuedNextKey)
        return;
    // Recorded before the lookup starts, so further calls for the same item do not launch a second
    // one meanwhile.
    m_cuedNextKey = key;
    startDetached(cueNextVideo(next), QStringLiteral("cue next video"));
}

QCoro::Task<> PlayerController::cueNextVideo(Ptr<QueueItem> item)
{
    QPointer<PlayerController> self(this);
    QCoro::Task<std::optional<QString>> resolving = resolveCueVideoId(std::move(item));
    const std::optional<QString> videoId = co_await std::move(resolving);
    // The driver may have been replaced or removed during the lookup, so the member is read again
    // here. No id means there is nothing to cue.
    if (!self || !videoId || !m_youtube)
        co_return;
    QCoro::Task<> cueing = m_youtube->cueNext(*videoId);
    co_await std::move(cueing);
}

QCoro::Task<std::optional<QString>> PlayerController::resolveCueVideoId(Ptr<QueueItem> item)
{
    const Ptr<protocol::Track> track = item->track();
    if (const auto video = std::dynamic_pointer_cast<const protocol::YouTubeTrack>(track))
        co_return QString::fromStdString(video->youtubeVideoId());
    // A copy held in the coroutine's frame keeps the resolver alive through the wait, even if the
    // controller goes; no member is used after it.
    const std::shared_ptr<StreamResolver> resolver = m_in.seams.streamResolver;
    if (const auto spotify = std::dynamic_pointer_cast<const protocol::SpotifyTrack>(track)) {
        QCoro::Task<std::optional<QString>> resolving = resolver->spotifyVideoId(spotify);
        co_return co_await std::move(resolving);
    }
    // An Apple Music song that will play on its own bridge has no video to cue.
    if (const auto apple = std::dynamic_pointer_cast<const protocol::AppleMusicTrack>(track)) {
        if (appleMusicPlayable())
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> resolving = resolver->appleVideoId(apple);
        co_return co_await std::move(resolving);
    }
    co_return std::nullopt;
}

// ---- the driver's state -----------------------------------------------------------------------------------

void PlayerController::onYouTubeDriverChanged()
{
    if (!m_youtube)
        return;
    // Done before the checks below, so the last state stays current even while reports are
    // ignored, and the next comparison of playing flags is right.
    const YouTubeDriverState previous = std::exchange(m_lastYouTubeState, m_youtube->value());
    const YouTubeDriverState& driver = m_lastYouTubeState;
    const PlayerState& state = value();
    if (!m_isMaster || state.support() != PlaybackSupport::youtubeRemote || !state.item()
        || m_loadedItemId != state.item()->id())
        return;

    // While the start is pending, reports of position or playing are not taken over; only an error
    // ends the loading state.
    if (state.loading() && driver.starting) {
        if (driver.errorMessage) {
            m_loadFailed = true;
            update({.loading = false, .playing = false, .error = *driver.errorMessage});
        }
        return;
    }

    // Read before the update, which changes the state that the reference looks at.
    const bool wasLoading = state.loading();
    PlayerState::Changes changes{.loading = false,
                                 .playing = m_expectedPlaying.resolve(driver.playing),
                                 .position = m_expectedPosition.resolve(driver.position),
                                 .duration = driver.duration};
    // Three cases: no error code clears the shown error, a code with a message replaces it, and a
    // code without one leaves it as it is.
    if (!driver.errorCode)
        changes.clearError = true;
    else if (driver.errorMessage)
        changes.error = *driver.errorMessage;
    update(changes);
    // Only the report that ends loading is pushed from here, not each later position.
    if (wasLoading)
        pushState();

    // The fade gets the driver's own playing flag and position, not the resolved ones shown above,
    // so it follows what the page really plays.
    applyRemoteFade(
        driver.playing, driver.position,
        [driverPtr = QPointer<YouTubeDriver>(m_youtube)](double volume) {
            if (driverPtr)
                startDetached(driverPtr->setVolume(volume), QStringLiteral("bridge volume"));
        },
        PlaybackSupport::youtubeRemote, previous.playing);
}

// Derives volume, lead-in and end of a streaming song from one position report. Either the fade's
// end or the end zone can finish the song; m_itemEnded makes sure that only the first of them
// advances the queue.
void PlayerController::applyRemoteFade(bool bridgePlaying, Millis position, const std::function<void(double)>& setVolume,
                                       PlaybackSupport support, bool previousPlaying)
{
    if (!m_isMaster || support != value().support())
        return;
    // While this holds, the reported position can neither change the volume nor end the song.
    if (awaitingRewind(position, value().duration()))
        return;
    const std::optional<FadeEnvelope> envelope = computeFade(position, value().duration());

    if (!envelope) {
        // The fade settings may vanish in mid-fade. Full volume is then sent once, since the gain
        // is 1.0 at the next report.
        if (m_fadeGain < 1.0) {
            m_fadeGain = 1.0;
            setVolume(1.0);
        }
        maybeDriveLeadIn(Millis(0), 1.0);
    } else {
        // The filler of a break that follows rises under the falling song.
        maybeDriveLeadIn(Millis(envelope->remainingMs), envelope->volume);
        // Measured against the last volume sent, so small changes add up. For a 10000 ms fade, 100
        // ms in gives 0.99 and nothing is sent; 300 ms in gives 0.97, a change of 0.03, which is.
        if (std::abs(envelope->volume - m_fadeGain) >= kBridgeVolumeStep) {
            m_fadeGain = envelope->volume;
            setVolume(envelope->volume);
        }
        if (envelope->finished && !m_itemEnded) {
            // Set before advancing, because reports past the fade's end may go on coming.
            m_itemEnded = true;
            advanceForCurrentMode();
            return;
        }
    }

    // The page's reports come about once a second: a song this close to its end has ended.
    const auto duration = value().duration();
    // The last report may already say stopped, so having played in the previous one is enough. A
    // song that was paused in both does not advance. A zero duration is left out, as every
    // position would count as its end.
    if (!m_itemEnded && duration && duration->count() > 0 && position.count() >= duration->count() - kRemoteEndZoneMs
        && (bridgePlaying || previousPlaying)) {
        m_itemEnded = true;
        advanceForCurrentMode();
    }
}

// The order matters: an Apple Music song on a video bridge that is not ready is named as offline,
// not as a fallback.
std::optional<std::string> PlayerController::degradedContext() const
{
    if (value().support() != PlaybackSupport::youtubeRemote)
        return std::nullopt;
    if (!m_youtube || m_youtube->value().availability != YouTubeAvailability::ready)
        return "youtube_bridge_offline";
    const auto& item = value().item();
    if (item && dynamic_cast<const protocol::AppleMusicTrack*>(item->track().get()))
        return "apple_fallback_youtube";
    return std::nullopt;
}

// Null both for songs without a bridge, such as those on the deck, and for a bridge that is not
// set, so callers test the result.
BridgeTransport* PlayerController::bridgeOf(PlaybackSupport support) const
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

QCoro::Task<> PlayerController::releaseOutgoingStream(const QueueItem* incoming, bool softFade)
{
    // Describes the outgoing song, so this must run before the incoming one is put into the state.
    const PlaybackSupport support = value().support();
    BridgeTransport* bridge = bridgeOf(support);
    if (!bridge)
        co_return;
    // A streaming song that follows on the same bridge simply replaces this one there. Every
    // streaming kind may end up on the video page; only Apple Music songs go to the Apple page.
    const protocol::Track* next = incoming ? incoming->track().get() : nullptr;
    const bool takesOver = support == PlaybackSupport::youtubeRemote
        ? streamsThroughVideo(next)
        : dynamic_cast<const protocol::AppleMusicTrack*>(next) != nullptr;
    if (takesOver)
        co_return;
    if (softFade) {
        // Detached, so the next song need not wait for the fade. The plain pause below is awaited
        // instead.
        startDetached(bridge->fadeOutAndPause(), QStringLiteral("bridge fade out"));
        co_return;
    }
    QCoro::Task<bool> pausing = bridge->pause();
    co_await std::move(pausing);
}

} // namespace fc::audio
