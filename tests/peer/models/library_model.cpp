/*
 * Holds every user's folders, songs and playlists as JSON records and turns each change into state
 * messages for that user's sockets and a changed() signal. Changes come in through the HTTP route
 * family or direct calls, and nearly all of them end in pushAll(), which batch() can hold back.
 * Reads hand out copies, so callers can't alter the stored records through them. One id counter
 * and one clock, which moves a step each time it is read, serve all users. restore() rebuilds the
 * whole state from a snapshot and sets the counter past the ids it kept, so it has to see the
 * records before the counters.
 */
#include "peer/models/library_model.h"

#include "peer/models/library_records.h"
#include "peer/store/blob_store.h"
#include "protocol/track.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace fc::test {

using namespace library_records;

namespace {

// The records of `list` that read as their wire record (`read` throws otherwise), each one left out
// logged once; a list that is no list reads as empty.
template <class Read>
Json keptRecords(const Json& data, const char* key, const std::string& where, Read read)
{
    Json kept = Json::array();
    const auto list = data.is_object() ? data.find(key) : data.end();
    // An absent key is a normal case and passes without a log; only a value of the wrong type is
    // reported.
    if (!data.is_object() || list == data.end())
        return kept;
    if (!list->is_array()) {
        std::fprintf(stderr, "[peer] the stored %s of %s are not a list and are left out\n", key, where.c_str());
        return kept;
    }
    for (const Json& record : *list) {
        try {
            // Only whether this throws matters. The stored JSON itself is kept rather than the
            // parsed form, so keys the wire type does not read survive a restore.
            read(record);
            kept.push_back(record);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "[peer] left out a stored record of %s (%s): %s\n", where.c_str(), key, failure.what());
        }
    }
    return kept;
}

// The highest number at the end of an id ("f12" gives 12), so new ids never meet stored ones.
int idNumber(const std::string& id)
{
    std::size_t digits = id.size();
    // The cast matters: std::isdigit is undefined for negative char values, which non-ASCII bytes
    // can give.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(id[digits - 1])))
        --digits;
    // Nine digits at most, so that std::stoi stays within int: 999999999 fits, while a longer
    // number could overflow and throw. An id without a number at its end, or with a longer one,
    // counts as 0.
    if (digits == id.size() || id.size() - digits > 9)
        return 0;
    return std::stoi(id.substr(digits));
}

} // namespace

PeerLibraryModel::PeerLibraryModel(PeerHttpServer& http, QObject* parent)
    : QObject(parent)
{
    http.addRouteFamily([this](const PeerHttpRequest& request) {
        std::optional<PeerHttpAnswer> answered = answer(request);
        // An empty answer lets the request pass on to other routes, so nothing is pushed for it.
        // Reads push nothing either; an answered write pushes even when the answer is a refusal.
        if (answered && request.method != "GET")
            pushAll();
        return answered;
    });
}

void PeerLibraryModel::pushStatesOver(PeerWsServer& ws)
{
    m_ws = &ws;
    connect(&ws, &PeerWsServer::connectionOpened, this, [this](PeerWsConnection* connection) {
        // The welcome comes some time after the connection opens, so the first push waits for this
        // second signal. Qt drops the link when the connection object is destroyed, so the
        // captured pointer is not used after that.
        connect(connection, &PeerWsConnection::welcomedNow, this, [this, connection] { pushStates(*connection); });
    });
}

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

void PeerLibraryModel::pushAll()
{
    // Inside a batch the push is only noted; batch() calls here again once its outermost level has
    // ended.
    if (m_batches > 0) {
        m_pending = true;
        return;
    }
    m_pending = false;
    if (m_ws) {
        // Connections still waiting for their welcome are passed over; they get their states from
        // the welcomedNow handler in pushStatesOver().
        for (PeerWsConnection* connection : m_ws->connections())
            if (connection->welcomed())
                pushStates(*connection);
    }
    // Sent without a socket server too, so listeners can follow changes made over HTTP or by
    // script alone.
    emit changed();
}

void PeerLibraryModel::removeTrack(const std::string& owner, const std::string& trackId)
{
    removeById(m_users[owner].tracks, trackId);
    pushAll();
}

void PeerLibraryModel::batch(const std::function<void()>& change)
{
    // A counter rather than a flag, so batches can nest: an inner one brings the count from 2 back
    // to 1 and pushes nothing. If no call in the batch asked for a push, none is made.
    ++m_batches;
    change();
    if (--m_batches == 0 && m_pending)
        pushAll();
}

void PeerLibraryModel::forgetUser(const std::string& owner)
{
    m_users.erase(owner);
    // Share keys are (owner, room) pairs, so this drops what the user shared in every room.
    std::erase_if(m_shares, [&](const auto& share) { return share.first.first == owner; });
    pushAll();
}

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

std::vector<std::string> PeerLibraryModel::folderTrackIds(const std::string& owner, const std::optional<std::string>& folderId) const
{
    std::vector<std::pair<double, std::string>> songs;
    if (const auto it = m_users.find(owner); it != m_users.end()) {
        // The folder and every folder below it, each once, so a loop of parent ids ends.
        std::set<std::string> within;
        if (folderId) {
            within.insert(*folderId);
            // Folders may be listed before their parents, so the list is walked until a pass adds
            // nothing. With c (below b) listed before b (below a) and a asked for, the first pass
            // adds b, the second adds c and the third ends the loop.
            for (bool grew = true; grew;) {
                grew = false;
                for (const Json& folder : it->second.folders) {
                    const Json parent = folder.value("parentId", Json());
                    if (parent.is_string() && within.count(parent.get<std::string>()))
                        grew = within.insert(folder.value("id", std::string())).second || grew;
                }
            }
        }
        for (const Json& entry : it->second.tracks) {
            // A song at the top level has no folderId and reads as an empty string here, so it is
            // taken when no folder is asked for.
            if (!folderId || within.count(entry.value("folderId", std::string())))
                songs.emplace_back(entry.value("sortOrder", 0.0), entry.value("id", std::string()));
        }
    }
    // Stable, so songs with equal sortOrder keep the order in which the library holds them.
    std::stable_sort(songs.begin(), songs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ids;
    for (auto& song : songs)
        ids.push_back(std::move(song.second));
    return ids;
}

std::vector<std::string> PeerLibraryModel::playlistTrackIds(const std::string& owner, const std::string& playlistId) const
{
    std::vector<std::string> ids;
    // A named copy, because findById gives a pointer into the list it searches.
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

Json PeerLibraryModel::snapshot() const
{
    Json out = Json::object();
    for (const auto& [owner, data] : m_users)
        out[std::string(kUserKey) + owner] = Json{{"folders", data.folders}, {"tracks", data.tracks}, {"playlists", data.playlists}};
    // JSON object keys are single strings, so the (owner, room) pairs are written as a list of
    // records.
    Json shares = Json::array();
    for (const auto& [key, access] : m_shares)
        shares.push_back(Json{{"ownerId", key.first}, {"roomId", key.second}, {"access", access}});
    out["shares"] = std::move(shares);
    out["counters"] = Json{{"nextId", m_nextId}, {"clock", m_clock}};
    return out;
}

void PeerLibraryModel::restore(const Json& snapshot)
{
    // Cleared before the check below, so a snapshot that is no object leaves the model empty
    // rather than with its old content.
    m_users.clear();
    m_shares.clear();
    if (!snapshot.is_object())
        return;
    int highestId = 0;
    for (const auto& [key, data] : snapshot.items()) {
        if (!key.starts_with(kUserKey))
            continue;
        const std::string owner = key.substr(kUserKey.size());
        // Throwing is how a record is turned down: keptRecords catches it, logs it and goes on
        // with the next one.
        const auto ownedBy = [&](const Json& record) {
            if (record.value("userId", std::string()) != owner)
                throw protocol::DecodeError("it belongs to another user");
        };
        UserData& user = m_users[owner];
        user.folders = keptRecords(data, "folders", owner, [&](const Json& record) {
            (void)protocol::Folder::fromJson(record);
            ownedBy(record);
        });
        user.tracks = keptRecords(data, "tracks", owner, [&](const Json& record) {
            (void)protocol::Track::fromJson(record);
            ownedBy(record);
        });
        // A playlist keeps the items that still read; the playlist itself must read without them.
        user.playlists = keptRecords(data, "playlists", owner, [&](const Json& record) {
            // Checked with its items emptied, so one unreadable item costs only itself and not the
            // whole playlist.
            Json bare = record;
            if (bare.is_object())
                bare["items"] = Json::array();
            (void)protocol::Playlist::fromJson(bare);
            ownedBy(record);
        });
        for (Json& playlist : user.playlists) {
            // A playlist stored without an item list gets an empty one here.
            playlist["items"] = keptRecords(playlist, "items", owner + "'s playlist " + playlist.value("id", std::string()),
                                            [](const Json& item) { (void)protocol::PlaylistItem::fromJson(item); });
            for (const Json& item : playlist["items"])
                highestId = std::max(highestId, idNumber(item.value("id", std::string())));
        }
        // A folder that is its own ancestor is moved to the top.
        for (Json& folder : user.folders) {
            // Walks up the parent ids until one repeats. With a below b and b below a, the walk
            // from a meets a again and a loses its parent; the walk from b then ends at a, so b
            // stays below a.
            std::set<std::string> seen{folder.value("id", std::string())};
            for (auto parent = textIn(folder, "parentId"); parent;) {
                if (!seen.insert(*parent).second) {
                    std::fprintf(stderr, "[peer] the stored folder %s of %s was its own ancestor and is moved to the top\n",
                                 folder.value("id", std::string()).c_str(), owner.c_str());
                    folder.erase("parentId");
                    break;
                }
                const Json* above = findById(user.folders, *parent);
                // A parent id that names no stored folder ends the walk, and the folder keeps that
                // id.
                parent = above ? textIn(*above, "parentId") : std::nullopt;
            }
        }
        for (const Json* list : {&user.folders, &user.tracks, &user.playlists})
            for (const Json& record : *list)
                highestId = std::max(highestId, idNumber(record.value("id", std::string())));
    }
    // Only the outer form is checked, not what the access object grants. If two records name the
    // same owner and room, the later one wins.
    for (const Json& share : keptRecords(snapshot, "shares", "the library shares", [](const Json& share) {
             if (!textIn(share, "ownerId") || !textIn(share, "roomId") || !share.contains("access") || !share["access"].is_object())
                 throw protocol::DecodeError("it needs an ownerId, a roomId and an access object");
         }))
        m_shares[{share["ownerId"].get<std::string>(), share["roomId"].get<std::string>()}] = share["access"];
    const Json counters = snapshot.value("counters", Json::object());
    // Each counter falls back by itself, so one that does not read leaves the other in use.
    const auto counter = [&](const char* key, std::int64_t fallback) {
        const auto it = counters.is_object() ? counters.find(key) : counters.end();
        if (counters.is_object() && it != counters.end() && it->is_number_integer())
            return it->get<std::int64_t>();
        std::fprintf(stderr, "[peer] the stored library counter %s does not read and is worked out again\n", key);
        return fallback;
    };
    // The larger of the two wins: with a stored counter of 7 and a kept folder "f12", the counter
    // becomes 12 and the next id ends in 13.
    m_nextId = static_cast<int>(std::max<std::int64_t>(counter("nextId", 0), highestId));
    m_clock = counter("clock", m_clock);
}

std::string PeerLibraryModel::nextId(const char* prefix)
{
    // The counter holds the last number given out and is shared by all prefixes, so a playlist
    // made right after "t5" is "p6".
    return prefix + std::to_string(++m_nextId);
}

std::string PeerLibraryModel::addFolder(const std::string& owner, const std::string& name,
                                        std::optional<std::string> parentId)
{
    const Json made = makeFolder(owner, name, parentId);
    pushAll();
    return made["id"].get<std::string>();
}

std::string PeerLibraryModel::addTrack(const std::string& owner, const std::string& title,
                                       std::optional<std::string> folderId, const Json& keys)
{
    const std::string id = nextId("t");
    Json track{{"source", "upload"}, {"id", id}, {"userId", owner}};
    if (folderId)
        track["folderId"] = *folderId;
    // One past the current count, so the third song gets 3. Indexing m_users also creates the
    // entry of a user seen for the first time.
    track["sortOrder"] = static_cast<double>(m_users[owner].tracks.size() + 1);
    track["title"] = title;
    track["createdAt"] = nextTime();
    // No file bytes are involved, so the hash is taken from the id, which gives songs with
    // different ids different hashes.
    track["blobSha"] = QCryptographicHash::hash(QByteArray::fromStdString(id), QCryptographicHash::Sha256).toHex().toStdString();
    // Applied last, so the caller's keys win over the values set above.
    track.update(keys);
    m_users[owner].tracks.push_back(track);
    pushAll();
    return id;
}

void PeerLibraryModel::patchFolder(const std::string& owner, const std::string& folderId, const Json& keys)
{
    if (Json* entry = findById(m_users[owner].folders, folderId))
        entry->update(keys);
    pushAll();
}

void PeerLibraryModel::patchTrack(const std::string& owner, const std::string& trackId, const Json& keys)
{
    if (Json* entry = findById(m_users[owner].tracks, trackId))
        entry->update(keys);
    // Playlists carry their songs as they are now, as the server joins them.
    for (Json& playlist : m_users[owner].playlists) {
        for (Json& item : playlist["items"]) {
            // Runs even when the library no longer holds the song, since playlist entries outlive
            // removeTrack() and carry their own copy of it.
            if (item["track"].value("id", std::string()) == trackId)
                item["track"].update(keys);
        }
    }
    pushAll();
}

void PeerLibraryModel::addPlaylistItem(const std::string& owner, const std::string& playlistId, const std::string& trackId)
{
    Json* playlist = findById(m_users[owner].playlists, playlistId);
    const std::optional<Json> song = track(owner, trackId);
    // Leaves before an id or a clock step is used, and without a push.
    if (!playlist || !song)
        return;
    Json& items = (*playlist)["items"];
    // The record is built before it is appended, so items.size() is still the old count: the third
    // item gets position 3. The same song may be added twice, each time under its own item id.
    items.push_back(Json{{"id", nextId("i")},
                         {"playlistId", playlistId},
                         {"position", static_cast<double>(items.size() + 1)},
                         {"track", *song},
                         {"createdAt", nextTime()}});
    pushAll();
}

std::string PeerLibraryModel::addPlaylist(const std::string& owner, const std::string& name)
{
    const std::string id = nextId("p");
    // Read once, so that createdAt and updatedAt start out equal.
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

void PeerLibraryModel::setShare(const std::string& owner, const std::string& roomId, std::optional<Json> access)
{
    if (access)
        m_shares[{owner, roomId}] = std::move(*access);
    else
        m_shares.erase({owner, roomId});
    // No states are pushed: they carry a user's own library and playlists, which a share does not
    // alter.
    emit changed();
}

Json PeerLibraryModel::library(const std::string& owner) const
{
    const auto it = m_users.find(owner);
    // An unknown user gets the same form with empty lists, so folder() and track() can index the
    // result without a check.
    Json out{{"userId", owner}, {"folders", Json::array()}, {"tracks", Json::array()}};
    if (it != m_users.end()) {
        out["folders"] = it->second.folders;
        out["tracks"] = it->second.tracks;
    }
    return out;
}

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
        std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
            return a.value("position", 0.0) < b.value("position", 0.0);
        });
    }
    return lists;
}

} // namespace fc::test
