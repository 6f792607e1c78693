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

// One value per server message class, in the order of the reader's type table.
enum class ServerMessageKind {
    welcome,
    ack,
    roomState,
    presence,
    roomExit,
    statePatch,
    error,
    roomList,
    libraryState,
    libraryDelta,
    playlistsState,
    roundsState,
    heatsState,
    socialsState,
    linkedAccountsState,
    roomPlaybackState,
    playbackCommand,
    youTubeBridgeState,
    appleMusicBridgeState,
};

class ServerToClientMessage {
public:
    virtual ~ServerToClientMessage() = default;

    // Picks the message by "type" and reads the whole object with that message's reader. A type
    // that names no message (also a missing, null or non-text "type") fails with FormatError
    // "Unknown ServerToClientMessage type: <value>", where a missing value reads "null".
    static Ptr<ServerToClientMessage> fromJson(const Json& json);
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
class Welcome final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "welcome";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::welcome;

    struct Fields {
        Ptr<User> user = nullptr;
        std::int64_t serverTime = 0; // the server's clock when it sent the welcome, ms
        std::string connectionId = {}; // the "connId" by which the room names this connection
        std::optional<std::int64_t> protocolVersion = std::nullopt; // the server's protocol version; absent means 1
    };

    explicit Welcome(Fields fields);
    static Welcome fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const Ptr<User>& user() const { return m_fields.user; }
    std::int64_t serverTime() const { return m_fields.serverTime; }
    const std::string& connectionId() const { return m_fields.connectionId; }
    const std::optional<std::int64_t>& protocolVersion() const { return m_fields.protocolVersion; }

private:
    Fields m_fields;
};

// The server accepted the client message with this id.
class Ack final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "ack";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::ack;

    struct Fields {
        std::string id = {};
    };

    explicit Ack(Fields fields);
    static Ack fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }

private:
    Fields m_fields;
};

// The whole current state of the room this connection is in.
class RoomState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "room_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::roomState;

    struct Fields {
        Ptr<Room> room = nullptr;
    };

    explicit RoomState(Fields fields);
    static RoomState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const Ptr<Room>& room() const { return m_fields.room; }

private:
    Fields m_fields;
};

// A member joined or left the room.
class Presence final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "presence";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::presence;

    struct Fields {
        std::string roomId = {};
        PresenceEventKind kind = PresenceEventKind::joined;
        Ptr<Member> member = nullptr;
    };

    explicit Presence(Fields fields);
    static Presence fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& roomId() const { return m_fields.roomId; }
    PresenceEventKind kind() const { return m_fields.kind; }
    const Ptr<Member>& member() const { return m_fields.member; }

private:
    Fields m_fields;
};

// This connection was taken out of a room: removed by another member or the room closed.
class RoomExit final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "room_exit";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::roomExit;

    struct Fields {
        std::string roomId = {};
        RoomExitReason reason = RoomExitReason::removed;
        std::optional<std::string> byDisplayName = std::nullopt; // who removed this connection
    };

    explicit RoomExit(Fields fields);
    static RoomExit fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& roomId() const { return m_fields.roomId; }
    RoomExitReason reason() const { return m_fields.reason; }
    const std::optional<std::string>& byDisplayName() const { return m_fields.byDisplayName; }

private:
    Fields m_fields;
};

// A partial room state, kept as the raw object; the client acts on "room_state" only.
class StatePatch final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "state_patch";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::statePatch;

    struct Fields {
        std::string roomId = {};
        Json patch = Json::object();
    };

    explicit StatePatch(Fields fields);
    static StatePatch fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& roomId() const { return m_fields.roomId; }
    const Json& patch() const { return m_fields.patch; }

private:
    Fields m_fields;
};

// A refused request (with the id of the client message when the server names one) or a session error.
class ErrorMsg final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "error";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::error;

    struct Fields {
        std::optional<std::string> id = std::nullopt;
        std::string code = {}; // machine-readable
        std::string message = {}; // human-readable
    };

    explicit ErrorMsg(Fields fields);
    static ErrorMsg fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::optional<std::string>& id() const { return m_fields.id; }
    const std::string& code() const { return m_fields.code; }
    const std::string& message() const { return m_fields.message; }

private:
    Fields m_fields;
};

// The rooms the lobby shows, in the server's order.
class RoomList final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "room_list";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::roomList;

    struct Fields {
        PtrList<RoomSummary> rooms = {};
    };

    explicit RoomList(Fields fields);
    static RoomList fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const PtrList<RoomSummary>& rooms() const { return m_fields.rooms; }

private:
    Fields m_fields;
};

// The user's whole library.
class LibraryState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "library_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::libraryState;

    struct Fields {
        Ptr<Library> library = nullptr;
    };

    explicit LibraryState(Fields fields);
    static LibraryState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const Ptr<Library>& library() const { return m_fields.library; }

private:
    Fields m_fields;
};

// Changes to one user's library. All five keys are required, empty lists included.
class LibraryDelta final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "library_delta";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::libraryDelta;

    struct Fields {
        std::string userId = {};
        PtrList<Folder> folderUpserts = {};
        PtrList<Track> trackUpserts = {};
        std::vector<std::string> folderDeletes = {};
        std::vector<std::string> trackDeletes = {};
    };

    explicit LibraryDelta(Fields fields);
    static LibraryDelta fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const std::string& userId() const { return m_fields.userId; }
    const PtrList<Folder>& folderUpserts() const { return m_fields.folderUpserts; }
    const PtrList<Track>& trackUpserts() const { return m_fields.trackUpserts; }
    const std::vector<std::string>& folderDeletes() const { return m_fields.folderDeletes; }
    const std::vector<std::string>& trackDeletes() const { return m_fields.trackDeletes; }

private:
    Fields m_fields;
};

// All of the user's playlists.
class PlaylistsState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "playlists_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::playlistsState;

    struct Fields {
        PtrList<Playlist> playlists = {};
    };

    explicit PlaylistsState(Fields fields);
    static PlaylistsState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const PtrList<Playlist>& playlists() const { return m_fields.playlists; }

private:
    Fields m_fields;
};

// All of the user's saved rounds.
class RoundsState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "rounds_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::roundsState;

    struct Fields {
        PtrList<RoundTemplate> rounds = {};
    };

    explicit RoundsState(Fields fields);
    static RoundsState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const PtrList<RoundTemplate>& rounds() const { return m_fields.rounds; }

private:
    Fields m_fields;
};

// All of the user's saved heats.
class HeatsState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "heats_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::heatsState;

    struct Fields {
        PtrList<HeatTemplate> heats = {};
    };

    explicit HeatsState(Fields fields);
    static HeatsState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const PtrList<HeatTemplate>& heats() const { return m_fields.heats; }

private:
    Fields m_fields;
};

// All of the user's saved socials.
class SocialsState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "socials_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::socialsState;

    struct Fields {
        PtrList<SocialTemplate> socials = {};
    };

    explicit SocialsState(Fields fields);
    static SocialsState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const PtrList<SocialTemplate>& socials() const { return m_fields.socials; }

private:
    Fields m_fields;
};

// The user's linked streaming accounts.
class LinkedAccountsState final : public ServerToClientMessage {
public:
    static constexpr const char* wireType = "linked_accounts_state";
    static constexpr ServerMessageKind staticKind = ServerMessageKind::linkedAccountsState;

    struct Fields {
        PtrList<LinkedAccount> accounts = {};
    };

    explicit LinkedAccountsState(Fields fields);
    static LinkedAccountsState fromJson(const Json& json);
    Json toJson() const override;

    ServerMessageKind messageKind() const override { return staticKind; }
    std::string_view type() const override { return wireType; }
    const Fields& fields() const { return m_fields; }
    const PtrList<LinkedAccount>& accounts() const { return m_fields.accounts; }

private:
    Fields m_fields;
};

} // namespace fc::protocol
