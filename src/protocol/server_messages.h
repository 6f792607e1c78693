#pragma once
// The messages the server sends over the room session, and the one reader that turns a decoded
// frame into the right message by its "type". Server messages carry no envelope id; "id" occurs
// only as the content of "ack" and "error". Readers follow the strict rules of the field helpers
// and build a message whole or throw a DecodeError; no partial message is ever returned.
//
// A dispatcher switches on messageKind() and then reaches the concrete message with as<T>() (or a
// static_pointer_cast), without a chain of dynamic_casts. The four live playback messages live in
// playback_relay.h; the reader here reads them too.

#include "protocol/enums.h"
#include "protocol/field_table.h"
#include "protocol/json_fields.h"
#include "protocol/room.h"
#include "protocol/track.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fc::protocol {

// The plan templates are only carried here as lists; their header comes with protocol.h.
class RoundTemplate;
class HeatTemplate;
class SocialTemplate;

// Every server message, once: its class, its kind enumerator and its "type" text. This list
// drives the kind enumeration, each class's wireType and staticKind, and the reader's type table
// (compared in this order).
#define FC_SERVER_MESSAGE_KINDS(M)                                       \
    M(Welcome, welcome, "welcome")                                       \
    M(Ack, ack, "ack")                                                   \
    M(RoomState, roomState, "room_state")                                \
    M(Presence, presence, "presence")                                    \
    M(RoomExit, roomExit, "room_exit")                                   \
    M(StatePatch, statePatch, "state_patch")                             \
    M(ErrorMsg, error, "error")                                          \
    M(RoomList, roomList, "room_list")                                   \
    M(LibraryState, libraryState, "library_state")                       \
    M(LibraryDelta, libraryDelta, "library_delta")                       \
    M(PlaylistsState, playlistsState, "playlists_state")                 \
    M(RoundsState, roundsState, "rounds_state")                          \
    M(HeatsState, heatsState, "heats_state")                             \
    M(SocialsState, socialsState, "socials_state")                       \
    M(LinkedAccountsState, linkedAccountsState, "linked_accounts_state") \
    M(RoomPlaybackState, roomPlaybackState, "room_playback_state")       \
    M(PlaybackCommand, playbackCommand, "playback_command")              \
    M(YouTubeBridgeState, youTubeBridgeState, "youtube_bridge_state")    \
    M(AppleMusicBridgeState, appleMusicBridgeState, "apple_music_bridge_state")

#define FC_SERVER_MESSAGE_ENUMERATOR(Class, kind, wire) kind,
// One value per server message class, in the order of the reader's type table.
enum class ServerMessageKind { FC_SERVER_MESSAGE_KINDS(FC_SERVER_MESSAGE_ENUMERATOR) };
#undef FC_SERVER_MESSAGE_ENUMERATOR

#define FC_SERVER_MESSAGE_DECLARE(Class, kind, wire) class Class;
FC_SERVER_MESSAGE_KINDS(FC_SERVER_MESSAGE_DECLARE)
#undef FC_SERVER_MESSAGE_DECLARE

template <class T>
struct ServerMessageTraits; // specialised from the list for each message class

#define FC_SERVER_MESSAGE_TRAITS(Class, kindValue, wire)              \
    template <>                                                       \
    struct ServerMessageTraits<Class> {                               \
        static constexpr const char* wireType = wire;                 \
        static constexpr ServerMessageKind kind = ServerMessageKind::kindValue; \
    };
FC_SERVER_MESSAGE_KINDS(FC_SERVER_MESSAGE_TRAITS)
#undef FC_SERVER_MESSAGE_TRAITS

// The body of a server message class: its kind and type from the list above, and its fields.
#define FC_SERVER_MESSAGE(Class, LIST)                                                      \
public:                                                                                     \
    static constexpr const char* wireType = ServerMessageTraits<Class>::wireType;           \
    static constexpr ServerMessageKind staticKind = ServerMessageTraits<Class>::kind;       \
    FC_RECORD_WITH(Class, LIST, override)                                                   \
    ServerMessageKind messageKind() const override { return staticKind; }                   \
    std::string_view type() const override { return wireType; }

class ServerToClientMessage {
public:
    virtual ~ServerToClientMessage() = default;

    // Picks the message by "type" and reads the whole object with that message's reader. A type
    // that names no message (also a missing, null or non-text "type") fails with FormatError
    // "Unknown ServerToClientMessage type: <value>", where a missing value reads "null".
    static Ptr<ServerToClientMessage> fromJson(const Json& json);
    static Ptr<ServerToClientMessage> fromView(const field::JsonView& value);
    static Ptr<ServerToClientMessage> fromView(const field::DomView& value);
    // A new object: "type" first, then the message's keys in their wire order.
    virtual Json toJson() const = 0;

    virtual ServerMessageKind messageKind() const = 0;
    // The message's "type" text, such as "room_state".
    virtual std::string_view type() const = 0;

    // The concrete message when this is one, else null: `if (auto* s = m->as<RoomState>()) ...`.
    template <class T>
    const T* as() const
    {
        return messageKind() == T::staticKind ? static_cast<const T*>(this) : nullptr;
    }

protected:
    ServerToClientMessage() = default;
    ServerToClientMessage(const ServerToClientMessage&) = default;
    ServerToClientMessage(ServerToClientMessage&&) = default;
    ServerToClientMessage& operator=(const ServerToClientMessage&) = default;
    ServerToClientMessage& operator=(ServerToClientMessage&&) = default;
};

// The server's greeting after "hello": who the user is and which connection this is.
// serverTime: the server's clock when it sent the welcome, ms
// connectionId: the "connId" by which the room names this connection
// protocolVersion: the server's protocol version; absent means 1
#define FC_WELCOME_FIELDS(F) \
    F(Ptr<User>, user, "user", req) \
    F(std::int64_t, serverTime, "serverTime", req) \
    F(std::string, connectionId, "connectionId", req) \
    F(std::optional<std::int64_t>, protocolVersion, "protocolVersion", opt)
class Welcome final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(Welcome, FC_WELCOME_FIELDS)
};

// The server accepted the client message with this id.
#define FC_ACK_FIELDS(F) \
    F(std::string, id, "id", req)
class Ack final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(Ack, FC_ACK_FIELDS)
};

// The whole current state of the room this connection is in.
#define FC_ROOM_STATE_FIELDS(F) \
    F(Ptr<Room>, room, "room", req)
class RoomState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(RoomState, FC_ROOM_STATE_FIELDS)
};

// A member joined or left the room.
#define FC_PRESENCE_FIELDS(F) \
    F(std::string, roomId, "roomId", req) \
    F(PresenceEventKind, kind, "kind", req) \
    F(Ptr<Member>, member, "member", req)
class Presence final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(Presence, FC_PRESENCE_FIELDS)
};

// This connection was taken out of a room: removed by another member or the room closed.
// byDisplayName: who removed this connection
#define FC_ROOM_EXIT_FIELDS(F) \
    F(std::string, roomId, "roomId", req) \
    F(RoomExitReason, reason, "reason", req) \
    F(std::optional<std::string>, byDisplayName, "byDisplayName", opt)
class RoomExit final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(RoomExit, FC_ROOM_EXIT_FIELDS)
};

// A partial room state, kept as the raw object; the client acts on "room_state" only.
#define FC_STATE_PATCH_FIELDS(F) \
    F(std::string, roomId, "roomId", req) \
    F(Json, patch, "patch", object)
class StatePatch final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(StatePatch, FC_STATE_PATCH_FIELDS)
};

// A refused request (with the id of the client message when the server names one) or a session error.
// code: machine-readable
// message: human-readable
#define FC_ERROR_MSG_FIELDS(F) \
    F(std::optional<std::string>, id, "id", opt) \
    F(std::string, code, "code", req) \
    F(std::string, message, "message", req)
class ErrorMsg final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(ErrorMsg, FC_ERROR_MSG_FIELDS)
};

// The rooms the lobby shows, in the server's order.
#define FC_ROOM_LIST_FIELDS(F) \
    F(PtrList<RoomSummary>, rooms, "rooms", req)
class RoomList final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(RoomList, FC_ROOM_LIST_FIELDS)
};

// The user's whole library.
#define FC_LIBRARY_STATE_FIELDS(F) \
    F(Ptr<Library>, library, "library", req)
class LibraryState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(LibraryState, FC_LIBRARY_STATE_FIELDS)
};

// Changes to one user's library. All five keys are required, empty lists included.
#define FC_LIBRARY_DELTA_FIELDS(F) \
    F(std::string, userId, "userId", req) \
    F(PtrList<Folder>, folderUpserts, "folderUpserts", req) \
    F(PtrList<Track>, trackUpserts, "trackUpserts", req) \
    F(std::vector<std::string>, folderDeletes, "folderDeletes", req) \
    F(std::vector<std::string>, trackDeletes, "trackDeletes", req)
class LibraryDelta final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(LibraryDelta, FC_LIBRARY_DELTA_FIELDS)
};

// All of the user's playlists.
#define FC_PLAYLISTS_STATE_FIELDS(F) \
    F(PtrList<Playlist>, playlists, "playlists", req)
class PlaylistsState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(PlaylistsState, FC_PLAYLISTS_STATE_FIELDS)
};

// All of the user's saved rounds.
#define FC_ROUNDS_STATE_FIELDS(F) \
    F(PtrList<RoundTemplate>, rounds, "rounds", req)
class RoundsState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(RoundsState, FC_ROUNDS_STATE_FIELDS)
};

// All of the user's saved heats.
#define FC_HEATS_STATE_FIELDS(F) \
    F(PtrList<HeatTemplate>, heats, "heats", req)
class HeatsState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(HeatsState, FC_HEATS_STATE_FIELDS)
};

// All of the user's saved socials.
#define FC_SOCIALS_STATE_FIELDS(F) \
    F(PtrList<SocialTemplate>, socials, "socials", req)
class SocialsState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(SocialsState, FC_SOCIALS_STATE_FIELDS)
};

// The user's linked streaming accounts.
#define FC_LINKED_ACCOUNTS_STATE_FIELDS(F) \
    F(PtrList<LinkedAccount>, accounts, "accounts", req)
class LinkedAccountsState final : public ServerToClientMessage {
public:
    FC_SERVER_MESSAGE(LinkedAccountsState, FC_LINKED_ACCOUNTS_STATE_FIELDS)
};

} // namespace fc::protocol
