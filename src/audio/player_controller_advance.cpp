// PlayerController: what plays when an item ends or the user asks for the next one.
//
// The master decides by the room's playback mode and never changes the queue itself: it asks the
// server to select an item or to draw a new random song into one, and loads the result when the
// room comes back. Restarting the current item and stopping at the end of the queue happen here.
// A member's next and previous only forward a request.
#include "audio/player_controller.h"

#include "audio/engine_steps.h"

#include "audio/filler_engine.h"
#include "audio/queue_advance.h"
#include "audio/youtube_driver.h"
#include "util/detached_task.h"

#include <QPointer>
#include <QRandomGenerator>

namespace fc::audio {

using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;

namespace {

// The end zone: a restarted item counts as rewound once its position is this far before the end.
constexpr std::int64_t kEndZoneMs = 500;

} // namespace

void PlayerController::next()
{
    if (!m_isMaster) {
        m_in.connection.playbackNext();
        return;
    }
    const bool onBreak = value().support() == PlaybackSupport::spacer;
    // A break whose music plays ends as if it had run out, so the music tails out under what follows.
    if (onBreak && m_filler && m_filler->isActive() && m_filler->phase() == FillerPhase::spacer) {
        finishSpacer();
        return;
    }
    if (onBreak)
        stopClapWait();
    advanceForCurrentMode();
}

void PlayerController::prev()
{
    stepQueue(-1);
}

void PlayerController::stepQueue(int places)
{
    const Ptr<Room> room = m_in.room.value();
    if (!room || room->queue().empty())
        return;
    if (const auto target = stepQueueTarget(room->activeItemId(), queueItemIds(*room), places))
        m_in.connection.selectQueueItem(*target);
}

void PlayerController::advanceForCurrentMode()
{
    if (m_advanceObserver)
        m_advanceObserver();
    // Kept alive here: a command sent below may publish a newer room at once.
    const Ptr<Room> room = m_in.room.value();
    if (!m_isMaster || !room || room->queue().empty())
        return;
    switch (advanceActionFor(room->playbackMode())) {
    case AdvanceAction::restartStopped: restartCurrentInPlace(false); break;
    case AdvanceAction::restartPlaying: restartCurrentInPlace(true); break;
    case AdvanceAction::linear: advanceLinear(*room, false); break;
    case AdvanceAction::linearWrap: advanceLinear(*room, true); break;
    case AdvanceAction::linearOrRepeatLast: advanceLinearOrRepeatLast(*room); break;
    case AdvanceAction::random: advanceRandom(*room, false); break;
    case AdvanceAction::randomRepeat: advanceRandom(*room, true); break;
    }
}

void PlayerController::advanceLinear(const Room& room, bool wrap)
{
    const LinearAdvance next = resolveLinearAdvance(room.activeItemId(), queueItemIds(room), wrap);
    if (next.kind == LinearAdvanceKind::endOfQueue) {
        // Songs added later start from here (see the queue-growth start).
        m_parkedAtQueueEnd = true;
        restartCurrentInPlace(false);
        return;
    }
    ensurePlayingIntent();
    m_in.connection.selectQueueItem(*next.nextId);
}

void PlayerController::advanceLinearOrRepeatLast(const Room& room)
{
    if (!isAtLastItem(room.activeItemId(), queueItemIds(room))) {
        advanceLinear(room, false);
        return;
    }
    const Ptr<QueueItem>& last = room.queue().back();
    if (!last->randomSource()) {
        restartCurrentInPlace(true);
        return;
    }
    // The server draws another song from the same source into the same item; whatever comes back
    // (even the same song) is loaded afresh.
    ensurePlayingIntent();
    m_rerollItemId = last->id();
    m_in.connection.rerollRandomItem(last->id());
}

void PlayerController::advanceRandom(const Room& room, bool repeat)
{
    const ItemIds ids = queueItemIds(room);
    m_randomPlayed = prunedRandomPlayed(std::move(m_randomPlayed), room.activeItemId(), ids);
    const RandomAdvance next = resolveRandomAdvance(room.activeItemId(), m_randomPlayed, ids, repeat);
    if (next.kind == RandomAdvanceKind::endOfQueue || next.candidates.empty()) {
        m_parkedAtQueueEnd = true;
        restartCurrentInPlace(false);
        return;
    }
    if (next.resetPlayed)
        m_randomPlayed.clear();
    const auto pick = QRandomGenerator::global()->bounded(static_cast<quint32>(next.candidates.size()));
    ensurePlayingIntent();
    m_in.connection.selectQueueItem(next.candidates[pick]);
}

void PlayerController::restartCurrentInPlace(bool play)
{
    m_playIntent = play;
    m_itemEnded = true;
    m_rewindPending = true;
    m_fadeGain = 1.0;
    if (!play)
        m_autoAdvanceIntent = false;

    const Ptr<QueueItem> item = value().item();
    if (!item || item->kind() != protocol::QueueItemKind::spacer) {
        const PlaybackSupport support = value().support();
        if (support == PlaybackSupport::youtubeRemote || support == PlaybackSupport::appleMusicRemote) {
            // The page rewinds on its own; nothing here waits for it.
            if (BridgeTransport* bridge = bridgeOf(support)) {
                if (!play)
                    startDetached(bridge->pause(), QStringLiteral("restart in place: pause"));
                startDetached(bridge->seek(Millis(0)), QStringLiteral("restart in place: rewind"));
                startDetached(bridge->setVolume(1.0), QStringLiteral("restart in place: volume"));
                if (play)
                    startDetached(bridge->resume(), QStringLiteral("restart in place: resume"));
            }
            return;
        }
        if (m_deck)
            startDetached(restartUploadDeck(play), QStringLiteral("restart in place"));
        return;
    }

    // A break starts over from zero (listening again, or counting down with its music from the
    // start), or waits at zero in silence.
    stopSpacerCountdown();
    stopClapWait();
    update({.playing = play, .position = Millis(0)});
    const bool clap = item->spacer() && item->spacer()->mode() == protocol::SpacerMode::clap;
    if (play && clap) {
        startClapWait(*item, spacerLength());
    } else if (play) {
        startSpacerCountdown(spacerLength(), Millis(0));
        if (m_filler)
            m_filler->stop();
        startBreakMusic(item, false, spacerLength());
    } else if (m_filler) {
        m_filler->stop();
    }
    syncSpacerControlFlags();
    pushState();
}

QCoro::Task<> PlayerController::restartUploadDeck(bool play)
{
    QPointer<AudioDeck> deck(m_deck.get());
    if (play) {
        ensurePlayingIntent();
        QCoro::Task<> stopping = quietly(deck->stop());
        co_await std::move(stopping);
        if (!deck)
            co_return;
        QCoro::Task<> rewinding = quietly(deck->seek(Millis(0)));
        co_await std::move(rewinding);
        if (!deck)
            co_return;
        QCoro::Task<> volume = quietly(deck->setVolume(1.0));
        co_await std::move(volume);
        if (deck)
            startDetached(quietly(deck->play()), QStringLiteral("restart play"));
        co_return;
    }
    QCoro::Task<> pausing = quietly(deck->pause());
    co_await std::move(pausing);
    if (!deck)
        co_return;
    QCoro::Task<> rewinding = quietly(deck->seek(Millis(0)));
    co_await std::move(rewinding);
}

bool PlayerController::awaitingRewind(Millis position, std::optional<Millis> duration)
{
    if (!m_rewindPending)
        return false;
    // Back before the fade (or in a song that does not fade) and out of the end zone.
    const std::optional<FadeEnvelope> fade = computeFade(position, duration);
    const bool beforeFade = !fade || (fade->volume >= 1.0 && !fade->finished);
    const bool outOfEndZone = !duration || *duration < Millis(1) || position.count() < duration->count() - kEndZoneMs;
    if (!beforeFade || !outOfEndZone)
        return true;
    m_rewindPending = false;
    m_itemEnded = false;
    return false;
}

} // namespace fc::audio
