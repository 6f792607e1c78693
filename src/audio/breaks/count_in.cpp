/*
 * Computes a count-in without keeping state: the bounded beep count sets the interval, and both
 * together give the due times from which the beeps already past are counted.
 */
#include "audio/breaks/count_in.h"

#include <algorithm>

namespace fc::audio {

bool isClapBreak(const protocol::QueueItem* item)
{
    return item && item->kind() == protocol::QueueItemKind::spacer && item->spacer()
           && item->spacer()->mode() == protocol::SpacerMode::clap;
}

std::int64_t spacerLengthMs(const protocol::QueueItemSpacer* spacer)
{
    return spacer ? std::max<std::int64_t>(spacer->durationMs(), 0) : 0;
}

std::int64_t countInBeepsOf(const protocol::QueueItemSpacer* spacer)
{
    const std::int64_t asked = spacer ? spacer->countInBeeps().value_or(0) : 0;
    if (asked <= 0)
        return 0;
    const std::int64_t length = spacerLengthMs(spacer);
    // With 20 asked and a length of 500 ms, 500 / 50 leaves 10.
    return std::min({asked, length > 0 ? length / kCountInMinIntervalMs : kMaxCountInBeepsWithoutLength, kMaxCountInBeeps});
}

std::int64_t countInBeepIntervalMs(std::int64_t beeps, std::int64_t lengthMs)
{
    if (beeps <= 0 || lengthMs >= (beeps + 1) * kCountInIntervalMs)
        return kCountInIntervalMs;
    // Three beeps in 2000 ms need 3200 at full spacing, so they get 2000 / 4 = 500.
    return std::clamp(lengthMs / (beeps + 1), kCountInMinIntervalMs, kCountInIntervalMs);
}

std::int64_t countInBeepDueMs(std::int64_t k, std::int64_t beeps, std::int64_t lengthMs, std::int64_t intervalMs)
{
    return lengthMs - (beeps - k + 1) * intervalMs;
}

std::int64_t countInBeepsAlreadyFired(std::int64_t beeps, std::int64_t lengthMs, std::int64_t elapsedMs,
                                      std::int64_t intervalMs)
{
    std::int64_t fired = 0;
    // Due times rise with k, so the first beep still to come ends the loop.
    for (std::int64_t k = 1; k <= beeps && countInBeepDueMs(k, beeps, lengthMs, intervalMs) <= elapsedMs; ++k)
        fired = k;
    return fired;
}

} // namespace fc::audio
