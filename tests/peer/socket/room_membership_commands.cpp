// The room's membership commands: making, joining, leaving and closing rooms, handing the master's
// role on and taking other devices out (no revision bump: a fresh room for whoever stays).

#include "peer/models/room_model.h"

#include "peer/socket/room_messages.h"

#include <QString>

#include <algorithm>

namespace fc::test {

using protocol::Json;
using namespace room_messages;

void PeerRoomModel::addMembershipCommands(CommandTable& table)
{
    // The reference to the table is used only while registering; the stored handler itself
    // captures nothing. Both commands get an ack when they carry an id and change no state.
    const auto answerOnly = [&table](const char* type) {
        table.answer(type, [](PeerWsConnection& connection, const Json& message) { ack(connection, message); });
    };
    answerOnly("ping");
    answerOnly("client_info");

    table.answer("create_room", [this](PeerWsConnection& connection, const Json& message) {
        // Leaves the current room first, because a client record holds a single room id.
        leave(connection, true);
        const Client& client = m_clients[&connection];
        RoomData& room = m_rooms[makeRoom(textOf(message, "name").value_or("Room"), client.deviceId)];
        // Host and master are filled in before enter, so the creator joins a room that already has
        // both.
        room.hostUserId = client.userId;
        room.masterConnId = connection.connectionId();
        ack(connection, message);
        enter(connection, room);
        sendRoomList();
    });
    table.answer("join_room", [this](PeerWsConnection& connection, const Json& message) {
        const std::string wanted = textOf(message, "roomId").value_or("");
        // The text may be a room's exact id or its join code in either case, so "abcd" finds the
        // room whose code is "ABCD".
        const auto it = std::find_if(m_rooms.begin(), m_rooms.end(), [&](const auto& entry) {
            return entry.second.id == wanted || QString::fromStdString(entry.second.joinCode).compare(QString::fromStdString(wanted), Qt::CaseInsensitive) == 0;
        });
        if (it == m_rooms.end()) {
            refuse(connection, message, "room_not_found", "That room does not exist.");
            return;
        }
        // Joining the room one is already in skips the leave and only enters again, so the room
        // does not lose a member on the way.
        if (m_clients[&connection].roomId != it->first)
            leave(connection, true);
        ack(connection, message);
        enter(connection, it->second);
        sendRoomList();
    });
    table.answer("leave_room", [this](PeerWsConnection& connection, const Json& message) {
        ack(connection, message);
        leave(connection, true);
        sendRoomList();
    });
    table.answer("close_room", [this](PeerWsConnection& connection, const Json& message) {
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
        // A copy of the id, so that neither the loop nor the erase depends on a string inside the
        // room being destroyed.
        const std::string roomId = room->id;
        // The sender is not left out, so it gets the exit message as well as its ack. Room ids are
        // cleared before the room is erased, so no client is left naming a room that is gone.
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

    table.change("promote_master", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto device = textOf(message, "deviceId").value_or("");
        for (const auto& member : room.members) {
            // An offline or unknown device leaves the master as it was. Device and connection id
            // change together, because the playback commands recognise the master by its
            // connection. If a device has several online members, the last one in the list wins.
            if (member.deviceId == device && member.online) {
                room.masterDeviceId = member.deviceId;
                room.masterConnId = member.connId;
            }
        }
    });

    // Membership changes: no revision bump, a fresh room for whoever stays.
    const auto removeConnection = [this](PeerWsConnection& by, const std::string& connId) {
        PeerWsConnection* target = connectionById(connId);
        // Nobody can remove themselves this way, and both connections must be in the same room.
        if (!target || target == &by)
            return;
        const RoomData* room = roomOf(*target);
        if (!room || room != roomOf(by))
            return;
        Json exit = typed("room_exit");
        exit["roomId"] = room->id;
        exit["reason"] = "removed";
        exit["byDisplayName"] = m_clients[&by].displayName;
        // Sent before the leave, while the target is still in the room the message names.
        target->sendJson(exit);
        leave(*target, true);
    };
    table.answer("disconnect_member", [this, removeConnection](PeerWsConnection& connection, const Json& message) {
        // The ack confirms the request, not a removal: it goes out before the target is looked up.
        ack(connection, message);
        removeConnection(connection, textOf(message, "connId").value_or(""));
    });
    table.answer("disconnect_others", [this, removeConnection](PeerWsConnection& connection, const Json& message) {
        ack(connection, message);
        const RoomData* room = roomOf(connection);
        if (!room)
            return;
        // The ids are collected first, because each removal makes a member leave the room and the
        // list must not change while it is being walked.
        std::vector<std::string> others;
        for (const auto& member : room->members) {
            if (member.connId != connection.connectionId())
                others.push_back(member.connId);
        }
        for (const auto& connId : others)
            removeConnection(connection, connId);
    });
}

} // namespace fc::test
