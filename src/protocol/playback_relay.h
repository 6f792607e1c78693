#pragma once
// The four live playback messages: the master's playback state relayed to the members, a member's
// transport request relayed to the master, and the reports of the two streaming player pages.
// They are server messages like the others and are read by ServerToClientMessage::fromJson.
// The records keep absent keys empty; what an absent key means is decided by their consumers.

#include "protocol/enums.h"
#include "protocol/field_table.h"
#include "protocol/server_messages.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fc::protocol {

// The master's playback state as the server relays it to the other members.
// updatedAt: when the server stored this state
// error: the master's player error text
// degraded: "youtube_bridge_offline" or "apple_fallback_youtube"
// itemId: the queue item the master's player holds
#define FC_ROOM_PLAYBACK_STATE_FIELDS(F) \
    F(std::string, roomId, "roomId", req) \
    F(bool, playing, "playing", req) \
    F(std::int64_t, positionMs, "positionMs", req) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    F(std::int64_t, updatedAt, "updatedAt", req) \
    F(std::optional<std::string>, error, "error", opt) \
    F(std::optional<bool>, stalled, "stalled", opt) \
    F(std::optional<std::string>, degraded, "degraded", opt) \
    F(std::optional<bool>, loading, "loading", opt) \
    F(std::optional<std::string>, itemId, "itemId", opt)
class RoomPlaybackState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(RoomPlaybackState, FC_ROOM_PLAYBACK_STATE_FIELDS)
};

// A member's transport request relayed to the master device.
// positionMs: the seek target; a seek without it changes nothing
#define FC_PLAYBACK_COMMAND_FIELDS(F) \
    F(PlaybackCommandKind, kind, "kind", req) \
    F(std::optional<std::int64_t>, positionMs, "positionMs", opt)
class PlaybackCommand final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(PlaybackCommand, FC_PLAYBACK_COMMAND_FIELDS)
};

// The state of the video player page. When "online" is false the other keys are not used.
// errorCode: the embedded player's numeric error code
#define FC_YOU_TUBE_BRIDGE_STATE_FIELDS(F) \
    F(bool, online, "online", req) \
    F(std::optional<std::string>, deviceId, "deviceId", opt) \
    F(std::optional<bool>, playing, "playing", opt) \
    F(std::optional<bool>, buffering, "buffering", opt) \
    F(std::optional<std::int64_t>, positionMs, "positionMs", opt) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    F(std::optional<std::string>, videoId, "videoId", opt) \
    F(std::optional<std::string>, trackName, "trackName", opt) \
    F(std::optional<std::string>, artistName, "artistName", opt) \
    F(std::optional<std::int64_t>, errorCode, "errorCode", opt) \
    F(std::int64_t, updatedAt, "updatedAt", req)
class YouTubeBridgeState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(YouTubeBridgeState, FC_YOU_TUBE_BRIDGE_STATE_FIELDS)
};

// The state of the Apple Music player page.
#define FC_APPLE_MUSIC_BRIDGE_STATE_FIELDS(F) \
    F(bool, online, "online", req) \
    F(std::optional<std::string>, deviceId, "deviceId", opt) \
    F(std::optional<bool>, authorized, "authorized", opt) \
    F(std::optional<bool>, subscribed, "subscribed", opt) \
    F(std::optional<bool>, playing, "playing", opt) \
    F(std::optional<std::int64_t>, positionMs, "positionMs", opt) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    F(std::optional<std::string>, songId, "songId", opt) \
    F(std::optional<std::string>, trackName, "trackName", opt) \
    F(std::optional<std::string>, artistName, "artistName", opt) \
    F(std::optional<std::string>, errorMessage, "errorMessage", opt) \
    F(std::int64_t, updatedAt, "updatedAt", req)
class AppleMusicBridgeState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(AppleMusicBridgeState, FC_APPLE_MUSIC_BRIDGE_STATE_FIELDS)
};

} // namespace fc::protocol
