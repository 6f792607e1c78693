#pragma once
// Small queues and rooms for the engine's rule tables: songs and breaks by id, each tweakable
// through its Fields, in a room with a mode, an active item and queue defaults.

#include "protocol/room.h"
#include "protocol/track.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace fc::test {

using ItemTweak = std::function<void(protocol::QueueItem::Fields&)>;

// An uploaded song of `durationMs` (none: a song without a known length).
inline protocol::Ptr<protocol::QueueItem> song(const std::string& id, std::optional<std::int64_t> durationMs = 180'000,
                                               const ItemTweak& tweak = {})
{
    auto track = std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
        .id = "t-" + id, .userId = "u1", .blobSha = "ab", .title = "Song " + id, .durationMs = durationMs});
    protocol::QueueItem::Fields fields{.id = id, .addedByUserId = "u1", .addedAt = 1, .kind = protocol::QueueItemKind::track,
                                       .track = std::move(track)};
    if (tweak)
        tweak(fields);
    return std::make_shared<const protocol::QueueItem>(std::move(fields));
}

// A break of `durationMs`; without a mode it is silent.
inline protocol::Ptr<protocol::QueueItem> pause(const std::string& id, std::int64_t durationMs = 20'000,
                                                std::optional<protocol::SpacerMode> mode = std::nullopt,
                                                const ItemTweak& tweak = {})
{
    protocol::QueueItem::Fields fields{
        .id = id, .addedByUserId = "u1", .addedAt = 1, .kind = protocol::QueueItemKind::spacer,
        .spacer = std::make_shared<const protocol::QueueItemSpacer>(
            protocol::QueueItemSpacer::Fields{.durationMs = durationMs, .mode = mode})};
    if (tweak)
        tweak(fields);
    return std::make_shared<const protocol::QueueItem>(std::move(fields));
}

// Tweaks that put an item into a round (of a heat) or a social, or give it a folder.
inline ItemTweak inRound(std::string roundId, std::string roundName = "Standard", std::optional<std::string> heatId = {},
                         std::optional<std::string> heatName = {})
{
    return [=](protocol::QueueItem::Fields& f) {
        f.roundInstanceId = roundId;
        f.roundName = roundName;
        f.heatInstanceId = heatId;
        f.heatName = heatName;
    };
}

inline protocol::QueueDefaults defaults(std::int64_t fadeStartAtMs = 90'000, std::int64_t fadeDurationMs = 0)
{
    return protocol::QueueDefaults({.fadeStartAtMs = fadeStartAtMs, .fadeDurationMs = fadeDurationMs, .defaultSpacerMs = 20'000});
}

inline protocol::Room room(protocol::PtrList<protocol::QueueItem> queue, std::optional<std::string> activeId,
                           protocol::PlaybackMode mode = protocol::PlaybackMode::play_all,
                           protocol::QueueDefaults queueDefaults = defaults())
{
    return protocol::Room({.id = "r1", .name = "Floor", .hostUserId = "u1", .masterDeviceId = "d1", .masterConnId = "c1",
                           .createdAt = 1, .queue = std::move(queue), .activeItemId = std::move(activeId),
                           .playbackMode = mode, .playing = true,
                           .queueDefaults = std::make_shared<const protocol::QueueDefaults>(std::move(queueDefaults))});
}

} // namespace fc::test
