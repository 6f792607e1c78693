#pragma once
// A room as the server sends it: the room, its members, its queue of songs and breaks, the queue
// defaults, where randomly drawn entries came from, and the running social.
//
// The room holder makes optimistic variants of a room by writing it, changing keys and reading it
// back, so every record here round-trips exactly: each key written is read, and nothing else.

#include "protocol/field_table.h"
#include "protocol/track.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fc::protocol {

// One device of a user in the room.
#define FC_MEMBER_FIELDS(F) \
    F(std::string, userId, "userId", req) \
    F(std::string, displayName, "displayName", req) \
    F(std::string, connId, "connId", req) \
    F(std::string, deviceId, "deviceId", req) \
    F(DeviceKind, deviceKind, "deviceKind", req) \
    F(std::int64_t, joinedAt, "joinedAt", req) \
    F(bool, isMaster, "isMaster", req) \
    F(std::optional<bool>, online, "online", opt) \
    F(std::optional<std::int64_t>, lastSeenAt, "lastSeenAt", opt) \
    F(MemberLibraryShareLevel, libraryShareLevel, "libraryShareLevel", req) \
    F(std::optional<std::string>, pictureUrl, "pictureUrl", opt) \
    F(std::optional<std::int64_t>, colorSeed, "colorSeed", opt)
class Member {
public:
    FC_RECORD(Member, FC_MEMBER_FIELDS)
};

// The settings of a break entry.
#define FC_QUEUE_ITEM_SPACER_FIELDS(F) \
    F(std::int64_t, durationMs, "durationMs", req) \
    F(std::optional<SpacerMode>, mode, "mode", opt) \
    F(std::optional<std::int64_t>, countInBeeps, "countInBeeps", opt)
class QueueItemSpacer {
public:
    FC_RECORD(QueueItemSpacer, FC_QUEUE_ITEM_SPACER_FIELDS)
};

// A streaming song offered in a random pool.
// ref: For an Apple Music song: the storefront and the song id joined by ":".
#define FC_RANDOM_POOL_TRACK_FIELDS(F) \
    F(RandomPoolTrackSource, source, "source", req) \
    F(std::string, ref, "ref", req) \
    F(std::string, title, "title", req) \
    F(std::optional<std::string>, artist, "artist", opt) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    F(std::optional<std::string>, coverUrl, "coverUrl", opt)
class RandomPoolTrack {
public:
    FC_RECORD(RandomPoolTrack, FC_RANDOM_POOL_TRACK_FIELDS)
};

// Where a randomly drawn entry came from, so that it can be drawn again.
#define FC_QUEUE_RANDOM_SOURCE_FIELDS(F) \
    F(QueueRandomSourceKind, kind, "kind", req) \
    F(std::optional<std::string>, folderId, "folderId", opt) \
    F(std::optional<std::string>, playlistId, "playlistId", opt) \
    F(std::optional<PtrList<RandomPoolTrack>>, pool, "pool", opt) \
    F(std::string, ownerId, "ownerId", req) \
    F(std::optional<std::string>, label, "label", opt) \
    F(std::optional<double>, targetBpm, "targetBpm", opt)
class QueueRandomSource {
public:
    FC_RECORD(QueueRandomSource, FC_QUEUE_RANDOM_SOURCE_FIELDS)
};

// One entry of the queue: a song ("track") or a break ("spacer"). The reader takes `track` and
// `spacer` as they come, whatever the kind says.
// speedMultiplier: Absent means normal speed (1.0).
// fadeStartAtMs: Absent fade values: the room's defaults apply.
#define FC_QUEUE_ITEM_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::string, addedByUserId, "addedByUserId", req) \
    F(std::int64_t, addedAt, "addedAt", req) \
    F(QueueItemKind, kind, "kind", req) \
    F(Ptr<Track>, track, "track", opt) \
    F(Ptr<QueueItemSpacer>, spacer, "spacer", opt) \
    F(std::optional<double>, speedMultiplier, "speedMultiplier", opt) \
    F(std::optional<std::int64_t>, fadeStartAtMs, "fadeStartAtMs", opt) \
    F(std::optional<std::int64_t>, fadeDurationMs, "fadeDurationMs", opt) \
    F(std::optional<std::int64_t>, fadeInMs, "fadeInMs", opt) \
    F(std::optional<std::string>, fillerTrackId, "fillerTrackId", opt) \
    F(std::optional<std::string>, fillerPlaylistId, "fillerPlaylistId", opt) \
    F(std::optional<std::string>, fillerFolderId, "fillerFolderId", opt) \
    F(std::optional<bool>, fillerSameSong, "fillerSameSong", opt) \
    F(std::optional<std::int64_t>, fillerVolumePercent, "fillerVolumePercent", opt) \
    F(std::optional<std::string>, roundInstanceId, "roundInstanceId", opt) \
    F(std::optional<std::string>, roundLabel, "roundLabel", opt) \
    F(std::optional<std::string>, roundName, "roundName", opt) \
    F(std::optional<std::string>, folderName, "folderName", opt) \
    F(std::optional<std::string>, heatInstanceId, "heatInstanceId", opt) \
    F(std::optional<std::string>, heatName, "heatName", opt) \
    F(std::optional<std::string>, socialInstanceId, "socialInstanceId", opt) \
    F(std::optional<std::string>, socialName, "socialName", opt) \
    F(std::optional<std::string>, socialLabel, "socialLabel", opt) \
    F(std::optional<std::string>, socialSlotId, "socialSlotId", opt) \
    F(Ptr<QueueRandomSource>, randomSource, "randomSource", opt)
class QueueItem {
public:
    FC_RECORD(QueueItem, FC_QUEUE_ITEM_FIELDS)
};

// The room's defaults for fades and breaks; the per-entry keys of QueueItem override them.
// fadeDurationMs: 0: songs play in full.
#define FC_QUEUE_DEFAULTS_FIELDS(F) \
    F(std::int64_t, fadeStartAtMs, "fadeStartAtMs", req) \
    F(std::int64_t, fadeDurationMs, "fadeDurationMs", req) \
    F(std::optional<std::int64_t>, fadeInMs, "fadeInMs", opt) \
    F(std::int64_t, defaultSpacerMs, "defaultSpacerMs", req) \
    F(std::optional<std::string>, fillerTrackId, "fillerTrackId", opt) \
    F(std::optional<std::string>, fillerPlaylistId, "fillerPlaylistId", opt) \
    F(std::optional<std::string>, fillerFolderId, "fillerFolderId", opt) \
    F(std::optional<bool>, fillerSameSong, "fillerSameSong", opt) \
    F(std::optional<std::int64_t>, fillerVolumePercent, "fillerVolumePercent", opt)
class QueueDefaults {
public:
    FC_RECORD(QueueDefaults, FC_QUEUE_DEFAULTS_FIELDS)
};

// The social running in a room; its queue entries carry `instanceId` as socialInstanceId.
#define FC_ACTIVE_SOCIAL_FIELDS(F) \
    F(std::string, instanceId, "instanceId", req) \
    F(std::string, templateId, "templateId", req) \
    F(std::string, name, "name", req) \
    F(std::string, startedByUserId, "startedByUserId", req) \
    F(std::int64_t, startedAt, "startedAt", req)
class ActiveSocial {
public:
    FC_RECORD(ActiveSocial, FC_ACTIVE_SOCIAL_FIELDS)
};

// The whole state of one room, as sent in every "room_state".
// masterConnId: A device is the master when its own connection id equals this.
// incarnation: With `revision`, tells an unchanged room from one held by a restarted server.
#define FC_ROOM_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::optional<std::string>, joinCode, "joinCode", opt) \
    F(std::string, name, "name", req) \
    F(std::string, hostUserId, "hostUserId", req) \
    F(std::string, masterDeviceId, "masterDeviceId", req) \
    F(std::string, masterConnId, "masterConnId", req) \
    F(std::int64_t, createdAt, "createdAt", req) \
    F(PtrList<Member>, members, "members", req) \
    F(PtrList<QueueItem>, queue, "queue", req) \
    F(std::optional<std::string>, activeItemId, "activeItemId", opt) \
    F(PlaybackMode, playbackMode, "playbackMode", req) \
    F(bool, playing, "playing", req) \
    F(Ptr<QueueDefaults>, queueDefaults, "queueDefaults", req) \
    F(Ptr<ActiveSocial>, activeSocial, "activeSocial", opt) \
    F(std::optional<std::int64_t>, revision, "revision", opt) \
    F(std::optional<std::string>, incarnation, "incarnation", opt) \
    F(std::optional<bool>, masterReconnecting, "masterReconnecting", opt)
class Room {
public:
    FC_RECORD(Room, FC_ROOM_FIELDS)
};

} // namespace fc::protocol
