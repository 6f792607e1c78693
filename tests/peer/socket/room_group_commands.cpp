// The commands on whole groups launched into the queue: rounds, heats and socials.

#include "peer/models/room_model.h"

#include "peer/socket/room_messages.h"

#include <algorithm>
#include <functional>

namespace fc::test {

using protocol::Json;
using namespace room_messages;

void PeerRoomModel::addGroupCommands(CommandTable& table)
{
    table.change("social_stop", [](PeerWsConnection&, const Json& message, RoomData& room) {
        if (!room.activeSocial)
            return;
        // Copied before the reset, which destroys the social that owns the string; the removal
        // below still compares against it.
        const std::string instance = room.activeSocial->instanceId;
        room.activeSocial.reset();
        if (!flagOf(message, "removeUpcoming").value_or(false))
            return;
        const auto active = std::find_if(room.queue.begin(), room.queue.end(), [&](const ItemData& i) { return room.activeItemId == i.id; });
        // Entries up to and including the active one stay. With A, B, C queued, B active and all
        // three of the social, only C goes; when no queued entry is active, the whole queue is
        // searched.
        const auto from = active == room.queue.end() ? room.queue.begin() : active + 1;
        room.queue.erase(std::remove_if(from, room.queue.end(), [&](const ItemData& i) { return i.socialInstanceId == instance; }),
                         room.queue.end());
    });

    table.change("queue_update_round", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto round = textOf(message, "roundInstanceId").value_or("");
        const auto musicMs = intOf(message, "musicMs");
        const auto breakMs = intOf(message, "breakMs");
        for (auto& item : room.queue) {
            // A message without a round id changes nothing.
            if (round.empty() || item.roundInstanceId != round)
                continue;
            // A track id tells songs from breaks: musicMs moves a song's fade start and leaves its
            // duration alone, while breakMs sets the length of an entry without a track.
            if (item.trackId && musicMs)
                item.fadeStartAtMs = *musicMs;
            if (!item.trackId && breakMs)
                item.durationMs = *breakMs;
        }
    });


    // Whole groups launched into the queue: taking a round, heat or social out (every entry of it,
    // the playing one included), and drawing a round's random songs again.
    const auto removeGroup = [](RoomData& room, const std::function<bool(const ItemData&)>& member) {
        // Has to be worked out before the erase, because afterwards the active entry can no longer
        // be found in the queue and its id would stay behind, pointing at nothing.
        const bool activeGoes = std::any_of(room.queue.begin(), room.queue.end(),
                                            [&](const ItemData& i) { return member(i) && room.activeItemId == i.id; });
        std::erase_if(room.queue, member);
        if (activeGoes) {
            room.activeItemId.reset();
            room.playing = false;
        }
    };
    // The handlers take removeGroup by copy, since they are kept in the table after this
    // function's locals are gone.
    table.change("queue_remove_round", [removeGroup](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "roundInstanceId").value_or("");
        removeGroup(room, [&](const ItemData& i) { return i.roundInstanceId == id; });
    });
    table.change("queue_remove_heat", [removeGroup](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "heatInstanceId").value_or("");
        removeGroup(room, [&](const ItemData& i) { return i.heatInstanceId == id; });
    });
    table.change("queue_remove_social", [removeGroup](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "socialInstanceId").value_or("");
        removeGroup(room, [&](const ItemData& i) { return i.socialInstanceId == id; });
        // Its songs gone, the social stops mixing too.
        if (room.activeSocial && room.activeSocial->instanceId == id)
            room.activeSocial.reset();
    });
    table.change("queue_reshuffle_round", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "roundInstanceId").value_or("");
        for (auto& item : room.queue) {
            if (item.roundInstanceId != id || !item.randomSource || item.redraws.empty())
                continue;
            // Each reshuffle uses up one prepared song per entry: with x and y waiting, the first
            // gives x and the second y. After that the entry is skipped and keeps y.
            item.trackId = item.redraws.front();
            item.redraws.erase(item.redraws.begin());
        }
    });
}

} // namespace fc::test
