#include "protocol/plan_templates.h"

#include <utility>

namespace fc::protocol {

namespace {

constexpr const char* kKindKey = "kind";

Json withKind(const char* kind)
{
    Json json = Json::object();
    field::put(json, kKindKey, kind);
    return json;
}

} // namespace

// ---- slot sources ------------------------------------------------------------------------------

Ptr<RoundSlotSource> RoundSlotSource::fromJson(const Json& json)
{
    field::requireObject(json, "RoundSlotSource");
    if (const auto kind = field::kindName(json, kKindKey)) {
        if (*kind == RoundSlotSourceTrack::wireKind)
            return field::readRecord<RoundSlotSourceTrack>(json);
        if (*kind == RoundSlotSourceFolder::wireKind)
            return field::readRecord<RoundSlotSourceFolder>(json);
        if (*kind == RoundSlotSourcePlaylist::wireKind)
            return field::readRecord<RoundSlotSourcePlaylist>(json);
    }
    field::failUnknownKind(json, "RoundSlotSource", kKindKey);
}

RoundSlotSourceTrack::RoundSlotSourceTrack(Fields fields)
    : m_fields(std::move(fields))
{
}

RoundSlotSourceTrack RoundSlotSourceTrack::fromJson(const Json& json)
{
    return RoundSlotSourceTrack({.trackId = field::requiredText(json, "trackId")});
}

Json RoundSlotSourceTrack::toJson() const
{
    Json json = withKind(wireKind);
    field::put(json, "trackId", m_fields.trackId);
    return json;
}

RoundSlotSourceFolder::RoundSlotSourceFolder(Fields fields)
    : m_fields(std::move(fields))
{
}

RoundSlotSourceFolder RoundSlotSourceFolder::fromJson(const Json& json)
{
    return RoundSlotSourceFolder({.folderId = field::optionalText(json, "folderId")});
}

Json RoundSlotSourceFolder::toJson() const
{
    Json json = withKind(wireKind);
    field::put(json, "folderId", m_fields.folderId);
    return json;
}

RoundSlotSourcePlaylist::RoundSlotSourcePlaylist(Fields fields)
    : m_fields(std::move(fields))
{
}

RoundSlotSourcePlaylist RoundSlotSourcePlaylist::fromJson(const Json& json)
{
    return RoundSlotSourcePlaylist({.playlistId = field::requiredText(json, "playlistId")});
}

Json RoundSlotSourcePlaylist::toJson() const
{
    Json json = withKind(wireKind);
    field::put(json, "playlistId", m_fields.playlistId);
    return json;
}

// ---- rounds ------------------------------------------------------------------------------------

RoundSlot::RoundSlot(Fields fields)
    : m_fields(std::move(fields))
{
}

RoundSlot RoundSlot::fromJson(const Json& json)
{
    field::requireObject(json, "RoundSlot");
    return RoundSlot({
        .id = field::requiredText(json, "id"),
        .templateId = field::requiredText(json, "templateId"),
        .position = field::requiredReal(json, "position"),
        .label = field::requiredText(json, "label"),
        .durationMs = field::optionalInt(json, "durationMs"),
        .breakAfterMs = field::requiredInt(json, "breakAfterMs"),
        .fadeDurationMs = field::optionalInt(json, "fadeDurationMs"),
        .targetBpm = field::optionalReal(json, "targetBpm"),
        .source = field::requiredRecord<RoundSlotSource>(json, "source"),
        .createdAt = field::requiredInt(json, "createdAt"),
    });
}

Json RoundSlot::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "templateId", m_fields.templateId);
    field::put(json, "position", m_fields.position);
    field::put(json, "label", m_fields.label);
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "breakAfterMs", m_fields.breakAfterMs);
    field::put(json, "fadeDurationMs", m_fields.fadeDurationMs);
    field::put(json, "targetBpm", m_fields.targetBpm);
    field::put(json, "source", m_fields.source);
    field::put(json, "createdAt", m_fields.createdAt);
    return json;
}

RoundTemplate::RoundTemplate(Fields fields)
    : m_fields(std::move(fields))
{
}

RoundTemplate RoundTemplate::fromJson(const Json& json)
{
    field::requireObject(json, "RoundTemplate");
    return RoundTemplate({
        .id = field::requiredText(json, "id"),
        .userId = field::requiredText(json, "userId"),
        .name = field::requiredText(json, "name"),
        .sortOrder = field::requiredReal(json, "sortOrder"),
        .fadeStartAtMs = field::optionalInt(json, "fadeStartAtMs"),
        .fadeDurationMs = field::optionalInt(json, "fadeDurationMs"),
        .defaultBreakMs = field::optionalInt(json, "defaultBreakMs"),
        .defaultBreakFillerTrackId = field::optionalText(json, "defaultBreakFillerTrackId"),
        .defaultBreakFillerPlaylistId = field::optionalText(json, "defaultBreakFillerPlaylistId"),
        .defaultBreakFillerFolderId = field::optionalText(json, "defaultBreakFillerFolderId"),
        .defaultBreakFillerSameSong = field::optionalFlag(json, "defaultBreakFillerSameSong"),
        .defaultBreakFillerVolumePercent = field::optionalInt(json, "defaultBreakFillerVolumePercent"),
        .defaultBreakMode = field::optionalEnum<SpacerMode>(json, "defaultBreakMode"),
        .defaultBreakBeeps = field::optionalInt(json, "defaultBreakBeeps"),
        .slotList = field::requiredList<RoundSlot>(json, "slots"),
        .createdAt = field::requiredInt(json, "createdAt"),
        .updatedAt = field::requiredInt(json, "updatedAt"),
    });
}

Json RoundTemplate::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "userId", m_fields.userId);
    field::put(json, "name", m_fields.name);
    field::put(json, "sortOrder", m_fields.sortOrder);
    field::put(json, "fadeStartAtMs", m_fields.fadeStartAtMs);
    field::put(json, "fadeDurationMs", m_fields.fadeDurationMs);
    field::put(json, "defaultBreakMs", m_fields.defaultBreakMs);
    field::put(json, "defaultBreakFillerTrackId", m_fields.defaultBreakFillerTrackId);
    field::put(json, "defaultBreakFillerPlaylistId", m_fields.defaultBreakFillerPlaylistId);
    field::put(json, "defaultBreakFillerFolderId", m_fields.defaultBreakFillerFolderId);
    field::put(json, "defaultBreakFillerSameSong", m_fields.defaultBreakFillerSameSong);
    field::put(json, "defaultBreakFillerVolumePercent", m_fields.defaultBreakFillerVolumePercent);
    field::put(json, "defaultBreakMode", m_fields.defaultBreakMode);
    field::put(json, "defaultBreakBeeps", m_fields.defaultBreakBeeps);
    field::put(json, "slots", m_fields.slotList);
    field::put(json, "createdAt", m_fields.createdAt);
    field::put(json, "updatedAt", m_fields.updatedAt);
    return json;
}

// ---- heats -------------------------------------------------------------------------------------

HeatRoundRef::HeatRoundRef(Fields fields)
    : m_fields(std::move(fields))
{
}

HeatRoundRef HeatRoundRef::fromJson(const Json& json)
{
    field::requireObject(json, "HeatRoundRef");
    return HeatRoundRef({
        .id = field::requiredText(json, "id"),
        .heatId = field::requiredText(json, "heatId"),
        .position = field::requiredReal(json, "position"),
        .roundTemplateId = field::requiredText(json, "roundTemplateId"),
        .fadeDurationMs = field::optionalInt(json, "fadeDurationMs"),
        .defaultBreakMs = field::optionalInt(json, "defaultBreakMs"),
        .defaultBreakFillerTrackId = field::optionalText(json, "defaultBreakFillerTrackId"),
        .defaultBreakFillerPlaylistId = field::optionalText(json, "defaultBreakFillerPlaylistId"),
        .defaultBreakFillerFolderId = field::optionalText(json, "defaultBreakFillerFolderId"),
        .defaultBreakFillerSameSong = field::optionalFlag(json, "defaultBreakFillerSameSong"),
        .defaultBreakFillerVolumePercent = field::optionalInt(json, "defaultBreakFillerVolumePercent"),
        .defaultBreakMode = field::optionalEnum<SpacerMode>(json, "defaultBreakMode"),
        .defaultBreakBeeps = field::optionalInt(json, "defaultBreakBeeps"),
    });
}

Json HeatRoundRef::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "heatId", m_fields.heatId);
    field::put(json, "position", m_fields.position);
    field::put(json, "roundTemplateId", m_fields.roundTemplateId);
    field::put(json, "fadeDurationMs", m_fields.fadeDurationMs);
    field::put(json, "defaultBreakMs", m_fields.defaultBreakMs);
    field::put(json, "defaultBreakFillerTrackId", m_fields.defaultBreakFillerTrackId);
    field::put(json, "defaultBreakFillerPlaylistId", m_fields.defaultBreakFillerPlaylistId);
    field::put(json, "defaultBreakFillerFolderId", m_fields.defaultBreakFillerFolderId);
    field::put(json, "defaultBreakFillerSameSong", m_fields.defaultBreakFillerSameSong);
    field::put(json, "defaultBreakFillerVolumePercent", m_fields.defaultBreakFillerVolumePercent);
    field::put(json, "defaultBreakMode", m_fields.defaultBreakMode);
    field::put(json, "defaultBreakBeeps", m_fields.defaultBreakBeeps);
    return json;
}

HeatTemplate::HeatTemplate(Fields fields)
    : m_fields(std::move(fields))
{
}

HeatTemplate HeatTemplate::fromJson(const Json& json)
{
    field::requireObject(json, "HeatTemplate");
    return HeatTemplate({
        .id = field::requiredText(json, "id"),
        .userId = field::requiredText(json, "userId"),
        .name = field::requiredText(json, "name"),
        .sortOrder = field::requiredReal(json, "sortOrder"),
        .rounds = field::requiredList<HeatRoundRef>(json, "rounds"),
        .createdAt = field::requiredInt(json, "createdAt"),
        .updatedAt = field::requiredInt(json, "updatedAt"),
    });
}

Json HeatTemplate::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "userId", m_fields.userId);
    field::put(json, "name", m_fields.name);
    field::put(json, "sortOrder", m_fields.sortOrder);
    field::put(json, "rounds", m_fields.rounds);
    field::put(json, "createdAt", m_fields.createdAt);
    field::put(json, "updatedAt", m_fields.updatedAt);
    return json;
}

// ---- socials -----------------------------------------------------------------------------------

SocialSlot::SocialSlot(Fields fields)
    : m_fields(std::move(fields))
{
}

SocialSlot SocialSlot::fromJson(const Json& json)
{
    field::requireObject(json, "SocialSlot");
    return SocialSlot({
        .id = field::requiredText(json, "id"),
        .templateId = field::requiredText(json, "templateId"),
        .position = field::requiredReal(json, "position"),
        .label = field::requiredText(json, "label"),
        .weight = field::optionalInt(json, "weight"),
        .durationMs = field::optionalInt(json, "durationMs"),
        .fadeDurationMs = field::optionalInt(json, "fadeDurationMs"),
        .targetBpm = field::optionalReal(json, "targetBpm"),
        .source = field::requiredRecord<RoundSlotSource>(json, "source"),
        .createdAt = field::requiredInt(json, "createdAt"),
    });
}

Json SocialSlot::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "templateId", m_fields.templateId);
    field::put(json, "position", m_fields.position);
    field::put(json, "label", m_fields.label);
    field::put(json, "weight", m_fields.weight);
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "fadeDurationMs", m_fields.fadeDurationMs);
    field::put(json, "targetBpm", m_fields.targetBpm);
    field::put(json, "source", m_fields.source);
    field::put(json, "createdAt", m_fields.createdAt);
    return json;
}

SocialTemplate::SocialTemplate(Fields fields)
    : m_fields(std::move(fields))
{
}

SocialTemplate SocialTemplate::fromJson(const Json& json)
{
    field::requireObject(json, "SocialTemplate");
    return SocialTemplate({
        .id = field::requiredText(json, "id"),
        .userId = field::requiredText(json, "userId"),
        .name = field::requiredText(json, "name"),
        .sortOrder = field::requiredReal(json, "sortOrder"),
        .defaultDurationMs = field::optionalInt(json, "defaultDurationMs"),
        .fadeDurationMs = field::optionalInt(json, "fadeDurationMs"),
        .slotList = field::requiredList<SocialSlot>(json, "slots"),
        .createdAt = field::requiredInt(json, "createdAt"),
        .updatedAt = field::requiredInt(json, "updatedAt"),
    });
}

Json SocialTemplate::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "userId", m_fields.userId);
    field::put(json, "name", m_fields.name);
    field::put(json, "sortOrder", m_fields.sortOrder);
    field::put(json, "defaultDurationMs", m_fields.defaultDurationMs);
    field::put(json, "fadeDurationMs", m_fields.fadeDurationMs);
    field::put(json, "slots", m_fields.slotList);
    field::put(json, "createdAt", m_fields.createdAt);
    field::put(json, "updatedAt", m_fields.updatedAt);
    return json;
}

} // namespace fc::protocol
