#include "peer/models/room_model.h"

#include "peer/models/library_model.h"
#include "protocol/client_messages.h"
#include "protocol/room.h"
#include "protocol/track.h"
#include "peer/input/request_body.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace fc::test {

using protocol::Json;

namespace {

std::optional<std::string> textOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> intOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

std::optional<bool> flagOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

Json typed(const char* type)
{
    Json message = Json::object();
    message["type"] = type;
    return message;
}

void ack(PeerWsConnection& connection, const Json& request)
{
    if (const auto id = textOf(request, "id")) {
        Json message = typed("ack");
        message["id"] = *id;
        connection.sendJson(message);
    }
}

template <class T>
struct IsRecordList : std::false_type {};
template <class R>
struct IsRecordList<std::optional<protocol::PtrList<R>>> : std::true_type {
    using Record = R;
};

// Reads one field of a message by its declared type and rule; a value that does not fit throws.
template <class T>
void checkField(const Json& message, std::string_view key, protocol::field::Rule rule)
{
    namespace field = protocol::field;
    if constexpr (std::is_same_v<T, std::string>)
        (void)field::requiredText(message, key);
    else if constexpr (std::is_same_v<T, std::optional<std::string>>)
        (void)field::optionalText(message, key);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        (void)field::requiredInt(message, key);
    else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>)
        (void)field::optionalInt(message, key);
    else if constexpr (std::is_same_v<T, double>)
        (void)field::requiredReal(message, key);
    else if constexpr (std::is_same_v<T, std::optional<double>>)
        (void)field::optionalReal(message, key);
    else if constexpr (std::is_same_v<T, bool>)
        rule == field::Rule::whenTrue ? (void)field::optionalFlag(message, key) : (void)field::requiredFlag(message, key);
    else if constexpr (std::is_same_v<T, std::optional<bool>>)
        (void)field::optionalFlag(message, key);
    else if constexpr (std::is_enum_v<T>)
        (void)field::requiredEnum<T>(message, key);
    else if constexpr (field::IsOptionalEnum<T>::value)
        (void)field::optionalEnum<typename T::value_type>(message, key);
    else if constexpr (IsRecordList<T>::value)
        (void)field::optionalList<typename IsRecordList<T>::Record>(message, key);
    else
        static_assert(sizeof(T) == 0, "a field type the room commands do not use");
}

// The room commands' shapes, as the client writes them: every field of the message's table read
// with its type and rule. The reason a message does not fit, or none.
template <class M>
std::optional<std::string> misfit(const Json& message)
{
    try {
        protocol::field::forEachDef(M::fieldTable, [&](const auto& entry) {
            using Def = std::remove_cvref_t<decltype(entry)>;
            checkField<typename Def::Type>(message, entry.key, Def::rule);
        });
        return std::nullopt;
    } catch (const protocol::DecodeError& failure) {
        return std::string(failure.what());
    }
}

const std::map<std::string, std::optional<std::string> (*)(const Json&), std::less<>>& commandShapes()
{
    using namespace protocol;
    static const std::map<std::string, std::optional<std::string> (*)(const Json&), std::less<>> shapes{
        {CreateRoom::wireType, &misfit<CreateRoom>},
        {JoinRoom::wireType, &misfit<JoinRoom>},
        {DisconnectMember::wireType, &misfit<DisconnectMember>},
        {PromoteMaster::wireType, &misfit<PromoteMaster>},
        {QueueAdd::wireType, &misfit<QueueAdd>},
        {QueueAddRandom::wireType, &misfit<QueueAddRandom>},
        {QueueRerollRandom::wireType, &misfit<QueueRerollRandom>},
        {QueueReshuffleRound::wireType, &misfit<QueueReshuffleRound>},
        {QueueUpdateRound::wireType, &misfit<QueueUpdateRound>},
        {QueueRemove::wireType, &misfit<QueueRemove>},
        {QueueRemoveRound::wireType, &misfit<QueueRemoveRound>},
        {QueueRemoveSocial::wireType, &misfit<QueueRemoveSocial>},
        {SocialStop::wireType, &misfit<SocialStop>},
        {QueueRemoveHeat::wireType, &misfit<QueueRemoveHeat>},
        {QueueReorder::wireType, &misfit<QueueReorder>},
        {QueueSelect::wireType, &misfit<QueueSelect>},
        {QueueAddSpacer::wireType, &misfit<QueueAddSpacer>},
        {SetQueueDefaults::wireType, &misfit<SetQueueDefaults>},
        {SetQueueItemSpeed::wireType, &misfit<SetQueueItemSpeed>},
        {SetQueueItemFade::wireType, &misfit<SetQueueItemFade>},
        {SetQueueItemSpacer::wireType, &misfit<SetQueueItemSpacer>},
        {SetPlaybackMode::wireType, &misfit<SetPlaybackMode>},
        {SetPlaying::wireType, &misfit<SetPlaying>},
        {PlaybackSeek::wireType, &misfit<PlaybackSeek>},
        {PlaybackStatePush::wireType, &misfit<PlaybackStatePush>},
    };
    return shapes;
}

} // namespace

const PeerRoomModel::ItemData* PeerRoomModel::RoomData::item(const std::string& itemId) const
{
    const auto it = std::find_if(queue.begin(), queue.end(), [&](const ItemData& i) { return i.id == itemId; });
    return it == queue.end() ? nullptr : &*it;
}

PeerRoomModel::PeerRoomModel(PeerWsServer& ws, QObject* parent)
    : QObject(parent)
    , m_ws(ws)
{
    connect(&m_ws, &PeerWsServer::frameReceived, this, &PeerRoomModel::onFrame);
    connect(&m_ws, &PeerWsServer::connectionClosed, this, &PeerRoomModel::onClosed);
    // A member's room goes out before anything else sent to it but an acknowledgement (which says
    // nothing about the room), so no frame overtakes the change that came before it.
    m_ws.setSendObserver([this](PeerWsConnection& connection, const std::string& type) {
        if (type == "ack" || m_pendingStates.empty())
            return;
        const auto client = m_clients.find(&connection);
        if (client != m_clients.end() && client->second.roomId)
            sendPendingState(*client->second.roomId);
    });
    // A command whose fields do not fit its shape changes nothing and is answered with an error: a
    // playback mode or a break mode the server does not know would otherwise stay in the room.
    // Past its shape, every field keeps the limit it has on the HTTP routes too (request_body.h):
    // names and labels of at most 200 characters, lengths not negative and within their range.
    m_ws.setFrameCheck([](const std::string& type, const Json& message) -> std::optional<std::string> {
        const auto shape = commandShapes().find(type);
        if (shape != commandShapes().end()) {
            if (auto misfit = shape->second(message))
                return misfit;
        }
        try {
            peerCheckFields(message);
        } catch (const PeerRefusal& refusal) {
            return std::string(refusal.what());
        }
        return std::nullopt;
    });

    const auto answerOnly = [this](const char* type) {
        m_ws.setHandler(type, [](PeerWsConnection& connection, const Json& message) { ack(connection, message); });
    };
    answerOnly("ping");
    answerOnly("client_info");

    m_ws.setHandler("create_room", [this](PeerWsConnection& connection, const Json& message) {
        leave(connection, true);
        const Client& client = m_clients[&connection];
        RoomData& room = m_rooms[makeRoom(textOf(message, "name").value_or("Room"), client.deviceId)];
        room.hostUserId = client.userId;
        room.masterConnId = connection.connectionId();
        ack(connection, message);
        enter(connection, room);
        sendRoomList();
    });
    m_ws.setHandler("join_room", [this](PeerWsConnection& connection, const Json& message) {
        const std::string wanted = textOf(message, "roomId").value_or("");
        const auto it = std::find_if(m_rooms.begin(), m_rooms.end(), [&](const auto& entry) {
            return entry.second.id == wanted || QString::fromStdString(entry.second.joinCode).compare(QString::fromStdString(wanted), Qt::CaseInsensitive) == 0;
        });
        if (it == m_rooms.end()) {
            refuse(connection, message, "room_not_found", "That room does not exist.");
            return;
        }
        if (m_clients[&connection].roomId != it->first)
            leave(connection, true);
        ack(connection, message);
        enter(connection, it->second);
        sendRoomList();
    });
    m_ws.setHandler("leave_room", [this](PeerWsConnection& connection, const Json& message) {
        ack(connection, message);
        leave(connection, true);
        sendRoomList();
    });
    m_ws.setHandler("close_room", [this](PeerWsConnection& connection, const Json& message) {
        RoomData* room = mutableRoomOf(connection);
        if (!room) {
            refuse(connection, message, "not_in_room", "You are not in a room.");
            return;
        }
        ack(connection, message);
        Json exit = typed("room_exit");
        exit["roomId"] = room->id;
        exit["reason"] = "closed";
        exit["byDisplayName"] = m_clients[&connection].displayName;
        const std::string roomId = room->id;
        for (auto& [peer, client] : m_clients) {
            if (client.roomId != roomId)
                continue;
            client.roomId.reset();
            if (auto* target = connectionById(peer->connectionId()))
                target->sendJson(exit);
        }
        m_rooms.erase(roomId);
        sendRoomList();
    });

    // Commands on the room of the sending connection; true when the room changed.
    install("queue_add", [this](PeerWsConnection& connection, const Json& message, RoomData& room) {
        ItemData item{newItemId(room), textOf(message, "trackId").value_or("track"), 180'000, m_clients[&connection].userId};
        if (!fillSong(item, *item.trackId)) {
            if (const auto blob = m_trackBlobs.find(*item.trackId); blob != m_trackBlobs.end())
                item.blobSha = blob->second;
        }
        const auto after = textOf(message, "afterItemId");
        auto at = room.queue.end();
        if (after) {
            const auto found = std::find_if(room.queue.begin(), room.queue.end(), [&](const ItemData& i) { return i.id == *after; });
            if (found != room.queue.end())
                at = found + 1;
        }
        room.queue.insert(at, item);
    }, [this](PeerWsConnection& connection, const Json& message, const RoomData& room) -> std::optional<Refusal> {
        if (!m_library)
            return std::nullopt;
        // A song of the sender's library, or of one shared with them in this room.
        const auto song = m_library->findTrack(textOf(message, "trackId").value_or(""));
        if (!song || !m_library->mayReadTrack(*song, room.id, m_clients[&connection].userId))
            return Refusal{"track_not_found", "That song is not in a library you can play from here."};
        return std::nullopt;
    });
    install("queue_add_spacer", [this](PeerWsConnection& connection, const Json& message, RoomData& room) {
        ItemData item{newItemId(room), std::nullopt, intOf(message, "durationMs").value_or(10'000), m_clients[&connection].userId};
        item.spacerMode = textOf(message, "mode");
        const auto after = textOf(message, "afterItemId");
        auto at = room.queue.end();
        if (after) {
            const auto found = std::find_if(room.queue.begin(), room.queue.end(), [&](const ItemData& i) { return i.id == *after; });
            if (found != room.queue.end())
                at = found + 1;
        }
        room.queue.insert(at, item);
    });
    // The songs a "queue_add_random" draws from: the scripted ones of its folder, else its source's
    // library songs (none without a library).
    const auto randomPool = [this](PeerWsConnection& connection, const Json& message) {
        const auto folderId = textOf(message, "folderId");
        const auto playlistId = textOf(message, "kind") == "playlist" ? textOf(message, "playlistId") : std::nullopt;
        const auto scripted = m_folderSongs.find(folderId.value_or("library"));
        if (scripted != m_folderSongs.end() && !scripted->second.empty())
            return std::pair<std::string, std::vector<std::string>>{folderId.value_or("library"), scripted->second};
        if (!m_library)
            return std::pair<std::string, std::vector<std::string>>{folderId.value_or("library"), {}};
        const std::string sender = m_clients[&connection].userId;
        const std::string owner = textOf(message, "ownerId").value_or(sender);
        std::vector<std::string> songs = librarySongs(owner, folderId, playlistId);
        // Another member's playlist gives only the songs shared with the sender here.
        if (owner != sender) {
            const RoomData* room = roomOf(connection);
            std::erase_if(songs, [&](const std::string& id) {
                const auto song = m_library->findTrack(id);
                return !room || !song || !m_library->mayReadTrack(*song, room->id, sender);
            });
        }
        return std::pair<std::string, std::vector<std::string>>{owner + ':' + playlistId.value_or(folderId.value_or("library")),
                                                                std::move(songs)};
    };
    install("queue_add_random", [this, randomPool](PeerWsConnection& connection, const Json& message, RoomData& room) {
        const std::string sender = m_clients[&connection].userId;
        // Servers below version 5 know no insert position.
        const auto after = m_ws.protocolVersion().value_or(1) >= 5 ? textOf(message, "afterItemId") : std::nullopt;
        const auto insert = [&](ItemData item) {
            auto at = room.queue.end();
            if (after) {
                const auto found = std::find_if(room.queue.begin(), room.queue.end(), [&](const ItemData& i) { return i.id == *after; });
                if (found != room.queue.end())
                    at = found + 1;
            }
            room.queue.insert(at, std::move(item));
        };
        if (textOf(message, "kind") == "trackPool") {
            // One of the streaming songs the sender sent, in turn per label.
            const Json& pool = message["pool"];
            const std::string label = textOf(message, "label").value_or("");
            std::size_t& draws = m_folderDraws["pool:" + label];
            const Json& drawn = pool[draws++ % pool.size()];
            ItemData item{newItemId(room), "pool-" + drawn.value("ref", std::string()),
                          drawn.value("durationMs", std::int64_t{180'000}), sender};
            item.source = drawn.value("source", std::string()) == "appleMusic" ? "apple" : drawn.value("source", std::string());
            item.title = drawn.value("title", std::string());
            if (drawn.contains("artist"))
                item.artist = drawn["artist"].get<std::string>();
            item.randomSource = true;
            item.randomPool = pool;
            item.randomLabel = label;
            item.randomOwnerId = sender;
            insert(std::move(item));
            return;
        }
        const auto folderId = textOf(message, "folderId");
        const std::string folderKey = folderId.value_or("library");
        const auto [drawKey, pool] = randomPool(connection, message);
        std::string trackId;
        std::size_t& draws = m_folderDraws[drawKey];
        if (!pool.empty())
            trackId = pool[draws % pool.size()];
        else
            trackId = folderKey + "-song-" + std::to_string(draws + 1);
        ++draws;
        ItemData item{newItemId(room), trackId, 180'000, sender};
        fillSong(item, trackId);
        item.randomSource = true;
        item.randomFolderId = folderKey;
        if (textOf(message, "kind") == "playlist")
            item.randomPlaylistId = textOf(message, "playlistId");
        item.randomLabel = textOf(message, "label");
        item.randomOwnerId = textOf(message, "ownerId").value_or(sender);
        insert(std::move(item));
    }, [this, randomPool](PeerWsConnection& connection, const Json& message, const RoomData& room) -> std::optional<Refusal> {
        if (textOf(message, "kind") == "trackPool") {
            if (!message.contains("pool") || !message["pool"].is_array() || message["pool"].empty())
                return Refusal{"empty_pool", "There are no songs to draw from."};
            return std::nullopt;
        }
        if (!m_library)
            return std::nullopt;
        const std::string sender = m_clients[&connection].userId;
        const std::string owner = textOf(message, "ownerId").value_or(sender);
        const bool fromPlaylist = textOf(message, "kind") == "playlist";
        if (!m_library->mayRead(owner, room.id, sender)
            || (!fromPlaylist && !m_library->mayReadFolder(owner, textOf(message, "folderId"), room.id, sender)))
            return Refusal{"library_not_shared", "That library is not shared with you here."};
        if (!randomPool(connection, message).second.empty())
            return std::nullopt;
        if (textOf(message, "kind") == "playlist")
            return Refusal{"empty_playlist", "That playlist has no songs."};
        return Refusal{"empty_folder", "That folder has no songs."};
    });
    install("social_stop", [](PeerWsConnection&, const Json& message, RoomData& room) {
        if (!room.activeSocial)
            return;
        const std::string instance = room.activeSocial->instanceId;
        room.activeSocial.reset();
        if (!flagOf(message, "removeUpcoming").value_or(false))
            return;
        const auto active = std::find_if(room.queue.begin(), room.queue.end(), [&](const ItemData& i) { return room.activeItemId == i.id; });
        const auto from = active == room.queue.end() ? room.queue.begin() : active + 1;
        room.queue.erase(std::remove_if(from, room.queue.end(), [&](const ItemData& i) { return i.socialInstanceId == instance; }),
                         room.queue.end());
    });
    install("queue_reorder", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        const auto found = std::find_if(room.queue.begin(), room.queue.end(), [&](const ItemData& i) { return i.id == id; });
        if (found == room.queue.end() || room.queue.empty())
            return;
        const ItemData item = *found;
        room.queue.erase(found);
        const auto index = std::clamp<std::int64_t>(intOf(message, "toIndex").value_or(0), 0, static_cast<std::int64_t>(room.queue.size()));
        room.queue.insert(room.queue.begin() + index, item);
    });
    install("queue_remove", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        std::erase_if(room.queue, [&](const ItemData& i) { return i.id == id; });
        if (room.activeItemId == id) {
            room.activeItemId.reset();
            room.playing = false;
        }
    });
    install("queue_clear", [](PeerWsConnection&, const Json&, RoomData& room) {
        room.queue.clear();
        room.activeItemId.reset();
        room.playing = false;
    });
    install("queue_select", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        if (room.item(id))
            room.activeItemId = id;
    });
    install("set_playing", [](PeerWsConnection&, const Json& message, RoomData& room) { room.playing = flagOf(message, "playing").value_or(false); });
    install("set_playback_mode", [](PeerWsConnection&, const Json& message, RoomData& room) {
        room.playbackMode = textOf(message, "mode").value_or(room.playbackMode);
    });
    install("promote_master", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto device = textOf(message, "deviceId").value_or("");
        for (const auto& member : room.members) {
            if (member.deviceId == device && member.online) {
                room.masterDeviceId = member.deviceId;
                room.masterConnId = member.connId;
            }
        }
    });

    // Membership changes: no revision bump, a fresh room for whoever stays.
    const auto removeConnection = [this](PeerWsConnection& by, const std::string& connId) {
        PeerWsConnection* target = connectionById(connId);
        if (!target || target == &by)
            return;
        const RoomData* room = roomOf(*target);
        if (!room || room != roomOf(by))
            return;
        Json exit = typed("room_exit");
        exit["roomId"] = room->id;
        exit["reason"] = "removed";
        exit["byDisplayName"] = m_clients[&by].displayName;
        target->sendJson(exit);
        leave(*target, true);
    };
    m_ws.setHandler("disconnect_member", [this, removeConnection](PeerWsConnection& connection, const Json& message) {
        ack(connection, message);
        removeConnection(connection, textOf(message, "connId").value_or(""));
    });
    m_ws.setHandler("disconnect_others", [this, removeConnection](PeerWsConnection& connection, const Json& message) {
        ack(connection, message);
        const RoomData* room = roomOf(connection);
        if (!room)
            return;
        std::vector<std::string> others;
        for (const auto& member : room->members) {
            if (member.connId != connection.connectionId())
                others.push_back(member.connId);
        }
        for (const auto& connId : others)
            removeConnection(connection, connId);
    });

    // Playback relay: the master's reports go to the members, the members' requests to the master.
    m_ws.setHandler("playback_state_push", [this](PeerWsConnection& connection, const Json& message) {
        const RoomData* room = roomOf(connection);
        if (!room || room->masterConnId != connection.connectionId())
            return;
        Json state = typed("room_playback_state");
        state["roomId"] = room->id;
        state["playing"] = flagOf(message, "playing").value_or(false);
        state["positionMs"] = intOf(message, "positionMs").value_or(0);
        if (const auto duration = intOf(message, "durationMs"))
            state["durationMs"] = *duration;
        state["updatedAt"] = QDateTime::currentMSecsSinceEpoch();
        if (const auto item = textOf(message, "itemId"))
            state["itemId"] = *item;
        if (const auto error = textOf(message, "error"))
            state["error"] = *error;
        if (const auto loading = flagOf(message, "loading"))
            state["loading"] = *loading;
        for (const auto& member : room->members) {
            if (member.connId != connection.connectionId())
                if (auto* target = connectionById(member.connId))
                    target->sendJson(state);
        }
    });
    const auto relay = [this](const char* type, const char* kind) {
        m_ws.setHandler(type, [this, kind](PeerWsConnection& connection, const Json& message) {
            const RoomData* room = roomOf(connection);
            if (!room) {
                refuse(connection, message, "not_in_room", "You are not in a room.");
                return;
            }
            ack(connection, message);
            Json command = typed("playback_command");
            command["kind"] = kind;
            if (const auto position = intOf(message, "positionMs"))
                command["positionMs"] = *position;
            if (auto* master = connectionById(room->masterConnId))
                master->sendJson(command);
        });
    };
    relay("playback_play", "play");
    relay("playback_pause", "pause");
    relay("playback_next", "next");
    relay("playback_seek", "seek");

    // Speed and random re-draws of one entry.
    install("set_queue_item_speed", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        const auto speed = message.find("speedMultiplier");
        for (auto& item : room.queue) {
            if (item.id == id && speed != message.end() && speed->is_number())
                item.speedMultiplier = speed->get<double>();
        }
    });
    // A break's settings and the room's queue defaults, key by key.
    install("set_queue_item_spacer", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        const auto found = std::find_if(room.queue.begin(), room.queue.end(), [&](const ItemData& i) { return i.id == id; });
        if (found == room.queue.end() || found->trackId)
            return;
        ItemData& item = *found;
        if (const auto duration = intOf(message, "durationMs"))
            item.durationMs = *duration;
        if (const auto mode = textOf(message, "mode"))
            item.spacerMode = *mode;
        if (const auto beeps = intOf(message, "countInBeeps"))
            item.countInBeeps = *beeps;
        const auto filler = [&](const char* key, const char* clear, std::optional<std::string>& field) {
            if (const auto value = textOf(message, key))
                field = value->empty() ? std::nullopt : value;
            if (flagOf(message, clear).value_or(false))
                field.reset();
        };
        filler("fillerTrackId", "clearFillerTrack", item.fillerTrackId);
        filler("fillerPlaylistId", "clearFillerPlaylist", item.fillerPlaylistId);
        filler("fillerFolderId", "clearFillerFolder", item.fillerFolderId);
        if (const auto same = flagOf(message, "fillerSameSong"))
            item.fillerSameSong = *same;
        if (const auto volume = intOf(message, "fillerVolumePercent"))
            item.fillerVolumePercent = *volume;
        if (flagOf(message, "clearFillerVolume").value_or(false))
            item.fillerVolumePercent.reset();
    });
    install("set_queue_defaults", [](PeerWsConnection&, const Json& message, RoomData& room) {
        if (const auto start = intOf(message, "fadeStartAtMs"))
            room.defaultFadeStartAtMs = *start;
        if (const auto fade = intOf(message, "fadeDurationMs"))
            room.defaultFadeDurationMs = *fade;
        if (const auto spacer = intOf(message, "defaultSpacerMs"))
            room.defaultSpacerMs = *spacer;
        const auto filler = [&](const char* key, std::optional<std::string>& field) {
            if (const auto value = textOf(message, key))
                field = value->empty() ? std::nullopt : value;
        };
        filler("fillerTrackId", room.fillerTrackId);
        filler("fillerPlaylistId", room.fillerPlaylistId);
        filler("fillerFolderId", room.fillerFolderId);
        if (const auto same = flagOf(message, "fillerSameSong"))
            room.fillerSameSong = *same;
        if (const auto volume = intOf(message, "fillerVolumePercent"))
            room.fillerVolumePercent = *volume;
    });
    install("queue_reroll_random", [this](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        for (auto& item : room.queue) {
            if (item.id != id || !item.randomSource)
                continue;
            if (!item.redraws.empty()) {
                item.trackId = item.redraws.front();
                item.redraws.erase(item.redraws.begin());
                continue;
            }
            // From the library: the source's next song.
            const std::string owner = item.randomOwnerId.value_or(room.hostUserId);
            const auto folder = item.randomFolderId == std::optional<std::string>("library") ? std::nullopt : item.randomFolderId;
            std::vector<std::string> pool = librarySongs(owner, folder, item.randomPlaylistId);
            // Drawn from another member's library: only what is shared with the one who drew it.
            if (m_library && !item.addedBy.empty() && owner != item.addedBy) {
                std::erase_if(pool, [&](const std::string& songId) {
                    const auto song = m_library->findTrack(songId);
                    return !song || !m_library->mayReadTrack(*song, room.id, item.addedBy);
                });
            }
            if (pool.empty())
                continue;
            std::size_t& draws = m_folderDraws[owner + ':' + item.randomPlaylistId.value_or(item.randomFolderId.value_or("library"))];
            const std::string next = pool[draws++ % pool.size()];
            item.trackId = next;
            fillSong(item, next);
        }
    });

    // Song and round settings: one entry's own fade (a value sets it, a clear flag removes it), and
    // the lengths of every entry of a round instance (the songs' fade start, the breaks' length).
    install("set_queue_item_fade", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        for (auto& item : room.queue) {
            if (item.id != id)
                continue;
            if (const auto start = intOf(message, "fadeStartAtMs"))
                item.fadeStartAtMs = *start;
            if (const auto duration = intOf(message, "fadeDurationMs"))
                item.fadeDurationMs = *duration;
            if (flagOf(message, "clearFadeStart").value_or(false))
                item.fadeStartAtMs.reset();
            if (flagOf(message, "clearFadeDuration").value_or(false))
                item.fadeDurationMs.reset();
        }
    });
    install("queue_update_round", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto round = textOf(message, "roundInstanceId").value_or("");
        const auto musicMs = intOf(message, "musicMs");
        const auto breakMs = intOf(message, "breakMs");
        for (auto& item : room.queue) {
            if (round.empty() || item.roundInstanceId != round)
                continue;
            if (item.trackId && musicMs)
                item.fadeStartAtMs = *musicMs;
            if (!item.trackId && breakMs)
                item.durationMs = *breakMs;
        }
    });

    // Whole groups launched into the queue: taking a round, heat or social out (every entry of it,
    // the playing one included), and drawing a round's random songs again.
    const auto removeGroup = [](RoomData& room, const std::function<bool(const ItemData&)>& member) {
        const bool activeGoes = std::any_of(room.queue.begin(), room.queue.end(),
                                            [&](const ItemData& i) { return member(i) && room.activeItemId == i.id; });
        std::erase_if(room.queue, member);
        if (activeGoes) {
            room.activeItemId.reset();
            room.playing = false;
        }
    };
    install("queue_remove_round", [removeGroup](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "roundInstanceId").value_or("");
        removeGroup(room, [&](const ItemData& i) { return i.roundInstanceId == id; });
    });
    install("queue_remove_heat", [removeGroup](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "heatInstanceId").value_or("");
        removeGroup(room, [&](const ItemData& i) { return i.heatInstanceId == id; });
    });
    install("queue_remove_social", [removeGroup](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "socialInstanceId").value_or("");
        removeGroup(room, [&](const ItemData& i) { return i.socialInstanceId == id; });
        // Its songs gone, the social stops mixing too.
        if (room.activeSocial && room.activeSocial->instanceId == id)
            room.activeSocial.reset();
    });
    install("queue_reshuffle_round", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "roundInstanceId").value_or("");
        for (auto& item : room.queue) {
            if (item.roundInstanceId != id || !item.randomSource || item.redraws.empty())
                continue;
            item.trackId = item.redraws.front();
            item.redraws.erase(item.redraws.begin());
        }
    });
}

std::string PeerRoomModel::newItemId(const RoomData& room)
{
    std::string id;
    do {
        id = "item-" + std::to_string(m_nextItem++);
    } while (room.item(id));
    return id;
}

std::string PeerRoomModel::addRoom(const std::string& name, const std::string& masterDeviceId)
{
    std::string id = makeRoom(name, masterDeviceId);
    sendRoomList();
    return id;
}

std::string PeerRoomModel::makeRoom(const std::string& name, const std::string& masterDeviceId)
{
    RoomData room;
    const int number = m_nextRoom++;
    room.createdAt = number;
    room.id = "room-" + std::to_string(number);
    room.joinCode = "JC" + QString::number(number).rightJustified(4, QLatin1Char('0')).toStdString();
    room.name = name;
    room.hostUserId = "user-elsewhere";
    room.defaultFadeStartAtMs = m_newRoomSongLengthMs;
    room.masterDeviceId = masterDeviceId;
    room.masterConnId = "conn-elsewhere";
    room.incarnation = m_incarnation;
    m_rooms[room.id] = room;
    return room.id;
}

std::vector<std::string> PeerRoomModel::librarySongs(const std::string& ownerId, const std::optional<std::string>& folderId,
                                                     const std::optional<std::string>& playlistId) const
{
    if (!m_library)
        return {};
    return playlistId ? m_library->playlistTrackIds(ownerId, *playlistId) : m_library->folderTrackIds(ownerId, folderId);
}

bool PeerRoomModel::fillSong(ItemData& item, const std::string& trackId) const
{
    const std::optional<Json> song = m_library ? m_library->findTrack(trackId) : std::nullopt;
    if (!song)
        return false;
    item.track = *song;
    item.durationMs = song->value("durationMs", std::int64_t{180'000});
    return true;
}

void PeerRoomModel::install(const std::string& type, std::function<void(PeerWsConnection&, const Json&, RoomData&)> apply,
                            Check check)
{
    m_ws.setHandler(type, [this, type, apply = std::move(apply), check = std::move(check)](PeerWsConnection& connection,
                                                                                           const Json& message) {
        RoomData* room = mutableRoomOf(connection);
        if (!room) {
            refuse(connection, message, "not_in_room", "You are not in a room.");
            return;
        }
        if (check) {
            if (const auto refusal = check(connection, message, *room)) {
                refuse(connection, message, refusal->code, refusal->message);
                return;
            }
        }
        ack(connection, message);
        if (const auto held = m_held.find(type); held != m_held.end()) {
            held->second.push_back([this, apply, connId = connection.connectionId(), message] {
                PeerWsConnection* sender = connectionById(connId);
                RoomData* current = sender ? mutableRoomOf(*sender) : nullptr;
                if (!current)
                    return;
                apply(*sender, message, *current);
                ++current->revision;
                broadcast(*current);
            });
            if (type == "social_stop" && m_socialStopScheduler)
                m_landings.push_back(m_socialStopScheduler->singleShot(m_socialStopDelay, [this] { releaseHeld("social_stop"); }));
            return;
        }
        apply(connection, message, *room);
        ++room->revision;
        broadcast(*room);
    });
}

void PeerRoomModel::onFrame(PeerWsConnection* connection, const PeerFrame& frame)
{
    if (frame.type != "hello" || !frame.json)
        return;
    const Json& hello = *frame.json;
    Client& client = m_clients[connection];
    if (const auto device = hello.find("device"); device != hello.end() && device->is_object())
        client.deviceId = textOf(*device, "id").value_or("");
    if (const auto dev = hello.find("devAuth"); dev != hello.end() && dev->is_object()) {
        if (const auto id = textOf(*dev, "fakeUserId")) {
            client.userId = *id;
            client.displayName = textOf(*dev, "displayName").value_or(*id);
        }
    }

    // Refusals answer instead of the server's welcome: the socket goes quiet for its handlers until a
    // later hello on it is accepted.
    std::optional<std::string> code = m_helloRefusal;
    if (!code && m_refuseResume && hello.contains("resumeConnId"))
        code = "schema_violation";
    if (code) {
        refuse(*connection, hello, *code, "Hello refused.");
        connection->setSilent(true);
        client.silencedByRefusal = true;
    } else if (client.silencedByRefusal) {
        connection->setSilent(false);
        client.silencedByRefusal = false;
    }
}

void PeerRoomModel::onClosed(PeerWsConnection* connection)
{
    const auto client = m_clients.find(connection);
    if (client == m_clients.end() || !client->second.roomId)
        return;
    const auto room = m_rooms.find(*client->second.roomId);
    if (room == m_rooms.end())
        return;
    // The member stays, offline, so a returning device takes its place again.
    for (auto& member : room->second.members) {
        if (member.connId == connection->connectionId()) {
            member.online = false;
            member.lastSeenAt = QDateTime::currentMSecsSinceEpoch();
        }
    }
    broadcast(room->second);
    sendRoomList();
}

void PeerRoomModel::restart(std::int64_t revision)
{
    // Changes made before the restart still reach the members, as they would have at once.
    sendPendingStates();
    m_incarnation = "inc-" + std::to_string(++m_incarnations);
    for (auto& [id, room] : m_rooms) {
        room.members.clear();
        room.revision = revision;
        room.incarnation = m_incarnation;
    }
    m_clients.clear();
    for (auto* connection : m_ws.connections()) {
        if (connection->isOpen())
            connection->drop();
    }
}

void PeerRoomModel::holdCommands(const std::string& type, bool hold)
{
    if (hold)
        m_held[type];
    else
        m_held.erase(type);
}

void PeerRoomModel::releaseHeld(const std::string& type)
{
    const auto held = m_held.find(type);
    if (held == m_held.end())
        return;
    const auto commands = std::move(held->second);
    held->second.clear();
    for (const auto& run : commands)
        run();
}

void PeerRoomModel::setSocialStopLanding(SocialStopLanding landing, Millis delay, Scheduler* scheduler)
{
    holdCommands("social_stop", landing != SocialStopLanding::atOnce);
    m_socialStopDelay = delay;
    m_socialStopScheduler = landing == SocialStopLanding::delayed ? scheduler : nullptr;
    m_landings.clear();
}

void PeerRoomModel::reset()
{
    sendPendingStates();
    m_rooms.clear();
    m_clients.clear();
    m_helloRefusal.reset();
    m_refuseResume = false;
    m_incarnation = "inc-1";
    m_incarnations = 1;
    m_nextRoom = 1;
    m_nextItem = 1;
    m_held.clear();
    m_socialStopScheduler = nullptr;
    m_landings.clear();
    m_folderSongs.clear();
    m_folderDraws.clear();
    m_trackBlobs.clear();
}

const PeerRoomModel::RoomData* PeerRoomModel::room(const std::string& roomId) const
{
    const auto it = m_rooms.find(roomId);
    return it == m_rooms.end() ? nullptr : &it->second;
}

const PeerRoomModel::RoomData* PeerRoomModel::roomOf(const PeerWsConnection& connection) const
{
    const auto client = m_clients.find(&connection);
    if (client == m_clients.end() || !client->second.roomId)
        return nullptr;
    return room(*client->second.roomId);
}

PeerRoomModel::RoomData* PeerRoomModel::mutableRoomOf(const PeerWsConnection& connection)
{
    return const_cast<RoomData*>(roomOf(connection));
}

std::vector<std::string> PeerRoomModel::roomIds() const
{
    std::vector<std::string> ids;
    for (const auto& entry : m_rooms)
        ids.push_back(entry.first);
    return ids;
}

void PeerRoomModel::edit(const std::string& roomId, const std::function<void(RoomData&)>& change, bool bump, bool broadcastIt)
{
    const auto it = m_rooms.find(roomId);
    if (it == m_rooms.end())
        return;
    change(it->second);
    if (bump)
        ++it->second.revision;
    if (broadcastIt)
        broadcast(it->second);
    else
        emit changed();
}

void PeerRoomModel::refreshShareLevels(const std::string& userId)
{
    if (!m_shareLevel)
        return;
    for (auto& [id, room] : m_rooms) {
        bool moved = false;
        for (MemberData& member : room.members) {
            if (member.userId != userId)
                continue;
            const std::string level = m_shareLevel(userId, id);
            moved = moved || level != member.libraryShareLevel;
            member.libraryShareLevel = level;
        }
        // A member's share is part of who is in the room: it reaches the room at once, as a join does.
        if (moved)
            broadcast(room);
    }
}

namespace {

// A pool in its wire form as records.
std::optional<protocol::PtrList<protocol::RandomPoolTrack>> poolOf(const std::optional<protocol::Json>& pool)
{
    if (!pool)
        return std::nullopt;
    protocol::PtrList<protocol::RandomPoolTrack> tracks;
    for (const protocol::Json& entry : *pool)
        tracks.push_back(std::make_shared<const protocol::RandomPoolTrack>(protocol::RandomPoolTrack::fromJson(entry)));
    return tracks;
}

} // namespace

Json PeerRoomModel::roomJson(const RoomData& room) const
{
    using namespace protocol;
    PtrList<Member> members;
    for (const auto& m : room.members) {
        members.push_back(std::make_shared<const Member>(Member({
            .userId = m.userId,
            .displayName = m.displayName,
            .connId = m.connId,
            .deviceId = m.deviceId,
            .deviceKind = enumFromJson<DeviceKind>(m.deviceKind),
            .joinedAt = 0,
            // A master whose connection dropped is not flagged while the room waits for it.
            .isMaster = m.connId == room.masterConnId && m.online,
            .online = m.online,
            .lastSeenAt = m.lastSeenAt,
            .libraryShareLevel = enumFromJson<MemberLibraryShareLevel>(m.libraryShareLevel),
            .pictureUrl = m.pictureUrl,
        })));
    }
    PtrList<QueueItem> queue;
    for (const auto& item : room.queue) {
        QueueItem::Fields fields{.id = item.id, .addedByUserId = item.addedBy.empty() ? room.hostUserId : item.addedBy, .addedAt = 0};
        fields.speedMultiplier = item.speedMultiplier;
        fields.fadeStartAtMs = item.fadeStartAtMs;
        fields.fadeDurationMs = item.fadeDurationMs;
        // The song's shared keys, whatever its kind.
        const auto described = [&item](auto songFields) {
            if (item.title)
                songFields.title = *item.title;
            songFields.artist = item.artist;
            songFields.detectedBpm = item.detectedBpm;
            songFields.manualBpm = item.manualBpm;
            songFields.coverUrl = item.coverUrl;
            return songFields;
        };
        if (item.randomSource)
            fields.randomSource = std::make_shared<const QueueRandomSource>(
                QueueRandomSource({.kind = item.randomPool         ? QueueRandomSourceKind::trackPool
                                           : item.randomPlaylistId ? QueueRandomSourceKind::playlist
                                                                   : QueueRandomSourceKind::folder,
                                   .folderId = item.randomPlaylistId || item.randomPool
                                                   ? std::nullopt
                                                   : std::optional(item.randomFolderId.value_or("folder-random")),
                                   .playlistId = item.randomPlaylistId,
                                   .pool = poolOf(item.randomPool),
                                   .ownerId = item.randomOwnerId.value_or(room.hostUserId),
                                   .label = item.randomLabel}));
        fields.roundInstanceId = item.roundInstanceId;
        fields.roundName = item.roundName;
        fields.roundLabel = item.roundLabel;
        // A song drawn from a folder names that folder unless the entry says otherwise.
        fields.folderName = item.folderName ? item.folderName : item.randomSource ? item.randomLabel : std::nullopt;
        fields.heatInstanceId = item.heatInstanceId;
        fields.heatName = item.heatName;
        fields.socialInstanceId = item.socialInstanceId;
        fields.socialName = item.socialName;
        fields.socialLabel = item.socialLabel;
        fields.fillerTrackId = item.fillerTrackId;
        fields.fillerPlaylistId = item.fillerPlaylistId;
        fields.fillerFolderId = item.fillerFolderId;
        fields.fillerSameSong = item.fillerSameSong;
        fields.fillerVolumePercent = item.fillerVolumePercent;
        const std::string title = item.title.value_or(item.trackId.value_or(""));
        if (item.songMissing) {
            fields.kind = QueueItemKind::track;
        } else if (item.trackId && item.track) {
            fields.kind = QueueItemKind::track;
            fields.track = Track::fromJson(*item.track);
        } else if (item.trackId && item.source == "youtube") {
            fields.kind = QueueItemKind::track;
            fields.track = std::make_shared<const YouTubeTrack>(YouTubeTrack(described(YouTubeTrack::Fields{
                .id = *item.trackId, .userId = room.hostUserId, .sortOrder = 1, .youtubeVideoId = "v-" + *item.trackId,
                .title = *item.trackId, .durationMs = item.durationMs})));
        } else if (item.trackId && item.source == "spotify") {
            fields.kind = QueueItemKind::track;
            fields.track = std::make_shared<const SpotifyTrack>(SpotifyTrack(described(SpotifyTrack::Fields{
                .id = *item.trackId, .userId = room.hostUserId, .sortOrder = 1, .spotifyUri = "spotify:track:" + *item.trackId,
                .title = *item.trackId, .durationMs = item.durationMs})));
        } else if (item.trackId && item.source == "apple") {
            fields.kind = QueueItemKind::track;
            fields.track = std::make_shared<const AppleMusicTrack>(AppleMusicTrack(described(AppleMusicTrack::Fields{
                .id = *item.trackId, .userId = room.hostUserId, .sortOrder = 1, .appleMusicSongId = "am-" + *item.trackId,
                .storefront = "us", .title = *item.trackId, .durationMs = item.durationMs})));
        } else if (item.trackId) {
            fields.kind = QueueItemKind::track;
            fields.track = std::make_shared<const UploadTrack>(UploadTrack(described(UploadTrack::Fields{
                .id = *item.trackId,
                .userId = room.hostUserId,
                .sortOrder = 1,
                .blobSha = item.blobSha.value_or(std::string(64, 'a')),
                .title = title,
                .artist = item.artist,
                .durationMs = item.durationMs,
            })));
        } else {
            fields.kind = QueueItemKind::spacer;
            fields.spacer = std::make_shared<const QueueItemSpacer>(QueueItemSpacer(
                {.durationMs = item.durationMs,
                 .mode = item.spacerMode ? std::optional(enumFromJson<SpacerMode>(*item.spacerMode)) : std::nullopt,
                 .countInBeeps = item.countInBeeps}));
        }
        queue.push_back(std::make_shared<const QueueItem>(QueueItem(std::move(fields))));
    }
    const bool masterOnline = std::any_of(room.members.begin(), room.members.end(),
                                          [&](const MemberData& m) { return m.connId == room.masterConnId && m.online; });
    return Room({
                    .id = room.id,
                    .joinCode = room.joinCode,
                    .name = room.name,
                    .hostUserId = room.hostUserId,
                    .masterDeviceId = room.masterDeviceId,
                    .masterConnId = room.masterConnId,
                    .createdAt = 0,
                    .members = std::move(members),
                    .queue = std::move(queue),
                    .activeItemId = room.activeItemId,
                    .playbackMode = enumFromJson<PlaybackMode>(room.playbackMode),
                    .playing = room.playing,
                    .queueDefaults = std::make_shared<const QueueDefaults>(QueueDefaults({.fadeStartAtMs = room.defaultFadeStartAtMs,
                                                                                          .fadeDurationMs = room.defaultFadeDurationMs,
                                                                                          .fadeInMs = room.defaultFadeInMs,
                                                                                          .defaultSpacerMs = room.defaultSpacerMs,
                                                                                          .fillerTrackId = room.fillerTrackId,
                                                                                          .fillerPlaylistId = room.fillerPlaylistId,
                                                                                          .fillerFolderId = room.fillerFolderId,
                                                                                          .fillerSameSong = room.fillerSameSong,
                                                                                          .fillerVolumePercent = room.fillerVolumePercent})),
                    .activeSocial = room.activeSocial ? std::make_shared<const ActiveSocial>(ActiveSocial(
                                                            {.instanceId = room.activeSocial->instanceId,
                                                             .templateId = room.activeSocial->templateId,
                                                             .name = room.activeSocial->name,
                                                             .startedByUserId = room.activeSocial->startedBy,
                                                             .startedAt = 0}))
                                                      : nullptr,
                    .revision = room.revision,
                    .incarnation = room.incarnation,
                    .masterReconnecting = room.masterReconnecting ? room.masterReconnecting
                                          : masterOnline          ? std::nullopt
                                                                  : std::optional<bool>(true),
                })
        .toJson();
}

Json PeerRoomModel::roomListJson() const
{
    std::vector<const RoomData*> rooms;
    for (const auto& entry : m_rooms)
        rooms.push_back(&entry.second);
    std::sort(rooms.begin(), rooms.end(), [](const RoomData* a, const RoomData* b) { return a->createdAt < b->createdAt; });
    Json list = Json::array();
    for (const RoomData* room : rooms) {
        const auto online = std::count_if(room->members.begin(), room->members.end(), [](const MemberData& m) { return m.online; });
        list.push_back(protocol::RoomSummary({.id = room->id,
                                              .joinCode = room->joinCode.empty() ? std::nullopt : std::optional(room->joinCode),
                                              .name = room->name,
                                              .memberCount = static_cast<std::int64_t>(online),
                                              .createdAt = room->createdAt})
                           .toJson());
    }
    Json message = typed("room_list");
    message["rooms"] = std::move(list);
    return message;
}

void PeerRoomModel::sendRoomList()
{
    emit changed();
    const Json message = roomListJson();
    for (auto* connection : m_ws.connections()) {
        if (!connection->isOpen() || !connection->welcomed() || connection->isSilent())
            continue;
        const auto client = m_clients.find(connection);
        if (client != m_clients.end() && client->second.roomId)
            continue;
        connection->sendJson(message);
    }
}

void PeerRoomModel::broadcast(const RoomData& room)
{
    emit changed();
    m_pendingStates.insert(room.id);
    if (!m_coalescePushes) {
        sendPendingState(room.id);
        return;
    }
    if (m_statesQueued)
        return;
    m_statesQueued = true;
    QTimer::singleShot(0, this, [this] { sendPendingStates(); });
}

void PeerRoomModel::sendPendingStates()
{
    m_statesQueued = false;
    while (!m_pendingStates.empty())
        sendPendingState(*m_pendingStates.begin());
}

void PeerRoomModel::sendPendingState(std::string roomId)
{
    if (!m_pendingStates.erase(roomId))
        return;
    const RoomData* room = this->room(roomId);
    if (!room)
        return;
    // Built once for every member.
    Json message = typed("room_state");
    message["room"] = roomJson(*room);
    const QString text = QString::fromStdString(protocol::field::dump(message));
    for (const auto& [connection, client] : m_clients) {
        if (client.roomId != roomId)
            continue;
        if (auto* target = connectionById(connection->connectionId()))
            target->sendText(text);
    }
}

void PeerRoomModel::refuse(PeerWsConnection& connection, const Json& request, const std::string& code, const std::string& message)
{
    Json error = typed("error");
    if (const auto id = textOf(request, "id"))
        error["id"] = *id;
    error["code"] = code;
    error["message"] = message;
    connection.sendJson(error);
}

void PeerRoomModel::enter(PeerWsConnection& connection, RoomData& room)
{
    Client& client = m_clients[&connection];
    client.roomId = room.id;
    // A device that comes back takes its old place; the master device gets its role back.
    std::erase_if(room.members, [&](const MemberData& m) { return m.deviceId == client.deviceId || m.connId == connection.connectionId(); });
    room.members.push_back({.userId = client.userId,
                            .displayName = client.displayName,
                            .connId = connection.connectionId(),
                            .deviceId = client.deviceId,
                            .online = true,
                            .libraryShareLevel = m_shareLevel ? m_shareLevel(client.userId, room.id) : std::string("none")});
    if (room.masterDeviceId == client.deviceId)
        room.masterConnId = connection.connectionId();
    broadcast(room);
}

void PeerRoomModel::leave(PeerWsConnection& connection, bool removeMember)
{
    Client& client = m_clients[&connection];
    if (!client.roomId)
        return;
    const auto room = m_rooms.find(*client.roomId);
    client.roomId.reset();
    if (room == m_rooms.end() || !removeMember)
        return;
    std::erase_if(room->second.members, [&](const MemberData& m) { return m.connId == connection.connectionId(); });
    broadcast(room->second);
}

PeerWsConnection* PeerRoomModel::connectionById(const std::string& connId) const
{
    for (auto* connection : m_ws.connections()) {
        if (connection->connectionId() == connId && connection->isOpen())
            return connection;
    }
    return nullptr;
}

// ---- keep ------------------------------------------------------------------------------------------

namespace {

// Writes optional values only when they hold one.
template <class T>
void putIf(Json& out, const char* key, const std::optional<T>& value)
{
    if (value)
        out[key] = *value;
}

// Reads a stored room back field by field. A value of the wrong kind is read as absent and noted;
// `bad` collects what was left out, so each record is logged once.
class StoredReader {
public:
    // Keeps its own copy: what it reads may be a stand-in made for a value that was no object.
    StoredReader(Json object, std::vector<std::string>& bad)
        : m_object(object.is_object() ? std::move(object) : Json::object())
        , m_bad(bad)
    {
    }
    template <class T>
    std::optional<T> get(const char* key) const
    {
        const auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null())
            return std::nullopt;
        if constexpr (std::is_same_v<T, std::string>) {
            if (it->is_string())
                return it->get<std::string>();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (it->is_boolean())
                return it->get<bool>();
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            if (it->is_number_integer())
                return it->get<std::int64_t>();
        } else {
            if (it->is_number())
                return it->get<double>();
        }
        m_bad.push_back(key);
        return std::nullopt;
    }
    // A text that must be one of an enumeration's wire names.
    template <class E>
    std::optional<std::string> name(const char* key) const
    {
        const auto text = get<std::string>(key);
        if (!text)
            return std::nullopt;
        try {
            (void)protocol::enumFromJson<E>(*text);
            return text;
        } catch (const protocol::DecodeError&) {
            m_bad.push_back(key);
            return std::nullopt;
        }
    }

private:
    Json m_object;
    std::vector<std::string>& m_bad;
};

std::string joined(const std::vector<std::string>& keys)
{
    std::string out;
    for (const std::string& key : keys)
        out += (out.empty() ? "" : ", ") + key;
    return out;
}

} // namespace

Json PeerRoomModel::snapshot() const
{
    Json out = Json::object();
    for (const auto& [id, room] : m_rooms) {
        Json members = Json::array();
        for (const MemberData& m : room.members) {
            Json member{{"userId", m.userId}, {"displayName", m.displayName}, {"deviceId", m.deviceId}, {"deviceKind", m.deviceKind},
                        {"libraryShareLevel", m.libraryShareLevel}};
            putIf(member, "lastSeenAt", m.online ? std::optional<std::int64_t>(QDateTime::currentMSecsSinceEpoch()) : m.lastSeenAt);
            putIf(member, "pictureUrl", m.pictureUrl);
            members.push_back(std::move(member));
        }
        Json queue = Json::array();
        for (const ItemData& item : room.queue) {
            Json entry{{"id", item.id}, {"durationMs", item.durationMs}, {"addedBy", item.addedBy}, {"source", item.source}};
            putIf(entry, "trackId", item.trackId);
            if (item.songMissing)
                entry["songMissing"] = true;
            if (item.randomSource)
                entry["randomSource"] = true;
            if (!item.redraws.empty())
                entry["redraws"] = item.redraws;
            putIf(entry, "blobSha", item.blobSha);
            putIf(entry, "speedMultiplier", item.speedMultiplier);
            putIf(entry, "fadeStartAtMs", item.fadeStartAtMs);
            putIf(entry, "fadeDurationMs", item.fadeDurationMs);
            putIf(entry, "spacerMode", item.spacerMode);
            putIf(entry, "countInBeeps", item.countInBeeps);
            putIf(entry, "fillerTrackId", item.fillerTrackId);
            putIf(entry, "fillerPlaylistId", item.fillerPlaylistId);
            putIf(entry, "fillerFolderId", item.fillerFolderId);
            putIf(entry, "fillerSameSong", item.fillerSameSong);
            putIf(entry, "fillerVolumePercent", item.fillerVolumePercent);
            putIf(entry, "title", item.title);
            putIf(entry, "track", item.track);
            putIf(entry, "artist", item.artist);
            putIf(entry, "detectedBpm", item.detectedBpm);
            putIf(entry, "manualBpm", item.manualBpm);
            putIf(entry, "coverUrl", item.coverUrl);
            putIf(entry, "folderName", item.folderName);
            putIf(entry, "roundInstanceId", item.roundInstanceId);
            putIf(entry, "roundName", item.roundName);
            putIf(entry, "roundLabel", item.roundLabel);
            putIf(entry, "heatInstanceId", item.heatInstanceId);
            putIf(entry, "heatName", item.heatName);
            putIf(entry, "randomFolderId", item.randomFolderId);
            putIf(entry, "randomLabel", item.randomLabel);
            putIf(entry, "randomOwnerId", item.randomOwnerId);
            putIf(entry, "randomPlaylistId", item.randomPlaylistId);
            putIf(entry, "randomPool", item.randomPool);
            putIf(entry, "socialInstanceId", item.socialInstanceId);
            putIf(entry, "socialName", item.socialName);
            putIf(entry, "socialLabel", item.socialLabel);
            queue.push_back(std::move(entry));
        }
        Json saved{{"id", room.id},
                   {"joinCode", room.joinCode},
                   {"name", room.name},
                   {"hostUserId", room.hostUserId},
                   {"masterDeviceId", room.masterDeviceId},
                   {"members", std::move(members)},
                   {"queue", std::move(queue)},
                   {"playbackMode", room.playbackMode},
                   {"playing", room.playing},
                   {"createdAt", room.createdAt},
                   {"defaultFadeStartAtMs", room.defaultFadeStartAtMs},
                   {"defaultFadeDurationMs", room.defaultFadeDurationMs},
                   {"defaultSpacerMs", room.defaultSpacerMs}};
        putIf(saved, "activeItemId", room.activeItemId);
        putIf(saved, "fillerFolderId", room.fillerFolderId);
        putIf(saved, "fillerVolumePercent", room.fillerVolumePercent);
        putIf(saved, "defaultFadeInMs", room.defaultFadeInMs);
        putIf(saved, "fillerTrackId", room.fillerTrackId);
        putIf(saved, "fillerPlaylistId", room.fillerPlaylistId);
        putIf(saved, "fillerSameSong", room.fillerSameSong);
        if (room.activeSocial)
            saved["activeSocial"] = Json{{"instanceId", room.activeSocial->instanceId},
                                         {"templateId", room.activeSocial->templateId},
                                         {"name", room.activeSocial->name},
                                         {"startedBy", room.activeSocial->startedBy}};
        out["room/" + id] = std::move(saved);
    }
    out["counters"] = Json{{"nextRoom", m_nextRoom}, {"nextItem", m_nextItem}, {"incarnations", m_incarnations}};
    return out;
}

void PeerRoomModel::restore(const Json& snapshot)
{
    m_rooms.clear();
    m_clients.clear();
    if (!snapshot.is_object())
        return;
    const Json counters = snapshot.value("counters", Json::object());
    const auto counter = [&](const char* key) {
        const auto it = counters.is_object() ? counters.find(key) : counters.end();
        return counters.is_object() && it != counters.end() && it->is_number_integer() && it->get<std::int64_t>() > 0
                && it->get<std::int64_t>() < INT32_MAX
            ? static_cast<int>(it->get<std::int64_t>())
            : 1;
    };
    // A restarted server is a new incarnation, whose count of changes starts again.
    m_incarnations = counter("incarnations") + 1;
    m_incarnation = "inc-" + std::to_string(m_incarnations);
    m_nextRoom = counter("nextRoom");
    m_nextItem = counter("nextItem");
    for (const auto& [key, saved] : snapshot.items()) {
        if (!key.starts_with("room/"))
            continue;
        std::vector<std::string> bad;
        const StoredReader read(saved, bad);
        RoomData room;
        const auto id = read.get<std::string>("id");
        const auto joinCode = read.get<std::string>("joinCode");
        const auto name = read.get<std::string>("name");
        if (!id || !joinCode || !name || id->empty() || m_rooms.contains(*id)) {
            std::fprintf(stderr, "[peer] left out the stored room %s: it has no id, join code or name\n", key.c_str());
            continue;
        }
        room.id = *id;
        room.joinCode = *joinCode;
        room.name = *name;
        room.hostUserId = read.get<std::string>("hostUserId").value_or("user-elsewhere");
        room.masterDeviceId = read.get<std::string>("masterDeviceId").value_or("device-elsewhere");
        room.playbackMode = read.name<protocol::PlaybackMode>("playbackMode").value_or("play_all");
        room.playing = read.get<bool>("playing").value_or(false);
        room.createdAt = read.get<std::int64_t>("createdAt").value_or(0);
        room.defaultFadeStartAtMs = read.get<std::int64_t>("defaultFadeStartAtMs").value_or(m_newRoomSongLengthMs);
        room.defaultFadeDurationMs = read.get<std::int64_t>("defaultFadeDurationMs").value_or(0);
        room.defaultSpacerMs = read.get<std::int64_t>("defaultSpacerMs").value_or(10'000);
        room.defaultFadeInMs = read.get<std::int64_t>("defaultFadeInMs");
        room.fillerFolderId = read.get<std::string>("fillerFolderId");
        room.fillerVolumePercent = read.get<std::int64_t>("fillerVolumePercent");
        room.fillerTrackId = read.get<std::string>("fillerTrackId");
        room.fillerPlaylistId = read.get<std::string>("fillerPlaylistId");
        room.fillerSameSong = read.get<bool>("fillerSameSong");
        if (const auto social = saved.find("activeSocial"); saved.is_object() && social != saved.end() && social->is_object()) {
            const StoredReader run(*social, bad);
            const auto instance = run.get<std::string>("instanceId");
            const auto templateId = run.get<std::string>("templateId");
            if (instance && templateId)
                room.activeSocial = SocialRun{*instance, *templateId, run.get<std::string>("name").value_or(""),
                                              run.get<std::string>("startedBy").value_or(room.hostUserId)};
        }
        // Members come back as after a drop: offline, holding their roles, their devices free to
        // take their places again. Their old connections are gone, and so is the master's.
        const Json members = saved.is_object() ? saved.value("members", Json::array()) : Json::array();
        for (const Json& stored : members.is_array() ? members : Json::array()) {
            const StoredReader member(stored, bad);
            const auto userId = member.get<std::string>("userId");
            const auto deviceId = member.get<std::string>("deviceId");
            if (!userId || !deviceId) {
                bad.push_back("a member");
                continue;
            }
            room.members.push_back({.userId = *userId,
                                    .displayName = member.get<std::string>("displayName").value_or(*userId),
                                    .connId = {},
                                    .deviceId = *deviceId,
                                    .online = false,
                                    .deviceKind = member.name<protocol::DeviceKind>("deviceKind").value_or("desktop"),
                                    .lastSeenAt = member.get<std::int64_t>("lastSeenAt"),
                                    .libraryShareLevel = member.name<protocol::MemberLibraryShareLevel>("libraryShareLevel").value_or("none"),
                                    .pictureUrl = member.get<std::string>("pictureUrl")});
        }
        const Json queue = saved.is_object() ? saved.value("queue", Json::array()) : Json::array();
        for (const Json& stored : queue.is_array() ? queue : Json::array()) {
            std::vector<std::string> itemBad;
            const StoredReader entry(stored, itemBad);
            const auto itemId = entry.get<std::string>("id");
            ItemData item{itemId.value_or(""), entry.get<std::string>("trackId"), entry.get<std::int64_t>("durationMs").value_or(180'000),
                          entry.get<std::string>("addedBy").value_or("")};
            item.source = entry.get<std::string>("source").value_or("upload");
            item.songMissing = entry.get<bool>("songMissing").value_or(false);
            item.randomSource = entry.get<bool>("randomSource").value_or(false);
            item.blobSha = entry.get<std::string>("blobSha");
            item.speedMultiplier = entry.get<double>("speedMultiplier");
            item.fadeStartAtMs = entry.get<std::int64_t>("fadeStartAtMs");
            item.fadeDurationMs = entry.get<std::int64_t>("fadeDurationMs");
            item.spacerMode = entry.name<protocol::SpacerMode>("spacerMode");
            item.countInBeeps = entry.get<std::int64_t>("countInBeeps");
            item.fillerTrackId = entry.get<std::string>("fillerTrackId");
            item.fillerPlaylistId = entry.get<std::string>("fillerPlaylistId");
            item.fillerFolderId = entry.get<std::string>("fillerFolderId");
            item.fillerSameSong = entry.get<bool>("fillerSameSong");
            item.fillerVolumePercent = entry.get<std::int64_t>("fillerVolumePercent");
            item.title = entry.get<std::string>("title");
            item.artist = entry.get<std::string>("artist");
            item.detectedBpm = entry.get<double>("detectedBpm");
            item.manualBpm = entry.get<double>("manualBpm");
            item.coverUrl = entry.get<std::string>("coverUrl");
            item.folderName = entry.get<std::string>("folderName");
            item.roundInstanceId = entry.get<std::string>("roundInstanceId");
            item.roundName = entry.get<std::string>("roundName");
            item.roundLabel = entry.get<std::string>("roundLabel");
            item.heatInstanceId = entry.get<std::string>("heatInstanceId");
            item.heatName = entry.get<std::string>("heatName");
            item.randomFolderId = entry.get<std::string>("randomFolderId");
            item.randomLabel = entry.get<std::string>("randomLabel");
            item.randomOwnerId = entry.get<std::string>("randomOwnerId");
            item.randomPlaylistId = entry.get<std::string>("randomPlaylistId");
            item.socialInstanceId = entry.get<std::string>("socialInstanceId");
            item.socialName = entry.get<std::string>("socialName");
            item.socialLabel = entry.get<std::string>("socialLabel");
            if (const auto redraws = stored.is_object() ? stored.find("redraws") : stored.end();
                stored.is_object() && redraws != stored.end() && redraws->is_array()) {
                for (const Json& redraw : *redraws)
                    if (redraw.is_string())
                        item.redraws.push_back(redraw.get<std::string>());
            }
            // The song and the pool are what the room sends: they must read as their records.
            const auto record = [&](const char* field, auto check) -> std::optional<Json> {
                const auto it = stored.is_object() ? stored.find(field) : stored.end();
                if (!stored.is_object() || it == stored.end())
                    return std::nullopt;
                try {
                    check(*it);
                    return *it;
                } catch (const std::exception&) {
                    itemBad.push_back(field);
                    return std::nullopt;
                }
            };
            item.track = record("track", [](const Json& track) { (void)protocol::Track::fromJson(track); });
            item.randomPool = record("randomPool", [](const Json& pool) {
                if (!pool.is_array() || pool.empty())
                    throw protocol::DecodeError("not a pool");
                for (const Json& song : pool)
                    (void)protocol::RandomPoolTrack::fromJson(song);
            });
            const bool knownSource = item.source == "upload" || item.source == "youtube" || item.source == "spotify" || item.source == "apple";
            if (!itemId || itemId->empty() || room.item(*itemId) || !knownSource) {
                bad.push_back("an entry of the queue");
                continue;
            }
            for (const std::string& what : itemBad)
                bad.push_back(*itemId + "." + what);
            room.queue.push_back(std::move(item));
        }
        room.activeItemId = read.get<std::string>("activeItemId");
        if (room.activeItemId && !room.item(*room.activeItemId))
            room.activeItemId.reset();
        room.incarnation = m_incarnation;
        room.revision = 0;
        if (!bad.empty())
            std::fprintf(stderr, "[peer] the stored room %s had values that do not read, left out: %s\n", room.id.c_str(),
                         joined(bad).c_str());
        m_rooms[room.id] = std::move(room);
    }
    // New rooms and entries never take a stored one's number.
    const auto number = [](const std::string& id, const char* prefix) {
        if (!id.starts_with(prefix))
            return 0;
        const std::string digits = id.substr(std::strlen(prefix));
        if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return 0;
        return std::stoi(digits);
    };
    for (const auto& [id, room] : m_rooms) {
        m_nextRoom = std::max(m_nextRoom, number(id, "room-") + 1);
        for (const ItemData& item : room.queue)
            m_nextItem = std::max(m_nextItem, number(item.id, "item-") + 1);
    }
}

} // namespace fc::test
