#pragma once
// The peer's room model: the rooms the test peer keeps, and the answers it gives to the room,
// queue and transport commands of its clients.
//
// Everything a room holds lives here in one place (members, master, queue, active item, playing
// flag, mode, revision, incarnation). Every applied command bumps the room's revision and sends
// "room_state" to every connection inside the room; entering and leaving a room changes who is in
// it but not its revision. With setCoalescePushes the new state goes out once per pass of the event
// loop, however many changes the pass made (a burst of commands costs one state, not one per
// command); a frame of any other kind but "ack" for a member of a changed room, and its close, send
// the state first, so members still get frames in the order of their causes. Without it (the
// default, which the client's tests script against) every change sends its state at once.
// Requests that name no known room or item are refused with an "error" that quotes the request's id.
// The master's playback reports are relayed to the other members as "room_playback_state", and the
// members' transport requests to the master as "playback_command".
//
// Signed-in connections outside every room get "room_list" (every room in the order made, with its
// join code and the count of its members online) whenever a room is made, closed, joined or left.
//
// "queue_add_random" draws a song of the named folder (one of the songs scripted for it, in turn,
// else a made-up song "<folder>-song-<n>"), added by the sender, with its random source (the folder,
// the label and the owner: the named one, else the sender); "afterItemId" is honoured only while
// the peer announces protocol version 5, as older servers append.
//
// With a library (setLibrary) the songs are real: "queue_add" puts the library's song into the
// entry, a folder or playlist without scripted songs is drawn from in turn (its owner's songs; an
// empty one is refused with "empty_folder" or "empty_playlist"), and a re-draw of such an entry
// takes the source's next song. "social_stop" ends the running
// social and, with "removeUpcoming", removes its entries after the active one.
// "set_queue_item_fade" sets the entry's own fade start and length that it carries and removes those
// its clear flags name; "queue_update_round" gives every song of the round instance the music
// length as its fade start and every break of it the break length.
// "queue_remove_round", "queue_remove_heat" and "queue_remove_social" take every entry of the named
// instance out (the active one too, which leaves the room without an active entry); removing the
// running social's entries also ends it. "queue_reshuffle_round" puts the next of its re-draws into
// each random entry of the round.
// "set_queue_item_spacer" changes a break by the keys it carries (a clear flag drops that key, as
// does an empty filler id); "set_queue_defaults" changes the room's defaults by the keys it
// carries, an empty filler id clearing that id.
//
// It also scripts the session itself: refusing hellos with an error code, refusing resuming hellos
// once with "schema_violation", and restarting with a new incarnation.

#include "util/time/clock.h"
#include "peer/socket/ws_server.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fc::test {

class PeerLibraryModel;

class PeerRoomModel : public QObject {
    Q_OBJECT
public:
    struct MemberData {
        std::string userId;
        std::string displayName;
        std::string connId;
        std::string deviceId;
        bool online = true;
        // "phone", "tablet" or "desktop" (every client of the peer says it is a computer).
        std::string deviceKind = "desktop";
        // When the server last saw the device (set when its connection closes); none: never said.
        std::optional<std::int64_t> lastSeenAt = std::nullopt;
        // What the member shares of its library with the room: "none", "read" or "write".
        std::string libraryShareLevel = "none";
        std::optional<std::string> pictureUrl = std::nullopt;
    };
    struct ItemData {
        std::string id;
        std::optional<std::string> trackId; // none for a break
        std::int64_t durationMs = 180'000;
        // Who queued it; empty counts as the room's host.
        std::string addedBy = {};
        // The song's kind ("upload", "youtube" with the video "v-<track id>", "spotify", "apple") and,
        // for an upload, its blob hash (none: 64 × "a").
        std::string source = "upload";
        // A song entry whose song the server left out (kind "track" without "track"), as a broken
        // or newer server may send it.
        bool songMissing = false;
        std::optional<std::string> blobSha = std::nullopt;
        std::optional<double> speedMultiplier = std::nullopt;
        // fades and count-ins: the entry's fade settings and, for a break, its count-in beeps
        std::optional<std::int64_t> fadeStartAtMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        // Drawn at random from a folder, so the server can draw it again ("queue_reroll_random").
        bool randomSource = false;
        // What a re-draw puts into the item: the next of these, in turn (none: the same song again).
        std::vector<std::string> redraws = {};
        // A break's mode ("silent", "filler", "clap") and count-in beeps.
        std::optional<std::string> spacerMode = std::nullopt;
        std::optional<std::int64_t> countInBeeps = std::nullopt;
        // A break's own music (song, playlist, folder), else the room's.
        std::optional<std::string> fillerTrackId = std::nullopt;
        std::optional<std::string> fillerPlaylistId = std::nullopt;
        std::optional<std::string> fillerFolderId = std::nullopt;
        // A break's own same-song flag (for its folder) and filler volume.
        std::optional<bool> fillerSameSong = std::nullopt;
        std::optional<std::int64_t> fillerVolumePercent = std::nullopt;
        // What the song shows in the now-playing displays and the queue (none: the track id is the
        // title and nothing else is known).
        std::optional<std::string> title = std::nullopt;
        // The library's song in its wire form; when set it is the entry's song, and the keys above
        // that describe a song are not used.
        std::optional<protocol::Json> track = std::nullopt;
        std::optional<std::string> artist = std::nullopt;
        std::optional<double> detectedBpm = std::nullopt;
        std::optional<double> manualBpm = std::nullopt;
        std::optional<std::string> coverUrl = std::nullopt;
        std::optional<std::string> folderName = std::nullopt;
        // The round and heat the entry was launched with.
        std::optional<std::string> roundInstanceId = std::nullopt;
        std::optional<std::string> roundName = std::nullopt;
        std::optional<std::string> roundLabel = std::nullopt;
        std::optional<std::string> heatInstanceId = std::nullopt;
        std::optional<std::string> heatName = std::nullopt;
        // The random source's folder (with `randomSource`; none: "folder-random"), label and owner
        // (none: the room's host).
        std::optional<std::string> randomFolderId = std::nullopt;
        std::optional<std::string> randomLabel = std::nullopt;
        std::optional<std::string> randomOwnerId = std::nullopt;
        // Drawn from this playlist (a playlist source instead of a folder).
        std::optional<std::string> randomPlaylistId = std::nullopt;
        // Drawn from this pool of streaming songs (a "trackPool" source): the pool's entries in their
        // wire form.
        std::optional<protocol::Json> randomPool = std::nullopt;
        // The social run that queued it, with the social's name and the dance's label.
        std::optional<std::string> socialInstanceId = std::nullopt;
        std::optional<std::string> socialName = std::nullopt;
        std::optional<std::string> socialLabel = std::nullopt;
    };
    // The social running in a room.
    struct SocialRun {
        std::string instanceId;
        std::string templateId;
        std::string name;
        std::string startedBy;
    };
    struct RoomData {
        std::string id;
        std::string joinCode;
        std::string name;
        std::string hostUserId;
        std::string masterDeviceId;
        std::string masterConnId;
        // What the room says of its master's return; none: it is reconnecting while no online member
        // holds the master connection.
        std::optional<bool> masterReconnecting = std::nullopt;
        std::vector<MemberData> members;
        std::vector<ItemData> queue;
        std::optional<std::string> activeItemId;
        std::string playbackMode = "play_all";
        bool playing = false;
        std::int64_t revision = 0;
        std::string incarnation;
        // Orders the room list: rooms are listed in the order they were made.
        std::int64_t createdAt = 0;
        // fades and count-ins: the room's queue defaults for fades
        std::int64_t defaultFadeStartAtMs = 0;
        std::int64_t defaultFadeDurationMs = 0;
        // The queue defaults' break music.
        std::optional<std::string> fillerFolderId;
        std::optional<std::int64_t> fillerVolumePercent;
        // The rest of the queue defaults.
        std::int64_t defaultSpacerMs = 10'000;
        std::optional<std::int64_t> defaultFadeInMs;
        std::optional<std::string> fillerTrackId;
        std::optional<std::string> fillerPlaylistId;
        std::optional<bool> fillerSameSong;
        std::optional<SocialRun> activeSocial;
        const ItemData* item(const std::string& itemId) const;
    };

    explicit PeerRoomModel(PeerWsServer& ws, QObject* parent = nullptr);

    // ---- script ----------------------------------------------------------------------------------
    // Answer every hello with an "error" of this code (and no welcome); none welcomes again.
    void setHelloRefusal(std::optional<std::string> code) { m_helloRefusal = std::move(code); }
    // Answer a hello that carries "resumeConnId" with "schema_violation"; the plain hello that
    // follows on the same socket is welcomed.
    void setRefuseResume(bool refuse) { m_refuseResume = refuse; }
    // A server restart: every connection drops, the incarnation changes, and every room comes back
    // empty of members at `revision`.
    void restart(std::int64_t revision = 0);
    const std::string& incarnation() const { return m_incarnation; }
    // While on, commands of `type` are acknowledged but held back, unapplied, until released (as a
    // slow server would); off applies nothing held.
    void holdCommands(const std::string& type, bool hold);
    // Applies the held commands of `type` in the order they came, from connections still open.
    void releaseHeld(const std::string& type);
    // How "social_stop" lands: at once (as the server does), `delay` later on `scheduler`'s time
    // (acknowledged at once, applied then), or never (acknowledged, never applied).
    enum class SocialStopLanding { atOnce, delayed, never };
    void setSocialStopLanding(SocialStopLanding landing, Millis delay = Millis{0}, Scheduler* scheduler = nullptr);
    // The songs "queue_add_random" draws from a folder, in turn.
    void setFolderSongs(const std::string& folderId, std::vector<std::string> trackIds) { m_folderSongs[folderId] = std::move(trackIds); }
    // The users' libraries the queue's songs come from (must outlive this object); none: songs are
    // named by their ids only.
    void setLibrary(const PeerLibraryModel* library) { m_library = library; }
    // The blob hash of the uploaded song "queue_add" queues for `trackId` when no library names it
    // (others: 64 × "a").
    void setTrackBlob(const std::string& trackId, std::string blobSha) { m_trackBlobs[trackId] = std::move(blobSha); }
    // Sends a room's state once per pass of the event loop instead of once per change.
    void setCoalescePushes(bool coalesce) { m_coalescePushes = coalesce; }
    // The song length (queue defaults' "fadeStartAtMs") a new room starts with, and a stored room
    // without one comes back with (default 0).
    void setNewRoomSongLength(std::int64_t ms) { m_newRoomSongLengthMs = ms; }
    // Forgets every room and client, as a freshly started server would; room and item numbers
    // start again at 1 (for tables of cases on one peer).
    void reset();
    // The share level ("none", "read", "write") a user's library has in a room; members get it as they
    // enter (none: "none", or what a test set).
    void setShareLevels(std::function<std::string(const std::string& userId, const std::string& roomId)> level)
    {
        m_shareLevel = std::move(level);
    }
    // Asks for the user's level again in every room they are a member of; a room where it moved
    // gets the new "room_state" at once.
    void refreshShareLevels(const std::string& userId);

    // ---- keep ------------------------------------------------------------------------------------
    // Every room with its members, roles, queue and settings, and the model's counters. restore
    // brings them back as a restarted server does: a new incarnation counting from revision 0, the
    // members offline until their devices come back (the master's role with its device); a value
    // that does not read is left out and logged, an entry whose song does not read too.
    protocol::Json snapshot() const;
    void restore(const protocol::Json& snapshot);

    // ---- rooms -----------------------------------------------------------------------------------
    // A room nobody is in yet (as if its members had all gone), whose master is `masterDeviceId`.
    // Returns its id. The lobbies hear of it at once.
    std::string addRoom(const std::string& name, const std::string& masterDeviceId = "device-elsewhere");
    const RoomData* room(const std::string& roomId) const;
    // The room of a given connection, or null.
    const RoomData* roomOf(const PeerWsConnection& connection) const;
    std::vector<std::string> roomIds() const;
    // Changes a room by hand, as another member or the server itself would. With `bump` the
    // revision goes up by one; with `broadcast` the members get the new "room_state".
    void edit(const std::string& roomId, const std::function<void(RoomData&)>& change, bool bump = true, bool broadcast = true);
    // The room's wire form (a valid Room object).
    protocol::Json roomJson(const RoomData& room) const;
    // The "room_list" message as it stands now.
    protocol::Json roomListJson() const;
    // Sends the room list to every welcomed connection outside a room (as after a change made with
    // edit()).
    void sendRoomList();

signals:
    // After every change of a room (what a snapshot holds).
    void changed();

private:
    struct Client {
        std::string userId = "dev-user";
        std::string displayName = "Dev user";
        std::string deviceId;
        std::optional<std::string> roomId;
        bool silencedByRefusal = false;
    };

    std::string makeRoom(const std::string& name, const std::string& masterDeviceId);
    // A fresh item id that no entry of the room holds.
    std::string newItemId(const RoomData& room);
    void onFrame(PeerWsConnection* connection, const PeerFrame& frame);
    void onClosed(PeerWsConnection* connection);
    // A refusal of a command (its error code and message), checked before it is acknowledged.
    struct Refusal {
        std::string code;
        std::string message;
    };
    using Check = std::function<std::optional<Refusal>(PeerWsConnection&, const protocol::Json&, const RoomData&)>;
    using Apply = std::function<void(PeerWsConnection&, const protocol::Json&, RoomData&)>;
    // A room command: answered as it comes (`answer`: membership, the playback relay), or a change
    // of the sender's room (`apply`): refused outside a room or by its `check`, else acknowledged,
    // applied (or held back, holdCommands), the room's revision bumped and its new state sent.
    struct Command {
        std::string type;
        PeerWsServer::Handler answer = {};
        Apply apply = {};
        Check check = {};
    };
    // The room's commands by type. Each family of commands adds its own in a file of its own
    // (socket/room_*_commands.cpp); the model registers every type with the socket and dispatches
    // through the table.
    class CommandTable {
    public:
        void answer(const std::string& type, PeerWsServer::Handler handler);
        void change(const std::string& type, Apply apply, Check check = {});
        const std::map<std::string, Command>& commands() const { return m_commands; }

    private:
        std::map<std::string, Command> m_commands;
    };
    // Rooms made, joined, left and closed, the master's role, other devices taken out.
    void addMembershipCommands(CommandTable& table);
    // Songs, breaks and random draws added; entries moved, removed, selected and drawn again.
    void addQueueCommands(CommandTable& table);
    // Playing and its mode; the master's reports and the members' transport requests relayed.
    void addPlaybackCommands(CommandTable& table);
    // Whole rounds, heats and socials launched into the queue.
    void addGroupCommands(CommandTable& table);
    // An entry's speed and fade, a break's settings and the room's queue defaults.
    void addItemSettingsCommands(CommandTable& table);
    void dispatch(const Command& command, PeerWsConnection& connection, const protocol::Json& message);
    // The library songs a random entry draws from: its source's songs, in order (empty without a
    // library, or when the source holds none).
    std::vector<std::string> librarySongs(const std::string& ownerId, const std::optional<std::string>& folderId,
                                          const std::optional<std::string>& playlistId) const;
    // Puts the library's song into an entry (its record and length); false when no library knows it.
    bool fillSong(ItemData& item, const std::string& trackId) const;
    // Marks the room changed: its state goes out now, or, coalescing, on the next pass of the event
    // loop (or before another frame to one of its members).
    void broadcast(const RoomData& room);
    // Sends the held-back states now (of one room, or of every room).
    void sendPendingStates();
    // (A copy of the id: the pending set that may hold it is changed on the way.)
    void sendPendingState(std::string roomId);
    void refuse(PeerWsConnection& connection, const protocol::Json& request, const std::string& code, const std::string& message);
    void enter(PeerWsConnection& connection, RoomData& room);
    void leave(PeerWsConnection& connection, bool removeMember);
    PeerWsConnection* connectionById(const std::string& connId) const;
    RoomData* mutableRoomOf(const PeerWsConnection& connection);

    PeerWsServer& m_ws;
    CommandTable m_commands;
    std::map<std::string, RoomData> m_rooms;
    std::map<const PeerWsConnection*, Client> m_clients;
    std::optional<std::string> m_helloRefusal;
    bool m_refuseResume = false;
    std::string m_incarnation = "inc-1";
    int m_incarnations = 1;
    int m_nextRoom = 1;
    int m_nextItem = 1;
    std::map<std::string, std::vector<std::function<void()>>> m_held; // type -> the held commands' applications
    // Held "social_stop" commands land this long after they came, on this scheduler.
    Millis m_socialStopDelay{0};
    Scheduler* m_socialStopScheduler = nullptr;
    std::vector<std::unique_ptr<Timer>> m_landings;
    std::map<std::string, std::vector<std::string>> m_folderSongs;
    std::map<std::string, std::size_t> m_folderDraws;
    const PeerLibraryModel* m_library = nullptr;
    std::map<std::string, std::string> m_trackBlobs;
    std::function<std::string(const std::string&, const std::string&)> m_shareLevel;
    std::int64_t m_newRoomSongLengthMs = 0;
    // Rooms whose new state has not gone out yet, and whether a pass is asked to send them.
    std::set<std::string> m_pendingStates;
    bool m_statesQueued = false;
    bool m_coalescePushes = false;
};

} // namespace fc::test
