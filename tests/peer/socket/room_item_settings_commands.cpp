// The commands that change settings: an entry's speed, a break's settings, the room's queue
// defaults and an entry's own fade.

#include "peer/models/room_model.h"

#include "peer/socket/room_messages.h"

namespace fc::test {

using protocol::Json;
using namespace room_messages;

namespace {

// The music of a break: a break's own, or the room's defaults for its breaks.
struct BreakMusic {
    std::optional<std::string>& track;
    std::optional<std::string>& playlist;
    std::optional<std::string>& folder;
    std::optional<bool>& sameSong;
    std::optional<std::int64_t>& volume;
};

// Whether a message's clear flags ("clearFillerTrack", …) drop a key: a break's do, the room's
// defaults have none.
enum class Clears { honoured, ignored };

// Sets the break music a message carries, key by key; an empty id clears that id.
void setBreakMusic(const Json& message, BreakMusic music, Clears clears)
{
    const auto filler = [&](const char* key, const char* clear, std::optional<std::string>& field) {
        if (const auto value = textOf(message, key))
            field = value->empty() ? std::nullopt : value;
        if (clears == Clears::honoured && flagOf(message, clear).value_or(false))
            field.reset();
    };
    filler("fillerTrackId", "clearFillerTrack", music.track);
    filler("fillerPlaylistId", "clearFillerPlaylist", music.playlist);
    filler("fillerFolderId", "clearFillerFolder", music.folder);
    if (const auto same = flagOf(message, "fillerSameSong"))
        music.sameSong = *same;
    if (const auto volume = intOf(message, "fillerVolumePercent"))
        music.volume = *volume;
    if (clears == Clears::honoured && flagOf(message, "clearFillerVolume").value_or(false))
        music.volume.reset();
}

} // namespace

void PeerRoomModel::addItemSettingsCommands(CommandTable& table)
{
    // Speed and random re-draws of one entry.
    table.change("set_queue_item_speed", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        const auto speed = message.find("speedMultiplier");
        for (auto& item : room.queue) {
            if (item.id == id && speed != message.end() && speed->is_number())
                item.speedMultiplier = speed->get<double>();
        }
    });
    // A break's settings and the room's queue defaults, key by key.
    table.change("set_queue_item_spacer", [](PeerWsConnection&, const Json& message, RoomData& room) {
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
        setBreakMusic(message, {item.fillerTrackId, item.fillerPlaylistId, item.fillerFolderId, item.fillerSameSong, item.fillerVolumePercent},
                      Clears::honoured);
    });
    table.change("set_queue_defaults", [](PeerWsConnection&, const Json& message, RoomData& room) {
        if (const auto start = intOf(message, "fadeStartAtMs"))
            room.defaultFadeStartAtMs = *start;
        if (const auto fade = intOf(message, "fadeDurationMs"))
            room.defaultFadeDurationMs = *fade;
        if (const auto spacer = intOf(message, "defaultSpacerMs"))
            room.defaultSpacerMs = *spacer;
        setBreakMusic(message, {room.fillerTrackId, room.fillerPlaylistId, room.fillerFolderId, room.fillerSameSong, room.fillerVolumePercent},
                      Clears::ignored);
    });

    // Song and round settings: one entry's own fade (a value sets it, a clear flag removes it), and
    // the lengths of every entry of a round instance (the songs' fade start, the breaks' length).
    table.change("set_queue_item_fade", [](PeerWsConnection&, const Json& message, RoomData& room) {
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
}

} // namespace fc::test
