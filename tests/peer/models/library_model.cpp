#include "peer/models/library_model.h"

#include "peer/store/blob_store.h"
#include "protocol/track.h"
#include "peer/input/request_body.h"
#include "peer/models/room_model.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace fc::test {

namespace {

using Json = protocol::Json;

PeerHttpAnswer jsonAnswer(int status, const Json& body)
{
    return PeerHttpAnswer::json(status, QByteArray::fromStdString(body.dump()));
}

PeerHttpAnswer message(int status, const char* text)
{
    return jsonAnswer(status, Json{{"message", text}});
}

PeerHttpAnswer noContent()
{
    return PeerHttpAnswer{204, {}, {}, {}, false, false};
}

// The path's segments after "/api/", each percent-decoded on its own so an encoded "/" stays inside.
QStringList segmentsOf(const QByteArray& rawPath)
{
    QStringList out;
    const QList<QByteArray> raw = rawPath.split('/');
    for (qsizetype i = 2; i < raw.size(); ++i) // "", "api", ...
        out.append(QString::fromUtf8(QByteArray::fromPercentEncoding(raw[i])));
    return out;
}

Json* findById(Json& list, const std::string& id)
{
    for (Json& entry : list) {
        if (entry.value("id", std::string()) == id)
            return &entry;
    }
    return nullptr;
}

const Json* findById(const Json& list, const std::string& id)
{
    return findById(const_cast<Json&>(list), id);
}

bool removeById(Json& list, const std::string& id)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->value("id", std::string()) == id) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

// A text key of a stored record (records are checked when they are stored and when they are read
// back, so the key holds text or nothing).
std::optional<std::string> textIn(const Json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

// Sets or removes (for a held none) a cleared key.
template <class T>
void apply(Json& record, const char* key, const PeerBody::Clearable<T>& change)
{
    if (!change)
        return;
    if (*change)
        record[key] = **change;
    else
        record.erase(key);
}

// The records of `list` that read as their wire record (`read` throws otherwise), each one left out
// logged once; a list that is no list reads as empty.
template <class Read>
Json keptRecords(const Json& data, const char* key, const std::string& where, Read read)
{
    Json kept = Json::array();
    const auto list = data.is_object() ? data.find(key) : data.end();
    if (!data.is_object() || list == data.end())
        return kept;
    if (!list->is_array()) {
        std::fprintf(stderr, "[peer] the stored %s of %s are not a list and are left out\n", key, where.c_str());
        return kept;
    }
    for (const Json& record : *list) {
        try {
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
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(id[digits - 1])))
        --digits;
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
        if (answered && request.method != "GET")
            pushAll();
        return answered;
    });
}

void PeerLibraryModel::pushStatesOver(PeerWsServer& ws)
{
    m_ws = &ws;
    connect(&ws, &PeerWsServer::connectionOpened, this, [this](PeerWsConnection* connection) {
        connect(connection, &PeerWsConnection::welcomedNow, this, [this, connection] { pushStates(*connection); });
    });
}

void PeerLibraryModel::pushStates(PeerWsConnection& connection) const
{
    if (!connection.isOpen() || connection.userId().empty())
        return;
    Json library = Json::object();
    library["type"] = "library_state";
    library["library"] = this->library(connection.userId());
    connection.sendJson(library);
    Json lists = Json::object();
    lists["type"] = "playlists_state";
    lists["playlists"] = playlists(connection.userId());
    connection.sendJson(lists);
}

void PeerLibraryModel::pushAll()
{
    if (m_batches > 0) {
        m_pending = true;
        return;
    }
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
    removeById(m_users[owner].tracks, trackId);
    pushAll();
}

void PeerLibraryModel::batch(const std::function<void()>& change)
{
    ++m_batches;
    change();
    if (--m_batches == 0 && m_pending)
        pushAll();
}

void PeerLibraryModel::forgetUser(const std::string& owner)
{
    m_users.erase(owner);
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

Json PeerLibraryModel::snapshot() const
{
    Json out = Json::object();
    for (const auto& [owner, data] : m_users)
        out[std::string(kUserKey) + owner] = Json{{"folders", data.folders}, {"tracks", data.tracks}, {"playlists", data.playlists}};
    Json shares = Json::array();
    for (const auto& [key, access] : m_shares)
        shares.push_back(Json{{"ownerId", key.first}, {"roomId", key.second}, {"access", access}});
    out["shares"] = std::move(shares);
    out["counters"] = Json{{"nextId", m_nextId}, {"clock", m_clock}};
    return out;
}

void PeerLibraryModel::restore(const Json& snapshot)
{
    m_users.clear();
    m_shares.clear();
    if (!snapshot.is_object())
        return;
    int highestId = 0;
    for (const auto& [key, data] : snapshot.items()) {
        if (!key.starts_with(kUserKey))
            continue;
        const std::string owner = key.substr(kUserKey.size());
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
            Json bare = record;
            if (bare.is_object())
                bare["items"] = Json::array();
            (void)protocol::Playlist::fromJson(bare);
            ownedBy(record);
        });
        for (Json& playlist : user.playlists) {
            playlist["items"] = keptRecords(playlist, "items", owner + "'s playlist " + playlist.value("id", std::string()),
                                            [](const Json& item) { (void)protocol::PlaylistItem::fromJson(item); });
            for (const Json& item : playlist["items"])
                highestId = std::max(highestId, idNumber(item.value("id", std::string())));
        }
        // A folder that is its own ancestor is moved to the top.
        for (Json& folder : user.folders) {
            std::set<std::string> seen{folder.value("id", std::string())};
            for (auto parent = textIn(folder, "parentId"); parent;) {
                if (!seen.insert(*parent).second) {
                    std::fprintf(stderr, "[peer] the stored folder %s of %s was its own ancestor and is moved to the top\n",
                                 folder.value("id", std::string()).c_str(), owner.c_str());
                    folder.erase("parentId");
                    break;
                }
                const Json* above = findById(user.folders, *parent);
                parent = above ? textIn(*above, "parentId") : std::nullopt;
            }
        }
        for (const Json* list : {&user.folders, &user.tracks, &user.playlists})
            for (const Json& record : *list)
                highestId = std::max(highestId, idNumber(record.value("id", std::string())));
    }
    for (const Json& share : keptRecords(snapshot, "shares", "the library shares", [](const Json& share) {
             if (!textIn(share, "ownerId") || !textIn(share, "roomId") || !share.contains("access") || !share["access"].is_object())
                 throw protocol::DecodeError("it needs an ownerId, a roomId and an access object");
         }))
        m_shares[{share["ownerId"].get<std::string>(), share["roomId"].get<std::string>()}] = share["access"];
    const Json counters = snapshot.value("counters", Json::object());
    const auto counter = [&](const char* key, std::int64_t fallback) {
        const auto it = counters.is_object() ? counters.find(key) : counters.end();
        if (counters.is_object() && it != counters.end() && it->is_number_integer())
            return it->get<std::int64_t>();
        std::fprintf(stderr, "[peer] the stored library counter %s does not read and is worked out again\n", key);
        return fallback;
    };
    m_nextId = static_cast<int>(std::max<std::int64_t>(counter("nextId", 0), highestId));
    m_clock = counter("clock", m_clock);
}

std::string PeerLibraryModel::nextId(const char* prefix)
{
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
    track["sortOrder"] = static_cast<double>(m_users[owner].tracks.size() + 1);
    track["title"] = title;
    track["createdAt"] = nextTime();
    track["blobSha"] = QCryptographicHash::hash(QByteArray::fromStdString(id), QCryptographicHash::Sha256).toHex().toStdString();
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

void PeerLibraryModel::setShare(const std::string& owner, const std::string& roomId, std::optional<Json> access)
{
    if (access)
        m_shares[{owner, roomId}] = std::move(*access);
    else
        m_shares.erase({owner, roomId});
    emit changed();
}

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

// ---- sharing ----------------------------------------------------------------------------------------

std::optional<Json> PeerLibraryModel::accessOf(const std::string& owner, const std::string& roomId, const std::string& viewer) const
{
    if (const auto scripted = m_shares.find({owner, roomId}); scripted != m_shares.end())
        return scripted->second;
    return m_accessResolver ? m_accessResolver(owner, roomId, viewer) : std::nullopt;
}

std::optional<std::set<std::string>> PeerLibraryModel::visibleFolders(const std::string& owner, const Json& access) const
{
    if (access.value("kind", std::string()) == "all")
        return std::nullopt;
    std::set<std::string> visible;
    if (access.value("kind", std::string()) != "specific")
        return visible;
    // A granted folder with everything below it.
    for (const Json& grant : access.value("grants", Json::array()))
        if (const auto folderId = textIn(grant, "folderId"))
            visible.insert(*folderId);
    const auto it = m_users.find(owner);
    if (it == m_users.end())
        return visible;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Json& folder : it->second.folders) {
            const auto parent = textIn(folder, "parentId");
            if (parent && visible.contains(*parent))
                grew = visible.insert(folder.value("id", std::string())).second || grew;
        }
    }
    return visible;
}

bool PeerLibraryModel::mayRead(const std::string& owner, const std::string& roomId, const std::string& user) const
{
    if (owner == user)
        return true;
    const auto access = accessOf(owner, roomId, user);
    if (!access)
        return false;
    const auto visible = visibleFolders(owner, *access);
    return !visible || !visible->empty();
}

bool PeerLibraryModel::mayReadFolder(const std::string& owner, const std::optional<std::string>& folderId, const std::string& roomId,
                                     const std::string& user) const
{
    if (owner == user)
        return true;
    const auto access = accessOf(owner, roomId, user);
    if (!access)
        return false;
    const auto visible = visibleFolders(owner, *access);
    if (!visible)
        return true;
    // Under chosen folders the top level itself is not shared.
    return folderId && visible->contains(*folderId);
}

bool PeerLibraryModel::mayReadTrack(const Json& track, const std::string& roomId, const std::string& user) const
{
    return mayReadFolder(track.value("userId", std::string()), textIn(track, "folderId"), roomId, user);
}

bool PeerLibraryModel::mayWrite(const std::string& owner, const std::string& roomId, const std::string& user) const
{
    if (owner == user)
        return true;
    const auto access = accessOf(owner, roomId, user);
    if (!access)
        return false;
    if (access->value("kind", std::string()) == "all")
        return access->value("write", false);
    for (const Json& grant : access->value("grants", Json::array()))
        if (grant.value("write", false))
            return true;
    return false;
}

bool PeerLibraryModel::mayWriteIn(const std::string& owner, const std::optional<std::string>& folderId, const std::string& roomId,
                                  const std::string& user) const
{
    if (owner == user)
        return true;
    const auto access = accessOf(owner, roomId, user);
    if (!access)
        return false;
    if (access->value("kind", std::string()) == "all")
        return access->value("write", false);
    if (access->value("kind", std::string()) != "specific" || !folderId)
        return false;
    // A folder follows the nearest folder granted at or above it.
    std::map<std::string, bool> grants;
    for (const Json& grant : access->value("grants", Json::array()))
        if (const auto id = textIn(grant, "folderId"))
            grants[*id] = grant.value("write", false);
    const auto it = m_users.find(owner);
    std::set<std::string> seen;
    for (std::optional<std::string> at = folderId; at && seen.insert(*at).second;) {
        if (const auto grant = grants.find(*at); grant != grants.end())
            return grant->second;
        const Json* folder = it == m_users.end() ? nullptr : findById(it->second.folders, *at);
        at = folder ? textIn(*folder, "parentId") : std::nullopt;
    }
    return false;
}

void PeerLibraryModel::requireWrite(const Target& target, const std::optional<std::string>& folderId) const
{
    if (!mayWriteIn(target.owner, folderId, target.roomId, target.user))
        peerRefuse(403, "ownerId", "No write access to that folder here.");
}

Json PeerLibraryModel::sharedView(const std::string& owner, const Json& access) const
{
    Json out = library(owner);
    const auto visible = visibleFolders(owner, access);
    if (!visible)
        return out;
    Json folders = Json::array();
    for (Json folder : out["folders"]) {
        if (!visible->contains(folder.value("id", std::string())))
            continue;
        // A shared folder whose parent is not shared shows at the top.
        if (const auto parent = textIn(folder, "parentId"); parent && !visible->contains(*parent))
            folder.erase("parentId");
        folders.push_back(std::move(folder));
    }
    Json tracks = Json::array();
    for (const Json& track : out["tracks"])
        if (const auto folderId = textIn(track, "folderId"); folderId && visible->contains(*folderId))
            tracks.push_back(track);
    out["folders"] = std::move(folders);
    out["tracks"] = std::move(tracks);
    return out;
}

std::optional<PeerHttpAnswer> PeerLibraryModel::playInRoom(const PeerHttpRequest& request, const std::string& user,
                                                           const std::string& playlistId)
{
    const PeerBody body = PeerBody::of(request);
    body.allowOnly({"roomId"});
    const std::string roomId = body.text("roomId");
    Json lists = playlists(user);
    const Json* playlist = findById(lists, playlistId);
    if (!playlist)
        return message(404, "Playlist not found");
    if (!m_rooms || !m_rooms->room(roomId))
        peerRefuse(404, "roomId", "There is no room \"" + roomId + "\" (\"roomId\").");
    // The playlist's songs in order, each while it is still in the owner's library.
    std::vector<PeerRoomModel::ItemData> added;
    std::int64_t skipped = 0;
    for (const Json& item : playlist->value("items", Json::array())) {
        const std::string trackId = item["track"].value("id", std::string());
        const std::optional<Json> song = track(user, trackId);
        if (!song) {
            ++skipped;
            continue;
        }
        PeerRoomModel::ItemData entry{nextId("pq"), trackId, song->value("durationMs", std::int64_t{180'000}), user};
        entry.track = *song;
        added.push_back(std::move(entry));
    }
    m_rooms->edit(roomId, [&](PeerRoomModel::RoomData& room) {
        for (PeerRoomModel::ItemData& entry : added) {
            while (room.item(entry.id))
                entry.id = nextId("pq");
        }
        room.queue.insert(room.queue.end(), added.begin(), added.end());
    });
    return jsonAnswer(200, Json{{"appended", std::int64_t(added.size())}, {"skipped", skipped}});
}

std::optional<std::string> PeerLibraryModel::caller(const PeerHttpRequest& request) const
{
    const QByteArray authorization = request.header("Authorization");
    if (authorization.startsWith("Bearer ")) {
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

std::variant<PeerLibraryModel::Target, PeerHttpAnswer> PeerLibraryModel::writeTarget(const PeerHttpRequest& request,
                                                                                     const std::string& user) const
{
    const auto owner = request.queryValue(QStringLiteral("ownerId"));
    const auto room = request.queryValue(QStringLiteral("roomId"));
    if (!owner && !room)
        return Target{user, {}, user};
    if (!owner || !room)
        peerRefuse(400, owner ? "roomId" : "ownerId", "\"ownerId\" and \"roomId\" go together.");
    if (!mayWrite(owner->toStdString(), room->toStdString(), user))
        return message(403, "No write access to that library");
    return Target{owner->toStdString(), room->toStdString(), user};
}

std::optional<PeerHttpAnswer> PeerLibraryModel::answer(const PeerHttpRequest& request)
{
    if (request.method == "GET" && request.rawPath.startsWith("/art/") && m_blobs)
        return folderPicture(request.rawPath.mid(5));
    if (!request.rawPath.startsWith("/api/"))
        return std::nullopt;
    const QStringList segments = segmentsOf(request.rawPath);
    const QString area = segments.value(0);
    const bool eraseRoute = area == QLatin1String("library") && segments.size() == 1 && request.method == "DELETE";
    const bool artRoute = area == QLatin1String("folders") && segments.size() == 3
        && ((segments[2] == QLatin1String("art-image") && (request.method == "POST" || request.method == "DELETE"))
            || (segments[2] == QLatin1String("art-ai") && request.method == "POST"));
    const bool reanalysisRoute = m_answersReanalysis && request.method == "POST"
        && segments.value(segments.size() - 1) == QLatin1String("reanalyze-bpm")
        && ((area == QLatin1String("library") && segments.size() == 2)
            || ((area == QLatin1String("folders") || area == QLatin1String("tracks")) && segments.size() == 3));
    const bool copyRoute = area == QLatin1String("library") && segments.size() == 2 && segments[1] == QLatin1String("copy")
        && request.method == "POST";
    const bool libraryRoute = area == QLatin1String("folders") || area == QLatin1String("tracks")
        || area == QLatin1String("upload") || eraseRoute || reanalysisRoute || copyRoute
        || (area == QLatin1String("library") && segments.value(1) == QLatin1String("shared") && segments.size() == 3);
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
    if (isPlaylist)
        return playlistRoute(request, *user, segments);
    if (eraseRoute)
        return erase(*user);
    if (copyRoute)
        return copy(request, *user);
    // The library-wide re-analysis always takes the caller's own library.
    if (reanalysisRoute && area == QLatin1String("library"))
        return reanalyze(*user, area, {});
    if (area == QLatin1String("library"))
        return shared(request, *user, segments.value(2).toStdString());

    const auto target = writeTarget(request, *user);
    if (const auto* refused = std::get_if<PeerHttpAnswer>(&target))
        return *refused;
    const Target& to = std::get<Target>(target);
    UserData& data = m_users[to.owner];
    if (area == QLatin1String("upload") && request.method == "POST")
        return upload(request, to);
    // A body that is no JSON object is refused before anything it names is looked up.
    if (request.method == "PATCH")
        (void)PeerBody::of(request);
    const std::string id = segments.value(1).toStdString();
    if (segments.size() >= 2 && area == QLatin1String("folders") && !findById(data.folders, id))
        return message(404, "Folder not found");
    if (segments.size() >= 2 && area == QLatin1String("tracks") && !findById(data.tracks, id))
        return message(404, "Song not found");
    if (artRoute) {
        requireWrite(to, id);
        return folderArt(request, to.owner, id, segments[2]);
    }
    if (syncRoute) {
        requireWrite(to, id);
        return syncFolder(to.owner, id);
    }
    if (reanalysisRoute)
        return reanalyze(to.owner, area, id);
    if (area == QLatin1String("folders") && segments.size() == 1 && request.method == "POST")
        return createFolder(request, to);
    if (segments.size() != 2)
        return std::nullopt;
    if (area == QLatin1String("folders") && request.method == "PATCH")
        return editFolder(request, to, id);
    if (area == QLatin1String("tracks") && request.method == "PATCH")
        return editTrack(request, to, id);
    if (request.method == "DELETE") {
        Json& list = area == QLatin1String("folders") ? data.folders : data.tracks;
        const Json* record = findById(list, id);
        requireWrite(to, area == QLatin1String("folders") ? std::optional(id) : textIn(*record, "folderId"));
        removeById(list, id);
        return noContent();
    }
    return std::nullopt;
}

// ---- folders and songs ------------------------------------------------------------------------------

Json PeerLibraryModel::makeFolder(const std::string& owner, const std::string& name, const std::optional<std::string>& parentId)
{
    Json folder{{"id", nextId("f")}, {"userId", owner}};
    if (parentId)
        folder["parentId"] = *parentId;
    folder["name"] = name;
    folder["sortOrder"] = static_cast<double>(m_users[owner].folders.size() + 1);
    folder["createdAt"] = nextTime();
    m_users[owner].folders.push_back(folder);
    return folder;
}

void PeerLibraryModel::requireFolder(const std::string& owner, const std::string& folderId, const char* field) const
{
    const auto it = m_users.find(owner);
    if (it == m_users.end() || !findById(it->second.folders, folderId))
        peerRefuse(404, field, "There is no folder \"" + folderId + "\" (\"" + field + "\").");
}

PeerHttpAnswer PeerLibraryModel::createFolder(const PeerHttpRequest& request, const Target& to)
{
    const PeerBody body = PeerBody::of(request);
    body.allowOnly({"name", "parentId"});
    const std::string name = body.name("name");
    const std::optional<std::string> parentId = body.clearableText("parentId").value_or(std::nullopt);
    if (parentId)
        requireFolder(to.owner, *parentId, "parentId");
    requireWrite(to, parentId);
    return jsonAnswer(201, makeFolder(to.owner, name, parentId));
}

PeerHttpAnswer PeerLibraryModel::editFolder(const PeerHttpRequest& request, const Target& to, const std::string& folderId)
{
    const PeerBody body = PeerBody::of(request);
    body.allowOnly({"name", "parentId", "sortOrder", "targetBpm", "artText", "artHue"});
    const auto name = body.optionalName("name");
    const auto parentId = body.clearableText("parentId");
    const auto sortOrder = body.optionalNumber("sortOrder");
    const auto targetBpm = body.clearableNumber("targetBpm");
    const auto artText = body.clearableText("artText");
    const auto artHue = body.clearableInteger("artHue");
    if (artText && *artText && QString::fromStdString(**artText).size() > kPeerMaxNameLength)
        peerRefuse(400, "artText", "\"artText\" is too long.");
    UserData& data = m_users[to.owner];
    requireWrite(to, folderId);
    if (parentId && *parentId) {
        requireFolder(to.owner, **parentId, "parentId");
        // The new parent may be neither the folder itself nor a folder below it.
        std::set<std::string> seen;
        for (std::optional<std::string> at = **parentId; at && seen.insert(*at).second;) {
            if (*at == folderId)
                peerRefuse(409, "parentId", "A folder cannot go inside itself or a folder below it (\"parentId\").");
            const Json* above = findById(data.folders, *at);
            at = above ? textIn(*above, "parentId") : std::nullopt;
        }
    }
    if (parentId)
        requireWrite(to, *parentId);
    Json& folder = *findById(data.folders, folderId);
    if (name)
        folder["name"] = *name;
    apply(folder, "parentId", parentId);
    if (sortOrder)
        folder["sortOrder"] = *sortOrder;
    apply(folder, "targetBpm", targetBpm);
    apply(folder, "artText", artText);
    apply(folder, "artHue", artHue);
    return jsonAnswer(200, folder);
}

PeerHttpAnswer PeerLibraryModel::editTrack(const PeerHttpRequest& request, const Target& to, const std::string& trackId)
{
    const PeerBody body = PeerBody::of(request);
    body.allowOnly({"title", "folderId", "manualBpm", "targetBpm", "sortOrder"});
    const auto title = body.optionalName("title");
    const auto folderId = body.clearableText("folderId");
    const auto manualBpm = body.clearableNumber("manualBpm");
    const auto targetBpm = body.clearableNumber("targetBpm");
    const auto sortOrder = body.optionalNumber("sortOrder");
    UserData& data = m_users[to.owner];
    if (folderId && *folderId)
        requireFolder(to.owner, **folderId, "folderId");
    requireWrite(to, textIn(*findById(data.tracks, trackId), "folderId"));
    if (folderId)
        requireWrite(to, *folderId);
    Json& track = *findById(data.tracks, trackId);
    if (title)
        track["title"] = *title;
    apply(track, "folderId", folderId);
    apply(track, "manualBpm", manualBpm);
    apply(track, "targetBpm", targetBpm);
    if (sortOrder)
        track["sortOrder"] = *sortOrder;
    return jsonAnswer(200, track);
}

PeerHttpAnswer PeerLibraryModel::upload(const PeerHttpRequest& request, const Target& to)
{
    const auto named = std::find_if(request.parts.begin(), request.parts.end(),
                                    [](const PeerMultipartPart& part) { return part.name == QLatin1String("file"); });
    if (named != request.parts.end()) {
        const auto scripted = m_scriptedUploads.find(named->fileName.value_or(QString()));
        if (scripted != m_scriptedUploads.end() && !scripted->second.empty()) {
            PeerHttpAnswer answer = std::move(scripted->second.front());
            scripted->second.pop_front();
            return answer;
        }
    }
    std::optional<std::string> folderId;
    if (const auto part = peerPart(request, QStringLiteral("folderId")); part && !part->isEmpty())
        folderId = part->toStdString();
    std::optional<double> sortOrder;
    if (const auto part = peerPart(request, QStringLiteral("sortOrder"))) {
        bool ok = false;
        sortOrder = part->trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(*sortOrder))
            peerRefuse(400, "sortOrder", "\"sortOrder\" must be a number.");
    }
    const PeerMultipartPart& file = peerAudioPart(request, QStringLiteral("file"));
    if (folderId)
        requireFolder(to.owner, *folderId, "folderId");
    requireWrite(to, folderId);
    const std::string sha = PeerBlobStore::hashOf(file.data);
    UserData& data = m_users[to.owner];
    for (const Json& track : data.tracks) {
        if (track.value("blobSha", std::string()) == sha)
            return jsonAnswer(200, track);
    }
    if (m_blobs && !m_blobs->put(file.data))
        return message(500, "The file could not be stored");
    Json track{{"source", "upload"}, {"id", nextId("t")}, {"userId", to.owner}};
    if (folderId)
        track["folderId"] = *folderId;
    track["sortOrder"] = sortOrder.value_or(static_cast<double>(data.tracks.size() + 1));
    QString title = file.fileName.value_or(QStringLiteral("upload")).trimmed().left(kPeerMaxNameLength);
    track["title"] = (title.isEmpty() ? QStringLiteral("upload") : title).toStdString();
    track["createdAt"] = nextTime();
    track["blobSha"] = sha;
    if (m_blobs) {
        if (const auto length = PeerBlobStore::wavDurationMs(file.data))
            track["durationMs"] = *length;
    }
    data.tracks.push_back(track);
    return jsonAnswer(201, track);
}

PeerHttpAnswer PeerLibraryModel::reanalyze(const std::string& owner, const QString& area, const std::string& id)
{
    UserData& data = m_users[owner];
    std::vector<std::string> songs;
    if (area == QLatin1String("tracks"))
        songs.push_back(id);
    else if (area == QLatin1String("folders"))
        songs = folderTrackIds(owner, id);
    else
        songs = folderTrackIds(owner, std::nullopt);
    if (m_reanalysisRunning)
        return message(409, "A re-analysis is already running");
    std::int64_t uploaded = 0;
    for (const std::string& song : songs)
        if (const Json* entry = findById(data.tracks, song); entry && entry->value("source", std::string()) == "upload")
            ++uploaded;
    return jsonAnswer(202, Json{{"trackCount", uploaded}});
}

PeerHttpAnswer PeerLibraryModel::erase(const std::string& owner)
{
    UserData& data = m_users[owner];
    const Json counts{{"folders", data.folders.size()}, {"tracks", data.tracks.size()}};
    data.folders = Json::array();
    data.tracks = Json::array();
    return jsonAnswer(200, counts);
}

PeerHttpAnswer PeerLibraryModel::folderArt(const PeerHttpRequest& request, const std::string& owner, const std::string& folderId,
                                           const QString& route)
{
    if (route == QLatin1String("art-ai")) {
        const PeerBody body = PeerBody::of(request);
        body.allowOnly({"text"});
        const auto text = body.clearableText("text");
        if (!text)
            peerRefuse(400, "text", "\"text\" is required (null draws from the folder's name).");
        if (*text && QString::fromStdString(**text).size() > kPeerMaxNameLength)
            peerRefuse(400, "text", "\"text\" is too long.");
        Json* folder = findById(m_users[owner].folders, folderId);
        (*folder)["artAi"] = "pending";
        return jsonAnswer(202, *folder);
    }
    if (request.method == "DELETE") {
        Json* folder = findById(m_users[owner].folders, folderId);
        folder->erase("artImageUrl");
        folder->erase("artImageAi");
        return jsonAnswer(200, *folder);
    }
    const PeerMultipartPart& picture = peerImagePart(request);
    std::string address;
    if (m_blobs) {
        // Kept by its hash, which the address carries: a new picture gets a new address, and the
        // address still finds its picture after a restart.
        const std::optional<std::string> sha = m_blobs->put(picture.data);
        if (!sha)
            return message(500, "The picture could not be stored");
        const QByteArray type = *peerPictureType(picture.data);
        address = "/art/" + folderId + "-" + *sha + "." + (type == "image/jpeg" ? std::string("jpg") : type.mid(6).toStdString());
    } else {
        address = "/art/" + folderId + "-" + nextId("a") + ".png";
    }
    Json* folder = findById(m_users[owner].folders, folderId);
    (*folder)["artImageUrl"] = address;
    (*folder)["artImageAi"] = false;
    folder->erase("artAi");
    return jsonAnswer(200, *folder);
}

PeerHttpAnswer PeerLibraryModel::folderPicture(const QByteArray& name) const
{
    // "<folder>-<sha>.<extension>": the hash names the picture.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray sha = dot >= 64 ? name.mid(dot - 64, 64) : QByteArray();
    const bool hex = sha.size() == 64 && std::all_of(sha.begin(), sha.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    const std::optional<QByteArray> bytes = hex ? m_blobs->bytes(sha.toStdString()) : std::nullopt;
    const std::optional<QByteArray> type = bytes ? peerPictureType(*bytes) : std::nullopt;
    if (!type)
        return message(404, "Not found");
    return PeerHttpAnswer{.status = 200, .body = *bytes, .headers = {{"Content-Type", *type}, {"Cache-Control", "max-age=31536000, immutable"}}};
}

PeerHttpAnswer PeerLibraryModel::syncFolder(const std::string& owner, const std::string& folderId)
{
    Json* folder = findById(m_users[owner].folders, folderId);
    std::string state = "ok";
    if (auto scripted = m_scriptedSyncs.find(folderId); scripted != m_scriptedSyncs.end() && !scripted->second.empty()) {
        state = scripted->second.front();
        scripted->second.pop_front();
    }
    // The folder keeps its songs; it only learns how the sync went.
    (*folder)["syncState"] = state == "unavailable" ? "unavailable" : "ok";
    if (state != "unavailable")
        (*folder)["syncedAt"] = nextTime();
    return jsonAnswer(200, Json{{"state", state}});
}

PeerHttpAnswer PeerLibraryModel::shared(const PeerHttpRequest& request, const std::string& user, const std::string& owner)
{
    if (request.method != "GET")
        return message(405, "Method not allowed");
    const auto room = request.queryValue(QStringLiteral("roomId"));
    if (!room || room->isEmpty())
        peerRefuse(400, "roomId", "\"roomId\" is required.");
    const auto access = owner == user ? std::nullopt : accessOf(owner, room->toStdString(), user);
    if (!access || !mayRead(owner, room->toStdString(), user))
        return message(403, "Not shared here");
    return jsonAnswer(200, Json{{"access", *access}, {"library", sharedView(owner, *access)}});
}

// ---- copies -----------------------------------------------------------------------------------------

PeerHttpAnswer PeerLibraryModel::copy(const PeerHttpRequest& request, const std::string& user)
{
    const PeerBody body = PeerBody::of(request);
    body.allowOnly({"items", "sourceOwnerId", "destOwnerId", "destFolderId", "roomId"});
    const Json& items = body.array("items");
    const std::string source = body.text("sourceOwnerId");
    const std::string dest = body.text("destOwnerId");
    const std::optional<std::string> destFolder = body.optionalText("destFolderId");
    const std::string roomId = body.optionalText("roomId").value_or(std::string());
    // Every item is checked before anything is copied.
    struct Item {
        bool folder;
        std::string id;
    };
    std::vector<Item> wanted;
    for (const Json& item : items) {
        const auto kind = item.is_object() ? textIn(item, "kind") : std::nullopt;
        const auto id = item.is_object() ? textIn(item, "id") : std::nullopt;
        if (!kind || (*kind != "song" && *kind != "folder") || !id)
            peerRefuse(400, "items", "Each of \"items\" needs a \"kind\" (\"song\" or \"folder\") and an \"id\".");
        wanted.push_back({*kind == "folder", *id});
    }
    if (destFolder)
        requireFolder(dest, *destFolder, "destFolderId");
    // Reading the source and writing the destination are checked for the caller like every write.
    if (!mayRead(source, roomId, user) || !mayWriteIn(dest, destFolder, roomId, user))
        return message(403, "Not allowed");
    const UserData from = m_users[source]; // a copy: copying into the same library reads what was there
    for (const Item& item : wanted) {
        const Json* found = findById(item.folder ? from.folders : from.tracks, item.id);
        if (!found)
            peerRefuse(404, "items", "There is no " + std::string(item.folder ? "folder" : "song") + " \"" + item.id + "\" to copy (\"items\").");
        const bool readable = item.folder ? mayReadFolder(source, item.id, roomId, user) : mayReadTrack(*found, roomId, user);
        if (!readable)
            return message(403, "Not allowed");
    }
    UserData& to = m_users[dest];
    std::int64_t tracks = 0, folders = 0;
    // A song is there already when the destination folder holds one of its title; a folder when it
    // holds a folder of its name (its content is merged then).
    std::function<void(const Json&, const std::optional<std::string>&)> copySong = [&](const Json& song, const std::optional<std::string>& into) {
        for (const Json& there : to.tracks)
            if (textIn(there, "folderId") == into && there.value("title", std::string()) == song.value("title", std::string()))
                return;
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
    std::function<void(const Json&, const std::optional<std::string>&)> copyFolder = [&](const Json& folder, const std::optional<std::string>& into) {
        const std::string sourceId = folder.value("id", std::string());
        std::optional<std::string> target;
        for (const Json& there : to.folders)
            if (textIn(there, "parentId") == into && there.value("name", std::string()) == folder.value("name", std::string()))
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
        for (const Json& song : from.tracks)
            if (textIn(song, "folderId") == sourceId)
                copySong(song, target);
        for (const Json& child : from.folders)
            if (textIn(child, "parentId") == sourceId)
                copyFolder(child, target);
    };
    for (const Item& item : wanted) {
        const Json& found = *findById(item.folder ? from.folders : from.tracks, item.id);
        if (item.folder)
            copyFolder(found, destFolder);
        else
            copySong(found, destFolder);
    }
    return jsonAnswer(200, Json{{"copied", Json{{"tracks", tracks}, {"folders", folders}}}});
}

// ---- playlists --------------------------------------------------------------------------------------

std::optional<PeerHttpAnswer> PeerLibraryModel::playlistRoute(const PeerHttpRequest& request, const std::string& user,
                                                              const QStringList& segments)
{
    // Only the routes the model keeps; the others pass on.
    const QByteArray& method = request.method;
    const bool itemRoute = segments.value(2) == QLatin1String("items");
    if (segments.size() == 3 && segments[2] == QLatin1String("play") && method == "POST")
        return playInRoom(request, user, segments[1].toStdString());
    const bool known = (segments.size() == 1 && (method == "GET" || method == "POST"))
        || (segments.size() == 2 && (method == "PATCH" || method == "DELETE"))
        || (segments.size() == 3 && itemRoute && method == "POST")
        || (segments.size() == 4 && itemRoute && (method == "PATCH" || method == "DELETE"));
    if (!known)
        return std::nullopt;
    const PeerBody body = PeerBody::of(request);
    if (segments.size() == 1 && method == "GET") {
        const auto owner = request.queryValue(QStringLiteral("ownerId"));
        if (!owner)
            return jsonAnswer(200, playlists(user));
        const auto room = request.queryValue(QStringLiteral("roomId"));
        if (!room)
            peerRefuse(400, "roomId", "\"ownerId\" and \"roomId\" go together.");
        const std::string ownerId = owner->toStdString();
        if (!mayRead(ownerId, room->toStdString(), user))
            return message(403, "Not shared here");
        // A member sees the songs of the playlists that lie in what is shared with them.
        Json lists = playlists(ownerId);
        for (Json& playlist : lists) {
            Json& items = playlist["items"];
            items.erase(std::remove_if(items.begin(), items.end(),
                                       [&](const Json& item) { return !mayReadTrack(item.value("track", Json::object()), room->toStdString(), user); }),
                        items.end());
        }
        return jsonAnswer(200, lists);
    }
    if (segments.size() == 1) {
        body.allowOnly({"name"});
        const std::string id = addPlaylist(user, body.name("name"));
        return jsonAnswer(201, *findById(m_users[user].playlists, id));
    }
    Json* playlist = findById(m_users[user].playlists, segments.value(1).toStdString());
    if (!playlist)
        return message(404, "Playlist not found");
    if (segments.size() == 2 && method == "PATCH") {
        body.allowOnly({"name"});
        if (const auto name = body.optionalName("name"))
            (*playlist)["name"] = *name;
        (*playlist)["updatedAt"] = nextTime();
        return jsonAnswer(200, *playlist);
    }
    if (segments.size() == 2) {
        removeById(m_users[user].playlists, segments[1].toStdString());
        return noContent();
    }
    Json& items = (*playlist)["items"];
    if (segments.size() == 3) {
        body.allowOnly({"trackId"});
        const std::optional<Json> song = track(user, body.text("trackId"));
        if (!song)
            return jsonAnswer(404, Json{{"code", "track_not_found"}, {"message", "That song is not in your library (\"trackId\")."}, {"field", "trackId"}});
        double last = 0;
        for (const Json& item : items)
            last = std::max(last, item.value("position", 0.0));
        items.push_back(Json{{"id", nextId("i")},
                             {"playlistId", (*playlist)["id"]},
                             {"position", last + 1},
                             {"track", *song},
                             {"createdAt", nextTime()}});
        (*playlist)["updatedAt"] = nextTime();
        return jsonAnswer(200, *playlist);
    }
    Json* item = findById(items, segments[3].toStdString());
    if (!item)
        return message(404, "Item not found");
    if (method == "PATCH") {
        body.allowOnly({"position"});
        (*item)["position"] = body.number("position");
    } else {
        removeById(items, segments[3].toStdString());
    }
    (*playlist)["updatedAt"] = nextTime();
    return jsonAnswer(200, *playlist);
}

} // namespace fc::test
