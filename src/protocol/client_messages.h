#pragma once
// The messages the client sends over the room session. Each is built once by its sender, gets a
// fresh random id at that moment, and is written by toJson: "type" first, "id" second, then the
// message's own keys in a fixed order. Optional keys are written only when they hold a value, so
// no frame ever carries a JSON null. The client never reads these messages back.

#include "protocol/enums.h"
#include "protocol/json_fields.h"
#include "protocol/room.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fc::protocol {

class ClientToServerMessage {
public:
    virtual ~ClientToServerMessage() = default;

    // A message is sent once under its id; a repeated send is a new message with a new id, so
    // messages are not copied.
    ClientToServerMessage(const ClientToServerMessage&) = delete;
    ClientToServerMessage& operator=(const ClientToServerMessage&) = delete;

    // The message's "type" text, such as "queue_add".
    virtual std::string_view type() const = 0;
    // The UUID (version 4) made when the message was built; the server quotes it in "ack" and "error".
    const std::string& id() const { return m_id; }

    // A new object: "type", "id", then the message's keys in their wire order.
    virtual Json toJson() const;

protected:
    ClientToServerMessage();
    // Puts the message's own keys after the envelope. Messages without keys put nothing.
    virtual void writeFields(Json& json) const;

private:
    std::string m_id;
};

// A message with no keys of its own: only "type" and "id".
template <const char* Type>
class KeylessMessage final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = Type;

    KeylessMessage() = default;

    std::string_view type() const override { return wireType; }
};

// ---- session ------------------------------------------------------------------------------------

// Tells the server which protocol version and application version this client speaks.
class ClientInfo final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "client_info";
    // The protocol version this client speaks.
    static constexpr std::int64_t currentProtocolVersion = 5;

    struct Fields {
        std::string appVersion = {}; // "0.0.1" when no version has been read
    };

    explicit ClientInfo(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    std::int64_t protocolVersion() const { return currentProtocolVersion; }
    const std::string& appVersion() const { return m_fields.appVersion; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// The connecting device, inside "hello". This client always connects as a desktop device.
class Device {
public:
    struct Fields {
        std::string id = {};         // the persistent device id
        std::string os = {};         // "macos-" followed by the operating system's version text
        std::string appVersion = {}; // as in "client_info"
    };

    explicit Device(Fields fields);
    // "id", "kind", "os", "appVersion", in this order.
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    DeviceKind kind() const { return DeviceKind::desktop; }
    const std::string& os() const { return m_fields.os; }
    const std::string& appVersion() const { return m_fields.appVersion; }

private:
    Fields m_fields;
};

// Sign-in with the session token, inside "hello".
class HelloAuth {
public:
    struct Fields {
        std::string sessionToken = {};
    };

    explicit HelloAuth(Fields fields);
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& sessionToken() const { return m_fields.sessionToken; }

private:
    Fields m_fields;
};

// Development sign-in without a token, inside "hello"; only servers that enable it accept it.
class HelloDevAuth {
public:
    struct Fields {
        std::string fakeUserId = {};
        std::string displayName = {};
    };

    explicit HelloDevAuth(Fields fields);
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& fakeUserId() const { return m_fields.fakeUserId; }
    const std::string& displayName() const { return m_fields.displayName; }

private:
    Fields m_fields;
};

// The first message on a new socket. It carries exactly one credential: "auth" when the session
// holds a token, else "devAuth"; the variant makes both-or-neither impossible to build.
class Hello final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "hello";

    struct Fields {
        Device device = Device({});
        std::variant<HelloAuth, HelloDevAuth> credentials = HelloAuth({});
        std::optional<std::string> resumeConnId = std::nullopt; // the earlier connection this socket resumes
    };

    explicit Hello(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const Device& device() const { return m_fields.device; }
    // The token credential, or null when the message signs in for development.
    const HelloAuth* auth() const { return std::get_if<HelloAuth>(&m_fields.credentials); }
    // The development credential, or null when the message carries a token.
    const HelloDevAuth* devAuth() const { return std::get_if<HelloDevAuth>(&m_fields.credentials); }
    const std::optional<std::string>& resumeConnId() const { return m_fields.resumeConnId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

inline constexpr char kPingType[] = "ping";
// Liveness probe.
using Ping = KeylessMessage<kPingType>;

// ---- room membership ----------------------------------------------------------------------------

// Opens a new room.
class CreateRoom final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "create_room";

    struct Fields {
        std::string name = {};
    };

    explicit CreateRoom(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& name() const { return m_fields.name; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Joins a room by its id or its join code, as read from the user's input or a link.
class JoinRoom final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "join_room";

    struct Fields {
        std::string roomId = {};
    };

    explicit JoinRoom(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& roomId() const { return m_fields.roomId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

inline constexpr char kLeaveRoomType[] = "leave_room";
// Leaves the current room.
using LeaveRoom = KeylessMessage<kLeaveRoomType>;

// Sends the member with this connection id back to the lobby.
class DisconnectMember final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "disconnect_member";

    struct Fields {
        std::string connId = {};
    };

    explicit DisconnectMember(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& connId() const { return m_fields.connId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

inline constexpr char kDisconnectOthersType[] = "disconnect_others";
// Sends every other connection of the room back to the lobby.
using DisconnectOthers = KeylessMessage<kDisconnectOthersType>;

inline constexpr char kCloseRoomType[] = "close_room";
// Closes the room this connection is in.
using CloseRoom = KeylessMessage<kCloseRoomType>;

// Makes this device the one that plays the room's audio.
class PromoteMaster final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "promote_master";

    struct Fields {
        std::string deviceId = {};
    };

    explicit PromoteMaster(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& deviceId() const { return m_fields.deviceId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// ---- queue --------------------------------------------------------------------------------------

// Adds a library song, at the end or after the given item.
class QueueAdd final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_add";

    struct Fields {
        std::string trackId = {};
        std::optional<std::string> afterItemId = std::nullopt;
    };

    explicit QueueAdd(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& trackId() const { return m_fields.trackId; }
    const std::optional<std::string>& afterItemId() const { return m_fields.afterItemId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Adds an entry drawn at random from a folder, a playlist or a pool of streaming songs.
class QueueAddRandom final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_add_random";

    struct Fields {
        QueueAddRandomKind kind = QueueAddRandomKind::folder;
        std::optional<std::string> folderId = std::nullopt;
        std::optional<std::string> playlistId = std::nullopt;
        std::optional<PtrList<RandomPoolTrack>> pool = std::nullopt;
        std::optional<std::string> ownerId = std::nullopt;
        std::optional<std::string> label = std::nullopt;
        std::optional<std::string> afterItemId = std::nullopt;
    };

    explicit QueueAddRandom(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    QueueAddRandomKind kind() const { return m_fields.kind; }
    const std::optional<std::string>& folderId() const { return m_fields.folderId; }
    const std::optional<std::string>& playlistId() const { return m_fields.playlistId; }
    const std::optional<PtrList<RandomPoolTrack>>& pool() const { return m_fields.pool; }
    const std::optional<std::string>& ownerId() const { return m_fields.ownerId; }
    const std::optional<std::string>& label() const { return m_fields.label; }
    const std::optional<std::string>& afterItemId() const { return m_fields.afterItemId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Draws a random entry again.
class QueueRerollRandom final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_reroll_random";

    struct Fields {
        std::string itemId = {};
    };

    explicit QueueRerollRandom(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& itemId() const { return m_fields.itemId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Reshuffles a round in the queue.
class QueueReshuffleRound final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_reshuffle_round";

    struct Fields {
        std::string roundInstanceId = {};
    };

    explicit QueueReshuffleRound(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& roundInstanceId() const { return m_fields.roundInstanceId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Changes the break and the play time of a round in the queue.
class QueueUpdateRound final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_update_round";

    struct Fields {
        std::string roundInstanceId = {};
        std::optional<std::int64_t> breakMs = std::nullopt;
        std::optional<std::int64_t> musicMs = std::nullopt;
    };

    explicit QueueUpdateRound(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& roundInstanceId() const { return m_fields.roundInstanceId; }
    const std::optional<std::int64_t>& breakMs() const { return m_fields.breakMs; }
    const std::optional<std::int64_t>& musicMs() const { return m_fields.musicMs; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Removes one queue item.
class QueueRemove final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_remove";

    struct Fields {
        std::string itemId = {};
    };

    explicit QueueRemove(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& itemId() const { return m_fields.itemId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

inline constexpr char kQueueClearType[] = "queue_clear";
// Removes every item of the queue.
using QueueClear = KeylessMessage<kQueueClearType>;

// Removes every item of a round.
class QueueRemoveRound final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_remove_round";

    struct Fields {
        std::string roundInstanceId = {};
    };

    explicit QueueRemoveRound(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& roundInstanceId() const { return m_fields.roundInstanceId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Removes every item of a social.
class QueueRemoveSocial final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_remove_social";

    struct Fields {
        std::string socialInstanceId = {};
    };

    explicit QueueRemoveSocial(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& socialInstanceId() const { return m_fields.socialInstanceId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Stops the running social; with removeUpcoming also drops its upcoming songs.
class SocialStop final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "social_stop";

    struct Fields {
        bool removeUpcoming = false; // written only when true
    };

    explicit SocialStop(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    bool removeUpcoming() const { return m_fields.removeUpcoming; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Removes every item of a heat.
class QueueRemoveHeat final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_remove_heat";

    struct Fields {
        std::string heatInstanceId = {};
    };

    explicit QueueRemoveHeat(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& heatInstanceId() const { return m_fields.heatInstanceId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Moves an item to a zero-based index of the queue.
class QueueReorder final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_reorder";

    struct Fields {
        std::string itemId = {};
        std::int64_t toIndex = 0;
    };

    explicit QueueReorder(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& itemId() const { return m_fields.itemId; }
    std::int64_t toIndex() const { return m_fields.toIndex; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Makes an item the active one.
class QueueSelect final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_select";

    struct Fields {
        std::string itemId = {};
    };

    explicit QueueSelect(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& itemId() const { return m_fields.itemId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Adds a break, at the end or after the given item.
class QueueAddSpacer final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "queue_add_spacer";

    struct Fields {
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::optional<SpacerMode> mode = std::nullopt;
        std::optional<std::string> afterItemId = std::nullopt;
    };

    explicit QueueAddSpacer(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    const std::optional<SpacerMode>& mode() const { return m_fields.mode; }
    const std::optional<std::string>& afterItemId() const { return m_fields.afterItemId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// ---- room settings and per-item settings --------------------------------------------------------

// Changes the room's defaults; an empty filler id clears that filler.
class SetQueueDefaults final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "set_queue_defaults";

    struct Fields {
        std::optional<std::int64_t> fadeStartAtMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        std::optional<std::int64_t> defaultSpacerMs = std::nullopt;
        std::optional<std::string> fillerTrackId = std::nullopt;
        std::optional<std::string> fillerPlaylistId = std::nullopt;
        std::optional<std::string> fillerFolderId = std::nullopt;
        std::optional<bool> fillerSameSong = std::nullopt;
        std::optional<std::int64_t> fillerVolumePercent = std::nullopt;
    };

    explicit SetQueueDefaults(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::optional<std::int64_t>& fadeStartAtMs() const { return m_fields.fadeStartAtMs; }
    const std::optional<std::int64_t>& fadeDurationMs() const { return m_fields.fadeDurationMs; }
    const std::optional<std::int64_t>& defaultSpacerMs() const { return m_fields.defaultSpacerMs; }
    const std::optional<std::string>& fillerTrackId() const { return m_fields.fillerTrackId; }
    const std::optional<std::string>& fillerPlaylistId() const { return m_fields.fillerPlaylistId; }
    const std::optional<std::string>& fillerFolderId() const { return m_fields.fillerFolderId; }
    const std::optional<bool>& fillerSameSong() const { return m_fields.fillerSameSong; }
    const std::optional<std::int64_t>& fillerVolumePercent() const { return m_fields.fillerVolumePercent; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Sets an item's playback speed factor (1 is normal speed).
class SetQueueItemSpeed final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "set_queue_item_speed";

    struct Fields {
        std::string itemId = {};
        double speedMultiplier = 0.0;
    };

    explicit SetQueueItemSpeed(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& itemId() const { return m_fields.itemId; }
    double speedMultiplier() const { return m_fields.speedMultiplier; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Sets or drops an item's own fade-out.
class SetQueueItemFade final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "set_queue_item_fade";

    struct Fields {
        std::string itemId = {};
        std::optional<std::int64_t> fadeStartAtMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        bool clearFadeStart = false; // written only when true
        bool clearFadeDuration = false; // written only when true
    };

    explicit SetQueueItemFade(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& itemId() const { return m_fields.itemId; }
    const std::optional<std::int64_t>& fadeStartAtMs() const { return m_fields.fadeStartAtMs; }
    const std::optional<std::int64_t>& fadeDurationMs() const { return m_fields.fadeDurationMs; }
    bool clearFadeStart() const { return m_fields.clearFadeStart; }
    bool clearFadeDuration() const { return m_fields.clearFadeDuration; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Changes a break item's length, filler, mode and count-in.
class SetQueueItemSpacer final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "set_queue_item_spacer";

    struct Fields {
        std::string itemId = {};
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::optional<std::string> fillerTrackId = std::nullopt;
        std::optional<std::string> fillerPlaylistId = std::nullopt;
        std::optional<std::string> fillerFolderId = std::nullopt;
        bool clearFillerTrack = false; // written only when true
        bool clearFillerPlaylist = false; // written only when true
        bool clearFillerFolder = false; // written only when true
        std::optional<bool> fillerSameSong = std::nullopt;
        std::optional<std::int64_t> fillerVolumePercent = std::nullopt;
        bool clearFillerVolume = false; // written only when true
        std::optional<SpacerMode> mode = std::nullopt;
        std::optional<std::int64_t> countInBeeps = std::nullopt;
    };

    explicit SetQueueItemSpacer(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& itemId() const { return m_fields.itemId; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    const std::optional<std::string>& fillerTrackId() const { return m_fields.fillerTrackId; }
    const std::optional<std::string>& fillerPlaylistId() const { return m_fields.fillerPlaylistId; }
    const std::optional<std::string>& fillerFolderId() const { return m_fields.fillerFolderId; }
    bool clearFillerTrack() const { return m_fields.clearFillerTrack; }
    bool clearFillerPlaylist() const { return m_fields.clearFillerPlaylist; }
    bool clearFillerFolder() const { return m_fields.clearFillerFolder; }
    const std::optional<bool>& fillerSameSong() const { return m_fields.fillerSameSong; }
    const std::optional<std::int64_t>& fillerVolumePercent() const { return m_fields.fillerVolumePercent; }
    bool clearFillerVolume() const { return m_fields.clearFillerVolume; }
    const std::optional<SpacerMode>& mode() const { return m_fields.mode; }
    const std::optional<std::int64_t>& countInBeeps() const { return m_fields.countInBeeps; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// ---- transport and playback ---------------------------------------------------------------------

// Sets how the room's queue advances.
class SetPlaybackMode final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "set_playback_mode";

    struct Fields {
        PlaybackMode mode = PlaybackMode::play_one;
    };

    explicit SetPlaybackMode(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    PlaybackMode mode() const { return m_fields.mode; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

// Sets the room's playing flag.
class SetPlaying final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "set_playing";

    struct Fields {
        bool playing = false;
    };

    explicit SetPlaying(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    bool playing() const { return m_fields.playing; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

inline constexpr char kPlaybackPlayType[] = "playback_play";
// Asks the master device to play.
using PlaybackPlay = KeylessMessage<kPlaybackPlayType>;

inline constexpr char kPlaybackPauseType[] = "playback_pause";
// Asks the master device to pause.
using PlaybackPause = KeylessMessage<kPlaybackPauseType>;

// Asks the master device to seek.
class PlaybackSeek final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "playback_seek";

    struct Fields {
        std::int64_t positionMs = 0;
    };

    explicit PlaybackSeek(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    std::int64_t positionMs() const { return m_fields.positionMs; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

inline constexpr char kPlaybackNextType[] = "playback_next";
// Asks the master device to go to the next item.
using PlaybackNext = KeylessMessage<kPlaybackNextType>;

// The master's player state, relayed by the server to the other members.
class PlaybackStatePush final : public ClientToServerMessage {
public:
    static constexpr const char* wireType = "playback_state_push";

    struct Fields {
        bool playing = false;
        std::int64_t positionMs = 0;
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::optional<std::string> error = std::nullopt;
        bool stalled = false; // written only when true
        std::optional<std::string> degraded = std::nullopt;
        bool loading = false; // written only when true
        std::optional<std::string> itemId = std::nullopt;
    };

    explicit PlaybackStatePush(Fields fields);

    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    bool playing() const { return m_fields.playing; }
    std::int64_t positionMs() const { return m_fields.positionMs; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    const std::optional<std::string>& error() const { return m_fields.error; }
    bool stalled() const { return m_fields.stalled; }
    const std::optional<std::string>& degraded() const { return m_fields.degraded; }
    bool loading() const { return m_fields.loading; }
    const std::optional<std::string>& itemId() const { return m_fields.itemId; }

protected:
    void writeFields(Json& json) const override;

private:
    Fields m_fields;
};

} // namespace fc::protocol
