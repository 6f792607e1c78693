// PlayerController: play/pause toggling, seeking and scrubbing.
//
// Deck seeks run one after another; while the song plays, each is made silent and the volume comes
// back in three short steps, so a jump does not click. A drag of the scrub bar is thinned out to
// at most one seek per kScrubInterval with the latest position, and a position asked for on one
// item is never applied to the next.
#include "audio/player_controller.h"

#include "audio/engine_steps.h"

#include "util/detached_task.h"
#include "util/time/pause.h"

#include <QPointer>

namespace fc::audio {

QCoro::Task<> PlayerController::togglePlayPause()
{
    const bool playing = !value().playing();
    m_expectedPlaylistPlaying.expect(playing);
    m_expectedPlaying.expect(playing);
    update({.playing = playing, .playlistPlaying = playing});
    // The room's playing flag; servers before protocol 5 also need the request relayed by hand.
    m_in.connection.setPlaying(playing, !m_isMaster);
    if (!m_isMaster)
        co_return;
    m_parkedAtQueueEnd = false;
    QCoro::Task<> acting = playing ? play() : pause();
    co_await std::move(acting);
}

QCoro::Task<> PlayerController::seek(Millis position)
{
    stopScrub();
    QCoro::Task<> seeking = seekTo(position);
    co_await std::move(seeking);
}

void PlayerController::scrubTo(Millis position)
{
    m_pendingScrub = position;
    const auto& item = value().item();
    m_scrubItemId = item ? std::optional(item->id()) : std::nullopt;
    if (m_scrubTimer)
        return;
    flushScrub();
    m_scrubTimer = scheduler().repeating(kScrubInterval, [this] { tickScrub(); });
}

void PlayerController::tickScrub()
{
    if (m_pendingScrub)
        flushScrub();
    else
        stopScrub();
}

void PlayerController::flushScrub()
{
    const std::optional<Millis> position = std::exchange(m_pendingScrub, std::nullopt);
    if (!position)
        return;
    const auto& item = value().item();
    const std::optional<std::string> itemId = item ? std::optional(item->id()) : std::nullopt;
    if (itemId != m_scrubItemId)
        return; // asked for on an item that has gone
    startDetached(quietly(seekTo(*position)), QStringLiteral("scrub seek"));
}

void PlayerController::stopScrub()
{
    // May run inside the scrub timer's own tick.
    retireLater(std::move(m_scrubTimer));
    m_pendingScrub.reset();
}

QCoro::Task<> PlayerController::seekDeckDeclicked(Millis position)
{
    QPointer<PlayerController> self(this);
    QCoro::Task<> chained = m_seekChain.append([self, position]() -> QCoro::Task<> {
        // Not a coroutine itself: the step runs in the controller's own frame.
        if (!self)
            return []() -> QCoro::Task<> { co_return; }();
        return self->seekDeckStep(position);
    });
    co_await std::move(chained);
}

QCoro::Task<> PlayerController::seekDeckStep(Millis position)
{
    QPointer<PlayerController> self(this);
    QPointer<AudioDeck> deck(m_deck.get());
    if (!deck)
        co_return;
    if (!value().playing()) {
        QCoro::Task<> seeking = deck->seek(position);
        co_await std::move(seeking);
        co_return;
    }
    QCoro::Task<> muting = deck->setVolume(0.0);
    co_await std::move(muting);
    if (!self || !deck)
        co_return;
    QCoro::Task<> seeking = deck->seek(position);
    co_await std::move(seeking);
    if (!self)
        co_return;
    for (const double share : {0.35, 0.7, 1.0}) {
        Pause step(scheduler(), kDeclickStep);
        co_await step;
        // A deck retired meanwhile belongs to the fader now.
        if (!self || !deck || m_deck.get() != deck.data())
            co_return;
        QCoro::Task<> volume = deck->setVolume(m_fadeGain * share);
        co_await std::move(volume);
    }
}

} // namespace fc::audio
