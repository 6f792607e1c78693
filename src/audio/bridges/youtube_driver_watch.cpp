// The video driver's watch mode: a video that refuses the embedded player plays on the video site's
// own watch page, in the watch host's web view. The page's reporter drives the state; commands are
// scripts evaluated in the page. A lost view keeps the video and its position, so the next view the
// host mounts picks the song up where it stood.
#include "audio/bridges/youtube_driver.h"

#include <QVariant>

#include <cmath>

namespace fc::audio {

namespace {

// A number of milliseconds from the page, rounded; anything else counts as 0.
std::int64_t millisOf(const QVariantMap& message, const QString& key)
{
    const QVariant value = message.value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::QString)
        return 0;
    return std::llround(number);
}

} // namespace

void YouTubeDriver::enterWatchMode(const QString& videoId, Millis start)
{
    m_watch = true;
    m_watchVideoId = videoId;
    m_watchResume = start;
    m_expectedPlaying.expect(true);
    update({.availability = YouTubeAvailability::ready, .playing = true, .activeVideoId = videoId, .clearError = true});
    // Without a view yet, the page loads once the host attaches one.
    if (m_watchController)
        loadWatch(videoId);
    m_watchHeld.set(true);
}

void YouTubeDriver::exitWatchMode()
{
    if (!m_watch && !m_watchVideoId)
        return;
    m_watch = false;
    m_watchVideoId.reset();
    m_watchResume = Millis(0);
    if (m_watchController) {
        m_watchController->evaluate(watchCommandJs(WatchCommand::pause));
        m_watchController->load(QUrl(QStringLiteral("about:blank")));
    }
    m_watchHeld.set(false);
}

void YouTubeDriver::loadWatch(const QString& videoId)
{
    if (m_watchController)
        m_watchController->load(m_in.videoSite.watchUrl(videoId));
}

void YouTubeDriver::evalWatch(const QString& script)
{
    if (m_watchController)
        m_watchController->evaluate(script);
}

void YouTubeDriver::onWatchState(const QVariantMap& message)
{
    if (!m_watch)
        return;
    const Millis position(millisOf(message, QStringLiteral("positionMs")));
    const Millis duration(millisOf(message, QStringLiteral("durationMs")));
    const QVariant pausedValue = message.value(QStringLiteral("paused"));
    const bool paused = pausedValue.typeId() == QMetaType::Bool ? pausedValue.toBool() : true;
    const bool playing = !paused;
    if (playing)
        m_pendingStart.reset(); // the start is confirmed
    const bool sameVideo = value().activeVideoId && value().activeVideoId == m_watchVideoId;
    YouTubeDriverState::Changes changes{
        .availability = YouTubeAvailability::ready,
        .playing = m_expectedPlaying.resolve(playing),
        .position = smoothedReportPosition(position, playing, sameVideo),
        .duration = duration >= Millis(1) ? std::optional(duration) : std::nullopt,
        .activeVideoId = m_watchVideoId,
        .starting = playing ? std::optional(false) : std::nullopt,
        .clearError = true,
    };
    update(changes);
    m_anchor = Anchor{position, nowMs(), playing};
    reconcileInterpolation();
}

void YouTubeDriver::onWatchPageLoaded()
{
    if (m_watch && m_watchController)
        m_watchController->evaluate(watchShimJs(static_cast<double>(m_watchResume.count()) / 1000.0));
}

void YouTubeDriver::onWatchHostLost()
{
    m_watchController = nullptr;
    if (m_watch)
        m_watchResume = value().position;
}

void YouTubeDriver::attachWatchController(WatchPageController* controller)
{
    m_watchController = controller;
    if (m_watch && m_watchVideoId)
        loadWatch(*m_watchVideoId);
}

void YouTubeDriver::detachWatchController(WatchPageController* controller)
{
    if (m_watchController == controller)
        m_watchController = nullptr;
}

void YouTubeDriver::onSignInClosed()
{
    if (m_watch && m_watchVideoId)
        loadWatch(*m_watchVideoId);
    else if (m_watchController)
        m_watchController->load(QUrl(QStringLiteral("about:blank")));
}

} // namespace fc::audio
