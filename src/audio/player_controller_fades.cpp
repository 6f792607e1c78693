// The player controller's fades and count-ins: the fade-out envelope of an uploaded song, which
// also ends it, and the count-in beeps of a timed break.
#include "audio/count_in.h"
#include "audio/engine_steps.h"
#include "audio/player_controller.h"
#include "util/detached_task.h"

#include <QPointer>

#include <cmath>

namespace fc::audio {

std::optional<FadeEnvelope> PlayerController::computeFade(Millis position, std::optional<Millis> length) const
{
    const protocol::Room* room = m_in.room.value().get();
    if (!room)
        return std::nullopt;
    const protocol::Ptr<protocol::QueueItem> item = resolveActive(room);
    if (!item)
        return std::nullopt;
    const FadeSettings fade = fadeSettingsOf(*item, room->queueDefaults().get());
    return computeFadeEnvelope(length ? std::optional(length->count()) : std::nullopt, fade.durationMs, fade.startMs,
                               position.count());
}

void PlayerController::applyUploadFade(Millis position)
{
    if (!m_isMaster || value().support() != PlaybackSupport::uploaded || !m_deck
        || awaitingRewind(position, value().duration()))
        return;
    const std::optional<FadeEnvelope> envelope = computeFade(position, value().duration());
    if (!envelope) {
        // A seek back before the fade start, or settings that no longer fade: full volume again.
        if (m_fadeGain < 1.0) {
            m_fadeGain = 1.0;
            startDetached(quietVolume(QPointer<AudioDeck>(m_deck.get()), 1.0), QStringLiteral("fade volume"));
        }
        maybeDriveLeadIn(Millis(0), 1.0);
        return;
    }
    // The filler of a break that follows rises under the falling song.
    maybeDriveLeadIn(Millis(envelope->remainingMs), envelope->volume);
    if (std::abs(envelope->volume - m_fadeGain) >= kDeckVolumeStep) {
        m_fadeGain = envelope->volume;
        startDetached(quietVolume(QPointer<AudioDeck>(m_deck.get()), m_fadeGain), QStringLiteral("fade volume"));
    }
    if (envelope->finished && !m_itemEnded) {
        m_itemEnded = true;
        startDetached(quietPause(QPointer<AudioDeck>(m_deck.get())), QStringLiteral("fade end"));
        advanceForCurrentMode();
    }
}

void PlayerController::setupCountdownBeeps(Millis length, Millis elapsed)
{
    const auto& item = value().item();
    const auto& spacer = item ? item->spacer() : nullptr;
    m_countInBeeps = spacer ? std::max<std::int64_t>(spacer->countInBeeps().value_or(0), 0) : 0;
    m_beepsFired = 0;
    if (m_countInBeeps <= 0)
        return;
    m_beepIntervalMs = countInBeepIntervalMs(m_countInBeeps, length.count());
    m_beepsFired = countInBeepsAlreadyFired(m_countInBeeps, length.count(), elapsed.count(), m_beepIntervalMs);
}

void PlayerController::maybeFireCountdownBeeps(Millis elapsed)
{
    const std::int64_t length = spacerLength().count();
    // Several beeps may be overdue at once (a tick that came late): each sounds now.
    while (m_beepsFired < m_countInBeeps
           && elapsed.count() >= countInBeepDueMs(m_beepsFired + 1, m_countInBeeps, length, m_beepIntervalMs)) {
        ++m_beepsFired;
        soundBeep();
    }
}

void PlayerController::soundBeep()
{
    if (!m_beepPlayer)
        m_beepPlayer = std::make_unique<BeepPlayer>(m_in.seams.deckFactory);
    m_beepPlayer->beep();
}

} // namespace fc::audio
