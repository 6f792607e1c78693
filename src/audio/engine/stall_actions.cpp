#include "audio/engine/stall_actions.h"

#include "audio/rules/queue_advance.h"
#include "l10n/app_localizations.h"
#include "util/log.h"

#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::QueueItem;

StallActions::StallActions(EngineCore& core, Hooks hooks)
    : m_core(core)
    , m_hooks(std::move(hooks))
{
}

void StallActions::setWebViewEpochs(WebViewHostEpoch* playerHost, WebViewHostEpoch* watchHost)
{
    m_playerHostEpoch = playerHost;
    m_watchHostEpoch = watchHost;
}

void StallActions::check()
{
    const Ptr<protocol::Room> room = m_core.room();
    const YouTubeDriver* youtube = m_hooks.youtube();
    const YouTubeDriverState* bridge = youtube ? &youtube->value() : nullptr;
    const ActiveLoad& load = m_core.load;
    const StallContext context{
        .isMaster = m_core.isMaster(),
        .playIntent = load.playIntent,
        .roomPlaying = room && room->playing(),
        .itemEnded = load.itemEnded,
        .loadedItemId = load.itemId,
        .loadFailed = load.failed,
        .videoErrorWhileStopped = bridge && bridge->errorCode && !bridge->playing,
    };
    const PlayerState& state = m_core.state();
    const StallObservation seen = stallObservationOf(state, context);
    switch (m_watchdog.observe(seen.expectProgress, seen.fast, seen.key, state.loading(), m_core.now().count(),
                               state.position().count())) {
    case StallAction::retry: retry(); break;
    case StallAction::skip: skip(); break;
    case StallAction::none: break;
    }
}

void StallActions::retry()
{
    const Ptr<QueueItem> item = m_core.activeItem();
    if (!item)
        return;
    log::line(QStringLiteral("[watchdog] ") + QString::fromStdString(item->id()) + QStringLiteral(" not progressing \u2014 reloading"));
    remountStalledWebView();
    m_hooks.reload(m_core.state().position().count());
    // The report now says the song stalled, so members can show it.
    m_core.pushState();
}

void StallActions::remountStalledWebView()
{
    YouTubeDriver* youtube = m_hooks.youtube();
    if (m_core.state().support() != PlaybackSupport::youtubeRemote || !youtube)
        return;
    // A video on the site's own watch page has a host of its own; the driver keeps its place there.
    // The driver lets go of the view only when a new one really comes: a remount refused so soon
    // after the last one leaves the live view, which the driver must go on commanding.
    if (youtube->inWatchMode()) {
        if (m_watchHostEpoch && m_watchHostEpoch->remountDue()) {
            youtube->onWatchHostLost();
            m_watchHostEpoch->remount(QStringLiteral("watchdog: no progress in watch mode"));
        }
    } else if (youtube->value().availability != YouTubeAvailability::ready && m_playerHostEpoch) {
        m_playerHostEpoch->remount(QStringLiteral("watchdog: bridge offline"));
    }
}

void StallActions::skip()
{
    const Ptr<protocol::Room> room = m_core.room();
    if (!room)
        return;
    const Ptr<QueueItem> active = resolveActive(room.get());
    log::line(QStringLiteral("[watchdog] ") + QString::fromStdString(active ? active->id() : std::string())
              + QStringLiteral(" failed again \u2014 giving up on it"));
    const bool repeats = advanceRepeatsCurrent(room->playbackMode(), active && active->randomSource(), room->activeItemId(),
                                               queueItemIds(*room));
    if (repeats) {
        // Advancing would only play the same item again: rewind it and wait there.
        m_hooks.restartInPlace(false);
        m_core.update({.loading = false, .playing = false, .error = AppLocalizations::trackFailed()});
        m_core.pushState();
        return;
    }
    m_core.update({.error = AppLocalizations::trackFailedSkipping()});
    m_core.pushState();
    m_core.load.itemEnded = true;
    m_core.advance();
}

} // namespace fc::audio
