/*
 * Drives a YouTube player page by posting commands and folding the page's reports into one state,
 * where fresh local choices outweigh reports that lag behind. play() runs under a start token and
 * keeps the wanted video in m_pendingStart; onBridgeState() clears it once a report shows that
 * video playing. While m_watch is set, transport calls go to the watch page as script and bridge
 * reports are ignored. Coroutines that use the driver after a wait hold a QPointer and check it
 * first, and starts compare their token as well.
 */
#include "audio/bridges/youtube_driver.h"

#include "l10n/app_localizations.h"
#include "util/time/pause.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Json;
namespace field = protocol::field;

namespace {

// Fills m_pendingStart from prepareStart() until play() brings the video id, so that reports of
// the previous video are already treated as old.
const QString kPendingPlaceholder = QStringLiteral("__pending__");
const QString kPageName = QStringLiteral("youtube-player.html");
// Used both for an answer's error code and for errors set here when the page cannot be reached;
// play() tests for it to decide on a resend.
const QString kBridgeOffline = QStringLiteral("bridge_offline");

// The numbers are the error codes of the YouTube IFrame Player API, where 101 and 150 have the
// same meaning. onBridgeState() sends those two to the watch page when they concern the last
// started video, so their text here serves the remaining cases.
QString describePlayerError(std::int64_t code)
{
    switch (code) {
    case 2:
        return AppLocalizations::youtubeRejectedVideoId();
    case 5:
        return AppLocalizations::youtubeBrowserPlayerError();
    case 100:
        return AppLocalizations::youtubeVideoUnavailable();
    case 101:
    case 150:
        return AppLocalizations::youtubeEmbeddingDisabled();
    default:
        return AppLocalizations::youtubePlaybackErrorCode(code);
    }
}

// A field of the wrong type counts as missing, so one bad field does not cost the caller the
// others.
std::optional<QString> textField(const Json& object, const char* key)
{
    try {
        const auto text = field::optionalText(object, key);
        return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
    } catch (const protocol::DecodeError&) {
        return std::nullopt;
    }
}

} // namespace

YouTubeDriverState YouTubeDriverState::copyWith(const Changes& c) const
{
    YouTubeDriverState next = *this;
    applySharedChanges(next, c);
    if (c.activeVideoId)
        next.activeVideoId = c.activeVideoId;
    if (c.starting)
        next.starting = *c.starting;
    if (c.errorCode)
        next.errorCode = c.errorCode;
    // An empty field in the changes means "keep", so emptying a value takes a flag. The flags are
    // applied after the values and win: an error code given together with clearError ends up
    // empty.
    if (c.clearActive)
        next.activeVideoId.reset();
    if (c.clearError) {
        next.errorCode.reset();
        next.errorMessage.reset();
    }
    return next;
}

// Base classes are built before members, so BridgeDriver has copied its share of the inputs by the
// time they are moved into m_in.
YouTubeDriver::YouTubeDriver(YouTubeDriverInputs inputs, QObject* parent)
    : ValueHolder<YouTubeDriverState>(YouTubeDriverState{}, parent)
    , BridgeDriver(inputs, QStringLiteral("/api/youtube/playback/"), QStringLiteral("bridge"))
    , m_in(std::move(inputs))
{
    watch(*this, m_in.bridgeState);
}

YouTubeDriver::~YouTubeDriver()
{
    stopAll();
}

// ---- commands -------------------------------------------------------------------------------------

void YouTubeDriver::readReply(const BridgeCommandChannel::Reply& reply)
{
    // The channel calls this before the command's sender resumes. play() relies on that order when
    // it reads the error code right after a refused command.
    if (!reply.response)
        setError(QStringLiteral("network"), reply.failure);
    else if (reply.accepted())
        update({.clearError = true});
    else
        mapHttpError(*reply.response);
}

void YouTubeDriver::mapHttpError(const ApiResponse& response)
{
    QString code = QStringLiteral("playback_failed");
    QString message = AppLocalizations::youtubePlaybackFailed(response.status);
    try {
        const Json body = field::parse(response.body.toStdString());
        if (body.is_object()) {
            // Code and message fall back separately: a body with just a code still gets the
            // message made from the HTTP status.
            code = textField(body, "code").value_or(code);
            message = textField(body, "message").value_or(message);
        }
    } catch (const std::exception&) {
        // An unreadable body keeps the fallbacks.
    }
    // Unlike markBridgeOffline(), this keeps the pending start and the active video, since play()
    // may be about to wait for the page and resend.
    if (code == kBridgeOffline)
        update({.availability = YouTubeAvailability::bridgeOffline, .playing = false});
    setError(code, message);
}

void YouTubeDriver::setError(const QString& code, const QString& message)
{
    update({.errorCode = code, .errorMessage = message});
}

// ---- starts ---------------------------------------------------------------------------------------

int YouTubeDriver::prepareStart()
{
    m_pendingStart = kPendingPlaceholder;
    // Cleared before the timer is stopped, so a room change during the start cannot set the
    // interpolation going again from the old song's anchor.
    m_anchor.advancing = false;
    stopInterpolation();
    update({.starting = true, .clearError = true});
    // The raised value is both stored and returned, so a play() holding an earlier token finds it
    // outdated at its next check.
    return ++m_startToken;
}

QCoro::Task<bool> YouTubeDriver::play(Millis start, QString videoId, std::optional<int> startToken)
{
    QPointer<YouTubeDriver> self(this);
    // Without a token the call makes itself the newest start. With an outdated one it gives false
    // before touching a fade, the watch page or the pending video.
    const int token = startToken ? *startToken : ++m_startToken;
    if (token != m_startToken)
        co_return false;
    // A fade left running would go on lowering the new song's volume and then pause it.
    cancelFade();
    exitWatchMode();
    // The rate returns to normal for each start; recoverBridge() therefore saves it before calling
    // play() and sends it again afterwards.
    m_rate = 1.0;
    m_lastCued.reset();
    // Set before the wait below. A report of another video then does no more than mark the page
    // ready, which is what waitForReady() looks for.
    m_pendingStart = videoId;
    m_anchor.advancing = false;
    stopInterpolation();

    if (value().availability == YouTubeAvailability::bridgeOffline) {
        QCoro::Task<bool> waiting = openTabAndWait();
        const bool ready = co_await std::move(waiting);
        // A changed token means that a newer start or a pause has taken over, and the pending
        // state now belongs to it.
        if (!self || token != m_startToken)
            co_return false;
        if (!ready) {
            cancelStart();
            co_return false;
        }
    }

    // Remembered for recoverBridge(), which may have to start this video again, and for the move
    // to the watch page when embedding is refused.
    m_lastVideoId = videoId;
    m_lastStartMs = start.count();
    // Both expectations are in place before the command goes out, so a report still describing the
    // old state does not undo what is shown.
    m_expectedPlaying.expect(true);
    m_expectedPosition.expect(start);
    update({.playing = true, .position = start, .starting = true, .clearError = true});
    // Noted without sending a command: the start counts as full volume, so a later fade does not
    // begin at the level where a cancelled one stopped.
    m_volume = 1.0;

    Json body = Json::object();
    field::put(body, "videoId", videoId.toStdString());
    field::put(body, "positionMs", static_cast<std::int64_t>(start.count()));
    QCoro::Task<bool> sending = sendCommand(QStringLiteral("play"), body);
    bool accepted = co_await std::move(sending);
    if (!self)
        co_return accepted;

    // The page went away between the check and the command: wait for it once more, then resend.
    if (!accepted && token == m_startToken && value().errorCode == kBridgeOffline) {
        QCoro::Task<bool> waiting = openTabAndWait();
        const bool ready = co_await std::move(waiting);
        if (!self || token != m_startToken)
            co_return false;
        if (!ready) {
            cancelStart();
            co_return false;
        }
        QCoro::Task<bool> resending = sendCommand(QStringLiteral("play"), body);
        accepted = co_await std::move(resending);
        if (!self)
            co_return accepted;
    }
    // Passing the token makes this harmless when a newer start has taken over during the wait.
    if (!accepted)
        cancelStart(token);
    co_return accepted;
}

void YouTubeDriver::cancelStart(std::optional<int> token)
{
    // Without a token the pending start is dropped unconditionally.
    if (token && *token != m_startToken)
        return;
    m_pendingStart.reset();
    update({.starting = false});
}

void YouTubeDriver::abandonStart()
{
    // Raised even when nothing is pending, because a play() may still be waiting for its answer
    // and must not resend afterwards.
    ++m_startToken;
    if (!m_pendingStart && !value().starting)
        return;
    cancelStart();
}

QCoro::Task<> YouTubeDriver::cueNext(QString videoId)
{
    if (videoId.isEmpty() || m_watch || videoId == m_lastCued || videoId == value().activeVideoId
        || value().availability != YouTubeAvailability::ready)
        co_return;
    // Noted before the command goes out, so a second call for the same video during the wait sends
    // nothing. play() forgets it again.
    m_lastCued = videoId;
    Json body = Json::object();
    field::put(body, "videoId", videoId.toStdString());
    field::put(body, "positionMs", std::int64_t{0});
    QCoro::Task<bool> sending = sendCommand(QStringLiteral("cue-next"), body);
    co_await std::move(sending);
}

// ---- transport ------------------------------------------------------------------------------------

QCoro::Task<bool> YouTubeDriver::pause()
{
    // The start is abandoned first; otherwise a play() waiting for the page could send its command
    // after this pause.
    abandonStart();
    QCoro::Task<bool> pausing = pauseEndingFade();
    co_return co_await std::move(pausing);
}

QCoro::Task<bool> YouTubeDriver::pauseNow()
{
    // The expectation and the shown state change before the command is sent, so the player shows
    // the pause without waiting for the server.
    m_expectedPlaying.expect(false);
    update({.playing = false});
    if (m_watch) {
        evalWatch(watchCommandJs(WatchCommand::pause));
        co_return true;
    }
    // Without a ready page no command is sent, and the pause counts as done.
    if (value().availability != YouTubeAvailability::ready)
        co_return true;
    QCoro::Task<bool> sending = sendCommand(QStringLiteral("pause"));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> YouTubeDriver::resume()
{
    QPointer<YouTubeDriver> self(this);
    // A fade may have left the volume low; full volume is queued ahead of the resume command.
    if (cancelFade())
        restoreVolume();
    if (m_watch) {
        m_expectedPlaying.expect(true);
        update({.playing = true});
        evalWatch(watchCommandJs(WatchCommand::play));
        co_return true;
    }
    if (value().availability != YouTubeAvailability::ready) {
        QCoro::Task<std::optional<bool>> recovering = recoverBridge(value().position.count());
        const std::optional<bool> recovered = co_await std::move(recovering);
        if (!self)
            co_return false;
        // A value means recoverBridge() has settled the matter, by a fresh play() or by failing.
        // An empty result means the page still holds the video and needs the resume command
        // itself.
        if (recovered)
            co_return *recovered;
    }
    m_expectedPlaying.expect(true);
    update({.playing = true});
    QCoro::Task<bool> sending = sendCommand(QStringLiteral("resume"));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> YouTubeDriver::seek(Millis position)
{
    QPointer<YouTubeDriver> self(this);
    // The volume stays where a fade left it.
    cancelFade();
    if (m_watch) {
        m_expectedPosition.expect(position);
        update({.position = position});
        // The watch page is given seconds: 90500 ms becomes 90.5.
        evalWatch(watchCommandJs(WatchCommand::seek, static_cast<double>(position.count()) / 1000.0));
        co_return true;
    }
    if (value().availability != YouTubeAvailability::ready) {
        // The target is passed along, so if the video has to be started again it begins there and
        // no separate seek follows.
        QCoro::Task<std::optional<bool>> recovering = recoverBridge(position.count());
        const std::optional<bool> recovered = co_await std::move(recovering);
        if (!self)
            co_return false;
        if (recovered)
            co_return *recovered;
    }
    m_expectedPosition.expect(position);
    update({.position = position});
    QCoro::Task<bool> sending = sendSeek(position);
    co_return co_await std::move(sending);
}

QCoro::Task<> YouTubeDriver::setVolume(double volume)
{
    // Stored before sending because sendVolume() takes its value from m_volume, and startFade()
    // later begins from it.
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_watch) {
        evalWatch(watchCommandJs(WatchCommand::volume, m_volume));
        co_return;
    }
    QCoro::Task<bool> sending = sendVolume();
    co_await std::move(sending);
}

QCoro::Task<> YouTubeDriver::setPlaybackRate(double rate, std::optional<int> startToken)
{
    // A rate meant for an abandoned start must not reach the song that replaced it.
    if (startToken && *startToken != m_startToken)
        co_return;
    m_rate = std::clamp(rate, 0.25, 2.0);
    if (m_watch) {
        evalWatch(watchCommandJs(WatchCommand::rate, m_rate));
        co_return;
    }
    QCoro::Task<bool> sending = sendRate();
    co_await std::move(sending);
}

QCoro::Task<> YouTubeDriver::fadeOutAndPause()
{
    abandonStart();
    // startFade() replaces the timer without ending the old fade. A fade restarted at volume 0.4
    // takes the full length again, from 0.4 down.
    cancelFade();
    // The watch page fades by itself, whatever the bridge does.
    if (value().availability == YouTubeAvailability::bridgeOffline && !m_watch)
        co_return;
    startFade();
}

// ---- waiting for the page -------------------------------------------------------------------------

QCoro::Task<bool> YouTubeDriver::openTabAndWait()
{
    QPointer<YouTubeDriver> self(this);
    // Read once before the waits, so the message at the end fits the path taken even if the master
    // changes meanwhile.
    const bool master = isMaster();
    if (!master) {
        // The master's hidden player view loads the page by itself; anywhere else a tab is opened.
        QCoro::Task<bool> opening = openPlayerTab();
        const bool opened = co_await std::move(opening);
        if (!self)
            co_return false;
        if (!opened) {
            // An error already present, such as open_failed from openPlayerTab(), is kept instead
            // of being covered by the general one.
            if (!value().errorCode)
                setError(kBridgeOffline, AppLocalizations::youtubePlayerTabBlocked());
            co_return false;
        }
    }
    QCoro::Task<bool> waiting = waitForReady();
    const bool ready = co_await std::move(waiting);
    if (!self)
        co_return false;
    if (!ready)
        setError(kBridgeOffline, master ? AppLocalizations::youtubePlayerConnecting()
                                        : AppLocalizations::youtubePlayerTabNotConnected());
    co_return ready;
}

QCoro::Task<bool> YouTubeDriver::waitForReady()
{
    QPointer<YouTubeDriver> self(this);
    // The loop changes nothing itself: onBridgeState() sets the availability while this coroutine
    // is paused.
    const std::int64_t deadline = nowMs() + kReadyWait.count();
    while (nowMs() < deadline) {
        if (value().availability == YouTubeAvailability::ready)
            co_return true;
        co_await Pause(m_in.scheduler, kReadyPoll);
        if (!self)
            co_return false;
    }
    // The last pause may end past the deadline, so a page that became ready during it is still
    // noticed here.
    co_return value().availability == YouTubeAvailability::ready;
}

// Brings the page back for a resume or seek. No value tells the caller to send its own command;
// true means the video was started again at positionMs; false means that the page, the video or
// the driver was not there or the start failed.
QCoro::Task<std::optional<bool>> YouTubeDriver::recoverBridge(std::int64_t positionMs)
{
    QPointer<YouTubeDriver> self(this);
    QCoro::Task<bool> waiting = openTabAndWait();
    const bool ready = co_await std::move(waiting);
    if (!self || !ready)
        co_return false;
    // The page still holds the video: the caller's own command goes on.
    if (m_lastVideoId && m_lastVideoId == value().activeVideoId)
        co_return std::nullopt;
    if (m_lastVideoId) {
        const double rate = m_rate;
        QCoro::Task<bool> replaying = play(Millis(positionMs), *m_lastVideoId);
        const bool played = co_await std::move(replaying);
        if (!self)
            co_return false;
        // play() has put the rate back to 1.0, so only a different one needs sending: 1.25 is
        // sent, 1.0005 counts as normal speed.
        if (played && std::abs(rate - 1.0) > 0.001) {
            QCoro::Task<> rating = setPlaybackRate(rate, std::nullopt);
            co_await std::move(rating);
        }
        co_return played;
    }
    setError(QStringLiteral("not_loaded"), AppLocalizations::youtubeNothingLoaded());
    co_return false;
}

// ---- the page ---------------------------------------------------------------------------------------

std::optional<QString> YouTubeDriver::playerPageUrl(bool embedded) const
{
    const std::optional<ApiClient> client = m_in.apiClient ? m_in.apiClient() : std::nullopt;
    if (!client)
        return std::nullopt;
    QueryItems extra;
    if (embedded)
        extra.append({QStringLiteral("embedded"), QStringLiteral("1")});
    return bridgePageUrl(client->baseUrl(), kPageName, client->userId(),
                         m_in.bridgeTokens.cachedBridgeToken(client->baseUrl(), client->userId()), extra);
}

QCoro::Task<std::optional<QString>> YouTubeDriver::resolvePlayerPageUrl(bool embedded)
{
    QPointer<YouTubeDriver> self(this);
    const std::optional<ApiClient> client = m_in.apiClient ? m_in.apiClient() : std::nullopt;
    if (!client)
        co_return std::nullopt;
    // The result is not used directly. The fetch comes first because playerPageUrl() reads the
    // token through cachedBridgeToken(), and it asks for the client anew, so a sign-out during the
    // wait gives no address.
    QCoro::Task<std::optional<QString>> fetching = m_in.bridgeTokens.fetchBridgeToken(*client);
    co_await std::move(fetching);
    if (!self)
        co_return std::nullopt;
    co_return playerPageUrl(embedded);
}

QCoro::Task<bool> YouTubeDriver::openPlayerTab()
{
    QPointer<YouTubeDriver> self(this);
    QCoro::Task<std::optional<QString>> resolving = resolvePlayerPageUrl(false);
    const std::optional<QString> address = co_await std::move(resolving);
    // No error is set here; openTabAndWait() supplies one if none is present.
    if (!self || !address)
        co_return false;
    try {
        co_return m_in.urlOpener.openExternal(QUrl(*address));
    } catch (const std::exception& failure) {
        setError(QStringLiteral("open_failed"), AppLocalizations::couldNotOpenBrowser(QString::fromUtf8(failure.what())));
        co_return false;
    }
}

void YouTubeDriver::onPlayerHostCrashed()
{
    // In watch mode the bridge page is not what plays, so losing it leaves the state alone.
    if (!m_watch)
        markBridgeOffline();
}

// ---- reports ------------------------------------------------------------------------------------------

void YouTubeDriver::onBridgeState()
{
    const protocol::Ptr<protocol::YouTubeBridgeState> report = m_in.bridgeState.value();
    // The watch page speaks for itself; the bridge's view of a video it could not play is stale.
    if (!report || m_watch)
        return;
    if (!report->online()) {
        markBridgeOffline();
        return;
    }
    const bool playing = report->playing().value_or(false);
    const bool buffering = report->buffering().value_or(false);
    const Millis position(report->positionMs().value_or(0));
    // A missing duration becomes 0 and is later passed on as empty, so the duration already known
    // survives the report.
    const Millis duration(report->durationMs().value_or(0));
    const std::optional<std::int64_t> errorCode = report->errorCode();
    const std::optional<QString> videoId = textOf(report->videoId());
    const std::optional<QString> deviceId = textOf(report->deviceId());

    // A video that refuses the embedded player plays on the site's own watch page instead.
    if (errorCode && (*errorCode == 101 || *errorCode == 150) && m_lastVideoId && (!videoId || videoId == m_lastVideoId)) {
        // Starts from the position given to the last play(). An error naming a video other than
        // the last started one does not lead here.
        enterWatchMode(*m_lastVideoId, Millis(m_lastStartMs));
        return;
    }

    // While a start is pending, the playing flag and position set by play() stand. A report with
    // an error code skips this block, so the error shows even before the start is confirmed.
    if (m_pendingStart && !errorCode) {
        if (videoId != m_pendingStart) {
            // The page still shows an older video: it only tells that a page is there.
            if (value().availability != YouTubeAvailability::ready)
                update({.availability = YouTubeAvailability::ready, .deviceId = deviceId});
            return;
        }
        // The right video is loaded but not yet playing: its id and duration are taken, while the
        // start stays pending and the shown position is left alone.
        if (!playing) {
            update({.availability = YouTubeAvailability::ready,
                    .deviceId = deviceId,
                    .duration = duration >= Millis(1) ? std::optional(duration) : std::nullopt,
                    .activeVideoId = videoId});
            m_anchor.advancing = false;
            return;
        }
        m_pendingStart.reset(); // confirmed
    }

    // Compared before update(), which would overwrite the active video with the reported one.
    const bool sameVideo = videoId && videoId == value().activeVideoId;
    YouTubeDriverState::Changes changes{
        .availability = YouTubeAvailability::ready,
        .deviceId = deviceId,
        .playing = m_expectedPlaying.resolve(playing),
        .position = smoothedReportPosition(position, playing, sameVideo),
        .duration = duration >= Millis(1) ? std::optional(duration) : std::nullopt,
        .activeVideoId = videoId,
        .starting = false,
    };
    if (errorCode) {
        changes.errorCode = QStringLiteral("yt_%1").arg(*errorCode);
        changes.errorMessage = describePlayerError(*errorCode);
    } else {
        // A report without an error also clears one left by an earlier command.
        changes.clearError = true;
    }
    update(changes);
    // The anchor takes the raw reported position and playing flag, not the smoothed ones, so
    // display corrections do not build up. Buffering holds the position still although the page
    // says it is playing.
    m_anchor = Anchor{position, nowMs(), playing && !buffering};
    reconcileInterpolation();
}

Millis YouTubeDriver::smoothedReportPosition(Millis reported, bool playing, bool sameVideo)
{
    const Millis resolved = m_expectedPosition.resolve(reported);
    if (resolved != reported)
        return resolved; // a local seek or start is still expected
    // Small differences in either direction keep the shown position, so the display does not
    // jitter; the new anchor brings it into line through later ticks. When paused, or on another
    // video, the reported value is taken exactly.
    const Millis shown = value().position;
    if (playing && sameVideo && std::abs((reported - shown).count()) < kBackwardToleranceMs)
        return shown;
    return reported;
}

void YouTubeDriver::markBridgeOffline()
{
    // The start token stays unchanged, so a play() waiting for the page to return is not cancelled
    // by this.
    m_pendingStart.reset();
    update({.availability = YouTubeAvailability::bridgeOffline,
            .playing = false,
            .starting = false,
            .clearDevice = true,
            .clearActive = true});
    // Nothing advances on a page that is gone, whatever the room does next.
    m_anchor.advancing = false;
    stopInterpolation();
}

// ---- interpolation ------------------------------------------------------------------------------------

bool YouTubeDriver::playsActiveItem() const
{
    // Without an active track the pointer is null, the casts give null as well, and the answer is
    // false.
    const protocol::Track* track = activeTrack();
    return dynamic_cast<const protocol::YouTubeTrack*>(track) || dynamic_cast<const protocol::SpotifyTrack*>(track)
           || dynamic_cast<const protocol::AppleMusicTrack*>(track);
}

void YouTubeDriver::showInterpolated(Millis candidate)
{
    const Millis resolved = m_expectedPosition.resolve(candidate);
    const Millis shown = value().position;
    // A candidate slightly behind the shown position is dropped until the ticks catch up, for
    // example 19950 ms against 20000 ms if 50 lies below the tolerance. A step back of the
    // tolerance or more counts as a real jump and is shown.
    if (resolved >= shown || (shown - resolved).count() >= kBackwardToleranceMs)
        update({.position = resolved});
}

} // namespace fc::audio
