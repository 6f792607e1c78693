// The master's stall watchdog: once a second, right after the report, it checks that the song it
// means to play moves. The first stall reloads the item where it stands (remounting a dead bridge
// page first); a second stall of the same song gives up on it and moves on as the playback mode says.
#include "audio/player_controller.h"

#include "audio/queue_advance.h"
#include "l10n/app_localizations.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QPointer>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::QueueItem;

void PlayerController::setWebViewEpochs(WebViewHostEpoch* playerHost, WebViewHostEpoch* watchHost)
{
    m_playerHostEpoch = playerHost;
    m_watchHostEpoch = watchHost;
}

void PlayerController::checkStall()
{
    const protocol::Room* room = m_in.room.value().get();
    const YouTubeDriverState* bridge = m_youtube ? &m_youtube->value() : nullptr;
    const StallContext context{
        .isMaster = m_isMaster,
        .playIntent = m_playIntent,
        .roomPlaying = room && room->playing(),
        .itemEnded = m_itemEnded,
        .loadedItemId = m_loadedItemId,
        .loadFailed = m_loadFailed,
        .videoErrorWhileStopped = bridge && bridge->errorCode && !bridge->playing,
    };
    const PlayerState& state = value();
    const StallObservation seen = stallObservationOf(state, context);
    switch (m_watchdog.observe(seen.expectProgress, seen.fast, seen.key, state.loading(), monotonicNow().count(),
                               state.position().count())) {
    case StallAction::retry: retryStalled(); break;
    case StallAction::skip: skipStalled(); break;
    case StallAction::none: break;
    }
}

void PlayerController::retryStalled()
{
    Ptr<QueueItem> item = resolveActive(m_in.room.value().get());
    if (!item)
        return;
    log::line(QStringLiteral("[watchdog] ") + QString::fromStdString(item->id()) + QStringLiteral(" not progressing \u2014 reloading"));
    remountStalledWebView();
    const std::uint64_t generation = beginLoad(item.get());
    const std::int64_t at = value().position().count();
    startDetached(
        [](QPointer<PlayerController> self, Ptr<QueueItem> reloaded, std::uint64_t load, std::int64_t startAt) -> QCoro::Task<> {
            const std::string itemId = reloaded->id();
            QCoro::Task<> loading = self->loadItem(std::move(reloaded), load, true, startAt, AppLocalizations::playbackStalledRetrying());
            co_await std::move(loading);
            if (self && self->isCurrentLoad(load, itemId))
                self->pushState();
        }(QPointer<PlayerController>(this), std::move(item), generation, at),
        QStringLiteral("stall reload"));
    // The report now says the song stalled, so members can show it.
    pushState();
}

void PlayerController::remountStalledWebView()
{
    if (value().support() != PlaybackSupport::youtubeRemote || !m_youtube)
        return;
    // A video on the site's own watch page has a host of its own; the driver keeps its place there.
    // The driver lets go of the view only when a new one really comes: a remount refused so soon
    // after the last one leaves the live view, which the driver must go on commanding.
    if (m_youtube->inWatchMode()) {
        if (m_watchHostEpoch && m_watchHostEpoch->remountDue()) {
            m_youtube->onWatchHostLost();
            m_watchHostEpoch->remount(QStringLiteral("watchdog: no progress in watch mode"));
        }
    } else if (m_youtube->value().availability != YouTubeAvailability::ready && m_playerHostEpoch) {
        m_playerHostEpoch->remount(QStringLiteral("watchdog: bridge offline"));
    }
}

void PlayerController::skipStalled()
{
    const Ptr<protocol::Room> room = m_in.room.value();
    if (!room)
        return;
    const Ptr<QueueItem> active = resolveActive(room.get());
    log::line(QStringLiteral("[watchdog] ") + QString::fromStdString(active ? active->id() : std::string())
              + QStringLiteral(" failed again \u2014 giving up on it"));
    const bool repeats = advanceRepeatsCurrent(room->playbackMode(), active && active->randomSource(), room->activeItemId(),
                                               queueItemIds(*room));
    if (repeats) {
        // Advancing would only play the same item again: rewind it and wait there.
        restartCurrentInPlace(false);
        update({.loading = false, .playing = false, .error = AppLocalizations::trackFailed()});
        pushState();
        return;
    }
    update({.error = AppLocalizations::trackFailedSkipping()});
    pushState();
    m_itemEnded = true;
    advanceForCurrentMode();
}

} // namespace fc::audio
