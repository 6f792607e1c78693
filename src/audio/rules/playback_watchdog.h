#pragma once
// PlaybackWatchdog: notices a song that stops moving without any error (a starving stream, a frozen
// bridge page, a video that never starts).
//
// The master observes it once a second with what it means to play and where the song stands. The
// first time the watched song makes no progress for a whole window, the answer is retry (reload it
// where it stands); a second stall of the same song, without progress in between, is skip. After a
// skip the watchdog stays silent until it watches another song. Pure: the caller passes the time in.

#include "audio/engine/player_state.h"
#include "protocol/room.h"
#include "util/time/clock.h"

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
    // A strike is counted and the song has not been given up on: the master reports it as stalled.
    bool stalled() const { return m_strikes > 0 && !m_gaveUp; }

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

// What the master knows besides its state when it checks for a stall.
struct StallContext {
    bool isMaster = false;
    bool playIntent = false;                    // the master means the item to be playing
    bool roomPlaying = false;                   // the room's playing flag
    bool itemEnded = false;                     // the item's natural end has been handled
    std::optional<std::string> loadedItemId{};  // the item last loaded
    bool loadFailed = false;                    // the item failed to load or to start
    bool videoErrorWhileStopped = false;        // the video bridge reports an error and does not play
};

// One observation's inputs: progress is expected only on the master, while it means to play an
// uploaded or streaming song that it has loaded and that has not ended, in a playing room (breaks and
// items it cannot play are never watched); the short window follows a load failure, or a video error
// once the video bridge is no longer loading.
struct StallObservation {
    bool expectProgress = false;
    bool fast = false;
    std::optional<std::string> key{};

    friend bool operator==(const StallObservation&, const StallObservation&) = default;
};

StallObservation stallObservationOf(const PlayerState& state, const StallContext& context);

} // namespace fc::audio
