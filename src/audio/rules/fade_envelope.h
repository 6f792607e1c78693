#pragma once
// How a song ends: a linear fade-out from the item's fade settings, falling back value by value on
// the room's queue defaults. The envelope is computed from the position alone, so a seek back before
// the fade start restores full volume by itself.

#include "protocol/room.h"

#include <cstdint>
#include <optional>

namespace fc::audio {

struct FadeEnvelope {
    bool finished = false;        // the position lies at or past the fade's end
    std::int64_t remainingMs = 0; // left until the fade ends; 0 once finished
    double volume = 1.0;          // 0..1
};

// The envelope of a song of `lengthMs` fading over `durationMs` from `startMs`, at `positionMs`; none
// when the length is unknown or not positive, the duration is not positive, or the start lies at or
// beyond the length (the song then plays out at full volume).
std::optional<FadeEnvelope> computeFadeEnvelope(std::optional<std::int64_t> lengthMs, std::int64_t durationMs,
                                                std::int64_t startMs, std::int64_t positionMs);

// The fade start and duration of `item`, each from the item when it sets it, else from `defaults`.
struct FadeSettings {
    std::int64_t startMs = 0;
    std::int64_t durationMs = 0;
};
FadeSettings fadeSettingsOf(const protocol::QueueItem& item, const protocol::QueueDefaults* defaults);

// Volume changes smaller than these are not sent: a deck would be touched on every position event,
// a bridge's command channel flooded.
inline constexpr double kDeckVolumeStep = 0.01;
inline constexpr double kBridgeVolumeStep = 0.02;

} // namespace fc::audio
