// The room's queue commands: songs, breaks and random draws added, entries moved, removed and
// selected, and a random entry drawn again.

#include "peer/models/room_model.h"

#include "peer/socket/room_messages.h"
#include "peer/models/library_model.h"

#include <algorithm>

namespace fc::test {

using protocol::Json;
using namespace room_messages;

namespace {

// Puts a new entry after the one `after` names, else (none, or an id no entry holds) at the end.
void insertAfter(std::vector<PeerRoomModel::ItemData>& queue, const std::optional<std::string>& after, PeerRoomModel::ItemData item)
{
    // With a, b, c queued, an entry after b lands at index 2, before c. The position is found
    // right before the insert, since inserting can invalidate iterators.
    auto at = queue.end();
    if (after) {
        const auto found = std::find_if(queue.begin(), queue.end(), [&](const PeerRoomModel::ItemData& i) { return i.id == *after; });
        if (found != queue.end())
            at = found + 1;
    }
    queue.insert(at, std::move(item));
}

} // namespace

void PeerRoomModel::addQueueCommands(CommandTable& table)
{
    // A song or a break, after the entry the sender names or at the end.
    table.change("queue_add", [this](PeerWsConnection& connection, const Json& message, RoomData& room) {
        ItemData item{newItemId(room), textOf(message, "trackId").value_or("track"), 180'000, m_clients[&connection].userId};
        // The recorded blob of a track is a fallback, looked up only when fillSong reports that it
        // did not fill the entry.
        if (!fillSong(item, *item.trackId)) {
            if (const auto blob = m_trackBlobs.find(*item.trackId); blob != m_trackBlobs.end())
                item.blobSha = blob->second;
        }
        insertAfter(room.queue, textOf(message, "afterItemId"), std::move(item));
    }, [this](PeerWsConnection& connection, const Json& message, const RoomData& room) -> std::optional<Refusal> {
        // Without a library there is nothing to check against, so every track id is accepted.
        if (!m_library)
            return std::nullopt;
        // A song of the sender's library, or of one shared with them in this room.
        const auto song = m_library->findTrack(textOf(message, "trackId").value_or(""));
        // An unknown song and one the sender may not read get the same refusal.
        if (!song || !m_library->mayReadTrack(*song, room.id, m_clients[&connection].userId))
            return Refusal{"track_not_found", "That song is not in a library you can play from here."};
        return std::nullopt;
    });
    table.change("queue_add_spacer", [this](PeerWsConnection& connection, const Json& message, RoomData& room) {
        // The empty track id is what makes this entry a break; the commands for rounds and break
        // settings test for it. Its length is ten seconds unless the message gives one.
        ItemData item{newItemId(room), std::nullopt, intOf(message, "durationMs").value_or(10'000), m_clients[&connection].userId};
        item.spacerMode = textOf(message, "mode");
        insertAfter(room.queue, textOf(message, "afterItemId"), std::move(item));
    });
    // The songs a "queue_add_random" draws from: the scripted ones of its folder, else its source's
    // library songs (none without a library).
    const auto randomPool = [this](PeerWsConnection& connection, const Json& message) {
        // Returns the key of a draw counter together with the songs. Scripted songs count under
        // the folder id alone, library songs under owner and source: a draw by u1 without folder
        // or playlist uses "u1:library". Building the pool does not advance the counter, so the
        // check can call this as well as the draw.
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
            // A song that cannot be found, or a sender who is in no room, also leads to removal.
            std::erase_if(songs, [&](const std::string& id) {
                const auto song = m_library->findTrack(id);
                return !room || !song || !m_library->mayReadTrack(*song, room->id, sender);
            });
        }
        return std::pair<std::string, std::vector<std::string>>{owner + ':' + playlistId.value_or(folderId.value_or("library")),
                                                                std::move(songs)};
    };
    table.change("queue_add_random", [this, randomPool](PeerWsConnection& connection, const Json& message, RoomData& room) {
        const std::string sender = m_clients[&connection].userId;
        // Servers below version 5 know no insert position.
        const auto after = m_ws.protocolVersion().value_or(1) >= 5 ? textOf(message, "afterItemId") : std::nullopt;
        // Both kinds of draw insert through this, so they follow one position rule. An unset
        // protocol version counts as 1, which puts the entry at the end.
        const auto insert = [&](ItemData item) { insertAfter(room.queue, after, std::move(item)); };
        if (textOf(message, "kind") == "trackPool") {
            // One of the streaming songs the sender sent, in turn per label.
            const Json& pool = message["pool"];
            const std::string label = textOf(message, "label").value_or("");
            // The prefix keeps these counters apart from those of folders and playlists. They
            // belong to the model rather than to a room, so draws under the same label in two
            // rooms continue one count.
            std::size_t& draws = m_folderDraws["pool:" + label];
            // Wraps around: with three songs and a count of 4, index 1 is drawn and the count
            // becomes 5. An empty pool would make this a modulo by zero, which is why the check
            // below refuses one.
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
        // With no songs to draw from, an id is made up from the count: "library-song-1" for the
        // first draw, "library-song-2" for the next. The count goes up in either case.
        if (!pool.empty())
            trackId = pool[draws % pool.size()];
        else
            trackId = folderKey + "-song-" + std::to_string(draws + 1);
        ++draws;
        ItemData item{newItemId(room), trackId, 180'000, sender};
        fillSong(item, trackId);
        item.randomSource = true;
        // Holds "library" when no folder was named. The reroll command turns that word back into
        // "no folder" before it asks for songs.
        item.randomFolderId = folderKey;
        if (textOf(message, "kind") == "playlist")
            item.randomPlaylistId = textOf(message, "playlistId");
        item.randomLabel = textOf(message, "label");
        // Kept so that a later reroll draws from the same owner's library, whoever asks for it.
        item.randomOwnerId = textOf(message, "ownerId").value_or(sender);
        insert(std::move(item));
    }, [this, randomPool](PeerWsConnection& connection, const Json& message, const RoomData& room) -> std::optional<Refusal> {
        if (textOf(message, "kind") == "trackPool") {
            // The draw indexes this array and divides by its size, so it must be present, an array
            // and not empty.
            if (!message.contains("pool") || !message["pool"].is_array() || message["pool"].empty())
                return Refusal{"empty_pool", "There are no songs to draw from."};
            return std::nullopt;
        }
        if (!m_library)
            return std::nullopt;
        const std::string sender = m_clients[&connection].userId;
        const std::string owner = textOf(message, "ownerId").value_or(sender);
        const bool fromPlaylist = textOf(message, "kind") == "playlist";
        // Every draw needs access to the owner's library. A folder draw must also pass the folder
        // check; a playlist draw skips it, and its songs are filtered one by one in randomPool.
        if (!m_library->mayRead(owner, room.id, sender)
            || (!fromPlaylist && !m_library->mayReadFolder(owner, textOf(message, "folderId"), room.id, sender)))
            return Refusal{"library_not_shared", "That library is not shared with you here."};
        // The pool is empty if the source has no songs or if none of them is shared with the
        // sender; both give the same refusal.
        if (!randomPool(connection, message).second.empty())
            return std::nullopt;
        if (textOf(message, "kind") == "playlist")
            return Refusal{"empty_playlist", "That playlist has no songs."};
        return Refusal{"empty_folder", "That folder has no songs."};
    });

    table.change("queue_reorder", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        const auto found = std::find_if(room.queue.begin(), room.queue.end(), [&](const ItemData& i) { return i.id == id; });
        if (found == room.queue.end() || room.queue.empty())
            return;
        // Copied because the erase destroys the entry and invalidates the iterator.
        const ItemData item = *found;
        room.queue.erase(found);
        // The target index counts in the queue without the moved entry: moving a to 2 in a, b, c,
        // d gives b, c, a, d. Values out of range go to the nearest end, and a missing one means
        // the front.
        const auto index = std::clamp<std::int64_t>(intOf(message, "toIndex").value_or(0), 0, static_cast<std::int64_t>(room.queue.size()));
        room.queue.insert(room.queue.begin() + index, item);
    });
    table.change("queue_remove", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        std::erase_if(room.queue, [&](const ItemData& i) { return i.id == id; });
        // Removing the active entry stops playing and selects no successor; removing another
        // leaves playback alone.
        if (room.activeItemId == id) {
            room.activeItemId.reset();
            room.playing = false;
        }
    });
    table.change("queue_clear", [](PeerWsConnection&, const Json&, RoomData& room) {
        room.queue.clear();
        room.activeItemId.reset();
        room.playing = false;
    });
    table.change("queue_select", [](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        // An id that is not in the queue leaves the selection unchanged. Selecting does not start
        // or stop playing.
        if (room.item(id))
            room.activeItemId = id;
    });

    table.change("queue_reroll_random", [this](PeerWsConnection&, const Json& message, RoomData& room) {
        const auto id = textOf(message, "itemId").value_or("");
        for (auto& item : room.queue) {
            if (item.id != id || !item.randomSource)
                continue;
            // Prepared songs are used up first, in order; the library is asked only once they have
            // run out.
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
            // With nothing left to draw, the entry keeps its present song and the counter does not
            // move.
            if (pool.empty())
                continue;
            // The key has the same form as the library key in randomPool, so a reroll carries on
            // where the add stopped: if the add drew index 0, this takes index 1. A pool of one
            // song gives that song again.
            std::size_t& draws = m_folderDraws[owner + ':' + item.randomPlaylistId.value_or(item.randomFolderId.value_or("library"))];
            const std::string next = pool[draws++ % pool.size()];
            item.trackId = next;
            fillSong(item, next);
        }
    });
}

} // namespace fc::test
