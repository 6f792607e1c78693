/*
 * Flips between two modes and stores the choice by name, while a late store answer is applied only
 * if no toggle came first.
 */
#include "state/playback_clock_mode.h"

#include "state/background_store.h"

namespace fc {

QString playbackClockModeName(PlaybackClockMode mode)
{
    // The constructor compares the stored text with the name given here, so changing "elapsed"
    // would lose choices saved under it.
    return mode == PlaybackClockMode::elapsed ? QStringLiteral("elapsed") : QStringLiteral("remaining");
}

PlaybackClockModeNotifier::PlaybackClockModeNotifier(SecureStore& store, QObject* parent)
    : ValueHolder(PlaybackClockMode::remaining, parent)
    , m_store(store)
{
    readInBackground(this, m_store, prefkey::nowPlayingClockMode, [this](const QString& text) {
        if (!m_chosen && text == playbackClockModeName(PlaybackClockMode::elapsed))
            replace(PlaybackClockMode::elapsed);
    });
}

void PlaybackClockModeNotifier::toggle()
{
    m_chosen = true;
    const PlaybackClockMode next =
        value() == PlaybackClockMode::remaining ? PlaybackClockMode::elapsed : PlaybackClockMode::remaining;
    replace(next);
    writeInBackground(m_store, prefkey::nowPlayingClockMode, playbackClockModeName(next));
}

} // namespace fc
