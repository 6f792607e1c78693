// The player controller's loading of the active item: the route an item takes to the speakers
// (uploaded file, streaming bridge, break, or unsupported), fresh loads and reopening the active item.
#include "audio/engine/player_controller.h"

#include "l10n/app_localizations.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QPointer>

#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::QueueItem;

// Order decides here: a track that streams goes to the bridge, or to unsupported when there is
// none, whatever the item's kind, and a spacer is recognised before its track type is looked at.
LoadRoute loadRouteOf(const QueueItem& item, bool hasVideoBridge)
{
    const protocol::Track* track = item.track().get();
    if (streamsThroughVideo(track))
        return hasVideoBridge ? LoadRoute::streaming : LoadRoute::unsupported;
    if (item.kind() == protocol::QueueItemKind::spacer)
        return LoadRoute::spacer;
    // Casting a null track yields null, so an item that gets this far without a track ends as
    // unsupported.
    if (dynamic_cast<const protocol::UploadTrack*>(track))
        return LoadRoute::uploaded;
    return LoadRoute::unsupported;
}

// Resets what the previous item left behind, then awaits exactly one route. The caller passes the
// generation it got from m_core.load.begin, which the routes below use to notice that a newer load
// has replaced them. Spacer and unsupported items drop the status note.
QCoro::Task<> PlayerController::loadItem(Ptr<QueueItem> item, std::uint64_t generation, bool autoplay, std::int64_t startAtMs,
                                         std::optional<QString> statusNote)
{
    ActiveLoad& load = m_core.load;
    if (load.autoAdvanceIntent && !value().playing())
        log::line(QStringLiteral("[advance] carrying auto-advance intent into ") + QString::fromStdString(item->id())
                  + QStringLiteral(" (engine reported paused mid-select)"));
    // Cleared only after the log above has read it, so the intent counts for a single load.
    load.autoAdvanceIntent = false;
    load.parkedAtQueueEnd = false;
    m_speed.forgetExpectation();
    m_breaks.forgetLeadIn();
    // Kept beyond this call: reopenActive falls back on it when its caller names no autoplay.
    load.playIntent = autoplay;
    m_streams.forgetCue();

    switch (loadRouteOf(*item, m_streams.hasVideoBridge())) {
    case LoadRoute::streaming: {
        QCoro::Task<> loading = m_streams.load(std::move(item), generation, startAtMs, std::move(statusNote));
        co_await std::move(loading);
        break;
    }
    case LoadRoute::spacer: {
        QCoro::Task<> loading = loadSpacer(std::move(item), generation, autoplay, startAtMs);
        co_await std::move(loading);
        break;
    }
    case LoadRoute::uploaded: {
        QCoro::Task<> loading = m_deck.load(std::move(item), generation, autoplay, startAtMs, std::move(statusNote));
        co_await std::move(loading);
        break;
    }
    case LoadRoute::unsupported: {
        QCoro::Task<> loading = loadUnsupported(std::move(item), generation);
        co_await std::move(loading);
        break;
    }
    }
}

QCoro::Task<> PlayerController::loadSpacer(Ptr<QueueItem> item, std::uint64_t generation, bool autoplay, std::int64_t startAtMs)
{
    // The controller may be destroyed or another load begun while the deck stops. The guarded
    // pointer is therefore tested before any member is touched, and a superseded load leaves the
    // breaks alone.
    QPointer<PlayerController> self(this);
    const std::string itemId = item->id();
    QCoro::Task<> stopping = m_deck.stop();
    co_await std::move(stopping);
    if (!self || !m_core.isCurrentLoad(generation, itemId))
        co_return;
    m_breaks.load(item, autoplay, startAtMs);
}

QCoro::Task<> PlayerController::loadUnsupported(Ptr<QueueItem> item, std::uint64_t generation)
{
    QPointer<PlayerController> self(this);
    const std::string itemId = item->id();
    QCoro::Task<> stopping = m_deck.stop();
    co_await std::move(stopping);
    // Past this check the state is replaced whole: only speed carries over, while position,
    // duration, error and the playing flag fall back to their defaults.
    if (!self || !m_core.isCurrentLoad(generation, itemId))
        co_return;
    set(PlayerState(PlayerState::Fields{
        .item = item, .support = PlaybackSupport::unsupported, .playlistPlaying = true, .speed = value().speed()}));
}

// Loads an item with autoplay on, then prepares the following one and pushes a report. The
// generation and id are taken before the item is moved away, and the steps after the await are
// skipped if another load took over meanwhile.
QCoro::Task<> PlayerController::startFreshLoad(Ptr<QueueItem> item)
{
    QPointer<PlayerController> self(this);
    const std::uint64_t generation = m_core.load.begin(item.get());
    const std::string itemId = item->id();
    QCoro::Task<> loading = loadItem(std::move(item), generation, true);
    co_await std::move(loading);
    if (!self || !m_core.isCurrentLoad(generation, itemId))
        co_return;
    m_streams.maybeCueNext(m_in.room.value().get());
    preloadNext(m_in.room.value().get());
    m_pusher.push();
}

// Passes autoplay as true, so the retry starts playing even if the last load was told to stay
// paused.
void PlayerController::reloadStalled(std::int64_t atMs)
{
    reopenActive(atMs, AppLocalizations::playbackStalledRetrying(), true);
}

void PlayerController::reopenActive(std::int64_t atMs, std::optional<QString> statusNote, std::optional<bool> autoplay)
{
    Ptr<QueueItem> item = m_core.activeItem();
    if (!item)
        return;
    // Read before the reload starts, because loadItem overwrites playIntent. With no autoplay
    // given and playIntent false, the item reopens paused.
    const bool play = autoplay.value_or(m_core.load.playIntent);
    const std::uint64_t generation = m_core.load.begin(item.get());
    // The lambda captures nothing on purpose: the closure is gone once this statement ends, while
    // parameters are copied into the coroutine's frame and survive its suspensions.
    startDetached(
        [](QPointer<PlayerController> self, Ptr<QueueItem> reloaded, std::uint64_t load, bool start, std::int64_t startAt,
           std::optional<QString> note) -> QCoro::Task<> {
            const std::string itemId = reloaded->id();
            QCoro::Task<> loading = self->loadItem(std::move(reloaded), load, start, startAt, std::move(note));
            co_await std::move(loading);
            if (self && self->m_core.isCurrentLoad(load, itemId))
                self->m_pusher.push();
        }(QPointer<PlayerController>(this), std::move(item), generation, play, atMs, std::move(statusNote)),
        QStringLiteral("reload"));
}

} // namespace fc::audio
