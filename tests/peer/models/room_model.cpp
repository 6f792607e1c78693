/*
 * Keeps the test peer's rooms in memory and turns client frames into changes of them. A hello
 * fills the Client record of its socket; a command goes through the handler registered for its
 * type to dispatch(), which finds the sender's room through that record, then checks, acknowledges
 * and applies the command. Changed rooms pass through broadcast() into m_pendingStates, and
 * sendPendingState() takes them out again and builds the message from the room as it stands at
 * that moment. Room references stay good while other rooms come and go, because the rooms live in
 * a std::map.
 */
#include "peer/models/room_model.h"

#include "peer/input/field_limits.h"
#include "peer/models/library_model.h"
#include "peer/socket/room_messages.h"

#include <QString>
#include <QTimer>

#include <algorithm>

namespace fc::test {

using protocol::Json;
using namespace room_messages;

// The pointer leads into the queue vector, so adding, removing or moving entries makes it stale.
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
        // An acknowledgement goes out between a command's check and its change, so it has no state
        // to wait for. With nothing pending the client lookup is skipped.
        if (type == "ack" || m_pendingStates.empty())
            return;
        const auto client = m_clients.find(&connection);
        if (client != m_clients.end() && client->second.roomId)
            sendPendingState(*client->second.roomId);
    });
    // A command whose fields do not fit its shape, or break a field's limit, changes nothing and is
    // answered with an error: a playback mode or a break mode the server does not know would
    // otherwise stay in the room.
    m_ws.setFrameCheck(&peerCommandMisfit);

    addMembershipCommands(m_commands);
    addQueueCommands(m_commands);
    addPlaybackCommands(m_commands);
    addGroupCommands(m_commands);
    addItemSettingsCommands(m_commands);
    // The handlers keep a reference to the table's entry. That holds because the table is a member
    // and a std::map does not move its entries; all families must have been added by now, since a
    // type added later would get no handler.
    for (const auto& [type, command] : m_commands.commands()) {
        m_ws.setHandler(type, [this, &command](PeerWsConnection& connection, const Json& message) {
            dispatch(command, connection, message);
        });
    }
}

void PeerRoomModel::CommandTable::answer(const std::string& type, PeerWsServer::Handler handler)
{
    // A type registered twice keeps the later entry. Only the answer is filled here, and
    // dispatch() tells the two kinds of command apart by whether it is set.
    m_commands[type] = Command{.type = type, .answer = std::move(handler)};
}

void PeerRoomModel::CommandTable::change(const std::string& type, Apply apply, Check check)
{
    m_commands[type] = Command{.type = type, .apply = std::move(apply), .check = std::move(check)};
}

std::string PeerRoomModel::newItemId(const RoomData& room)
{
    std::string id;
    // The counter is shared by all rooms, but an entry put in by hand may already hold the next
    // id. With m_nextItem at 3 and "item-3" in the queue, the first turn makes "item-3", the
    // second returns "item-4", and the counter stands at 5.
    do {
        id = "item-" + std::to_string(m_nextItem++);
    } while (room.item(id));
    return id;
}

std::string PeerRoomModel::addRoom(const std::string& name, const std::string& masterDeviceId)
{
    // makeRoom() tells nobody, so the list is sent here once the room is stored.
    std::string id = makeRoom(name, masterDeviceId);
    sendRoomList();
    return id;
}

std::string PeerRoomModel::makeRoom(const std::string& name, const std::string& masterDeviceId)
{
    RoomData room;
    const int number = m_nextRoom++;
    // The number gives the order of making, which the map cannot: as text, "room-10" sorts before
    // "room-2".
    room.createdAt = number;
    room.id = "room-" + std::to_string(number);
    // Padded to at least four digits: room 7 gets "JC0007", room 12345 gets "JC12345".
    room.joinCode = "JC" + QString::number(number).rightJustified(4, QLatin1Char('0')).toStdString();
    room.name = name;
    room.hostUserId = "user-elsewhere";
    room.defaultFadeStartAtMs = m_newRoomSongLengthMs;
    room.masterDeviceId = masterDeviceId;
    // Stands until the master device comes in and enter() puts its real connection id here.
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
    // When both are given, the playlist wins and the folder is ignored.
    return playlistId ? m_library->playlistTrackIds(ownerId, *playlistId) : m_library->folderTrackIds(ownerId, folderId);
}

bool PeerRoomModel::fillSong(ItemData& item, const std::string& trackId) const
{
    // Without a library, or for a song it does not know, the entry is left untouched. The entry's
    // trackId is not written here in either case. A song without a length counts as 180,000 ms,
    // three minutes.
    const std::optional<Json> song = m_library ? m_library->findTrack(trackId) : std::nullopt;
    if (!song)
        return false;
    item.track = *song;
    item.durationMs = song->value("durationMs", std::int64_t{180'000});
    return true;
}

void PeerRoomModel::dispatch(const Command& command, PeerWsConnection& connection, const Json& message)
{
    // These commands run before the room lookup, so they also work for a sender outside every
    // room, as joining one must.
    if (command.answer) {
        command.answer(connection, message);
        return;
    }
    RoomData* room = mutableRoomOf(connection);
    if (!room) {
        refuse(connection, message, "not_in_room", "You are not in a room.");
        return;
    }
    // The check has to come before the acknowledgement, so that a request gets either an error or
    // an "ack" from here, not both. It sees the room as const and cannot change it.
    if (command.check) {
        if (const auto refusal = command.check(connection, message, *room)) {
            refuse(connection, message, refusal->code, refusal->message);
            return;
        }
    }
    ack(connection, message);
    if (const auto held = m_held.find(command.type); held != m_held.end()) {
        // The closure keeps the connection's id rather than a reference, as the connection may
        // have closed by the time it runs. Sender and room are looked up afresh then, and the
        // command is dropped if the sender is gone or in no room.
        held->second.push_back([this, apply = command.apply, connId = connection.connectionId(), message] {
            PeerWsConnection* sender = connectionById(connId);
            RoomData* current = sender ? mutableRoomOf(*sender) : nullptr;
            if (!current)
                return;
            apply(*sender, message, *current);
            ++current->revision;
            broadcast(*current);
        });
        if (command.type == "social_stop" && m_socialStopScheduler)
            m_landings.push_back(m_socialStopScheduler->singleShot(m_socialStopDelay, [this] { releaseHeld("social_stop"); }));
        return;
    }
    command.apply(connection, message, *room);
    // Raised before broadcast(), which may send at once, so the state carries the new revision.
    ++room->revision;
    broadcast(*room);
}

void PeerRoomModel::onFrame(PeerWsConnection* connection, const PeerFrame& frame)
{
    if (frame.type != "hello" || !frame.json)
        return;
    const Json& hello = *frame.json;
    // The first hello creates the record with the default user. A later hello on the same socket
    // keeps the user and room that it does not name anew.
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
    // A scripted refusal code takes precedence over the resume refusal. A hello without
    // "resumeConnId" passes this test even while m_refuseResume stays on.
    if (!code && m_refuseResume && hello.contains("resumeConnId"))
        code = "schema_violation";
    if (code) {
        refuse(*connection, hello, *code, "Hello refused.");
        connection->setSilent(true);
        // Remembers that the silence came from a refusal, so an accepted hello lifts only that
        // silence and not one set elsewhere.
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
        // Matched by connection, not by device: if the device has already come back on a new
        // connection, enter() has replaced its entry, and the late close of the old one marks
        // nobody offline.
        if (member.connId == connection->connectionId()) {
            member.online = false;
            member.lastSeenAt = QDateTime::currentMSecsSinceEpoch();
        }
    }
    broadcast(room->second);
    // The count of members online has changed, which the connections outside the rooms see in
    // their list.
    sendRoomList();
}

void PeerRoomModel::restart(std::int64_t revision)
{
    // Changes made before the restart still reach the members, as they would have at once.
    sendPendingStates();
    // Counts up first, so the first restart turns "inc-1" into "inc-2". Rooms keep their queue and
    // settings; only members, revision and incarnation are replaced.
    m_incarnation = "inc-" + std::to_string(++m_incarnations);
    for (auto& [id, room] : m_rooms) {
        room.members.clear();
        room.revision = revision;
        room.incarnation = m_incarnation;
    }
    // Cleared before the connections drop, so onClosed() finds no client for them and leaves the
    // restarted rooms alone.
    m_clients.clear();
    for (auto* connection : m_ws.connections()) {
        if (connection->isOpen())
            connection->drop();
    }
}

void PeerRoomModel::holdCommands(const std::string& type, bool hold)
{
    // The presence of the key is what switches holding on, even with an empty list. Switching on
    // again keeps what is already held; switching off discards it.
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
    // Moved out before running, so a command of this type that arrives meanwhile joins a fresh
    // list instead of changing the one being walked. The key stays, so holding goes on after the
    // release.
    const auto commands = std::move(held->second);
    held->second.clear();
    for (const auto& run : commands)
        run();
}

void PeerRoomModel::setSocialStopLanding(SocialStopLanding landing, Millis delay, Scheduler* scheduler)
{
    // Both delayed and never hold the command; they differ only in the scheduler. Without one,
    // delayed acts like never until releaseHeld() is called.
    holdCommands("social_stop", landing != SocialStopLanding::atOnce);
    m_socialStopDelay = delay;
    m_socialStopScheduler = landing == SocialStopLanding::delayed ? scheduler : nullptr;
    m_landings.clear();
}

void PeerRoomModel::reset()
{
    // Must come first: once the rooms are gone, a pending id finds no room and sends nothing. The
    // library, share levels, coalescing and new-room song length are kept.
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
    // Casting const away is allowed here because this method is not const and the room belongs to
    // m_rooms, which is not const either.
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
    // For an unknown room the change is not called at all.
    change(it->second);
    if (bump)
        ++it->second.revision;
    // broadcast() emits changed() itself, so either branch emits it and listeners also hear of a
    // silent edit.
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
            // Gathered over all entries, since one user may be in the room with several devices; a
            // later entry that did not move must not undo an earlier one that did.
            moved = moved || level != member.libraryShareLevel;
            member.libraryShareLevel = level;
        }
        // A member's share is part of who is in the room: it reaches the room at once, as a join does.
        if (moved)
            broadcast(room);
    }
}


void PeerRoomModel::sendRoomList()
{
    emit changed();
    const Json message = roomListJson();
    for (auto* connection : m_ws.connections()) {
        if (!connection->isOpen() || !connection->welcomed() || connection->isSilent())
            continue;
        const auto client = m_clients.find(connection);
        // A welcomed connection without a client record counts as outside every room and gets the
        // list.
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
    // One timer serves the whole pass. Five changes to one room leave one id in the set and send
    // one state with the last revision, unless another frame to a member forces it out earlier.
    if (m_statesQueued)
        return;
    m_statesQueued = true;
    QTimer::singleShot(0, this, [this] { sendPendingStates(); });
}

void PeerRoomModel::sendPendingStates()
{
    // Cleared before sending, so a change made while the states go out can ask for a new pass. The
    // loop ends because each turn erases its id, even when the room no longer exists.
    m_statesQueued = false;
    while (!m_pendingStates.empty())
        sendPendingState(*m_pendingStates.begin());
}

void PeerRoomModel::sendPendingState(std::string roomId)
{
    // Erasing first makes this harmless to call again for the same room: if the send observer
    // comes back here during the sending below, it finds nothing pending.
    if (!m_pendingStates.erase(roomId))
        return;
    const RoomData* room = this->room(roomId);
    if (!room)
        return;
    // Built once for every member.
    Json message = typed("room_state");
    message["room"] = roomJson(*room);
    const QString text = QString::fromStdString(protocol::field::dump(message));
    // Goes by the clients' room, not by the member list, so offline members are passed over.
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
    // A request without an id still gets its error, only without the quote.
    if (const auto id = textOf(request, "id"))
        error["id"] = *id;
    error["code"] = code;
    error["message"] = message;
    connection.sendJson(error);
}

void PeerRoomModel::enter(PeerWsConnection& connection, RoomData& room)
{
    Client& client = m_clients[&connection];
    // Set before broadcast(), so the newcomer gets the state too. This only overwrites the old
    // room id; a connection still in another room has to go through leave() first, or its member
    // entry stays there.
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
    // Cleared before broadcast(), so the one who leaves does not get the state of the room it
    // left. With removeMember false the member entry stays and nothing is sent, which leaves both
    // to the caller.
    client.roomId.reset();
    if (room == m_rooms.end() || !removeMember)
        return;
    std::erase_if(room->second.members, [&](const MemberData& m) { return m.connId == connection.connectionId(); });
    broadcast(room->second);
}

PeerWsConnection* PeerRoomModel::connectionById(const std::string& connId) const
{
    for (auto* connection : m_ws.connections()) {
        // A connection that has closed counts as not found, so callers have to handle null.
        if (connection->connectionId() == connId && connection->isOpen())
            return connection;
    }
    return nullptr;
}


} // namespace fc::test
