#pragma once
// The four live playback messages: the master's playback state relayed to the members, a member's
// transport request relayed to the master, and the reports of the two streaming player pages.
// They are server messages like the others and are read by ServerToClientMessage::fromJson.
// The records keep absent keys empty; what an absent key means is decided by their consumers.

#include "protocol/enums.h"
#include "protocol/json_fields.h"
#include "protocol/server_messages.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fc::protocol {

// The master's playback state as the server relays it to the other members.
class RoomPlaybackState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "room_playback_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::roomPlaybackState;

    struct Fields {
        std::string roomId = {};
        bool playing = false;
        std::int64_t positionMs = 0;
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::int64_t updatedAt = 0; // when the server stored this state
        std::optional<std::string> error = std::nullopt; // the master's player error text
        std::optional<bool> stalled = std::nullopt;
        std::optional<std::string> degraded = std::nullopt; // "youtube_bridge_offline" or "apple_fallback_youtube"
        std::optional<bool> loading = std::nullopt;
        std::optional<std::string> itemId = std::nullopt; // the queue item the master's player holds
    };

    explicit RoomPlaybackState(Fields fields);
    static RoomPlaybackState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& roomId() const { return m_fields.roomId; }
    bool playing() const { return m_fields.playing; }
    std::int64_t positionMs() const { return m_fields.positionMs; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    std::int64_t updatedAt() const { return m_fields.updatedAt; }
    const std::optional<std::string>& error() const { return m_fields.error; }
    const std::optional<bool>& stalled() const { return m_fields.stalled; }
    const std::optional<std::string>& degraded() const { return m_fields.degraded; }
    const std::optional<bool>& loading() const { return m_fields.loading; }
    const std::optional<std::string>& itemId() const { return m_fields.itemId; }

private:
    Fields m_fields;
};

// A member's transport request relayed to the master device.
class PlaybackCommand final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "playback_command";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::playbackCommand;

    struct Fields {
        PlaybackCommandKind kind = PlaybackCommandKind::play;
        std::optional<std::int64_t> positionMs = std::nullopt; // the seek target; a seek without it changes nothing
    };

    explicit PlaybackCommand(Fields fields);
    static PlaybackCommand fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    PlaybackCommandKind kind() const { return m_fields.kind; }
    const std::optional<std::int64_t>& positionMs() const { return m_fields.positionMs; }

private:
    Fields m_fields;
};

// The state of the video player page. When "online" is false the other keys are not used.
class YouTubeBridgeState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "youtube_bridge_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::youTubeBridgeState;

    struct Fields {
        bool online = false;
        std::optional<std::string> deviceId = std::nullopt;
        std::optional<bool> playing = std::nullopt;
        std::optional<bool> buffering = std::nullopt;
        std::optional<std::int64_t> positionMs = std::nullopt;
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::optional<std::string> videoId = std::nullopt;
        std::optional<std::string> trackName = std::nullopt;
        std::optional<std::string> artistName = std::nullopt;
        std::optional<std::int64_t> errorCode = std::nullopt; // the embedded player's numeric error code
        std::int64_t updatedAt = 0;
    };

    explicit YouTubeBridgeState(Fields fields);
    static YouTubeBridgeState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    bool online() const { return m_fields.online; }
    const std::optional<std::string>& deviceId() const { return m_fields.deviceId; }
    const std::optional<bool>& playing() const { return m_fields.playing; }
    const std::optional<bool>& buffering() const { return m_fields.buffering; }
    const std::optional<std::int64_t>& positionMs() const { return m_fields.positionMs; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    const std::optional<std::string>& videoId() const { return m_fields.videoId; }
    const std::optional<std::string>& trackName() const { return m_fields.trackName; }
    const std::optional<std::string>& artistName() const { return m_fields.artistName; }
    const std::optional<std::int64_t>& errorCode() const { return m_fields.errorCode; }
    std::int64_t updatedAt() const { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

// The state of the Apple Music player page.
class AppleMusicBridgeState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "apple_music_bridge_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::appleMusicBridgeState;

    struct Fields {
        bool online = false;
        std::optional<std::string> deviceId = std::nullopt;
        std::optional<bool> authorized = std::nullopt;
        std::optional<bool> subscribed = std::nullopt;
        std::optional<bool> playing = std::nullopt;
        std::optional<std::int64_t> positionMs = std::nullopt;
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::optional<std::string> songId = std::nullopt;
        std::optional<std::string> trackName = std::nullopt;
        std::optional<std::string> artistName = std::nullopt;
        std::optional<std::string> errorMessage = std::nullopt;
        std::int64_t updatedAt = 0;
    };

    explicit AppleMusicBridgeState(Fields fields);
    static AppleMusicBridgeState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    bool online() const { return m_fields.online; }
    const std::optional<std::string>& deviceId() const { return m_fields.deviceId; }
    const std::optional<bool>& authorized() const { return m_fields.authorized; }
    const std::optional<bool>& subscribed() const { return m_fields.subscribed; }
    const std::optional<bool>& playing() const { return m_fields.playing; }
    const std::optional<std::int64_t>& positionMs() const { return m_fields.positionMs; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    const std::optional<std::string>& songId() const { return m_fields.songId; }
    const std::optional<std::string>& trackName() const { return m_fields.trackName; }
    const std::optional<std::string>& artistName() const { return m_fields.artistName; }
    const std::optional<std::string>& errorMessage() const { return m_fields.errorMessage; }
    std::int64_t updatedAt() const { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace fc::protocol
