#include "protocol/room.h"

#include <utility>

namespace fc::protocol {

// ---- Member -----------------------------------------------------------------------------------

Member::Member(Fields fields)
    : m_fields(std::move(fields))
{
}

Member Member::fromJson(const Json& json)
{
    field::requireObject(json, "Member");
    Fields f;
    f.userId = field::requiredText(json, "userId");
    f.displayName = field::requiredText(json, "displayName");
    f.connId = field::requiredText(json, "connId");
    f.deviceId = field::requiredText(json, "deviceId");
    f.deviceKind = field::requiredEnum<DeviceKind>(json, "deviceKind");
    f.joinedAt = field::requiredInt(json, "joinedAt");
    f.isMaster = field::requiredFlag(json, "isMaster");
    f.online = field::optionalFlag(json, "online");
    f.lastSeenAt = field::optionalInt(json, "lastSeenAt");
    f.libraryShareLevel = field::requiredEnum<MemberLibraryShareLevel>(json, "libraryShareLevel");
    f.pictureUrl = field::optionalText(json, "pictureUrl");
    f.colorSeed = field::optionalInt(json, "colorSeed");
    return Member(std::move(f));
}

Json Member::toJson() const
{
    const Fields& f = m_fields;
    Json json = Json::object();
    field::put(json, "userId", f.userId);
    field::put(json, "displayName", f.displayName);
    field::put(json, "connId", f.connId);
    field::put(json, "deviceId", f.deviceId);
    field::put(json, "deviceKind", f.deviceKind);
    field::put(json, "joinedAt", f.joinedAt);
    field::put(json, "isMaster", f.isMaster);
    field::put(json, "online", f.online);
    field::put(json, "lastSeenAt", f.lastSeenAt);
    field::put(json, "libraryShareLevel", f.libraryShareLevel);
    field::put(json, "pictureUrl", f.pictureUrl);
    field::put(json, "colorSeed", f.colorSeed);
    return json;
}

// ---- QueueItemSpacer --------------------------------------------------------------------------

QueueItemSpacer::QueueItemSpacer(Fields fields)
    : m_fields(std::move(fields))
{
}

QueueItemSpacer QueueItemSpacer::fromJson(const Json& json)
{
    field::requireObject(json, "QueueItemSpacer");
    Fields f;
    f.durationMs = field::requiredInt(json, "durationMs");
    f.mode = field::optionalEnum<SpacerMode>(json, "mode");
    f.countInBeeps = field::optionalInt(json, "countInBeeps");
    return QueueItemSpacer(std::move(f));
}

Json QueueItemSpacer::toJson() const
{
    Json json = Json::object();
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "mode", m_fields.mode);
    field::put(json, "countInBeeps", m_fields.countInBeeps);
    return json;
}

// ---- RandomPoolTrack --------------------------------------------------------------------------

RandomPoolTrack::RandomPoolTrack(Fields fields)
    : m_fields(std::move(fields))
{
}

RandomPoolTrack RandomPoolTrack::fromJson(const Json& json)
{
    field::requireObject(json, "RandomPoolTrack");
    Fields f;
    f.source = field::requiredEnum<RandomPoolTrackSource>(json, "source");
    f.ref = field::requiredText(json, "ref");
    f.title = field::requiredText(json, "title");
    f.artist = field::optionalText(json, "artist");
    f.durationMs = field::optionalInt(json, "durationMs");
    f.coverUrl = field::optionalText(json, "coverUrl");
    return RandomPoolTrack(std::move(f));
}

Json RandomPoolTrack::toJson() const
{
    Json json = Json::object();
    field::put(json, "source", m_fields.source);
    field::put(json, "ref", m_fields.ref);
    field::put(json, "title", m_fields.title);
    field::put(json, "artist", m_fields.artist);
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "coverUrl", m_fields.coverUrl);
    return json;
}

// ---- QueueRandomSource ------------------------------------------------------------------------

QueueRandomSource::QueueRandomSource(Fields fields)
    : m_fields(std::move(fields))
{
}

QueueRandomSource QueueRandomSource::fromJson(const Json& json)
{
    field::requireObject(json, "QueueRandomSource");
    Fields f;
    f.kind = field::requiredEnum<QueueRandomSourceKind>(json, "kind");
    f.folderId = field::optionalText(json, "folderId");
    f.playlistId = field::optionalText(json, "playlistId");
    f.pool = field::optionalList<RandomPoolTrack>(json, "pool");
    f.ownerId = field::requiredText(json, "ownerId");
    f.label = field::optionalText(json, "label");
    f.targetBpm = field::optionalReal(json, "targetBpm");
    return QueueRandomSource(std::move(f));
}

Json QueueRandomSource::toJson() const
{
    Json json = Json::object();
    field::put(json, "kind", m_fields.kind);
    field::put(json, "folderId", m_fields.folderId);
    field::put(json, "playlistId", m_fields.playlistId);
    field::put(json, "pool", m_fields.pool);
    field::put(json, "ownerId", m_fields.ownerId);
    field::put(json, "label", m_fields.label);
    field::put(json, "targetBpm", m_fields.targetBpm);
    return json;
}

// ---- QueueItem --------------------------------------------------------------------------------

QueueItem::QueueItem(Fields fields)
    : m_fields(std::move(fields))
{
}

QueueItem QueueItem::fromJson(const Json& json)
{
    field::requireObject(json, "QueueItem");
    Fields f;
    f.id = field::requiredText(json, "id");
    f.addedByUserId = field::requiredText(json, "addedByUserId");
    f.addedAt = field::requiredInt(json, "addedAt");
    f.kind = field::requiredEnum<QueueItemKind>(json, "kind");
    f.track = field::optionalRecord<Track>(json, "track");
    f.spacer = field::optionalRecord<QueueItemSpacer>(json, "spacer");
    f.speedMultiplier = field::optionalReal(json, "speedMultiplier");
    f.fadeStartAtMs = field::optionalInt(json, "fadeStartAtMs");
    f.fadeDurationMs = field::optionalInt(json, "fadeDurationMs");
    f.fadeInMs = field::optionalInt(json, "fadeInMs");
    f.fillerTrackId = field::optionalText(json, "fillerTrackId");
    f.fillerPlaylistId = field::optionalText(json, "fillerPlaylistId");
    f.fillerFolderId = field::optionalText(json, "fillerFolderId");
    f.fillerSameSong = field::optionalFlag(json, "fillerSameSong");
    f.fillerVolumePercent = field::optionalInt(json, "fillerVolumePercent");
    f.roundInstanceId = field::optionalText(json, "roundInstanceId");
    f.roundLabel = field::optionalText(json, "roundLabel");
    f.roundName = field::optionalText(json, "roundName");
    f.folderName = field::optionalText(json, "folderName");
    f.heatInstanceId = field::optionalText(json, "heatInstanceId");
    f.heatName = field::optionalText(json, "heatName");
    f.socialInstanceId = field::optionalText(json, "socialInstanceId");
    f.socialName = field::optionalText(json, "socialName");
    f.socialLabel = field::optionalText(json, "socialLabel");
    f.socialSlotId = field::optionalText(json, "socialSlotId");
    f.randomSource = field::optionalRecord<QueueRandomSource>(json, "randomSource");
    return QueueItem(std::move(f));
}

Json QueueItem::toJson() const
{
    const Fields& f = m_fields;
    Json json = Json::object();
    field::put(json, "id", f.id);
    field::put(json, "addedByUserId", f.addedByUserId);
    field::put(json, "addedAt", f.addedAt);
    field::put(json, "kind", f.kind);
    field::put(json, "track", f.track);
    field::put(json, "spacer", f.spacer);
    field::put(json, "speedMultiplier", f.speedMultiplier);
    field::put(json, "fadeStartAtMs", f.fadeStartAtMs);
    field::put(json, "fadeDurationMs", f.fadeDurationMs);
    field::put(json, "fadeInMs", f.fadeInMs);
    field::put(json, "fillerTrackId", f.fillerTrackId);
    field::put(json, "fillerPlaylistId", f.fillerPlaylistId);
    field::put(json, "fillerFolderId", f.fillerFolderId);
    field::put(json, "fillerSameSong", f.fillerSameSong);
    field::put(json, "fillerVolumePercent", f.fillerVolumePercent);
    field::put(json, "roundInstanceId", f.roundInstanceId);
    field::put(json, "roundLabel", f.roundLabel);
    field::put(json, "roundName", f.roundName);
    field::put(json, "folderName", f.folderName);
    field::put(json, "heatInstanceId", f.heatInstanceId);
    field::put(json, "heatName", f.heatName);
    field::put(json, "socialInstanceId", f.socialInstanceId);
    field::put(json, "socialName", f.socialName);
    field::put(json, "socialLabel", f.socialLabel);
    field::put(json, "socialSlotId", f.socialSlotId);
    field::put(json, "randomSource", f.randomSource);
    return json;
}

// ---- QueueDefaults ----------------------------------------------------------------------------

QueueDefaults::QueueDefaults(Fields fields)
    : m_fields(std::move(fields))
{
}

QueueDefaults QueueDefaults::fromJson(const Json& json)
{
    field::requireObject(json, "QueueDefaults");
    Fields f;
    f.fadeStartAtMs = field::requiredInt(json, "fadeStartAtMs");
    f.fadeDurationMs = field::requiredInt(json, "fadeDurationMs");
    f.fadeInMs = field::optionalInt(json, "fadeInMs");
    f.defaultSpacerMs = field::requiredInt(json, "defaultSpacerMs");
    f.fillerTrackId = field::optionalText(json, "fillerTrackId");
    f.fillerPlaylistId = field::optionalText(json, "fillerPlaylistId");
    f.fillerFolderId = field::optionalText(json, "fillerFolderId");
    f.fillerSameSong = field::optionalFlag(json, "fillerSameSong");
    f.fillerVolumePercent = field::optionalInt(json, "fillerVolumePercent");
    return QueueDefaults(std::move(f));
}

Json QueueDefaults::toJson() const
{
    const Fields& f = m_fields;
    Json json = Json::object();
    field::put(json, "fadeStartAtMs", f.fadeStartAtMs);
    field::put(json, "fadeDurationMs", f.fadeDurationMs);
    field::put(json, "fadeInMs", f.fadeInMs);
    field::put(json, "defaultSpacerMs", f.defaultSpacerMs);
    field::put(json, "fillerTrackId", f.fillerTrackId);
    field::put(json, "fillerPlaylistId", f.fillerPlaylistId);
    field::put(json, "fillerFolderId", f.fillerFolderId);
    field::put(json, "fillerSameSong", f.fillerSameSong);
    field::put(json, "fillerVolumePercent", f.fillerVolumePercent);
    return json;
}

// ---- ActiveSocial -----------------------------------------------------------------------------

ActiveSocial::ActiveSocial(Fields fields)
    : m_fields(std::move(fields))
{
}

ActiveSocial ActiveSocial::fromJson(const Json& json)
{
    field::requireObject(json, "ActiveSocial");
    Fields f;
    f.instanceId = field::requiredText(json, "instanceId");
    f.templateId = field::requiredText(json, "templateId");
    f.name = field::requiredText(json, "name");
    f.startedByUserId = field::requiredText(json, "startedByUserId");
    f.startedAt = field::requiredInt(json, "startedAt");
    return ActiveSocial(std::move(f));
}

Json ActiveSocial::toJson() const
{
    Json json = Json::object();
    field::put(json, "instanceId", m_fields.instanceId);
    field::put(json, "templateId", m_fields.templateId);
    field::put(json, "name", m_fields.name);
    field::put(json, "startedByUserId", m_fields.startedByUserId);
    field::put(json, "startedAt", m_fields.startedAt);
    return json;
}

// ---- Room -------------------------------------------------------------------------------------

Room::Room(Fields fields)
    : m_fields(std::move(fields))
{
}

Room Room::fromJson(const Json& json)
{
    field::requireObject(json, "Room");
    Fields f;
    f.id = field::requiredText(json, "id");
    f.joinCode = field::optionalText(json, "joinCode");
    f.name = field::requiredText(json, "name");
    f.hostUserId = field::requiredText(json, "hostUserId");
    f.masterDeviceId = field::requiredText(json, "masterDeviceId");
    f.masterConnId = field::requiredText(json, "masterConnId");
    f.createdAt = field::requiredInt(json, "createdAt");
    f.members = field::requiredList<Member>(json, "members");
    f.queue = field::requiredList<QueueItem>(json, "queue");
    f.activeItemId = field::optionalText(json, "activeItemId");
    f.playbackMode = field::requiredEnum<PlaybackMode>(json, "playbackMode");
    f.playing = field::requiredFlag(json, "playing");
    f.queueDefaults = field::requiredRecord<QueueDefaults>(json, "queueDefaults");
    f.activeSocial = field::optionalRecord<ActiveSocial>(json, "activeSocial");
    f.revision = field::optionalInt(json, "revision");
    f.incarnation = field::optionalText(json, "incarnation");
    f.masterReconnecting = field::optionalFlag(json, "masterReconnecting");
    return Room(std::move(f));
}

Json Room::toJson() const
{
    const Fields& f = m_fields;
    Json json = Json::object();
    field::put(json, "id", f.id);
    field::put(json, "joinCode", f.joinCode);
    field::put(json, "name", f.name);
    field::put(json, "hostUserId", f.hostUserId);
    field::put(json, "masterDeviceId", f.masterDeviceId);
    field::put(json, "masterConnId", f.masterConnId);
    field::put(json, "createdAt", f.createdAt);
    field::put(json, "members", f.members);
    field::put(json, "queue", f.queue);
    field::put(json, "activeItemId", f.activeItemId);
    field::put(json, "playbackMode", f.playbackMode);
    field::put(json, "playing", f.playing);
    field::put(json, "queueDefaults", f.queueDefaults);
    field::put(json, "activeSocial", f.activeSocial);
    field::put(json, "revision", f.revision);
    field::put(json, "incarnation", f.incarnation);
    field::put(json, "masterReconnecting", f.masterReconnecting);
    return json;
}

} // namespace fc::protocol
