/*
 * Keeps the bookkeeping that tells a current load from an outdated one, and finds the item the
 * room names as active. A new load raises the generation; isCurrentLoad later checks that number
 * together with the role and the room as they are at that moment.
 */
#include "audio/engine/engine_core.h"

#include "services/rest/api_client.h"

#include <cmath>

namespace fc::audio {

using protocol::Ptr;
using protocol::QueueItem;

// The intents and the run flags stay as they were, so a play intent set by ensurePlayingIntent
// before the next item is selected survives this call.
std::uint64_t ActiveLoad::begin(const QueueItem* item)
{
    itemId = item ? std::optional(item->id()) : std::nullopt;
    trackKey = trackKeyOf(item);
    remoteStarted = false;
    failed = false;
    // A null item raises the number too, so going idle also outdates loads in flight.
    return ++generation;
}

// The comparison is strict: positions 1,999 ms apart match, 2,000 ms apart do not.
Expectations::Expectations(const Clock& clock)
    : position(clock, kHold, [](const Millis& a, const Millis& b) { return std::abs((a - b).count()) < kPositionSameMs; })
    , playing(clock, kHold)
    , playlistPlaying(clock, kHold)
{
}

Ptr<QueueItem> resolveActive(const protocol::Room* room)
{
    if (!room || !room->activeItemId())
        return nullptr;
    for (const auto& item : room->queue()) {
        if (item->id() == *room->activeItemId())
            return item;
    }
    return nullptr;
}

std::optional<std::string> trackKeyOf(const QueueItem* item)
{
    if (!item || !item->track())
        return std::nullopt;
    return item->track()->id();
}

EngineCore::EngineCore(PlayerInputs& inputs, PlayerStateSink& stateSink)
    : in(inputs)
    , sink(stateSink)
    , expect(inputs.seams.scheduler.clock())
{
}

bool EngineCore::isCurrentLoad(std::uint64_t generation, const std::string& itemId) const
{
    if (generation != load.generation || !isMaster())
        return false;
    const Ptr<QueueItem> active = activeItem();
    return active && active->id() == itemId;
}

QString EngineCore::httpBase() const
{
    return wsUrlToHttpBase(in.serverUrl.value());
}

void EngineCore::ensurePlayingIntent()
{
    expect.playing.expect(true);
    load.autoAdvanceIntent = true;
    load.playIntent = true;
    if (!state().playing())
        update({.playing = true});
}

} // namespace fc::audio
