// The room's playback commands: playing and its mode as changes of the room, the master's reports
// relayed to the members and the members' transport requests to the master.

#include "peer/models/room_model.h"

#include "peer/socket/room_messages.h"

#include <QDateTime>

namespace fc::test {

using protocol::Json;
using namespace room_messages;

void PeerRoomModel::addPlaybackCommands(CommandTable& table)
{
    // A missing flag counts as false and so stops playing, whereas a missing mode below keeps the
    // current one.
    table.change("set_playing", [](PeerWsConnection&, const Json& message, RoomData& room) { room.playing = flagOf(message, "playing").value_or(false); });
    table.change("set_playback_mode", [](PeerWsConnection&, const Json& message, RoomData& room) {
        room.playbackMode = textOf(message, "mode").value_or(room.playbackMode);
    });

    // Playback relay: the master's reports go to the members, the members' requests to the master.
    table.answer("playback_state_push", [this](PeerWsConnection& connection, const Json& message) {
        const RoomData* room = roomOf(connection);
        // Reports from anyone but the master are dropped without an ack or a refusal.
        if (!room || room->masterConnId != connection.connectionId())
            return;
        Json state = typed("room_playback_state");
        state["roomId"] = room->id;
        state["playing"] = flagOf(message, "playing").value_or(false);
        state["positionMs"] = intOf(message, "positionMs").value_or(0);
        // Playing and position always go out, with false and 0 as defaults. Duration, item, error
        // and loading are passed on only if the master sent them, so members can tell "not
        // reported" from zero or false.
        if (const auto duration = intOf(message, "durationMs"))
            state["durationMs"] = *duration;
        // The time of relaying, by this process's clock, not a time taken from the master's
        // message.
        state["updatedAt"] = QDateTime::currentMSecsSinceEpoch();
        if (const auto item = textOf(message, "itemId"))
            state["itemId"] = *item;
        if (const auto error = textOf(message, "error"))
            state["error"] = *error;
        if (const auto loading = flagOf(message, "loading"))
            state["loading"] = *loading;
        for (const auto& member : room->members) {
            // The master does not get its own report back, and members without a live connection
            // are passed over.
            if (member.connId != connection.connectionId())
                if (auto* target = connectionById(member.connId))
                    target->sendJson(state);
        }
    });
    // The stored handler keeps the kind as a bare pointer, so callers must pass string literals or
    // other text that outlives the table.
    const auto relay = [this, &table](const char* type, const char* kind) {
        table.answer(type, [this, kind](PeerWsConnection& connection, const Json& message) {
            const RoomData* room = roomOf(connection);
            if (!room) {
                refuse(connection, message, "not_in_room", "You are not in a room.");
                return;
            }
            // The ack means the request was accepted, not that it was delivered: with no master
            // connected, the command is dropped after it.
            ack(connection, message);
            Json command = typed("playback_command");
            command["kind"] = kind;
            // A position is forwarded with whichever kind carries one, not just with a seek.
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
}

} // namespace fc::test
