/*
 * Keeps users' folders, tracks, playlists and library shares in memory as JSON records and serves
 * them over HTTP and WebSocket. A request enters through answer, which picks the route, finds the
 * caller, settles whose library is meant and hands over to a method that edits the records in
 * place. Once a request other than a GET is answered, pushAll sends the welcomed connections their
 * own library and playlists again. Direct calls such as addTrack change the same records and push
 * by themselves. One id counter and one clock serve all records, so snapshot and restore carry
 * both along with the data.
 */
#include "library_model.h"

#include "blob_store.h"
#include "room_model.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

#include <set>

namespace fc::test {

namespace {

using Json = protocol::Json;

PeerHttpAnswer jsonAnswer(int status, const Json& body)
{
    return PeerHttpAnswer::json(status, QByteArray::fromStdString(body.dump()));
}

// Refusals share one shape. The doubled braces make a JSON object of the pair, so a 404 with "Not
// found" sends {"message":"Not found"}.
PeerHttpAnswer message(int status, const char* text)
{
    return jsonAnswer(status, Json{{"message", text}});
}

// The path's segments after "/api/", each percent-decoded on its own so an encoded "/" stays inside.
QStringList segmentsOf(const QByteArray& rawPath)
{
    // "/api/folders/f1/sync" splits into "", "api", "folders", "f1" and "sync". Starting at index
    // 2 leaves three segments, and the size checks in the routes count from there.
    QStringList out;
    const QList<QByteArray> raw = rawPath.split('/');
    for (qsizetype i = 2; i < raw.size(); ++i) // "", "api", ...
        out.append(QString::fromUtf8(QByteArray::fromPercentEncoding(raw[i])));
    return out;
}

// An empty body reads as an empty object, so routes that need no body can share this reader.
// Malformed JSON and any other JSON value, an array for example, both come back as none; the
// parser's exception ends here and the caller picks the refusal.
std::optional<Json> bodyObject(const PeerHttpRequest& request)
{
    if (request.body.isEmpty())
        return Json::object();
    try {
        Json body = Json::parse(request.body.toStdString());
        if (body.is_object())
            return body;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Linear search for the first record with this id; a record without an id compares as an empty
// string. The pointer leads into `list` itself, so edits through it change the stored record, and
// adding to or erasing from that list may leave it dangling.
Json* findById(Json& list, const std::string& id)
{
    for (Json& entry : list) {
        if (entry.value("id", std::string()) == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

PeerLibraryModel::PeerLibraryModel(PeerHttpServer& http, QObject* parent)
    : QObject(parent)
{
    // The handler captures this model, so the model has to live as long as the server may still
    // call it. Returning none leaves the request to whoever else answers it.
    http.addRouteFamily([this](const PeerHttpRequest& request) {
        std::optional<PeerHttpAnswer> answered = answer(request);
        // The test is on the method, not on the status, so a refused POST pushes too. Route
        // methods can therefore change records without pushing themselves.
        if (answered && request.method != "GET")
            pushAll();
        return answered;
    });
}

void PeerLibraryModel::pushStatesOver(PeerWsServer& ws)
{
    // Only the address is kept, and pushAll goes through it later, so the WebSocket server must
    // still exist whenever the model pushes.
    m_ws = &ws;
    // A connection has no states sent to it on opening; they wait for its welcomedNow signal, so
    // they follow the welcome. The inner connect has the connection as its sender and ends with
    // it.
    connect(&ws, &PeerWsServer::connectionOpened, this, [this](PeerWsConnection* connection) {
        connect(connection, &PeerWsConnection::welcomedNow, this, [this, connection] { pushStates(*connection); });
    });
}

// Sends two messages in a fixed order, first library_state, then playlists_state, both built fresh
// from the current records. A connection that is closed or has no user id yet is skipped, as there
// is no library to choose for it.
void PeerLibraryModel::pushStates(PeerWsConnection& connection) const
{
    if (!connection.isOpen() || connection.userId().empty())
        return;
    Json library = Json::object();
    library["type"] = "library_state";
    // The local variable hides the method of the same name, hence the explicit this.
    library["library"] = this->library(connection.userId());
    connection.sendJson(library);
    Json lists = Json::object();
    lists["type"] = "playlists_state";
    lists["playlists"] = playlists(connection.userId());
    connection.sendJson(lists);
}

// Sends the states to all welcomed connections, whoever made the change, then emits changed. While
// a batch runs it only notes that a push is due, and the outermost batch makes up for it at its
// end.
void PeerLibraryModel::pushAll()
{
    if (m_batches > 0) {
        m_pending = true;
        return;
    }
    // Cleared before sending, so a finished push does not count as still due when the next batch
    // ends.
    m_pending = false;
    if (m_ws) {
        for (PeerWsConnection* connection : m_ws->connections())
            if (connection->welcomed())
                pushStates(*connection);
    }
    emit changed();
}

void PeerLibraryModel::removeTrack(const std::string& owner, const std::string& trackId)
{
    // The status 204 has no reader here, since the answer is dropped. An unknown id removes
    // nothing but still leads to a push. Playlist items that hold a copy of the track stay as they
    // are.
    editRecord(m_users[owner].tracks, trackId, Json::object(), 204, true);
    pushAll();
}

// Groups changes into one push: three addTrack calls inside `change` set m_pending three times,
// and one pushAll follows. The counter lets batches nest, as only the outermost one brings it back
// to 0. A batch in which nothing asked for a push sends nothing.
void PeerLibraryModel::batch(const std::function<void()>& change)
{
    ++m_batches;
    change();
    if (--m_batches == 0 && m_pending)
        pushAll();
}

// Drops the user's folders, tracks and playlists together with the shares that user gave, in
// whatever room. Grants that other owners made to this user are kept, because the match is on the
// owner half of the (owner, room) key.
void PeerLibraryModel::forgetUser(const std::string& owner)
{
    m_users.erase(owner);
    std::erase_if(m_shares, [&](const auto& share) { return share.first.first == owner; });
    pushAll();
}

// Searches the libraries of all users, unlike track, which looks in one. The result is a copy, so
// changing it leaves the library alone.
std::optional<Json> PeerLibraryModel::findTrack(const std::string& trackId) const
{
    for (const auto& [owner, data] : m_users) {
        for (const Json& entry : data.tracks) {
            if (entry.value("id", std::string()) == trackId)
                return entry;
        }
    }
    return std::nullopt;
}

// Ids of the songs in a folder and its subfolders, ordered by sortOrder; without a folder id,
// those of the whole library. Songs with equal sortOrder keep their stored order, and a song
// without one counts as 0. An unknown owner gives an empty list and gets no entry in m_users.
std::vector<std::string> PeerLibraryModel::folderTrackIds(const std::string& owner, const std::optional<std::string>& folderId) const
{
    std::vector<std::pair<double, std::string>> songs;
    if (const auto it = m_users.find(owner); it != m_users.end()) {
        // The folder and every folder below it, each once, so a loop of parent ids ends.
        std::set<std::string> within;
        if (folderId) {
            within.insert(*folderId);
            // Folders may be stored in any order, so passes repeat until one adds nothing. Asked
            // for A with C (parent B) stored before B (parent A), the first pass adds B, the
            // second adds C, and the third adds nothing and ends the loop.
            for (bool grew = true; grew;) {
                grew = false;
                for (const Json& folder : it->second.folders) {
                    // Read as JSON and not as a string, because a stored null would make a string
                    // read throw. A missing or null parent marks a top-level folder, which no
                    // other folder pulls in.
                    const Json parent = folder.value("parentId", Json());
                    if (parent.is_string() && within.count(parent.get<std::string>()))
                        grew = within.insert(folder.value("id", std::string())).second || grew;
                }
            }
        }
        for (const Json& entry : it->second.tracks) {
            if (!folderId || within.count(entry.value("folderId", std::string())))
                songs.emplace_back(entry.value("sortOrder", 0.0), entry.value("id", std::string()));
        }
    }
    std::stable_sort(songs.begin(), songs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ids;
    for (auto& song : songs)
        ids.push_back(std::move(song.second));
    return ids;
}

// Track ids of a playlist in position order, taken from the copies held in its items, so a song
// since removed from the library is still listed. An unknown owner or playlist gives an empty
// list.
std::vector<std::string> PeerLibraryModel::playlistTrackIds(const std::string& owner, const std::string& playlistId) const
{
    std::vector<std::string> ids;
    Json lists = playlists(owner);
    if (const Json* playlist = findById(lists, playlistId)) {
        std::vector<std::pair<double, std::string>> items;
        for (const Json& item : playlist->value("items", Json::array()))
            items.emplace_back(item.value("position", 0.0), item["track"].value("id", std::string()));
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& item : items)
            ids.push_back(std::move(item.second));
    }
    return ids;
}

// One key per user ("user/<id>"), so that a change to one library rewrites only that user's part.
constexpr std::string_view kUserKey = "user/";

// Writes what restore reads back: a "user/" key for each user, the shares and the counters. The
// prefix keeps a user whose id is "shares" or "counters" apart from the keys of those names.
Json PeerLibraryModel::snapshot() const
{
    Json out = Json::object();
    for (const auto& [owner, data] : m_users)
        out[std::string(kUserKey) + owner] = Json{{"folders", data.folders}, {"tracks", data.tracks}, {"playlists", data.playlists}};
    // Shares are keyed by an (owner, room) pair, which cannot be a JSON key, so they are written
    // as a list of objects naming both halves.
    Json shares = Json::array();
    for (const auto& [key, access] : m_shares)
        shares.push_back(Json{{"ownerId", key.first}, {"roomId", key.second}, {"access", access}});
    out["shares"] = std::move(shares);
    out["counters"] = Json{{"nextId", m_nextId}, {"clock", m_clock}};
    return out;
}

// Replaces all libraries and shares with those of the snapshot; nothing is merged. Missing parts
// read as empty. It neither pushes to connections nor emits changed, so a caller that needs either
// has to see to it.
void PeerLibraryModel::restore(const Json& snapshot)
{
    m_users.clear();
    m_shares.clear();
    for (const auto& [key, data] : snapshot.items()) {
        // Leaves out "shares" and "counters", which are read below. For "user/u1" the substring
        // after the prefix gives the owner id "u1".
        if (!key.starts_with(kUserKey))
            continue;
        UserData& user = m_users[key.substr(kUserKey.size())];
        user.folders = data.value("folders", Json::array());
        user.tracks = data.value("tracks", Json::array());
        user.playlists = data.value("playlists", Json::array());
    }
    for (const Json& share : snapshot.value("shares", Json::array()))
        m_shares[{share.value("ownerId", std::string()), share.value("roomId", std::string())}] = share.value("access", Json::object());
    const Json counters = snapshot.value("counters", Json::object());
    // Going on from the saved counter keeps new ids off the restored ones: with nextId at 7, the
    // next track becomes "t8". Without a saved clock the current one runs on.
    m_nextId = counters.value("nextId", 0);
    m_clock = counters.value("clock", m_clock);
}

// One counter serves all prefixes, so numbers are not repeated between kinds: after "t1" the next
// folder is "f2". The counter goes up before use, so the first id ends in 1.
std::string PeerLibraryModel::nextId(const char* prefix)
{
    return prefix + std::to_string(++m_nextId);
}

// Goes through createFolder, so folders made by a direct call and by a request have the same
// shape. The body built here has both required keys, so the call is not refused and its answer
// holds the new id. The push is made here because createFolder makes none.
std::string PeerLibraryModel::addFolder(const std::string& owner, const std::string& name,
                                        std::optional<std::string> parentId)
{
    Json body{{"name", name}};
    // The key must be present even for a top-level folder, where it is null; createFolder refuses
    // a body without it.
    body["parentId"] = parentId ? Json(*parentId) : Json(nullptr);
    const PeerHttpAnswer created = createFolder(owner, body);
    pushAll();
    return Json::parse(created.body.toStdString())["id"].get<std::string>();
}

// Adds a song without audio bytes: nothing is put in the blob store and no durationMs is set, so
// playInRoom falls back to its default length. The folder id is stored as given, without a
// look-up.
std::string PeerLibraryModel::addTrack(const std::string& owner, const std::string& title,
                                       std::optional<std::string> folderId)
{
    const std::string id = nextId("t");
    Json track{{"source", "upload"}, {"id", id}, {"userId", owner}};
    if (folderId)
        track["folderId"] = *folderId;
    // Places the song by count: with four tracks in the library the new one gets 5.
    track["sortOrder"] = static_cast<double>(m_users[owner].tracks.size() + 1);
    track["title"] = title;
    track["createdAt"] = nextTime();
    // With no bytes to hash, the hash of the id stands in, which gives each song a blobSha of its
    // own in the usual form of 64 hex digits.
    track["blobSha"] = QCryptographicHash::hash(QByteArray::fromStdString(id), QCryptographicHash::Sha256).toHex().toStdString();
    m_users[owner].tracks.push_back(track);
    pushAll();
    return id;
}

void PeerLibraryModel::patchFolder(const std::string& owner, const std::string& folderId, const Json& keys)
{
    // update overwrites or adds the given keys and keeps a null as a stored null, whereas
    // editRecord takes a null as an order to remove the key. An unknown folder is passed over, but
    // the push still happens.
    if (Json* entry = findById(m_users[owner].folders, folderId))
        entry->update(keys);
    pushAll();
}

// Changes the song in the library and in the copies that the owner's playlist items hold. Without
// the second step, the playlists pushed afterwards would still show the old values.
void PeerLibraryModel::patchTrack(const std::string& owner, const std::string& trackId, const Json& keys)
{
    if (Json* entry = findById(m_users[owner].tracks, trackId))
        entry->update(keys);
    // Playlists carry their songs as they are now, as the server joins them.
    for (Json& playlist : m_users[owner].playlists) {
        for (Json& item : playlist["items"]) {
            if (item["track"].value("id", std::string()) == trackId)
                item["track"].update(keys);
        }
    }
    pushAll();
}

// Stores a copy of the song in the item, taken as it is now. If the playlist or the song is not
// the owner's, nothing changes and nothing is pushed.
void PeerLibraryModel::addPlaylistItem(const std::string& owner, const std::string& playlistId, const std::string& trackId)
{
    Json* playlist = findById(m_users[owner].playlists, playlistId);
    const std::optional<Json> song = track(owner, trackId);
    if (!playlist || !song)
        return;
    Json& items = (*playlist)["items"];
    items.push_back(Json{{"id", nextId("i")},
                         {"playlistId", playlistId},
                         {"position", static_cast<double>(items.size() + 1)},
                         {"track", *song},
                         {"createdAt", nextTime()}});
    pushAll();
}

// A new playlist starts with an empty items array and the same time for creation and update, hence
// the single call to nextTime. It pushes before returning, also when playlistRoute calls it.
std::string PeerLibraryModel::addPlaylist(const std::string& owner, const std::string& name)
{
    const std::string id = nextId("p");
    const std::int64_t now = nextTime();
    m_users[owner].playlists.push_back(Json{{"id", id},
                                            {"userId", owner},
                                            {"name", name},
                                            {"sortOrder", static_cast<double>(m_users[owner].playlists.size() + 1)},
                                            {"items", Json::array()},
                                            {"createdAt", now},
                                            {"updatedAt", now}});
    pushAll();
    return id;
}

// An access value replaces the share for this owner and room; none removes it, and removing a
// missing share does nothing. It emits changed without pushing, because the pushed states hold a
// user's own library and no shares. A batch does not hold this signal back.
void PeerLibraryModel::setShare(const std::string& owner, const std::string& roomId, std::optional<Json> access)
{
    if (access)
        m_shares[{owner, roomId}] = std::move(*access);
    else
        m_shares.erase({owner, roomId});
    emit changed();
}

// Returns a copy in the shape that clients get. An unknown owner reads as two empty arrays and, as
// the look-up uses find, is not added to m_users.
Json PeerLibraryModel::library(const std::string& owner) const
{
    const auto it = m_users.find(owner);
    Json out{{"userId", owner}, {"folders", Json::array()}, {"tracks", Json::array()}};
    if (it != m_users.end()) {
        out["folders"] = it->second.folders;
        out["tracks"] = it->second.tracks;
    }
    return out;
}

// Searches a copy of the owner's library and returns a copy of the record, so changing the result
// does not touch the stored folder. track works the same way.
std::optional<Json> PeerLibraryModel::folder(const std::string& owner, const std::string& folderId) const
{
    Json list = library(owner)["folders"];
    if (const Json* entry = findById(list, folderId))
        return *entry;
    return std::nullopt;
}

std::optional<Json> PeerLibraryModel::track(const std::string& owner, const std::string& trackId) const
{
    Json list = library(owner)["tracks"];
    if (const Json* entry = findById(list, trackId))
        return *entry;
    return std::nullopt;
}

Json PeerLibraryModel::playlists(const std::string& owner) const
{
    const auto it = m_users.find(owner);
    if (it == m_users.end())
        return Json::array();
    // Items travel in playlist order, as the server sends them.
    Json lists = it->second.playlists;
    for (Json& playlist : lists) {
        if (!playlist.contains("items"))
            continue;
        Json& items = playlist["items"];
        // Sorts the copy; the stored array keeps the order in which items were added. The sort is
        // stable, so items with equal positions stay in that order, and an item without a position
        // counts as 0.
        std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
            return a.value("position", 0.0) < b.value("position", 0.0);
        });
    }
    return lists;
}

// Appends a playlist of the caller to a room's queue. The room is checked before the playlist, and
// both must exist. Without a room model, or with a body that does not name a known room, the
// answer is 404.
std::optional<PeerHttpAnswer> PeerLibraryModel::playInRoom(const PeerHttpRequest& request, const std::string& user,
                                                           const std::string& playlistId)
{
    const std::optional<Json> body = bodyObject(request);
    const std::string roomId = body ? body->value("roomId", std::string()) : std::string();
    if (!m_rooms || !m_rooms->room(roomId))
        return message(404, "Room not found");
    Json lists = playlists(user);
    const Json* playlist = findById(lists, playlistId);
    if (!playlist)
        return message(404, "Playlist not found");
    // The playlist's songs in order, each while it is still in the owner's library.
    std::vector<PeerRoomModel::ItemData> added;
    std::int64_t skipped = 0;
    for (const Json& item : playlist->value("items", Json::array())) {
        const std::string trackId = item["track"].value("id", std::string());
        // The library's current record goes into the queue, not the copy in the playlist item.
        // With five items of which one was deleted from the library, the answer is appended 4,
        // skipped 1.
        const std::optional<Json> song = track(user, trackId);
        if (!song) {
            ++skipped;
            continue;
        }
        // Each queue entry gets its own "pq" id, so the same song can stand in the queue more than
        // once. A song without durationMs counts as 180000 ms, three minutes.
        PeerRoomModel::ItemData entry{nextId("pq"), trackId, song->value("durationMs", std::int64_t{180'000}), user};
        entry.track = *song;
        added.push_back(std::move(entry));
    }
    // The entries go in with a single edit after the loop, behind what the queue already holds and
    // in playlist order.
    m_rooms->edit(roomId, [&](PeerRoomModel::RoomData& room) { room.queue.insert(room.queue.end(), added.begin(), added.end()); });
    return jsonAnswer(200, Json{{"appended", std::int64_t(added.size())}, {"skipped", skipped}});
}

// Finds the user behind a request. A Bearer token is looked up in m_tokenUsers first, then given
// to the resolver if one is set. If both fail the result is none, and the X-Dev-User-Id header is
// not tried: it counts only when no Bearer token was sent.
std::optional<std::string> PeerLibraryModel::caller(const PeerHttpRequest& request) const
{
    const QByteArray authorization = request.header("Authorization");
    if (authorization.startsWith("Bearer ")) {
        // "Bearer " with its space is 7 characters, so the token starts at index 7.
        const QString token = QString::fromUtf8(authorization.mid(7));
        const auto it = m_tokenUsers.find(token);
        if (it != m_tokenUsers.end())
            return it->second;
        return m_resolver ? m_resolver(token) : std::nullopt;
    }
    const QByteArray dev = request.header("X-Dev-User-Id");
    if (dev.isEmpty())
        return std::nullopt;
    return dev.toStdString();
}

// Owners can read their own library without a share. sharesWith alone has no such rule, so callers
// choose between the two on purpose.
bool PeerLibraryModel::mayRead(const std::string& owner, const std::string& roomId, const std::string& user) const
{
    return owner == user || sharesWith(owner, roomId, user);
}

// A share holds for one owner in one room, so access given in one room does not count in another.
// Kind "all" admits the user, "specific" looks for the user among the grants, and another kind or
// a missing share gives no access.
bool PeerLibraryModel::sharesWith(const std::string& owner, const std::string& roomId, const std::string& user) const
{
    const auto it = m_shares.find({owner, roomId});
    if (it == m_shares.end())
        return false;
    const Json& access = it->second;
    if (access.value("kind", std::string()) == "all")
        return true;
    if (access.value("kind", std::string()) != "specific")
        return false;
    for (const Json& grant : access.value("grants", Json::array())) {
        if (grant.value("userId", std::string()) == user)
            return true;
    }
    return false;
}

// Write access has to be stated: a missing write flag reads as false, so a share that lets a user
// read need not let them write. The owner is not treated specially here, so callers test for a
// user's own library first.
bool PeerLibraryModel::mayWrite(const std::string& owner, const std::string& roomId, const std::string& user) const
{
    const auto it = m_shares.find({owner, roomId});
    if (it == m_shares.end())
        return false;
    const Json& access = it->second;
    if (access.value("kind", std::string()) == "all")
        return access.value("write", false);
    for (const Json& grant : access.value("grants", Json::array())) {
        if (grant.value("userId", std::string()) == user && grant.value("write", false))
            return true;
    }
    return false;
}

// Settles whose library a write goes to, giving either the owner's id or the refusal to send.
// Without ownerId and roomId it is the caller's own. One without the other is a 400, since a share
// is found only by both, and a missing write grant is a 403.
std::variant<std::string, PeerHttpAnswer> PeerLibraryModel::writeTarget(const PeerHttpRequest& request,
                                                                        const std::string& user) const
{
    const auto owner = request.queryValue(QStringLiteral("ownerId"));
    const auto room = request.queryValue(QStringLiteral("roomId"));
    if (!owner && !room)
        return user;
    if (!owner || !room)
        return message(400, "ownerId and roomId go together");
    if (!mayWrite(owner->toStdString(), room->toStdString(), user))
        return message(403, "No write access to that library");
    return owner->toStdString();
}

// Works in stages: first decide from path and method whether the route is kept at all, then ask
// for the caller, then for the target library. A path left at the first stage passes on with none,
// so it is not answered with a 401 on another handler's behalf.
std::optional<PeerHttpAnswer> PeerLibraryModel::answer(const PeerHttpRequest& request)
{
    if (!request.rawPath.startsWith("/api/"))
        return std::nullopt;
    const QStringList segments = segmentsOf(request.rawPath);
    // value gives an empty string past the end of the list, so short paths need no size check
    // before a comparison.
    const QString area = segments.value(0);
    const bool eraseRoute = area == QLatin1String("library") && segments.size() == 1 && request.method == "DELETE";
    const bool artRoute = area == QLatin1String("folders") && segments.size() == 3
        && ((segments[2] == QLatin1String("art-image") && (request.method == "POST" || request.method == "DELETE"))
            || (segments[2] == QLatin1String("art-ai") && request.method == "POST"));
    // Kept only while m_answersReanalysis is set. The library form has two segments (library,
    // reanalyze-bpm), the folder and track forms three, with the id in the middle.
    const bool reanalysisRoute = m_answersReanalysis && request.method == "POST"
        && segments.value(segments.size() - 1) == QLatin1String("reanalyze-bpm")
        && ((area == QLatin1String("library") && segments.size() == 2)
            || ((area == QLatin1String("folders") || area == QLatin1String("tracks")) && segments.size() == 3));
    const bool copyRoute = area == QLatin1String("library") && segments.size() == 2 && segments[1] == QLatin1String("copy")
        && request.method == "POST";
    const bool libraryRoute = area == QLatin1String("folders") || area == QLatin1String("tracks")
        || area == QLatin1String("upload") || eraseRoute || reanalysisRoute || copyRoute
        || (area == QLatin1String("library") && segments.value(1) == QLatin1String("shared") && segments.size() == 3);
    // Paths under playlists/spotify and playlists/appleMusic are not treated as playlist ids and
    // pass on.
    const bool isPlaylist = area == QLatin1String("playlists") && segments.value(1) != QLatin1String("spotify")
        && segments.value(1) != QLatin1String("appleMusic");
    if (!libraryRoute && !isPlaylist)
        return std::nullopt;
    const bool syncRoute = area == QLatin1String("folders") && segments.size() == 3 && segments[2] == QLatin1String("sync")
        && request.method == "POST" && m_answersSync;
    // Routes the model does not keep pass on.
    if ((area == QLatin1String("folders") || area == QLatin1String("tracks")) && segments.size() > 2 && !artRoute && !syncRoute
        && !reanalysisRoute)
        return std::nullopt;

    const std::optional<std::string> user = caller(request);
    if (!user)
        return message(401, "Not signed in");
    // Playlists leave before writeTarget because their changes go to the caller's own playlists;
    // playlistRoute checks the share itself when another owner's are read.
    if (isPlaylist)
        return playlistRoute(request, *user, segments);
    if (eraseRoute)
        return erase(*user);
    if (copyRoute)
        return copy(request, *user);
    // The library-wide re-analysis always takes the caller's own library.
    if (reanalysisRoute && area == QLatin1String("library"))
        return reanalyze(*user, area, {});
    // Erase, copy and re-analysis have returned by now, so what remains in this area is
    // library/shared/<owner>. Moving this test above them would send their requests to shared.
    if (area == QLatin1String("library"))
        return shared(request, *user, segments.value(2).toStdString());

    // From here on the request works on the library that writeTarget names, which may belong to
    // someone other than the caller.
    const auto target = writeTarget(request, *user);
    if (const auto* refused = std::get_if<PeerHttpAnswer>(&target))
        return *refused;
    const std::string& owner = std::get<std::string>(target);
    // An upload leaves before bodyObject runs, as its multipart body is not JSON and would be
    // refused with a 400.
    if (area == QLatin1String("upload") && request.method == "POST")
        return upload(request, owner);
    if (artRoute)
        return folderArt(request, owner, segments[1].toStdString(), segments[2]);
    if (syncRoute)
        return syncFolder(owner, segments[1].toStdString());
    if (reanalysisRoute)
        return reanalyze(owner, area, segments[1].toStdString());

    const std::optional<Json> body = bodyObject(request);
    if (!body)
        return message(400, "Body is not a JSON object");
    if (area == QLatin1String("folders") && segments.size() == 1 && request.method == "POST")
        return createFolder(owner, *body);
    if (segments.size() != 2)
        return std::nullopt;
    // PATCH and DELETE work the same on folders and tracks, so the choice of list is the only
    // difference between them.
    Json& list = area == QLatin1String("folders") ? m_users[owner].folders : m_users[owner].tracks;
    if (request.method == "PATCH")
        return editRecord(list, segments[1].toStdString(), *body, 200, false);
    if (request.method == "DELETE")
        return editRecord(list, segments[1].toStdString(), *body, 204, true);
    return std::nullopt;
}

// Copies songs and whole folder trees between libraries, or within one. Folders and songs already
// at the destination, matched by name or title, are not made twice, and the answer counts only
// what was added.
PeerHttpAnswer PeerLibraryModel::copy(const PeerHttpRequest& request, const std::string& user)
{
    const std::optional<Json> body = bodyObject(request);
    if (!body || !body->contains("items") || !(*body)["items"].is_array())
        return message(400, "items are required");
    const std::string source = body->value("sourceOwnerId", std::string());
    const std::string dest = body->value("destOwnerId", std::string());
    const std::string roomId = body->value("roomId", std::string());
    // Reading the source and writing the destination are checked for the caller like every write.
    if (source.empty() || dest.empty() || !mayRead(source, roomId, user) || (dest != user && !mayWrite(dest, roomId, user)))
        return message(403, "Not allowed");
    std::optional<std::string> destFolder;
    if (body->contains("destFolderId") && (*body)["destFolderId"].is_string())
        destFolder = (*body)["destFolderId"].get<std::string>();
    const UserData from = m_users[source]; // a copy: copying into the same library reads what was there
    UserData& to = m_users[dest];
    std::int64_t tracks = 0, folders = 0;
    // A key that is missing, null or not a string means the top level. As an empty optional equals
    // another, top-level records match a copy whose destination is the top level too.
    const auto parentOf = [](const Json& record, const char* key) {
        return record.contains(key) && record[key].is_string() ? std::optional(record[key].get<std::string>()) : std::nullopt;
    };
    // A song is there already when the destination folder holds one of its title; a folder when it
    // holds a folder of its name (its content is merged then).
    std::function<void(const Json&, const std::optional<std::string>&)> copySong = [&](const Json& song, const std::optional<std::string>& into) {
        for (const Json& there : to.tracks)
            if (parentOf(there, "folderId") == into && there.value("title", std::string()) == song.value("title", std::string()))
                return;
        // The copy keeps the song's other keys, blobSha among them, so both tracks name the same
        // audio. It gets a new id and owner, and its folder is set afresh, since the source
        // folder's id means nothing at the destination.
        Json copied = song;
        copied["id"] = nextId("t");
        copied["userId"] = dest;
        if (into)
            copied["folderId"] = *into;
        else
            copied.erase("folderId");
        to.tracks.push_back(copied);
        ++tracks;
    };
    // Copies one folder, then its songs, then its subfolders by calling itself. If the destination
    // has a "Rock" holding song A, copying a "Rock" with A and B reuses the folder, skips A and
    // adds B: tracks 1, folders 0.
    std::function<void(const Json&, const std::optional<std::string>&)> copyFolder = [&](const Json& folder, const std::optional<std::string>& into) {
        const std::string sourceId = folder.value("id", std::string());
        std::optional<std::string> target;
        for (const Json& there : to.folders)
            if (parentOf(there, "parentId") == into && there.value("name", std::string()) == folder.value("name", std::string()))
                target = there.value("id", std::string());
        if (!target) {
            Json made{{"id", nextId("f")}, {"userId", dest}, {"name", folder.value("name", std::string())}};
            if (into)
                made["parentId"] = *into;
            made["sortOrder"] = static_cast<double>(to.folders.size() + 1);
            made["createdAt"] = nextTime();
            to.folders.push_back(made);
            target = made["id"].get<std::string>();
            ++folders;
        }
        // Children are found by the source folder's id in `from` and placed under `target`. As
        // `from` is a copy, records added during the run are not visited.
        for (const Json& song : from.tracks)
            if (parentOf(song, "folderId") == sourceId)
                copySong(song, target);
        for (const Json& child : from.folders)
            if (parentOf(child, "parentId") == sourceId)
                copyFolder(child, target);
    };
    for (const Json& item : (*body)["items"]) {
        const std::string id = item.value("id", std::string());
        const bool isFolder = item.value("kind", std::string()) == "folder";
        const Json& list = isFolder ? from.folders : from.tracks;
        const auto found = std::find_if(list.begin(), list.end(), [&](const Json& r) { return r.value("id", std::string()) == id; });
        if (found == list.end())
            return message(404, "Item not found");
        if (isFolder)
            copyFolder(*found, destFolder);
        else
            copySong(*found, destFolder);
    }
    return jsonAnswer(200, Json{{"copied", Json{{"tracks", tracks}, {"folders", folders}}}});
}

// parentId must be sent even for a top-level folder, where it is null; the stored record then has
// no parentId key. It does not push, which is left to addFolder or to the handler set up in the
// constructor.
PeerHttpAnswer PeerLibraryModel::createFolder(const std::string& owner, const Json& body)
{
    if (!body.contains("name") || !body["name"].is_string() || !body.contains("parentId"))
        return message(400, "name and parentId are required");
    Json folder{{"id", nextId("f")}, {"userId", owner}};
    if (!body["parentId"].is_null())
        folder["parentId"] = body["parentId"];
    folder["name"] = body["name"];
    folder["sortOrder"] = static_cast<double>(m_users[owner].folders.size() + 1);
    folder["createdAt"] = nextTime();
    m_users[owner].folders.push_back(folder);
    return jsonAnswer(201, folder);
}

// Changes or removes the record with this id; `status` is what success answers, and a missing id
// is a 404. With remove set, `body` is not looked at.
PeerHttpAnswer PeerLibraryModel::editRecord(Json& list, const std::string& id, const Json& body, int status,
                                            bool remove)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->value("id", std::string()) != id)
            continue;
        if (remove) {
            // Erasing invalidates the iterator, so the method returns at once and does not go on
            // with the loop.
            list.erase(it);
            return PeerHttpAnswer{status, {}, {}, {}, false, false};
        }
        // Null clears a key and any other value replaces it. The body
        // {"title":"New","folderId":null} renames a song and moves it to the top level, while keys
        // not sent stay as they are.
        for (const auto& [key, value] : body.items()) {
            if (value.is_null())
                it->erase(key);
            else
                (*it)[key] = value;
        }
        return jsonAnswer(status, *it);
    }
    return message(404, "Not found");
}

// Adds an uploaded file to the owner's library, with 201 for a new track and 200 for one already
// there. The parts may come in any order; if a name is repeated the last one counts, and an empty
// folderId means the top level.
PeerHttpAnswer PeerLibraryModel::upload(const PeerHttpRequest& request, const std::string& owner)
{
    const PeerMultipartPart* file = nullptr;
    std::optional<std::string> folderId;
    std::optional<double> sortOrder;
    for (const PeerMultipartPart& part : request.parts) {
        if (part.name == QLatin1String("file"))
            file = &part;
        else if (part.name == QLatin1String("folderId") && !part.data.isEmpty())
            folderId = part.data.toStdString();
        else if (part.name == QLatin1String("sortOrder"))
            sortOrder = part.data.toDouble();
    }
    if (!file)
        return message(400, "No file");
    // Scripted answers are kept by file name and used up one per upload, front first. They come
    // before anything is stored, so a scripted upload adds no track whatever its status says. With
    // the queue empty, uploads of that name are handled normally again.
    const auto scripted = m_scriptedUploads.find(file->fileName.value_or(QString()));
    if (scripted != m_scriptedUploads.end() && !scripted->second.empty()) {
        PeerHttpAnswer answer = std::move(scripted->second.front());
        scripted->second.pop_front();
        return answer;
    }
    const std::string sha = PeerBlobStore::hashOf(file->data);
    UserData& data = m_users[owner];
    // The same bytes in the same library give back the existing track, with its old title and
    // folder, and the new ones sent are not used. Other users' libraries are not compared.
    for (const Json& track : data.tracks) {
        if (track.value("blobSha", std::string()) == sha)
            return jsonAnswer(200, track);
    }
    // The bytes are stored before the record is made, so a failed put leaves no track pointing at
    // audio that is not there. Without a blob store the track is still recorded.
    if (m_blobs && !m_blobs->put(file->data))
        return message(500, "The file could not be stored");
    Json track{{"source", "upload"}, {"id", nextId("t")}, {"userId", owner}};
    if (folderId)
        track["folderId"] = *folderId;
    track["sortOrder"] = sortOrder.value_or(static_cast<double>(data.tracks.size() + 1));
    track["title"] = file->fileName.value_or(QStringLiteral("upload")).toStdString();
    track["createdAt"] = nextTime();
    track["blobSha"] = sha;
    if (m_blobs) {
        // Set only when a length can be read from the file; otherwise the key is left out and
        // playInRoom uses its default.
        if (const auto length = PeerBlobStore::wavDurationMs(file->data))
            track["durationMs"] = *length;
    }
    data.tracks.push_back(track);
    return jsonAnswer(201, track);
}

// Answers a request to re-analyze one track, a folder with its subfolders, or the whole library.
// An unknown id is a 404 even while a run is marked as going on, because that check comes first.
// No record is changed.
PeerHttpAnswer PeerLibraryModel::reanalyze(const std::string& owner, const QString& area, const std::string& id)
{
    UserData& data = m_users[owner];
    std::vector<std::string> songs;
    if (area == QLatin1String("tracks")) {
        if (!findById(data.tracks, id))
            return message(404, "Not found");
        songs.push_back(id);
    } else if (area == QLatin1String("folders")) {
        if (!findById(data.folders, id))
            return message(404, "Not found");
        songs = folderTrackIds(owner, id);
    } else {
        songs = folderTrackIds(owner, std::nullopt);
    }
    if (m_reanalysisRunning)
        return message(409, "A re-analysis is already running");
    std::int64_t uploaded = 0;
    // Only songs whose source is "upload" count: a folder of four songs with three uploads answers
    // trackCount 3.
    for (const std::string& song : songs)
        if (const Json* entry = findById(data.tracks, song); entry && entry->value("source", std::string()) == "upload")
            ++uploaded;
    return jsonAnswer(202, Json{{"trackCount", uploaded}});
}

PeerHttpAnswer PeerLibraryModel::erase(const std::string& owner)
{
    UserData& data = m_users[owner];
    // Counted before the lists are emptied, as the answer tells how much was removed. Playlists
    // are kept, and playInRoom then skips their songs because the library no longer has them.
    const Json counts{{"folders", data.folders.size()}, {"tracks", data.tracks.size()}};
    data.folders = Json::array();
    data.tracks = Json::array();
    return jsonAnswer(200, counts);
}

// Three actions on a folder's picture: art-ai marks it pending, DELETE takes the image keys away,
// and POST sets a new image. Each answers with the folder as it now stands.
PeerHttpAnswer PeerLibraryModel::folderArt(const PeerHttpRequest& request, const std::string& owner, const std::string& folderId,
                                           const QString& route)
{
    Json* folder = findById(m_users[owner].folders, folderId);
    if (!folder)
        return message(404, "Not found");
    if (route == QLatin1String("art-ai")) {
        const std::optional<Json> body = bodyObject(request);
        if (!body || !body->contains("text"))
            return message(400, "text is required");
        (*folder)["artAi"] = "pending";
        // 202 because the picture is only asked for: artAi stays "pending" until something else
        // changes it, such as an image upload, which removes the key.
        return jsonAnswer(202, *folder);
    }
    if (request.method == "DELETE") {
        folder->erase("artImageUrl");
        folder->erase("artImageAi");
        return jsonAnswer(200, *folder);
    }
    const PeerMultipartPart* file = nullptr;
    // The picture is recognized by its having a file name, whatever the part is called; with
    // several such parts the last one counts.
    for (const PeerMultipartPart& part : request.parts)
        if (part.fileName)
            file = &part;
    if (!file || file->data.isEmpty())
        return message(400, "No file");
    (*folder)["artImageUrl"] = "/art/" + folderId + "-" + nextId("a") + ".png";
    (*folder)["artImageAi"] = false;
    // An uploaded picture replaces a requested one, so the pending mark goes. The address set
    // above has a fresh id in it, so a second upload to the same folder gives a different one.
    folder->erase("artAi");
    return jsonAnswer(200, *folder);
}

// Plays a folder sync without fetching anything. The outcome comes from the folder's scripted
// states, one used per call from the front, and is "ok" when none are left.
PeerHttpAnswer PeerLibraryModel::syncFolder(const std::string& owner, const std::string& folderId)
{
    Json* folder = findById(m_users[owner].folders, folderId);
    if (!folder)
        return message(404, "Not found");
    std::string state = "ok";
    if (auto scripted = m_scriptedSyncs.find(folderId); scripted != m_scriptedSyncs.end() && !scripted->second.empty()) {
        state = scripted->second.front();
        scripted->second.pop_front();
    }
    // The folder keeps its songs; it only learns how the sync went.
    (*folder)["syncState"] = state == "unavailable" ? "unavailable" : "ok";
    // After an "unavailable" sync the folder keeps its earlier syncedAt, so the time still tells
    // of the last sync that went through.
    if (state != "unavailable")
        (*folder)["syncedAt"] = nextTime();
    return jsonAnswer(200, Json{{"state", state}});
}

PeerHttpAnswer PeerLibraryModel::shared(const PeerHttpRequest& request, const std::string& user,
                                        const std::string& owner)
{
    const std::string room = request.queryValue(QStringLiteral("roomId")).value_or(QString()).toStdString();
    if (request.method != "GET")
        return message(405, "Method not allowed");
    // Asks sharesWith and not mayRead, so even an owner gets a 403 here without a share in that
    // room. It also guarantees that the entry exists, so the at below does not throw.
    if (!sharesWith(owner, room, user))
        return message(403, "Not shared here");
    return jsonAnswer(200, Json{{"access", m_shares.at({owner, room})}, {"library", library(owner)}});
}

// Serves the playlist routes. Reading may reach another owner's playlists through a share, while
// all changes apply to the caller's own. Each request is checked against the kept routes before
// its body is read, so a body meant for another handler is not refused here.
std::optional<PeerHttpAnswer> PeerLibraryModel::playlistRoute(const PeerHttpRequest& request, const std::string& user,
                                                              const QStringList& segments)
{
    // Only the routes the model keeps; the others pass on.
    const QByteArray& method = request.method;
    const bool itemRoute = segments.value(2) == QLatin1String("items");
    // Taken before the list of known routes because playInRoom reads the body itself and answers a
    // bad one with its own 404.
    if (segments.size() == 3 && segments[2] == QLatin1String("play") && method == "POST")
        return playInRoom(request, user, segments[1].toStdString());
    const bool known = (segments.size() == 1 && (method == "GET" || method == "POST"))
        || (segments.size() == 2 && (method == "PATCH" || method == "DELETE"))
        || (segments.size() == 3 && itemRoute && method == "POST")
        || (segments.size() == 4 && itemRoute && (method == "PATCH" || method == "DELETE"));
    if (!known)
        return std::nullopt;
    const std::optional<Json> body = bodyObject(request);
    if (!body)
        return message(400, "Body is not a JSON object");
    if (segments.size() == 1 && request.method == "GET") {
        // Without ownerId the caller gets their own playlists. With it, the owner must share with
        // the caller in the room named by roomId.
        const auto owner = request.queryValue(QStringLiteral("ownerId"));
        if (!owner)
            return jsonAnswer(200, playlists(user));
        const auto room = request.queryValue(QStringLiteral("roomId")).value_or(QString());
        if (!sharesWith(owner->toStdString(), room.toStdString(), user))
            return message(403, "Not shared here");
        return jsonAnswer(200, playlists(owner->toStdString()));
    }
    if (segments.size() == 1 && request.method == "POST") {
        // The playlist was added a moment ago under this id, so the look-up on the next line finds
        // it and can be dereferenced.
        const std::string id = addPlaylist(user, body->value("name", std::string()));
        return jsonAnswer(201, *findById(m_users[user].playlists, id));
    }
    // This points into the stored list, so the edits below take effect at once. It must not be
    // used after the DELETE branch has erased the playlist.
    Json* playlist = findById(m_users[user].playlists, segments.value(1).toStdString());
    if (!playlist)
        return message(404, "Playlist not found");
    (*playlist)["updatedAt"] = nextTime();
    if (segments.size() == 2 && request.method == "PATCH") {
        (*playlist)["name"] = body->value("name", (*playlist)["name"].get<std::string>());
        return jsonAnswer(200, *playlist);
    }
    if (segments.size() == 2 && request.method == "DELETE") {
        editRecord(m_users[user].playlists, segments[1].toStdString(), Json::object(), 204, true);
        return PeerHttpAnswer{204, {}, {}, {}, false, false};
    }
    Json& items = (*playlist)["items"];
    if (segments.size() == 3 && segments[2] == QLatin1String("items") && request.method == "POST") {
        // The song must be in the caller's own library. This refusal carries a code besides the
        // message, so a client can tell a missing track from a missing playlist, which is a 404 as
        // well.
        const std::optional<Json> song = track(user, body->value("trackId", std::string()));
        if (!song)
            return jsonAnswer(404, Json{{"code", "track_not_found"}, {"message", "Track not found"}});
        // The item holds a copy of the song as it is now, and its position is the item count plus
        // one, so the third item gets 3.
        items.push_back(Json{{"id", nextId("i")},
                             {"playlistId", (*playlist)["id"]},
                             {"position", static_cast<double>(items.size() + 1)},
                             {"track", *song},
                             {"createdAt", nextTime()}});
        return jsonAnswer(200, *playlist);
    }
    if (segments.size() == 4 && segments[2] == QLatin1String("items")) {
        Json* item = findById(items, segments[3].toStdString());
        if (!item)
            return message(404, "Item not found");
        // Only the number changes and the stored array keeps its order; playlists sorts by
        // position when the list is next read.
        if (request.method == "PATCH" && body->contains("position")) {
            (*item)["position"] = (*body)["position"];
            return jsonAnswer(200, *playlist);
        }
        if (request.method == "DELETE") {
            editRecord(items, segments[3].toStdString(), Json::object(), 204, true);
            return jsonAnswer(200, *playlist);
        }
    }
    // Reached by a PATCH of an item whose body has no position.
    return message(404, "Not found");
}

} // namespace fc::test
