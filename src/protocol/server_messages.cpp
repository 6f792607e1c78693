#include "protocol/server_messages.h"

#include "protocol/plan_templates.h"
#include "protocol/playback_relay.h"

#include <memory>
#include <utility>

namespace fc::protocol {

namespace {

template <class T>
Ptr<ServerToClientMessage> readAs(const Json& json)
{
    return std::make_shared<const T>(T::fromJson(json));
}

struct MessageReader {
    std::string_view type;
    Ptr<ServerToClientMessage> (*read)(const Json&);
};

// Compared in this order; the first equal type selects the reader.
constexpr MessageReader messageReaders[] = {
    {Welcome::wireType, &readAs<Welcome>},
    {Ack::wireType, &readAs<Ack>},
    {RoomState::wireType, &readAs<RoomState>},
    {Presence::wireType, &readAs<Presence>},
    {RoomExit::wireType, &readAs<RoomExit>},
    {StatePatch::wireType, &readAs<StatePatch>},
    {ErrorMsg::wireType, &readAs<ErrorMsg>},
    {RoomList::wireType, &readAs<RoomList>},
    {LibraryState::wireType, &readAs<LibraryState>},
    {LibraryDelta::wireType, &readAs<LibraryDelta>},
    {PlaylistsState::wireType, &readAs<PlaylistsState>},
    {RoundsState::wireType, &readAs<RoundsState>},
    {HeatsState::wireType, &readAs<HeatsState>},
    {SocialsState::wireType, &readAs<SocialsState>},
    {LinkedAccountsState::wireType, &readAs<LinkedAccountsState>},
    {RoomPlaybackState::wireType, &readAs<RoomPlaybackState>},
    {PlaybackCommand::wireType, &readAs<PlaybackCommand>},
    {YouTubeBridgeState::wireType, &readAs<YouTubeBridgeState>},
    {AppleMusicBridgeState::wireType, &readAs<AppleMusicBridgeState>},
};

} // namespace

Ptr<ServerToClientMessage> ServerToClientMessage::fromJson(const Json& json)
{
    if (const auto type = field::kindName(json, "type")) {
        for (const auto& reader : messageReaders) {
            if (reader.type == *type)
                return reader.read(json);
        }
    }
    field::failUnknownKind(json, "ServerToClientMessage", "type");
}

Welcome::Welcome(Fields fields)
    : m_fields(std::move(fields))
{
}

Welcome Welcome::fromJson(const Json& json)
{
    return Welcome({
        .user = field::requiredRecord<User>(json, "user"),
        .serverTime = field::requiredInt(json, "serverTime"),
        .connectionId = field::requiredText(json, "connectionId"),
        .protocolVersion = field::optionalInt(json, "protocolVersion"),
    });
}

Json Welcome::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "user", m_fields.user);
    field::put(json, "serverTime", m_fields.serverTime);
    field::put(json, "connectionId", m_fields.connectionId);
    field::put(json, "protocolVersion", m_fields.protocolVersion);
    return json;
}

Ack::Ack(Fields fields)
    : m_fields(std::move(fields))
{
}

Ack Ack::fromJson(const Json& json)
{
    return Ack({
        .id = field::requiredText(json, "id"),
    });
}

Json Ack::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "id", m_fields.id);
    return json;
}

RoomState::RoomState(Fields fields)
    : m_fields(std::move(fields))
{
}

RoomState RoomState::fromJson(const Json& json)
{
    return RoomState({
        .room = field::requiredRecord<Room>(json, "room"),
    });
}

Json RoomState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "room", m_fields.room);
    return json;
}

Presence::Presence(Fields fields)
    : m_fields(std::move(fields))
{
}

Presence Presence::fromJson(const Json& json)
{
    return Presence({
        .roomId = field::requiredText(json, "roomId"),
        .kind = field::requiredEnum<PresenceEventKind>(json, "kind"),
        .member = field::requiredRecord<Member>(json, "member"),
    });
}

Json Presence::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "roomId", m_fields.roomId);
    field::put(json, "kind", m_fields.kind);
    field::put(json, "member", m_fields.member);
    return json;
}

RoomExit::RoomExit(Fields fields)
    : m_fields(std::move(fields))
{
}

RoomExit RoomExit::fromJson(const Json& json)
{
    return RoomExit({
        .roomId = field::requiredText(json, "roomId"),
        .reason = field::requiredEnum<RoomExitReason>(json, "reason"),
        .byDisplayName = field::optionalText(json, "byDisplayName"),
    });
}

Json RoomExit::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "roomId", m_fields.roomId);
    field::put(json, "reason", m_fields.reason);
    field::put(json, "byDisplayName", m_fields.byDisplayName);
    return json;
}

StatePatch::StatePatch(Fields fields)
    : m_fields(std::move(fields))
{
}

StatePatch StatePatch::fromJson(const Json& json)
{
    return StatePatch({
        .roomId = field::requiredText(json, "roomId"),
        .patch = field::requiredRawObject(json, "patch"),
    });
}

Json StatePatch::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "roomId", m_fields.roomId);
    field::put(json, "patch", m_fields.patch);
    return json;
}

ErrorMsg::ErrorMsg(Fields fields)
    : m_fields(std::move(fields))
{
}

ErrorMsg ErrorMsg::fromJson(const Json& json)
{
    return ErrorMsg({
        .id = field::optionalText(json, "id"),
        .code = field::requiredText(json, "code"),
        .message = field::requiredText(json, "message"),
    });
}

Json ErrorMsg::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "id", m_fields.id);
    field::put(json, "code", m_fields.code);
    field::put(json, "message", m_fields.message);
    return json;
}

RoomList::RoomList(Fields fields)
    : m_fields(std::move(fields))
{
}

RoomList RoomList::fromJson(const Json& json)
{
    return RoomList({
        .rooms = field::requiredList<RoomSummary>(json, "rooms"),
    });
}

Json RoomList::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "rooms", m_fields.rooms);
    return json;
}

LibraryState::LibraryState(Fields fields)
    : m_fields(std::move(fields))
{
}

LibraryState LibraryState::fromJson(const Json& json)
{
    return LibraryState({
        .library = field::requiredRecord<Library>(json, "library"),
    });
}

Json LibraryState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "library", m_fields.library);
    return json;
}

LibraryDelta::LibraryDelta(Fields fields)
    : m_fields(std::move(fields))
{
}

LibraryDelta LibraryDelta::fromJson(const Json& json)
{
    return LibraryDelta({
        .userId = field::requiredText(json, "userId"),
        .folderUpserts = field::requiredList<Folder>(json, "folderUpserts"),
        .trackUpserts = field::requiredList<Track>(json, "trackUpserts"),
        .folderDeletes = field::requiredTextList(json, "folderDeletes"),
        .trackDeletes = field::requiredTextList(json, "trackDeletes"),
    });
}

Json LibraryDelta::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "userId", m_fields.userId);
    field::put(json, "folderUpserts", m_fields.folderUpserts);
    field::put(json, "trackUpserts", m_fields.trackUpserts);
    field::put(json, "folderDeletes", m_fields.folderDeletes);
    field::put(json, "trackDeletes", m_fields.trackDeletes);
    return json;
}

PlaylistsState::PlaylistsState(Fields fields)
    : m_fields(std::move(fields))
{
}

PlaylistsState PlaylistsState::fromJson(const Json& json)
{
    return PlaylistsState({
        .playlists = field::requiredList<Playlist>(json, "playlists"),
    });
}

Json PlaylistsState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "playlists", m_fields.playlists);
    return json;
}

RoundsState::RoundsState(Fields fields)
    : m_fields(std::move(fields))
{
}

RoundsState RoundsState::fromJson(const Json& json)
{
    return RoundsState({
        .rounds = field::requiredList<RoundTemplate>(json, "rounds"),
    });
}

Json RoundsState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "rounds", m_fields.rounds);
    return json;
}

HeatsState::HeatsState(Fields fields)
    : m_fields(std::move(fields))
{
}

HeatsState HeatsState::fromJson(const Json& json)
{
    return HeatsState({
        .heats = field::requiredList<HeatTemplate>(json, "heats"),
    });
}

Json HeatsState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "heats", m_fields.heats);
    return json;
}

SocialsState::SocialsState(Fields fields)
    : m_fields(std::move(fields))
{
}

SocialsState SocialsState::fromJson(const Json& json)
{
    return SocialsState({
        .socials = field::requiredList<SocialTemplate>(json, "socials"),
    });
}

Json SocialsState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "socials", m_fields.socials);
    return json;
}

LinkedAccountsState::LinkedAccountsState(Fields fields)
    : m_fields(std::move(fields))
{
}

LinkedAccountsState LinkedAccountsState::fromJson(const Json& json)
{
    return LinkedAccountsState({
        .accounts = field::requiredList<LinkedAccount>(json, "accounts"),
    });
}

Json LinkedAccountsState::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", wireType);
    field::put(json, "accounts", m_fields.accounts);
    return json;
}

} // namespace fc::protocol
