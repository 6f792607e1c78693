// Who may read and write which library where: an owner's access in a room, the folders it shows,
// the reads and writes it lets through, and the caller and the target library of a request.

#include "peer/models/library_model.h"

#include "peer/models/library_records.h"
#include "peer/models/room_model.h"

#include <algorithm>

namespace fc::test {

using namespace library_records;

// A scripted share is keyed by owner and room alone, so it gives the same answer to whichever
// viewer asks and keeps the resolver from being called. With neither a scripted share nor a
// resolver the result is empty, which the checks below take as no access.
std::optional<Json> PeerLibraryModel::accessOf(const std::string& owner, const std::string& roomId, const std::string& viewer) const
{
    if (const auto scripted = m_shares.find({owner, roomId}); scripted != m_shares.end())
        return scripted->second;
    return m_accessResolver ? m_accessResolver(owner, roomId, viewer) : std::nullopt;
}

// An empty optional means no limit at all, while an empty set means nothing is visible, and
// callers must keep the two apart. A kind other than "all" or "specific" gives the empty set.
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
    // Folders may be listed in any order, so the pass repeats until it adds nothing. With A
    // granted and the list holding C under B, then B under A, the first pass adds B, the second
    // adds C and the third ends the loop. A parent cycle ends too, because insert reports true
    // only for a new id.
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

// Tells whether anything of the owner's can be read in the room; mayReadFolder decides on a single
// folder. Grants that name no folder leave the set empty and so give no read access.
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
    // Owners pass before accessOf is asked, so a share cannot restrict them in their own library.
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
    // A track outside any folder hands on an empty folder id, so under chosen folders only the
    // owner can read it.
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
    // One writable grant is enough here, so true does not mean that a particular folder may be
    // written. writeTarget uses this as a first gate, and requireWrite settles the folder itself.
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
    // Climbs from the folder through its parents and stops at the first grant. With A granted for
    // writing and B below it granted without, a folder in B is refused although A alone would
    // allow it. The seen set ends the climb if the parents form a cycle, and a folder without a
    // grant that is not in the owner's list ends it without access.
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
    // Starts from the full library and swaps in filtered folder and track lists, so its other
    // fields pass through unchanged.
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
    // Tracks that lie in no folder are dropped here, which matches what mayReadTrack allows under
    // chosen folders.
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
    // A model without rooms answers like an unknown room, and the check comes before any queue id
    // is taken.
    if (!m_rooms || !m_rooms->room(roomId))
        peerRefuse(404, "roomId", "There is no room \"" + roomId + "\" (\"roomId\").");
    // The playlist's songs in order, each while it is still in the owner's library.
    std::vector<PeerRoomModel::ItemData> added;
    std::int64_t skipped = 0;
    for (const Json& item : playlist->value("items", Json::array())) {
        const std::string trackId = item["track"].value("id", std::string());
        const std::optional<Json> song = track(user, trackId);
        // A song gone from the library is counted and passed over, not treated as a failure: five
        // entries with two gone answer appended 3 and skipped 2, and a playlist with none left
        // still answers 200.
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
            // The ids were taken before the edit, so each is compared with the room as it is now
            // and replaced while the room already has an item of that id.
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
    // Once a Bearer token is present the request stands or falls by it: an unknown token goes to
    // the resolver, and the X-Dev-User-Id header is not tried after it.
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
    // Without either parameter the target is the caller's own library, with an empty room.
    if (!owner && !room)
        return Target{user, {}, user};
    // The refusal names the missing parameter, so ownerId alone reports roomId. The lines below
    // dereference both values and rely on peerRefuse not returning.
    if (!owner || !room)
        peerRefuse(400, owner ? "roomId" : "ownerId", "\"ownerId\" and \"roomId\" go together.");
    if (!mayWrite(owner->toStdString(), room->toStdString(), user))
        return message(403, "No write access to that library");
    return Target{owner->toStdString(), room->toStdString(), user};
}

} // namespace fc::test
