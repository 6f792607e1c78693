#pragma once
// Whether the now-playing displays show the time left or the time played. Starts on the time left,
// takes the stored choice when the store answers with "elapsed", and stores every toggle in the
// background (a failed write keeps the choice in memory only).

#include "state/value_holder.h"
#include "util/store/secure_store.h"

#include <QString>

namespace fc {

enum class PlaybackClockMode { remaining, elapsed };

// The stored name: "remaining" or "elapsed".
QString playbackClockModeName(PlaybackClockMode mode);

namespace prefkey {
inline const QString nowPlayingClockMode = QStringLiteral("now_playing_clock_mode");
} // namespace prefkey

class PlaybackClockModeNotifier final : public ValueHolder<PlaybackClockMode> {
public:
    explicit PlaybackClockModeNotifier(SecureStore& store, QObject* parent = nullptr);

    // Flips the mode at once and stores the new name without waiting. A stored value that arrives
    // after the first toggle no longer changes the mode: the user's choice is newer.
    void toggle();

private:
    SecureStore& m_store;
    bool m_chosen = false;
};

} // namespace fc
