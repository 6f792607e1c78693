#pragma once
// PlaybackWatchdog: notices a song that stops moving without any error (a starving stream, a frozen
// bridge page, a video that never starts).
//
// The master observes it once a second with what it means to play and where the song stands. The
// first time the watched song makes no progress for a whole window, the answer is retry (reload it
// where it stands); a second stall of the same song, without progress in between, is skip. After a
// skip the watchdog stays silent until it watches another song. Pure: the caller passes the time in.

#include "protocol/room.h"
#include "util/clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fc::audio {

enum class StallAction { none, retry, skip };

class PlaybackWatchdog {
public:
    struct Settings {
        Millis stallMs{9'000};         // no progress this long while meant to play: a strike
        Millis fastStallMs{2'000};     // the same after a load failure or a video error
        Millis loadingStallMs{45'000}; // loading this long: a strike
    };

    // Moves of this size or less are not progress; moving back by more restarts the measure.
    static constexpr std::int64_t kProgressMs = 250;
    static constexpr std::int64_t kSeekBackMs = 1'500;

    PlaybackWatchdog() = default;
    explicit PlaybackWatchdog(Settings settings)
        : m_settings(settings)
    {
    }

    // One observation. `key` names the watched song (watchKeyOf); a new key starts afresh.
    // `expectProgress` is false while the song is not meant to move (paused, ended, a break), which
    // disarms the watch; `fast` selects the short window.
    StallAction observe(bool expectProgress, bool fast, const std::optional<std::string>& key, bool loading,
                        std::int64_t nowMs, std::int64_t positionMs);

    // Forgets the watched song and every strike.
    void reset();

    const Settings& settings() const { return m_settings; }

private:
    StallAction strike(std::int64_t positionMs, std::int64_t nowMs);

    Settings m_settings;
    std::optional<std::string> m_key;
    bool m_armed = false;
    std::int64_t m_baseMs = -1;                 // where progress is measured from
    std::optional<std::int64_t> m_progressAtMs; // when progress was last seen
    std::optional<std::int64_t> m_loadingSinceMs;
    int m_strikes = 0;
    bool m_gaveUp = false;
};

// The watched song of an item: its id, "|" and its song's id; none without an item.
std::optional<std::string> watchKeyOf(const protocol::QueueItem* item);

} // namespace fc::audio
