#pragma once
// The count-in of a timed break: n beeps, one interval apart, the last one interval before the end,
// so that the next song starts where the next beep would fall. Beep k (1..n) is due at
// length − (n − k + 1) × interval.

#include "protocol/room.h"

#include <cstdint>

namespace fc::audio {

inline constexpr std::int64_t kCountInIntervalMs = 800;
inline constexpr std::int64_t kCountInMinIntervalMs = 50;
// The most beeps the break settings offer; the bound of a break without a length.
inline constexpr std::int64_t kMaxCountInBeepsWithoutLength = 8;
// The most beeps any count-in plays (some 50 s at the 800 ms spacing), however long its break: the
// count-in is rendered as one sound, which must stay small whatever count the room hands over.
inline constexpr std::int64_t kMaxCountInBeeps = 64;

// A break that waits for the floor to clap before the next song.
bool isClapBreak(const protocol::QueueItem* item);

// The length of a break as the engine plays it: its settings' length, 0 without settings, and 0 for a
// length below 0 (nothing negative is shown or reported).
std::int64_t spacerLengthMs(const protocol::QueueItemSpacer* spacer);

// The count-in of a break as the engine plays it: none for a negative or absent count, and never
// more than fit into the break's length at the 50 ms spacing floor (more could never sound apart
// from the ones before; a break without a length: kMaxCountInBeepsWithoutLength), nor more than
// kMaxCountInBeeps. So a count the server hands over, however large, arms no more timers, loops no
// more steps and renders no longer a sound than that.
std::int64_t countInBeepsOf(const protocol::QueueItemSpacer* spacer);

// 800 ms, or, when the break is too short for n beeps and the end at that spacing, its length split
// into n + 1 parts (50 ms at least).
std::int64_t countInBeepIntervalMs(std::int64_t beeps, std::int64_t lengthMs);

// When beep `k` (1..n) is due, in ms from the break's start (may be negative for a short break).
std::int64_t countInBeepDueMs(std::int64_t k, std::int64_t beeps, std::int64_t lengthMs, std::int64_t intervalMs);

// How many beeps, from the first on, are due at or before `elapsedMs`: those a resumed or re-seeked
// break must not repeat.
std::int64_t countInBeepsAlreadyFired(std::int64_t beeps, std::int64_t lengthMs, std::int64_t elapsedMs,
                                      std::int64_t intervalMs);

} // namespace fc::audio
