#pragma once
// The messages the client sends over the room session. Each is built once by its sender, gets a
// fresh random id at that moment, and is written by toJson: "type" first, "id" second, then the
// message's own keys in a fixed order. Optional keys are written only when they hold a value, so
// no frame ever carries a JSON null. The client never reads these messages back.

#include "protocol/enums.h"
#include "protocol/field_table.h"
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

// The body of a client message class: Fields, table, constructor, accessors, and the writer of the
// message's own keys (in table order, after the envelope).
#define FC_CLIENT_MESSAGE(Class, wire, LIST)                                         \
public:                                                                          \
    static constexpr const char* wireType = wire;                                \
    FC_FIELDS_AND_TABLE(LIST)                                                    \
    explicit Class(Fields fields)                                                \
        : m_fields(std::move(fields))                                            \
    {                                                                            \
    }                                                                            \
    std::string_view type() const override { return wireType; }                 \
    const Fields& fields() const { return m_fields; }                            \
    FC_FIELD_ACCESSORS(LIST)                                                     \
                                                                                 \
protected:                                                                       \
    void writeFields(::fc::protocol::Json& json) const override                  \
    {                                                                            \
        ::fc::protocol::field::writeFields(json, m_fields, fieldTable);          \
    }                                                                            \
                                                                                 \
private:                                                                         \
    Fields m_fields;                                                             \
                                                                                 \
public:

// A record nested in a client message: written, never read.
#define FC_OUTGOING_RECORD(Class, LIST)                                          \
public:                                                                          \
    FC_FIELDS_AND_TABLE(LIST)                                                    \
    explicit Class(Fields fields)                                                \
        : m_fields(std::move(fields))                                            \
    {                                                                            \
    }                                                                            \
    ::fc::protocol::Json toJson() const                                          \
    {                                                                            \
        ::fc::protocol::Json json = ::fc::protocol::Json::object();              \
        ::fc::protocol::field::writeFields(json, m_fields, fieldTable);          \
        return json;                                                             \
    }                                                                            \
    const Fields& fields() const { return m_fields; }                            \
    FC_FIELD_ACCESSORS(LIST)                                                     \
                                                                                 \
private:                                                                         \
    Fields m_fields;                                                             \
                                                                                 \
public:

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
#define FC_HELLO_AUTH_FIELDS(F) \
    F(std::string, sessionToken, "sessionToken", req)
class HelloAuth {
public:
    FC_OUTGOING_RECORD(HelloAuth, FC_HELLO_AUTH_FIELDS)
};

// Development sign-in without a token, inside "hello"; only servers that enable it accept it.
#define FC_HELLO_DEV_AUTH_FIELDS(F) \
    F(std::string, fakeUserId, "fakeUserId", req) \
    F(std::string, displayName, "displayName", req)
class HelloDevAuth {
public:
    FC_OUTGOING_RECORD(HelloDevAuth, FC_HELLO_DEV_AUTH_FIELDS)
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
#define FC_CREATE_ROOM_FIELDS(F) \
    F(std::string, name, "name", req)
class CreateRoom final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(CreateRoom, "create_room", FC_CREATE_ROOM_FIELDS)
};

// Joins a room by its id or its join code, as read from the user's input or a link.
#define FC_JOIN_ROOM_FIELDS(F) \
    F(std::string, roomId, "roomId", req)
class JoinRoom final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(JoinRoom, "join_room", FC_JOIN_ROOM_FIELDS)
};

inline constexpr char kLeaveRoomType[] = "leave_room";
// Leaves the current room.
using LeaveRoom = KeylessMessage<kLeaveRoomType>;

// Sends the member with this connection id back to the lobby.
#define FC_DISCONNECT_MEMBER_FIELDS(F) \
    F(std::string, connId, "connId", req)
class DisconnectMember final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(DisconnectMember, "disconnect_member", FC_DISCONNECT_MEMBER_FIELDS)
};

inline constexpr char kDisconnectOthersType[] = "disconnect_others";
// Sends every other connection of the room back to the lobby.
using DisconnectOthers = KeylessMessage<kDisconnectOthersType>;

inline constexpr char kCloseRoomType[] = "close_room";
// Closes the room this connection is in.
using CloseRoom = KeylessMessage<kCloseRoomType>;

// Makes this device the one that plays the room's audio.
#define FC_PROMOTE_MASTER_FIELDS(F) \
    F(std::string, deviceId, "deviceId", req)
class PromoteMaster final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(PromoteMaster, "promote_master", FC_PROMOTE_MASTER_FIELDS)
};

// ---- queue --------------------------------------------------------------------------------------

// Adds a library song, at the end or after the given item.
#define FC_QUEUE_ADD_FIELDS(F) \
    F(std::string, trackId, "trackId", req) \
    F(std::optional<std::string>, afterItemId, "afterItemId", opt)
class QueueAdd final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueAdd, "queue_add", FC_QUEUE_ADD_FIELDS)
};

// Adds an entry drawn at random from a folder, a playlist or a pool of streaming songs.
#define FC_QUEUE_ADD_RANDOM_FIELDS(F) \
    F(QueueAddRandomKind, kind, "kind", req) \
    F(std::optional<std::string>, folderId, "folderId", opt) \
    F(std::optional<std::string>, playlistId, "playlistId", opt) \
    F(std::optional<PtrList<RandomPoolTrack>>, pool, "pool", opt) \
    F(std::optional<std::string>, ownerId, "ownerId", opt) \
    F(std::optional<std::string>, label, "label", opt) \
    F(std::optional<std::string>, afterItemId, "afterItemId", opt)
class QueueAddRandom final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueAddRandom, "queue_add_random", FC_QUEUE_ADD_RANDOM_FIELDS)
};

// Draws a random entry again.
#define FC_QUEUE_REROLL_RANDOM_FIELDS(F) \
    F(std::string, itemId, "itemId", req)
class QueueRerollRandom final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueRerollRandom, "queue_reroll_random", FC_QUEUE_REROLL_RANDOM_FIELDS)
};

// Reshuffles a round in the queue.
#define FC_QUEUE_RESHUFFLE_ROUND_FIELDS(F) \
    F(std::string, roundInstanceId, "roundInstanceId", req)
class QueueReshuffleRound final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueReshuffleRound, "queue_reshuffle_round", FC_QUEUE_RESHUFFLE_ROUND_FIELDS)
};

// Changes the break and the play time of a round in the queue.
#define FC_QUEUE_UPDATE_ROUND_FIELDS(F) \
    F(std::string, roundInstanceId, "roundInstanceId", req) \
    F(std::optional<std::int64_t>, breakMs, "breakMs", opt) \
    F(std::optional<std::int64_t>, musicMs, "musicMs", opt)
class QueueUpdateRound final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueUpdateRound, "queue_update_round", FC_QUEUE_UPDATE_ROUND_FIELDS)
};

// Removes one queue item.
#define FC_QUEUE_REMOVE_FIELDS(F) \
    F(std::string, itemId, "itemId", req)
class QueueRemove final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueRemove, "queue_remove", FC_QUEUE_REMOVE_FIELDS)
};

inline constexpr char kQueueClearType[] = "queue_clear";
// Removes every item of the queue.
using QueueClear = KeylessMessage<kQueueClearType>;

// Removes every item of a round.
#define FC_QUEUE_REMOVE_ROUND_FIELDS(F) \
    F(std::string, roundInstanceId, "roundInstanceId", req)
class QueueRemoveRound final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueRemoveRound, "queue_remove_round", FC_QUEUE_REMOVE_ROUND_FIELDS)
};

// Removes every item of a social.
#define FC_QUEUE_REMOVE_SOCIAL_FIELDS(F) \
    F(std::string, socialInstanceId, "socialInstanceId", req)
class QueueRemoveSocial final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueRemoveSocial, "queue_remove_social", FC_QUEUE_REMOVE_SOCIAL_FIELDS)
};

// Stops the running social; with removeUpcoming also drops its upcoming songs.
// removeUpcoming: written only when true
#define FC_SOCIAL_STOP_FIELDS(F) \
    F(bool, removeUpcoming, "removeUpcoming", whenTrue)
class SocialStop final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(SocialStop, "social_stop", FC_SOCIAL_STOP_FIELDS)
};

// Removes every item of a heat.
#define FC_QUEUE_REMOVE_HEAT_FIELDS(F) \
    F(std::string, heatInstanceId, "heatInstanceId", req)
class QueueRemoveHeat final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueRemoveHeat, "queue_remove_heat", FC_QUEUE_REMOVE_HEAT_FIELDS)
};

// Moves an item to a zero-based index of the queue.
#define FC_QUEUE_REORDER_FIELDS(F) \
    F(std::string, itemId, "itemId", req) \
    F(std::int64_t, toIndex, "toIndex", req)
class QueueReorder final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueReorder, "queue_reorder", FC_QUEUE_REORDER_FIELDS)
};

// Makes an item the active one.
#define FC_QUEUE_SELECT_FIELDS(F) \
    F(std::string, itemId, "itemId", req)
class QueueSelect final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueSelect, "queue_select", FC_QUEUE_SELECT_FIELDS)
};

// Adds a break, at the end or after the given item.
#define FC_QUEUE_ADD_SPACER_FIELDS(F) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    F(std::optional<SpacerMode>, mode, "mode", opt) \
    F(std::optional<std::string>, afterItemId, "afterItemId", opt)
class QueueAddSpacer final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(QueueAddSpacer, "queue_add_spacer", FC_QUEUE_ADD_SPACER_FIELDS)
};

// ---- room settings and per-item settings --------------------------------------------------------

// Changes the room's defaults; an empty filler id clears that filler.
#define FC_SET_QUEUE_DEFAULTS_FIELDS(F) \
    F(std::optional<std::int64_t>, fadeStartAtMs, "fadeStartAtMs", opt) \
    F(std::optional<std::int64_t>, fadeDurationMs, "fadeDurationMs", opt) \
    F(std::optional<std::int64_t>, defaultSpacerMs, "defaultSpacerMs", opt) \
    F(std::optional<std::string>, fillerTrackId, "fillerTrackId", opt) \
    F(std::optional<std::string>, fillerPlaylistId, "fillerPlaylistId", opt) \
    F(std::optional<std::string>, fillerFolderId, "fillerFolderId", opt) \
    F(std::optional<bool>, fillerSameSong, "fillerSameSong", opt) \
    F(std::optional<std::int64_t>, fillerVolumePercent, "fillerVolumePercent", opt)
class SetQueueDefaults final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(SetQueueDefaults, "set_queue_defaults", FC_SET_QUEUE_DEFAULTS_FIELDS)
};

// Sets an item's playback speed factor (1 is normal speed).
#define FC_SET_QUEUE_ITEM_SPEED_FIELDS(F) \
    F(std::string, itemId, "itemId", req) \
    F(double, speedMultiplier, "speedMultiplier", req)
class SetQueueItemSpeed final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(SetQueueItemSpeed, "set_queue_item_speed", FC_SET_QUEUE_ITEM_SPEED_FIELDS)
};

// Sets or drops an item's own fade-out.
// clearFadeStart: written only when true
// clearFadeDuration: written only when true
#define FC_SET_QUEUE_ITEM_FADE_FIELDS(F) \
    F(std::string, itemId, "itemId", req) \
    F(std::optional<std::int64_t>, fadeStartAtMs, "fadeStartAtMs", opt) \
    F(std::optional<std::int64_t>, fadeDurationMs, "fadeDurationMs", opt) \
    F(bool, clearFadeStart, "clearFadeStart", whenTrue) \
    F(bool, clearFadeDuration, "clearFadeDuration", whenTrue)
class SetQueueItemFade final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(SetQueueItemFade, "set_queue_item_fade", FC_SET_QUEUE_ITEM_FADE_FIELDS)
};

// Changes a break item's length, filler, mode and count-in.
// clearFillerTrack: written only when true
// clearFillerPlaylist: written only when true
// clearFillerFolder: written only when true
// clearFillerVolume: written only when true
#define FC_SET_QUEUE_ITEM_SPACER_FIELDS(F) \
    F(std::string, itemId, "itemId", req) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    F(std::optional<std::string>, fillerTrackId, "fillerTrackId", opt) \
    F(std::optional<std::string>, fillerPlaylistId, "fillerPlaylistId", opt) \
    F(std::optional<std::string>, fillerFolderId, "fillerFolderId", opt) \
    F(bool, clearFillerTrack, "clearFillerTrack", whenTrue) \
    F(bool, clearFillerPlaylist, "clearFillerPlaylist", whenTrue) \
    F(bool, clearFillerFolder, "clearFillerFolder", whenTrue) \
    F(std::optional<bool>, fillerSameSong, "fillerSameSong", opt) \
    F(std::optional<std::int64_t>, fillerVolumePercent, "fillerVolumePercent", opt) \
    F(bool, clearFillerVolume, "clearFillerVolume", whenTrue) \
    F(std::optional<SpacerMode>, mode, "mode", opt) \
    F(std::optional<std::int64_t>, countInBeeps, "countInBeeps", opt)
class SetQueueItemSpacer final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(SetQueueItemSpacer, "set_queue_item_spacer", FC_SET_QUEUE_ITEM_SPACER_FIELDS)
};

// ---- transport and playback ---------------------------------------------------------------------

// Sets how the room's queue advances.
#define FC_SET_PLAYBACK_MODE_FIELDS(F) \
    F(PlaybackMode, mode, "mode", req)
class SetPlaybackMode final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(SetPlaybackMode, "set_playback_mode", FC_SET_PLAYBACK_MODE_FIELDS)
};

// Sets the room's playing flag.
#define FC_SET_PLAYING_FIELDS(F) \
    F(bool, playing, "playing", req)
class SetPlaying final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(SetPlaying, "set_playing", FC_SET_PLAYING_FIELDS)
};

inline constexpr char kPlaybackPlayType[] = "playback_play";
// Asks the master device to play.
using PlaybackPlay = KeylessMessage<kPlaybackPlayType>;

inline constexpr char kPlaybackPauseType[] = "playback_pause";
// Asks the master device to pause.
using PlaybackPause = KeylessMessage<kPlaybackPauseType>;

// Asks the master device to seek.
#define FC_PLAYBACK_SEEK_FIELDS(F) \
    F(std::int64_t, positionMs, "positionMs", req)
class PlaybackSeek final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(PlaybackSeek, "playback_seek", FC_PLAYBACK_SEEK_FIELDS)
};

inline constexpr char kPlaybackNextType[] = "playback_next";
// Asks the master device to go to the next item.
using PlaybackNext = KeylessMessage<kPlaybackNextType>;

// The master's player state, relayed by the server to the other members.
// stalled: written only when true
// loading: written only when true
#define FC_PLAYBACK_STATE_PUSH_FIELDS(F) \
    F(bool, playing, "playing", req) \
    F(std::int64_t, positionMs, "positionMs", req) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    F(std::optional<std::string>, error, "error", opt) \
    F(bool, stalled, "stalled", whenTrue) \
    F(std::optional<std::string>, degraded, "degraded", opt) \
    F(bool, loading, "loading", whenTrue) \
    F(std::optional<std::string>, itemId, "itemId", opt)
class PlaybackStatePush final : public ClientToServerMessage {
public:
    FC_CLIENT_MESSAGE(PlaybackStatePush, "playback_state_push", FC_PLAYBACK_STATE_PUSH_FIELDS)
};

} // namespace fc::protocol
