/*
 * Computes a song's fade-out from its position and gathers the settings for it, keeping no state
 * between calls.
 */
#include "audio/rules/fade_envelope.h"

#include <algorithm>

namespace fc::audio {

std::optional<FadeEnvelope> computeFadeEnvelope(std::optional<std::int64_t> lengthMs, std::int64_t durationMs,
                                                std::int64_t startMs, std::int64_t positionMs)
{
    if (!lengthMs || *lengthMs <= 0 || durationMs <= 0 || startMs >= *lengthMs)
        return std::nullopt;
    // The end may lie past the song's length and is not cut to it: with length 180000, start
    // 175000 and duration 8000, the song stops at volume 0.375, unfinished.
    const std::int64_t end = startMs + durationMs;
    const bool within = positionMs < end;
    double volume = 0.0;
    // With start 200000 and duration 8000, position 202000 gives 0.75 and 6000 ms left.
    if (positionMs < startMs)
        volume = 1.0;
    else if (within)
        volume = 1.0 - static_cast<double>(positionMs - startMs) / static_cast<double>(durationMs);
    return FadeEnvelope{
        .finished = !within,
        .remainingMs = within ? end - positionMs : 0,
        .volume = std::clamp(volume, 0.0, 1.0),
    };
}

FadeSettings fadeSettingsOf(const protocol::QueueItem& item, const protocol::QueueDefaults* defaults)
{
    return FadeSettings{
        .startMs = item.fadeStartAtMs().value_or(defaults ? defaults->fadeStartAtMs() : 0),
        .durationMs = item.fadeDurationMs().value_or(defaults ? defaults->fadeDurationMs() : 0),
    };
}

} // namespace fc::audio
