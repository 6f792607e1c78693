#pragma once
// The peer's library and playlist model: a small library (folders, songs) and playlists per user,
// and which owners share their library in which room, with what access. It answers the library and
// playlist REST routes on the HTTP half, so a test can share a library between two users and see a
// write land in the right owner's library.
//
// Who asks: the "X-Dev-User-Id" header, or the user a bearer token belongs to (setTokenUsers).
// A folder or song write with "ownerId" and "roomId" in its query acts on that owner's library when
// the owner lets the caller write there in that room (403 otherwise); without them, on the caller's.
//
// Sharing: an owner's "access" in a room is {"kind": "all", "write": …} (the whole library) or
// {"kind": "specific", "grants": [{"folderId", "write"}]} (those folders with everything below them;
// a folder follows the nearest granted folder at or above it). It comes from setShare (a test's
// script), else from the access resolver (the server's sharing settings). The shared library route,
// a member's playlists, copies, queueing a member's song (mayReadTrack) and writes all follow it.
//
// Every route checks what it reads (request_body.h): a value of the wrong type or range is refused
// with 400 naming the field, an id that names nothing with 404, a folder moved into itself or below
// itself with 409, an upload that is empty (400) or no audio the server plays (415); ids, owners and
// what the server keeps (ids, "userId", "createdAt", "blobSha", …) are never written by a request.
//
// Routes: POST /api/folders {"name", "parentId"}; PATCH /api/folders/{id} {"name", "parentId",
// "sortOrder", "targetBpm", "artText", "artHue"} (null clears); DELETE /api/folders/{id};
// PATCH /api/tracks/{id} {"title", "folderId", "manualBpm", "targetBpm", "sortOrder"}; DELETE
// /api/tracks/{id}; POST /api/upload (multipart: "file", "folderId", "sortOrder"; the same bytes twice
// answer 200, a new file 201); GET /api/library/shared/{owner}?roomId= ({"access", "library"}: only
// what is shared, a shared folder whose parent is not shown at the top); GET /api/playlists (with
// the owner query: a sharing owner's playlists, holding the songs shared with the caller); POST
// /api/playlists {"name"}; PATCH {"name"} and DELETE /api/playlists/{id}; POST
// /api/playlists/{id}/items {"trackId"} (404 "track_not_found" for a song of another library); PATCH
// {"position"} and DELETE /api/playlists/{id}/items/{item}; with the rooms (setRooms), POST
// /api/playlists/{id}/play {"roomId"}, which appends the playlist's songs still in the library to the
// room's queue ({"appended", "skipped"}).
// DELETE /api/library erases the caller's folders and songs and answers their counts ({"folders",
// "tracks"}); POST /api/folders/{id}/art-image (multipart: a PNG, JPEG, GIF or WebP picture of at most
// 10 MB) gives the folder a picture address, DELETE takes it away (both 200 with the folder); with a
// blob store the picture is kept by its hash and served at its address, GET /art/<folder>-<sha>.<ext>
// (404 for an address that names no picture); POST /api/folders/{id}/art-ai ({"text"},
// text or null) marks a drawing as pending (202 with the folder). POST /api/folders/{id}/sync answers
// {"state": …}: "ok" unless a state was scripted for that folder (scriptSync); the folder's
// "syncState" follows ("unavailable", else "ok") and an answer other than "unavailable" stamps its
// "syncedAt".
// POST /api/library/reanalyze-bpm (the caller's library), /api/folders/{id}/reanalyze-bpm (the folder
// and the folders below it) and /api/tracks/{id}/reanalyze-bpm answer 202 with {"trackCount"}, the
// uploaded songs they take in, or 409 while a re-analysis runs (setReanalysisRunning).
// POST /api/library/copy ({"items": [{"kind", "id"}], "sourceOwnerId", "destOwnerId", "destFolderId",
// "roomId"}) copies songs and folders (with everything below) into the destination library when the
// caller may read the items and write the destination folder (403 otherwise); a song whose title, or
// a folder whose name, the destination folder holds already is not copied again (a folder's content
// is merged). It answers {"copied": {"tracks", "folders"}}.
// Playlists travel with their items in position order. Anything else passes on to the server's other
// routes.
//
// With a blob store (setBlobStore) uploads are real: the file's bytes are kept under their hash,
// which the song's "blobSha" names, and a WAV file's length becomes the song's "durationMs".
//
// Everything the model keeps (libraries, playlists, shares, its id counter) travels in one snapshot
// (snapshot, restore); changed() follows every change a route or a script call makes. restore reads
// back only the records that still read as their wire records (each one left out is logged), and
// moves a folder that is its own ancestor to the top.

#include "peer/http/http_server.h"
#include "peer/socket/ws_server.h"

#include "protocol/json_fields.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace fc::test {

class PeerBlobStore;
class PeerRoomModel;

class PeerLibraryModel : public QObject {
    Q_OBJECT
public:
    using Json = protocol::Json;

    // Adds the model's routes to `http`, which must outlive this object.
    explicit PeerLibraryModel(PeerHttpServer& http, QObject* parent = nullptr);

    // Pushes "library_state" and "playlists_state" to every connection of `ws` right after its
    // welcome, and again to a user's connections whenever their library or playlists change. `ws`
    // must outlive this object.
    void pushStatesOver(PeerWsServer& ws);

    // ---- script ----------------------------------------------------------------------------------
    // Adds a folder or a song (an object in the record's JSON form; "userId" is set to the owner)
    // to a user's library; returns its id. A song's `keys` (artist, tempo, …) are set as it is made,
    // as patchTrack() would set them without looking the song up again.
    std::string addFolder(const std::string& owner, const std::string& name,
                          std::optional<std::string> parentId = std::nullopt);
    std::string addTrack(const std::string& owner, const std::string& title,
                         std::optional<std::string> folderId = std::nullopt, const Json& keys = Json::object());
    // Replaces a folder's keys (for example "artAi": "pending").
    void patchFolder(const std::string& owner, const std::string& folderId, const Json& keys);
    // Replaces a song's keys (for example "artist", or "source" with its own keys for a streaming song).
    void patchTrack(const std::string& owner, const std::string& trackId, const Json& keys);
    // Takes a song out of the owner's library (its playlist entries stay, as on a server whose
    // playlists outlive their songs).
    void removeTrack(const std::string& owner, const std::string& trackId);
    // Appends one of the owner's songs to one of their playlists.
    void addPlaylistItem(const std::string& owner, const std::string& playlistId, const std::string& trackId);
    std::string addPlaylist(const std::string& owner, const std::string& name);
    // The owner's "access" object in that room ({"kind": "all", "write": …} or {"kind": "specific",
    // "grants": [{"folderId", "write"}]}); none stops sharing (the access resolver then decides).
    void setShare(const std::string& owner, const std::string& roomId, std::optional<Json> access);
    void shareWithRoom(const std::string& owner, const std::string& roomId, bool write)
    {
        setShare(owner, roomId, Json{{"kind", "all"}, {"write", write}});
    }
    // One-shot answers to the next uploads of a file of that name, in order, instead of storing it
    // (a failure, a late failure); the uploads after them are stored as usual.
    void scriptUpload(const QString& fileName, PeerHttpAnswer answer) { m_scriptedUploads[fileName].push_back(std::move(answer)); }
    // One-shot states the next syncs of that folder answer, in order ("unavailable", …); then "ok".
    void scriptSync(const std::string& folderId, std::string state) { m_scriptedSyncs[folderId].push_back(std::move(state)); }
    // Off: the sync route passes on (to a server without a streaming service behind it).
    void setAnswersSync(bool answers) { m_answersSync = answers; }
    // Off: the tempo re-analysis routes pass on (to a server without a tempo detector).
    void setAnswersReanalysis(bool answers) { m_answersReanalysis = answers; }
    // While set, every tempo re-analysis route answers 409 (one is running already).
    void setReanalysisRunning(bool running) { m_reanalysisRunning = running; }
    // Bearer token → user id, for clients that sign in with a token.
    void setTokenUsers(std::map<QString, std::string> users) { m_tokenUsers = std::move(users); }
    // The access of an owner's library in a room for a member (the server's sharing settings), asked
    // when no share was scripted for that owner and room; none shares nothing.
    using AccessResolver
        = std::function<std::optional<Json>(const std::string& owner, const std::string& roomId, const std::string& viewer)>;
    void setAccessResolver(AccessResolver resolver) { m_accessResolver = std::move(resolver); }
    // Resolves bearer tokens the token table does not name (a server with sign-in routes).
    void setUserResolver(std::function<std::optional<std::string>(const QString&)> resolver) { m_resolver = std::move(resolver); }
    // Where uploads keep their bytes (must outlive this object); none keeps only the song records.
    void setBlobStore(PeerBlobStore* blobs) { m_blobs = blobs; }
    // The rooms a playlist plays into (must outlive this object); none answers the play route 404.
    void setRooms(PeerRoomModel* rooms) { m_rooms = rooms; }
    // Runs `change` (script calls) with one push and one changed() at its end instead of one per call.
    void batch(const std::function<void()>& change);
    // Drops everything of a user: library, playlists and the shares they gave.
    void forgetUser(const std::string& owner);

    // ---- inspect ---------------------------------------------------------------------------------
    // The user's library in its JSON form ({"userId", "folders", "tracks"}).
    Json library(const std::string& owner) const;
    std::optional<Json> folder(const std::string& owner, const std::string& folderId) const;
    std::optional<Json> track(const std::string& owner, const std::string& trackId) const;
    Json playlists(const std::string& owner) const;
    // Whether the model holds anything of that user.
    bool hasUser(const std::string& owner) const { return m_users.contains(owner); }
    // A song of any library by its id (song ids are unique across libraries), in its wire form.
    std::optional<Json> findTrack(const std::string& trackId) const;
    // The ids of an owner's songs in a folder and the folders below it (none: every song of the
    // library), or of a playlist's songs, in their order.
    std::vector<std::string> folderTrackIds(const std::string& owner, const std::optional<std::string>& folderId) const;
    std::vector<std::string> playlistTrackIds(const std::string& owner, const std::string& playlistId) const;
    // Whether `user` may read something of `owner`'s library inside that room (always their own).
    bool mayRead(const std::string& owner, const std::string& roomId, const std::string& user) const;
    // The same for one folder (none: the top level) and for one song (in its wire form).
    bool mayReadFolder(const std::string& owner, const std::optional<std::string>& folderId, const std::string& roomId,
                       const std::string& user) const;
    bool mayReadTrack(const Json& track, const std::string& roomId, const std::string& user) const;
    // The owner's access object for `viewer` in that room (scripted, else resolved); none: not shared.
    std::optional<Json> accessOf(const std::string& owner, const std::string& roomId, const std::string& viewer) const;

    // ---- keep ------------------------------------------------------------------------------------
    Json snapshot() const;
    // Replaces everything with a snapshot's content (no push).
    void restore(const Json& snapshot);

signals:
    void changed();

private:
    struct UserData {
        Json folders = Json::array();
        Json tracks = Json::array();
        Json playlists = Json::array();
    };

    // Whose library a write acts on, in which room, for whom.
    struct Target {
        std::string owner;
        std::string roomId;
        std::string user;
    };

    std::optional<PeerHttpAnswer> answer(const PeerHttpRequest& request);
    std::optional<std::string> caller(const PeerHttpRequest& request) const;
    // The library a write acts on, or an error answer.
    std::variant<Target, PeerHttpAnswer> writeTarget(const PeerHttpRequest& request, const std::string& user) const;
    // `user` may write something of the owner's library in that room / in that folder (none: the top).
    bool mayWrite(const std::string& owner, const std::string& roomId, const std::string& user) const;
    bool mayWriteIn(const std::string& owner, const std::optional<std::string>& folderId, const std::string& roomId,
                    const std::string& user) const;
    // Refuses (403) a write into that folder of the target's library.
    void requireWrite(const Target& target, const std::optional<std::string>& folderId) const;
    // Refuses (404, naming `field`) a folder id the owner's library does not hold.
    void requireFolder(const std::string& owner, const std::string& folderId, const char* field) const;
    // The folders an access shows (none: all of them).
    std::optional<std::set<std::string>> visibleFolders(const std::string& owner, const Json& access) const;
    // The owner's library as a member with that access sees it.
    Json sharedView(const std::string& owner, const Json& access) const;

    Json makeFolder(const std::string& owner, const std::string& name, const std::optional<std::string>& parentId);
    PeerHttpAnswer createFolder(const PeerHttpRequest& request, const Target& to);
    PeerHttpAnswer editFolder(const PeerHttpRequest& request, const Target& to, const std::string& folderId);
    PeerHttpAnswer editTrack(const PeerHttpRequest& request, const Target& to, const std::string& trackId);
    // POST /api/library/copy: the items of the source library into the destination's folder.
    PeerHttpAnswer copy(const PeerHttpRequest& request, const std::string& user);
    PeerHttpAnswer upload(const PeerHttpRequest& request, const Target& to);
    PeerHttpAnswer shared(const PeerHttpRequest& request, const std::string& user, const std::string& owner);
    PeerHttpAnswer erase(const std::string& owner);
    PeerHttpAnswer syncFolder(const std::string& owner, const std::string& folderId);
    // The re-analysis of the owner's library, of a folder's subtree or of one song (by route area).
    PeerHttpAnswer reanalyze(const std::string& owner, const QString& area, const std::string& id);
    PeerHttpAnswer folderArt(const PeerHttpRequest& request, const std::string& owner, const std::string& folderId,
                             const QString& route);
    // GET /art/<name>: a folder's own picture, by the hash its address carries.
    PeerHttpAnswer folderPicture(const QByteArray& name) const;
    std::optional<PeerHttpAnswer> playInRoom(const PeerHttpRequest& request, const std::string& user, const std::string& playlistId);
    std::optional<PeerHttpAnswer> playlistRoute(const PeerHttpRequest& request, const std::string& user, const QStringList& segments);

    std::string nextId(const char* prefix);
    void pushStates(PeerWsConnection& connection) const;
    // Pushes the states and announces the change (held back while a batch runs).
    void pushAll();
    std::int64_t nextTime() { return ++m_clock; }

    std::map<std::string, UserData> m_users;
    // (owner, room) → access object.
    std::map<std::pair<std::string, std::string>, Json> m_shares;
    std::map<QString, std::string> m_tokenUsers;
    std::function<std::optional<std::string>(const QString&)> m_resolver;
    AccessResolver m_accessResolver;
    std::map<QString, std::deque<PeerHttpAnswer>> m_scriptedUploads;
    std::map<std::string, std::deque<std::string>> m_scriptedSyncs;
    bool m_answersSync = true;
    bool m_answersReanalysis = true;
    int m_nextId = 0;
    std::int64_t m_clock = 1'700'000'000'000;
    PeerWsServer* m_ws = nullptr;
    PeerBlobStore* m_blobs = nullptr;
    PeerRoomModel* m_rooms = nullptr;
    int m_batches = 0;
    bool m_reanalysisRunning = false;
    bool m_pending = false;
};

} // namespace fc::test
