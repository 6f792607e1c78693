/*
 * Turns each position report of the playing song into volume changes and, at the song's end, an
 * advance. The deck and bridge paths both wait out a pending rewind, compute the envelope from the
 * position, and compare it with the gain kept in the current load. They share that load's ended
 * mark, which stops later reports from advancing again. Deck commands run detached, while a bridge
 * gets its volume through the callback.
 */
#include "audio/engine/fade_follower.h"

#include "audio/engine/engine_steps.h"
#include "util/detached_task.h"

#include <QPointer>

#include <cmath>
#include <utility>

namespace fc::audio {

FadeFollower::FadeFollower(EngineCore& core, Hooks hooks)
    : m_core(core)
    , m_hooks(std::move(hooks))
{
}

std::optional<FadeEnvelope> FadeFollower::envelopeAt(Millis position, std::optional<Millis> length) const
{
    const protocol::Ptr<protocol::Room> room = m_core.room();
    if (!room)
        return std::nullopt;
    const protocol::Ptr<protocol::QueueItem> item = resolveActive(room.get());
    if (!item)
        return std::nullopt;
    const FadeSettings fade = fadeSettingsOf(*item, room->queueDefaults().get());
    return computeFadeEnvelope(length ? std::optional(length->count()) : std::nullopt, fade.durationMs, fade.startMs,
                               position.count());
}

void FadeFollower::followDeck(Millis position)
{
    // Positions from a deck that is not playing the published item's kind are ignored, as are
    // those arriving while a restart still waits.
    AudioDeck* deck = m_hooks.deck();
    if (!m_core.isMaster() || m_core.state().support() != PlaybackSupport::uploaded || !deck
        || awaitingRewind(position, m_core.state().duration()))
        return;
    ActiveLoad& load = m_core.load;
    const std::optional<FadeEnvelope> envelope = envelopeAt(position, m_core.state().duration());
    if (!envelope) {
        // A seek back before the fade start, or settings that no longer fade: full volume again.
        if (load.fadeGain < 1.0) {
            // Recorded before the detached command completes, so the next position event does not
            // send the same volume again.
            load.fadeGain = 1.0;
            startDetached(quietVolume(QPointer<AudioDeck>(deck), 1.0), QStringLiteral("fade volume"));
        }
        m_hooks.leadIn(Millis(0), 1.0);
        return;
    }
    // The filler of a break that follows rises under the falling song.
    m_hooks.leadIn(Millis(envelope->remainingMs), envelope->volume);
    // The comparison is with the gain last sent, not the last one computed, so the small changes
    // of a slow fade add up until they make a step.
    if (std::abs(envelope->volume - load.fadeGain) >= kDeckVolumeStep) {
        load.fadeGain = envelope->volume;
        startDetached(quietVolume(QPointer<AudioDeck>(deck), load.fadeGain), QStringLiteral("fade volume"));
    }
    if (envelope->finished && !load.itemEnded) {
        // Marked before advance(), since more positions may arrive while the pause is still under
        // way.
        load.itemEnded = true;
        startDetached(quietPause(QPointer<AudioDeck>(deck)), QStringLiteral("fade end"));
        m_core.advance();
    }
}

void FadeFollower::followBridge(PlaybackSupport support, bool bridgePlaying, bool previousPlaying, Millis position,
                                const std::function<void(double)>& setVolume)
{
    if (!m_core.isMaster() || support != m_core.state().support())
        return;
    if (awaitingRewind(position, m_core.state().duration()))
        return;
    ActiveLoad& load = m_core.load;
    const std::optional<FadeEnvelope> envelope = envelopeAt(position, m_core.state().duration());

    if (!envelope) {
        if (load.fadeGain < 1.0) {
            load.fadeGain = 1.0;
            setVolume(1.0);
        }
        m_hooks.leadIn(Millis(0), 1.0);
    } else {
        // The filler of a break that follows rises under the falling song.
        m_hooks.leadIn(Millis(envelope->remainingMs), envelope->volume);
        if (std::abs(envelope->volume - load.fadeGain) >= kBridgeVolumeStep) {
            load.fadeGain = envelope->volume;
            setVolume(envelope->volume);
        }
        if (envelope->finished && !load.itemEnded) {
            load.itemEnded = true;
            m_core.advance();
            // advance() may already have changed the load and the published state, so the end zone
            // test below must not run with this old position.
            return;
        }
    }

    // The page's reports come about once a second: a song this close to its end has ended.
    const auto duration = m_core.state().duration();
    // A song of 200,000 ms ends from 199,500 ms on. The previous playing flag counts too, so a
    // bridge that stops right at the end still advances, while one that was already paused there
    // does not. An unknown or zero duration never ends a song here.
    if (!load.itemEnded && duration && duration->count() > 0 && position.count() >= duration->count() - kEndZoneMs
        && (bridgePlaying || previousPlaying)) {
        load.itemEnded = true;
        m_core.advance();
    }
}

bool FadeFollower::awaitingRewind(Millis position, std::optional<Millis> duration)
{
    if (!m_core.load.rewindPending)
        return false;
    // Back before the fade (or in a song that does not fade) and out of the end zone.
    const std::optional<FadeEnvelope> fade = envelopeAt(position, duration);
    // Full volume alone is not enough: a finished envelope still counts as being in the fade.
    const bool beforeFade = !fade || (fade->volume >= 1.0 && !fade->finished);
    // With 180,000 ms the position must be below 179,500 ms. Without a usable duration there is no
    // zone to leave.
    const bool outOfEndZone = !duration || *duration < Millis(1) || position.count() < duration->count() - kEndZoneMs;
    if (!beforeFade || !outOfEndZone)
        return true;
    // Both flags clear together, so this same report is already followed normally and the song can
    // end again.
    m_core.load.rewindPending = false;
    m_core.load.itemEnded = false;
    return false;
}

} // namespace fc::audio
