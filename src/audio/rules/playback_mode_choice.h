#pragma once
// The room's playback mode as the three questions the settings sheet asks: what happens after each
// song, whether to shuffle, and what happens at the end of the queue. A mode splits into the three
// answers and a changed answer folds back into one of the seven modes. Pure; the caller sends the
// resulting mode only when it differs from the current one.

#include "protocol/enums.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace fc::audio {

enum class AfterEachSong { next, stop, repeatSong };
enum class AtQueueEnd { stop, startOver, repeatLast };

struct PlaybackModeChoice {
    AfterEachSong afterEach = AfterEachSong::next;
    bool shuffle = false;
    AtQueueEnd atEnd = AtQueueEnd::stop;

    PlaybackModeChoice copyWith(AfterEachSong newAfterEach, std::optional<bool> newShuffle = std::nullopt,
                                std::optional<AtQueueEnd> newAtEnd = std::nullopt) const;

    friend bool operator==(const PlaybackModeChoice&, const PlaybackModeChoice&) = default;
};

// The three answers a mode gives.
PlaybackModeChoice splitPlaybackMode(protocol::PlaybackMode mode);
// The mode of three answers; after-each stop or repeat ignores shuffle and the end.
protocol::PlaybackMode foldPlaybackMode(const PlaybackModeChoice& choice);

// A new after-each answer. Choosing next from a mode that does not continue restores the last
// continue choice (or plain play-all without one); a mode that continues already stays as it is.
protocol::PlaybackMode applyAfterEach(protocol::PlaybackMode current, AfterEachSong afterEach,
                                      const std::optional<PlaybackModeChoice>& lastContinue);
// Shuffle on or off; either way songs now continue after each other.
protocol::PlaybackMode applyShuffle(protocol::PlaybackMode current, bool shuffle);
// A new end answer; songs now continue after each other. Shuffle has no repeat-last form, so that
// answer leaves a shuffling mode as it is.
protocol::PlaybackMode applyAtEnd(protocol::PlaybackMode current, AtQueueEnd atEnd);

} // namespace fc::audio

template <>
struct std::hash<fc::audio::PlaybackModeChoice> {
    std::size_t operator()(const fc::audio::PlaybackModeChoice& choice) const noexcept
    {
        return (static_cast<std::size_t>(choice.afterEach) * 2 + (choice.shuffle ? 1 : 0)) * 3
            + static_cast<std::size_t>(choice.atEnd);
    }
};
