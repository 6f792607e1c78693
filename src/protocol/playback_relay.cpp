/*
 * Turns a room's playback state, a playback command and the states of two music bridges into JSON
 * and back. In both directions the values pass through a Fields aggregate, which the constructor
 * takes over and toJson writes out in the order of its put calls. Writing puts the message type
 * first, but reading does not look at it, so the caller has to choose the class before calling
 * fromJson. A read throws at the first bad field and leaves no partly filled object.
 */
#include "protocol/playback_relay.h"

#include <utility>

namespace fc::protocol {

// Takes the fields by value, so a temporary moves in without copying its texts. Nothing is checked
// here: the presence and type rules belong to fromJson, and a state built directly in code
// bypasses them.
RoomPlaybackState::RoomPlaybackState(Fields fields)
    : m_fields(std::move(fields))
{
}

RoomPlaybackState RoomPlaybackState::fromJson(const Json& json)
{
    // Braced initialisers run in the order written, so the earliest bad field names the error:
    // with both playing and updatedAt missing, the failure is about playing. The designators must
    // also keep the declaration order of Fields.
    return RoomPlaybackState({
        .roomId = field::requiredText(json, "roomId"),
        .playing = field::requiredFlag(json, "playing"),
        .positionMs = field::requiredInt(json, "positionMs"),
        .durationMs = field::optionalInt(json, "durationMs"),
        .updatedAt = field::requiredInt(json, "updatedAt"),
        .error = field::optionalText(json, "error"),
        .stalled = field::optionalFlag(json, "stalled"),
        .degraded = field::optionalText(json, "degraded"),
        .loading = field::optionalFlag(json, "loading"),
        .itemId = field::optionalText(json, "itemId"),
    });
}

Json RoomPlaybackState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "roomId", m_fields.roomId);
    field::put(json, "playing", m_fields.playing);
    field::put(json, "positionMs", m_fields.positionMs);
    // An optional that was null on reading is empty here, so its key disappears: "durationMs":
    // null comes back as no durationMs at all, while a duration of 0 is still written.
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "updatedAt", m_fields.updatedAt);
    field::put(json, "error", m_fields.error);
    field::put(json, "stalled", m_fields.stalled);
    field::put(json, "degraded", m_fields.degraded);
    field::put(json, "loading", m_fields.loading);
    field::put(json, "itemId", m_fields.itemId);
    return json;
}

PlaybackCommand::PlaybackCommand(Fields fields)
    : m_fields(std::move(fields))
{
}

PlaybackCommand PlaybackCommand::fromJson(const Json& json)
{
    // The kind has no fallback, so a missing or unknown name fails the whole command. The position
    // is optional whatever the kind, so code that needs one must check that it is present.
    return PlaybackCommand({
        .kind = field::requiredEnum<PlaybackCommandKind>(json, "kind"),
        .positionMs = field::optionalInt(json, "positionMs"),
    });
}

Json PlaybackCommand::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "kind", m_fields.kind);
    // A position of 0 is written and differs from no position, which leaves the key out.
    field::put(json, "positionMs", m_fields.positionMs);
    return json;
}

YouTubeBridgeState::YouTubeBridgeState(Fields fields)
    : m_fields(std::move(fields))
{
}

YouTubeBridgeState YouTubeBridgeState::fromJson(const Json& json)
{
    // Two fields are required, so {"online": false, "updatedAt": 5} is a complete state with the
    // rest empty. A null online fails like a missing one.
    return YouTubeBridgeState({
        .online = field::requiredFlag(json, "online"),
        .deviceId = field::optionalText(json, "deviceId"),
        .playing = field::optionalFlag(json, "playing"),
        .buffering = field::optionalFlag(json, "buffering"),
        .positionMs = field::optionalInt(json, "positionMs"),
        .durationMs = field::optionalInt(json, "durationMs"),
        .videoId = field::optionalText(json, "videoId"),
        .trackName = field::optionalText(json, "trackName"),
        .artistName = field::optionalText(json, "artistName"),
        .errorCode = field::optionalInt(json, "errorCode"),
        .updatedAt = field::requiredInt(json, "updatedAt"),
    });
}

Json YouTubeBridgeState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "online", m_fields.online);
    field::put(json, "deviceId", m_fields.deviceId);
    field::put(json, "playing", m_fields.playing);
    field::put(json, "buffering", m_fields.buffering);
    field::put(json, "positionMs", m_fields.positionMs);
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "videoId", m_fields.videoId);
    field::put(json, "trackName", m_fields.trackName);
    field::put(json, "artistName", m_fields.artistName);
    field::put(json, "errorCode", m_fields.errorCode);
    field::put(json, "updatedAt", m_fields.updatedAt);
    return json;
}

AppleMusicBridgeState::AppleMusicBridgeState(Fields fields)
    : m_fields(std::move(fields))
{
}

AppleMusicBridgeState AppleMusicBridgeState::fromJson(const Json& json)
{
    // Here the error is text, unlike the integer errorCode of the YouTube state, so a number under
    // errorMessage fails the read.
    return AppleMusicBridgeState({
        .online = field::requiredFlag(json, "online"),
        .deviceId = field::optionalText(json, "deviceId"),
        .authorized = field::optionalFlag(json, "authorized"),
        .subscribed = field::optionalFlag(json, "subscribed"),
        .playing = field::optionalFlag(json, "playing"),
        .positionMs = field::optionalInt(json, "positionMs"),
        .durationMs = field::optionalInt(json, "durationMs"),
        .songId = field::optionalText(json, "songId"),
        .trackName = field::optionalText(json, "trackName"),
        .artistName = field::optionalText(json, "artistName"),
        .errorMessage = field::optionalText(json, "errorMessage"),
        .updatedAt = field::requiredInt(json, "updatedAt"),
    });
}

Json AppleMusicBridgeState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "online", m_fields.online);
    field::put(json, "deviceId", m_fields.deviceId);
    // These flags have three states: false is written as false, and an unknown one leaves its key
    // out, so a reader can tell "not authorized" from "not reported".
    field::put(json, "authorized", m_fields.authorized);
    field::put(json, "subscribed", m_fields.subscribed);
    field::put(json, "playing", m_fields.playing);
    field::put(json, "positionMs", m_fields.positionMs);
    field::put(json, "durationMs", m_fields.durationMs);
    field::put(json, "songId", m_fields.songId);
    field::put(json, "trackName", m_fields.trackName);
    field::put(json, "artistName", m_fields.artistName);
    // An empty text still counts as present and is written as ""; clearing the error means
    // emptying the optional.
    field::put(json, "errorMessage", m_fields.errorMessage);
    field::put(json, "updatedAt", m_fields.updatedAt);
    return json;
}

} // namespace fc::protocol
