#include "protocol/client_messages.h"

#include "protocol/uuid.h"

#include <utility>

namespace fc::protocol {

ClientToServerMessage::ClientToServerMessage()
    : m_id(makeUuidV4())
{
}

Json ClientToServerMessage::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", std::string(type()));
    field::put(json, "id", m_id);
    writeFields(json);
    return json;
}

void ClientToServerMessage::writeFields(Json&) const
{
}

// ---- session ------------------------------------------------------------------------------------

ClientInfo::ClientInfo(Fields fields)
    : m_fields(std::move(fields))
{
}

void ClientInfo::writeFields(Json& json) const
{
    field::put(json, "protocolVersion", currentProtocolVersion);
    field::put(json, "appVersion", m_fields.appVersion);
}

Device::Device(Fields fields)
    : m_fields(std::move(fields))
{
}

Json Device::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "kind", kind());
    field::put(json, "os", m_fields.os);
    field::put(json, "appVersion", m_fields.appVersion);
    return json;
}

HelloAuth::HelloAuth(Fields fields)
    : m_fields(std::move(fields))
{
}

Json HelloAuth::toJson() const
{
    Json json = Json::object();
    field::put(json, "sessionToken", m_fields.sessionToken);
    return json;
}

HelloDevAuth::HelloDevAuth(Fields fields)
    : m_fields(std::move(fields))
{
}

Json HelloDevAuth::toJson() const
{
    Json json = Json::object();
    field::put(json, "fakeUserId", m_fields.fakeUserId);
    field::put(json, "displayName", m_fields.displayName);
    return json;
}

Hello::Hello(Fields fields)
    : m_fields(std::move(fields))
{
}

void Hello::writeFields(Json& json) const
{
    field::put(json, "device", m_fields.device.toJson());
    if (const HelloAuth* token = auth())
        field::put(json, "auth", token->toJson());
    if (const HelloDevAuth* dev = devAuth())
        field::put(json, "devAuth", dev->toJson());
    field::put(json, "resumeConnId", m_fields.resumeConnId);
}

// ---- room membership ----------------------------------------------------------------------------

CreateRoom::CreateRoom(Fields fields)
    : m_fields(std::move(fields))
{
}

void CreateRoom::writeFields(Json& json) const
{
    field::put(json, "name", m_fields.name);
}

JoinRoom::JoinRoom(Fields fields)
    : m_fields(std::move(fields))
{
}

void JoinRoom::writeFields(Json& json) const
{
    field::put(json, "roomId", m_fields.roomId);
}

DisconnectMember::DisconnectMember(Fields fields)
    : m_fields(std::move(fields))
{
}

void DisconnectMember::writeFields(Json& json) const
{
    field::put(json, "connId", m_fields.connId);
}

PromoteMaster::PromoteMaster(Fields fields)
    : m_fields(std::move(fields))
{
}

void PromoteMaster::writeFields(Json& json) const
{
    field::put(json, "deviceId", m_fields.deviceId);
}

// ---- queue --------------------------------------------------------------------------------------

QueueAdd::QueueAdd(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueAdd::writeFields(Json& json) const
{
    field::put(json, "trackId", m_fields.trackId);
    field::put(json, "afterItemId", m_fields.afterItemId);
}

QueueAddRandom::QueueAddRandom(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueAddRandom::writeFields(Json& json) const
{
    field::put(json, "kind", m_fields.kind);
    field::put(json, "folderId", m_fields.folderId);
    field::put(json, "playlistId", m_fields.playlistId);
    field::put(json, "pool", m_fields.pool);
    field::put(json, "ownerId", m_fields.ownerId);
    field::put(json, "label", m_fields.label);
    field::put(json, "afterItemId", m_fields.afterItemId);
}

QueueRerollRandom::QueueRerollRandom(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueRerollRandom::writeFields(Json& json) const
{
    field::put(json, "itemId", m_fields.itemId);
}

QueueReshuffleRound::QueueReshuffleRound(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueReshuffleRound::writeFields(Json& json) const
{
    field::put(json, "roundInstanceId", m_fields.roundInstanceId);
}

QueueUpdateRound::QueueUpdateRound(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueUpdateRound::writeFields(Json& json) const
{
    field::put(json, "roundInstanceId", m_fields.roundInstanceId);
    field::put(json, "breakMs", m_fields.breakMs);
    field::put(json, "musicMs", m_fields.musicMs);
}

QueueRemove::QueueRemove(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueRemove::writeFields(Json& json) const
{
    field::put(json, "itemId", m_fields.itemId);
}

QueueRemoveRound::QueueRemoveRound(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueRemoveRound::writeFields(Json& json) const
{
    field::put(json, "roundInstanceId", m_fields.roundInstanceId);
}

QueueRemoveSocial::QueueRemoveSocial(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueRemoveSocial::writeFields(Json& json) const
{
    field::put(json, "socialInstanceId", m_fields.socialInstanceId);
}

SocialStop::SocialStop(Fields fields)
    : m_fields(std::move(fields))
{
}

void SocialStop::writeFields(Json& json) const
{
    if (m_fields.removeUpcoming)
        field::put(json, "removeUpcoming", true);
}

QueueRemoveHeat::QueueRemoveHeat(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueRemoveHeat::writeFields(Json& json) const
{
    field::put(json, "heatInstanceId", m_fields.heatInstanceId);
}

QueueReorder::QueueReorder(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueReorder::writeFields(Json& json) const
{
    field::put(json, "itemId", m_fields.itemId);
    field::put(json, "toIndex", m_fields.toIndex);
}

QueueSelect::QueueSelect(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueSelect::writeFields(Json& json) const
{
    field::put(json, "itemId", m_fields.itemId);
}

QueueAddSpacer::QueueAddSpacer(Fields fields)
    : m_fields(std::move(fields))
{
}

void QueueAddSpacer::writeFields(Json& json) const
{
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "mode", m_fields.mode);
    field::put(json, "afterItemId", m_fields.afterItemId);
}

// ---- room settings and per-item settings --------------------------------------------------------

SetQueueDefaults::SetQueueDefaults(Fields fields)
    : m_fields(std::move(fields))
{
}

void SetQueueDefaults::writeFields(Json& json) const
{
    field::put(json, "fadeStartAtMs", m_fields.fadeStartAtMs);
    field::put(json, "fadeDurationMs", m_fields.fadeDurationMs);
    field::put(json, "defaultSpacerMs", m_fields.defaultSpacerMs);
    field::put(json, "fillerTrackId", m_fields.fillerTrackId);
    field::put(json, "fillerPlaylistId", m_fields.fillerPlaylistId);
    field::put(json, "fillerFolderId", m_fields.fillerFolderId);
    field::put(json, "fillerSameSong", m_fields.fillerSameSong);
    field::put(json, "fillerVolumePercent", m_fields.fillerVolumePercent);
}

SetQueueItemSpeed::SetQueueItemSpeed(Fields fields)
    : m_fields(std::move(fields))
{
}

void SetQueueItemSpeed::writeFields(Json& json) const
{
    field::put(json, "itemId", m_fields.itemId);
    field::put(json, "speedMultiplier", m_fields.speedMultiplier);
}

SetQueueItemFade::SetQueueItemFade(Fields fields)
    : m_fields(std::move(fields))
{
}

void SetQueueItemFade::writeFields(Json& json) const
{
    field::put(json, "itemId", m_fields.itemId);
    field::put(json, "fadeStartAtMs", m_fields.fadeStartAtMs);
    field::put(json, "fadeDurationMs", m_fields.fadeDurationMs);
    if (m_fields.clearFadeStart)
        field::put(json, "clearFadeStart", true);
    if (m_fields.clearFadeDuration)
        field::put(json, "clearFadeDuration", true);
}

SetQueueItemSpacer::SetQueueItemSpacer(Fields fields)
    : m_fields(std::move(fields))
{
}

void SetQueueItemSpacer::writeFields(Json& json) const
{
    field::put(json, "itemId", m_fields.itemId);
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "fillerTrackId", m_fields.fillerTrackId);
    field::put(json, "fillerPlaylistId", m_fields.fillerPlaylistId);
    field::put(json, "fillerFolderId", m_fields.fillerFolderId);
    if (m_fields.clearFillerTrack)
        field::put(json, "clearFillerTrack", true);
    if (m_fields.clearFillerPlaylist)
        field::put(json, "clearFillerPlaylist", true);
    if (m_fields.clearFillerFolder)
        field::put(json, "clearFillerFolder", true);
    field::put(json, "fillerSameSong", m_fields.fillerSameSong);
    field::put(json, "fillerVolumePercent", m_fields.fillerVolumePercent);
    if (m_fields.clearFillerVolume)
        field::put(json, "clearFillerVolume", true);
    field::put(json, "mode", m_fields.mode);
    field::put(json, "countInBeeps", m_fields.countInBeeps);
}

// ---- transport and playback ---------------------------------------------------------------------

SetPlaybackMode::SetPlaybackMode(Fields fields)
    : m_fields(std::move(fields))
{
}

void SetPlaybackMode::writeFields(Json& json) const
{
    field::put(json, "mode", m_fields.mode);
}

SetPlaying::SetPlaying(Fields fields)
    : m_fields(std::move(fields))
{
}

void SetPlaying::writeFields(Json& json) const
{
    field::put(json, "playing", m_fields.playing);
}

PlaybackSeek::PlaybackSeek(Fields fields)
    : m_fields(std::move(fields))
{
}

void PlaybackSeek::writeFields(Json& json) const
{
    field::put(json, "positionMs", m_fields.positionMs);
}

PlaybackStatePush::PlaybackStatePush(Fields fields)
    : m_fields(std::move(fields))
{
}

void PlaybackStatePush::writeFields(Json& json) const
{
    field::put(json, "playing", m_fields.playing);
    field::put(json, "positionMs", m_fields.positionMs);
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "error", m_fields.error);
    if (m_fields.stalled)
        field::put(json, "stalled", true);
    field::put(json, "degraded", m_fields.degraded);
    if (m_fields.loading)
        field::put(json, "loading", true);
    field::put(json, "itemId", m_fields.itemId);
}

} // namespace fc::protocol
