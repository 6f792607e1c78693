// The library and playlist routes: folders and songs, uploads, pictures and syncs, copies, and
// playlists with their items.

#include "peer/models/library_model.h"

#include "peer/models/library_records.h"
#include "peer/models/room_model.h"
#include "peer/store/blob_store.h"
#include "protocol/track.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace fc::test {

using namespace library_records;

namespace {

// The path's segments after "/api/", each percent-decoded on its own so an encoded "/" stays inside.
QStringList segmentsOf(const QByteArray& rawPath)
{
    // Splitting happens before decoding: "/api/folders/a%2Fb" gives "folders" and "a/b". The loop
    // starts at 2 to skip the empty text before the first slash and "api". A trailing slash leaves
    // an empty last segment, which counts in the size tests of the routes.
    QStringList out;
    const QList<QByteArray> raw = rawPath.split('/');
    for (qsizetype i = 2; i < raw.size(); ++i) // "", "api", ...
        out.append(QString::fromUtf8(QByteArray::fromPercentEncoding(raw[i])));
    return out;
}

} // namespace

// An empty result means the request is not for this model and passes on. The route is worked out
// from path and method alone first, then the caller, then whose library is written, and only then
// the record, so each later step can rely on the ones before it.
std::optional<PeerHttpAnswer> PeerLibraryModel::answer(const PeerHttpRequest& request)
{
    // Pictures are answered ahead of the caller check, so this GET needs no sign-in. The 5 drops
    // "/art/". Without a blob store there are no bytes to serve and the request passes on.
    if (request.method == "GET" && request.rawPath.startsWith("/art/") && m_blobs)
        return folderPicture(request.rawPath.mid(5));
    if (!request.rawPath.startsWith("/api/"))
        return std::nullopt;
    // The segments are mostly read with value(), which gives an empty string past the end, so
    // short paths fail the comparisons without a size test. Plain indexing is used only behind a
    // size test.
    const QStringList segments = segmentsOf(request.rawPath);
    const QString area = segments.value(0);
    const bool eraseRoute = area == QLatin1String("library") && segments.size() == 1 && request.method == "DELETE";
    const bool artRoute = area == QLatin1String("folders") && segments.size() == 3
        && ((segments[2] == QLatin1String("art-image") && (request.method == "POST" || request.method == "DELETE"))
            || (segments[2] == QLatin1String("art-ai") && request.method == "POST"));
    // The last segment names the action: "/api/library/reanalyze-bpm" has two segments,
    // "/api/tracks/<id>/reanalyze-bpm" has three. With m_answersReanalysis off, these paths are no
    // re-analysis routes and pass on.
    const bool reanalysisRoute = m_answersReanalysis && request.method == "POST"
        && segments.value(segments.size() - 1) == QLatin1String("reanalyze-bpm")
        && ((area == QLatin1String("library") && segments.size() == 2)
            || ((area == QLatin1String("folders") || area == QLatin1String("tracks")) && segments.size() == 3));
    const bool copyRoute = area == QLatin1String("library") && segments.size() == 2 && segments[1] == QLatin1String("copy")
        && request.method == "POST";
    // For "library" only the listed forms are taken; a plain GET of "/api/library" passes on.
    // Everything under "folders" and "tracks" is claimed here and narrowed again below.
    const bool libraryRoute = area == QLatin1String("folders") || area == QLatin1String("tracks")
        || area == QLatin1String("upload") || eraseRoute || reanalysisRoute || copyRoute
        || (area == QLatin1String("library") && segments.value(1) == QLatin1String("shared") && segments.size() == 3);
    const bool isPlaylist = area == QLatin1String("playlists") && segments.value(1) != QLatin1String("spotify")
        && segments.value(1) != QLatin1String("appleMusic");
    if (!libraryRoute && !isPlaylist)
        return std::nullopt;
    // With m_answersSync off this is false, and the three-segment sync path then passes on in the
    // test that follows.
    const bool syncRoute = area == QLatin1String("folders") && segments.size() == 3 && segments[2] == QLatin1String("sync")
        && request.method == "POST" && m_answersSync;
    // Routes the model does not keep pass on.
    if ((area == QLatin1String("folders") || area == QLatin1String("tracks")) && segments.size() > 2 && !artRoute && !syncRoute
        && !reanalysisRoute)
        return std::nullopt;

    // Asked only once the route is known to be kept here, so a signed-out request for some other
    // route passes on and does not get a 401 from this model.
    const std::optional<std::string> user = caller(request);
    if (!user)
        return message(401, "Not signed in");
    if (isPlaylist)
        return playlistRoute(request, *user, segments);
    if (eraseRoute)
        return erase(*user);
    // A copy names its source and destination owners in the body, so it goes round writeTarget and
    // does its own access checks.
    if (copyRoute)
        return copy(request, *user);
    // The library-wide re-analysis always takes the caller's own library.
    if (reanalysisRoute && area == QLatin1String("library"))
        return reanalyze(*user, area, {});
    if (area == QLatin1String("library"))
        return shared(request, *user, segments.value(2).toStdString());

    // The result holds either a finished refusal or the library to write to. The reference taken
    // from it below stays valid because this variable lives until the method returns.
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
    // The handlers below dereference findById for this id without testing for null. This check and
    // the one for songs are what make that hold, so a handler for an existing record has to be
    // called after them.
    if (segments.size() >= 2 && area == QLatin1String("folders") && !findById(data.folders, id))
        return message(404, "Folder not found");
    if (segments.size() >= 2 && area == QLatin1String("tracks") && !findById(data.tracks, id))
        return message(404, "Song not found");
    // requireWrite gives nothing back to test: the code counts on it not returning when the write
    // is refused. It therefore has to come before the handler, which changes the folder straight
    // away.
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
    // Past this point only "/api/<area>/<id>" is left. A GET of "/api/folders", for example,
    // reaches this line and passes on.
    if (segments.size() != 2)
        return std::nullopt;
    if (area == QLatin1String("folders") && request.method == "PATCH")
        return editFolder(request, to, id);
    if (area == QLatin1String("tracks") && request.method == "PATCH")
        return editTrack(request, to, id);
    // A folder is checked by its own id, a song by the folder that holds it, or by none when it
    // lies at the top. The check comes before the removal because the record pointer refers into
    // the list that removeById changes.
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
    // The new folder's place is the count before it is added, plus one: with two folders held it
    // gets 3. The stored record is a copy, so changing the returned one does not change the
    // library.
    Json folder{{"id", nextId("f")}, {"userId", owner}};
    if (parentId)
        folder["parentId"] = *parentId;
    folder["name"] = name;
    folder["sortOrder"] = static_cast<double>(m_users[owner].folders.size() + 1);
    folder["createdAt"] = nextTime();
    m_users[owner].folders.push_back(folder);
    return folder;
}

// Looks the owner up with find, so an unknown owner gets the same 404 as an unknown folder and no
// empty library is created for them. The field name tells the client which key of its request was
// wrong.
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
    // A clearable key has an outer optional for "was it sent" and an inner one for "was it null".
    // A new folder has nothing to clear, so both cases collapse into one: leaving parentId out and
    // sending null each create the folder at the top level.
    const std::optional<std::string> parentId = body.clearableText("parentId").value_or(std::nullopt);
    if (parentId)
        requireFolder(to.owner, *parentId, "parentId");
    requireWrite(to, parentId);
    return jsonAnswer(201, makeFolder(to.owner, name, parentId));
}

// Every key is read and every check made before the first change to the record, so a refused
// request leaves the folder as it was. New keys should keep to that order.
PeerHttpAnswer PeerLibraryModel::editFolder(const PeerHttpRequest& request, const Target& to, const std::string& folderId)
{
    const PeerBody body = PeerBody::of(request);
    body.allowOnly({"name", "parentId", "sortOrder", "targetBpm", "artText", "artHue"});
    // The clearable keys have three outcomes, which apply carries out below: not sent leaves the
    // stored key alone, null removes it, and a value replaces it. The optional keys can only be
    // left alone or replaced.
    const auto name = body.optionalName("name");
    const auto parentId = body.clearableText("parentId");
    const auto sortOrder = body.optionalNumber("sortOrder");
    const auto targetBpm = body.clearableNumber("targetBpm");
    const auto artText = body.clearableText("artText");
    const auto artHue = body.clearableInteger("artHue");
    // The length is taken from the QString, in UTF-16 units, and not from the UTF-8 bytes: an "é"
    // counts as one here though it takes two bytes in the std::string.
    if (artText && *artText && QString::fromStdString(**artText).size() > kPeerMaxNameLength)
        peerRefuse(400, "artText", "\"artText\" is too long.");
    UserData& data = m_users[to.owner];
    requireWrite(to, folderId);
    if (parentId && *parentId) {
        requireFolder(to.owner, **parentId, "parentId");
        // The new parent may be neither the folder itself nor a folder below it.
        std::set<std::string> seen;
        // Climbs from the new parent through the parentId keys. With A holding B and B holding C,
        // moving A into C visits C, B, then A and is refused; moving C into A visits only A and
        // ends at the top. The set stops the climb if stored parents ever form a ring, which would
        // otherwise loop forever.
        for (std::optional<std::string> at = **parentId; at && seen.insert(*at).second;) {
            if (*at == folderId)
                peerRefuse(409, "parentId", "A folder cannot go inside itself or a folder below it (\"parentId\").");
            const Json* above = findById(data.folders, *at);
            at = above ? textIn(*above, "parentId") : std::nullopt;
        }
    }
    // A move needs write access at both ends: the folder itself was checked above, the new place
    // is checked here. Sending null asks for access to the top level.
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
    // Existence is checked before access, so an unknown folder answers 404 even where the caller
    // could not write.
    if (folderId && *folderId)
        requireFolder(to.owner, **folderId, "folderId");
    // The song's present folder is checked even when it is not being moved, since any edit is a
    // write there. For a move the new folder must allow writing too.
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

// Takes a scripted answer if one is waiting; otherwise checks the fields, then looks for the same
// content in the library, and only then stores bytes and record.
PeerHttpAnswer PeerLibraryModel::upload(const PeerHttpRequest& request, const Target& to)
{
    const auto named = std::find_if(request.parts.begin(), request.parts.end(),
                                    [](const PeerMultipartPart& part) { return part.name == QLatin1String("file"); });
    if (named != request.parts.end()) {
        const auto scripted = m_scriptedUploads.find(named->fileName.value_or(QString()));
        // Scripted answers are queued per file name and used up one by one, before any field is
        // checked and without storing a song. With two queued for a name, the third upload of that
        // name goes through the normal path. The answer is moved out before its slot is popped.
        if (scripted != m_scriptedUploads.end() && !scripted->second.empty()) {
            PeerHttpAnswer answer = std::move(scripted->second.front());
            scripted->second.pop_front();
            return answer;
        }
    }
    // An empty folderId part counts as not sent, so the song goes to the top level.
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
    // The hash of the bytes decides whether the library already has the song. If it does, the held
    // record comes back unchanged with 200, and the folder, order and file name of this request
    // are ignored; a new song answers 201.
    const std::string sha = PeerBlobStore::hashOf(file.data);
    UserData& data = m_users[to.owner];
    for (const Json& track : data.tracks) {
        if (track.value("blobSha", std::string()) == sha)
            return jsonAnswer(200, track);
    }
    // The bytes are stored before the record is built, so a failed write leaves no song pointing
    // at missing data. Without a store the song is still recorded, with its hash but no duration.
    if (m_blobs && !m_blobs->put(file.data))
        return message(500, "The file could not be stored");
    Json track{{"source", "upload"}, {"id", nextId("t")}, {"userId", to.owner}};
    if (folderId)
        track["folderId"] = *folderId;
    track["sortOrder"] = sortOrder.value_or(static_cast<double>(data.tracks.size() + 1));
    // Trimming comes before cutting to the limit, so leading blanks do not use up the allowed
    // length. A missing name and one made only of blanks both end as "upload".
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
    // The running flag is tested after the songs are collected but before anything is counted, so
    // it refuses a song, a folder and the whole library alike.
    if (m_reanalysisRunning)
        return message(409, "A re-analysis is already running");
    // Only songs whose source is "upload" count: three songs with one from another source answer
    // 2. The songs themselves are not changed.
    std::int64_t uploaded = 0;
    for (const std::string& song : songs)
        if (const Json* entry = findById(data.tracks, song); entry && entry->value("source", std::string()) == "upload")
            ++uploaded;
    return jsonAnswer(202, Json{{"trackCount", uploaded}});
}

PeerHttpAnswer PeerLibraryModel::erase(const std::string& owner)
{
    UserData& data = m_users[owner];
    // The counts have to be taken before the lists are emptied. The lists become empty arrays
    // rather than null, so they still read as JSON lists. Playlists are left alone.
    const Json counts{{"folders", data.folders.size()}, {"tracks", data.tracks.size()}};
    data.folders = Json::array();
    data.tracks = Json::array();
    return jsonAnswer(200, counts);
}

// Relies on answer() having found the folder and checked write access; the lookups here are not
// tested for null.
PeerHttpAnswer PeerLibraryModel::folderArt(const PeerHttpRequest& request, const std::string& owner, const std::string& folderId,
                                           const QString& route)
{
    if (route == QLatin1String("art-ai")) {
        const PeerBody body = PeerBody::of(request);
        body.allowOnly({"text"});
        const auto text = body.clearableText("text");
        // The key must be sent, but its value may be null. The code below reads the inner value at
        // once, so it depends on peerRefuse not returning.
        if (!text)
            peerRefuse(400, "text", "\"text\" is required (null draws from the folder's name).");
        if (*text && QString::fromStdString(**text).size() > kPeerMaxNameLength)
            peerRefuse(400, "text", "\"text\" is too long.");
        Json* folder = findById(m_users[owner].folders, folderId);
        (*folder)["artAi"] = "pending";
        return jsonAnswer(202, *folder);
    }
    if (request.method == "DELETE") {
        // Erasing a key that is not there does nothing, so deleting the picture of a folder
        // without one still answers 200 with the folder.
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
        // The extension comes from the bytes: "image/jpeg" becomes "jpg", and for other types the
        // 6 characters of "image/" are cut, so "image/png" gives "png". The dereference relies on
        // peerImagePart having let through only data with a known type.
        const QByteArray type = *peerPictureType(picture.data);
        address = "/art/" + folderId + "-" + *sha + "." + (type == "image/jpeg" ? std::string("jpg") : type.mid(6).toStdString());
    } else {
        // With no store there is no hash to use, so a fresh id keeps each upload's address
        // different.
        address = "/art/" + folderId + "-" + nextId("a") + ".png";
    }
    Json* folder = findById(m_users[owner].folders, folderId);
    (*folder)["artImageUrl"] = address;
    (*folder)["artImageAi"] = false;
    // An uploaded picture replaces a drawing that was still pending, so its marker goes.
    folder->erase("artAi");
    return jsonAnswer(200, *folder);
}

PeerHttpAnswer PeerLibraryModel::folderPicture(const QByteArray& name) const
{
    // "<folder>-<sha>.<extension>": the hash names the picture.
    const qsizetype dot = name.lastIndexOf('.');
    // Read from the end, so dashes or dots in the folder id do not matter. For "f1-<64
    // digits>.png" the dot is at 67 and the hash starts at 3. No dot, or fewer than 64 characters
    // before it, leaves the hash empty and ends in 404. The folder id and extension are not
    // compared with anything.
    const QByteArray sha = dot >= 64 ? name.mid(dot - 64, 64) : QByteArray();
    const bool hex = sha.size() == 64 && std::all_of(sha.begin(), sha.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    const std::optional<QByteArray> bytes = hex ? m_blobs->bytes(sha.toStdString()) : std::nullopt;
    // The type is taken from the stored bytes, not from the extension asked for. The same store
    // holds songs, and a hash whose bytes have no picture type answers 404.
    const std::optional<QByteArray> type = bytes ? peerPictureType(*bytes) : std::nullopt;
    if (!type)
        return message(404, "Not found");
    // Caching for good is right here because the address contains the hash: other bytes would have
    // another address.
    return PeerHttpAnswer{.status = 200, .body = *bytes, .headers = {{"Content-Type", *type}, {"Cache-Control", "max-age=31536000, immutable"}}};
}

PeerHttpAnswer PeerLibraryModel::syncFolder(const std::string& owner, const std::string& folderId)
{
    Json* folder = findById(m_users[owner].folders, folderId);
    std::string state = "ok";
    // Each sync uses up one scripted state for this folder; once none are left, syncs answer "ok"
    // again.
    if (auto scripted = m_scriptedSyncs.find(folderId); scripted != m_scriptedSyncs.end() && !scripted->second.empty()) {
        state = scripted->second.front();
        scripted->second.pop_front();
    }
    // The folder keeps its songs; it only learns how the sync went.
    (*folder)["syncState"] = state == "unavailable" ? "unavailable" : "ok";
    // A failed sync leaves syncedAt as it was, so it keeps the time of the last one that worked.
    // The answer carries the scripted state word for word, while the folder keeps only
    // "unavailable" or "ok".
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
    // Owners asking for their own library get no access value and so a 403: this route is only for
    // what others share. Both the access and the read right must hold before the view is built.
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
    // Gathers the items in checked form first, so the later passes need not look at the raw JSON
    // again.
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
    // The snapshot also keeps the references handed to copySong and copyFolder valid while the
    // destination lists grow, and it ends the recursion when a folder is copied into itself: the
    // new folder is not in the snapshot, so it is not copied again.
    const UserData from = m_users[source]; // a copy: copying into the same library reads what was there
    // All items are looked up and checked for reading before the first is copied, so one bad item
    // means that nothing is written.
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
        // Searches the live destination, so songs added earlier in this request count too: two
        // songs of one title sent to the same folder give one copy. Two empty folder ids compare
        // equal, which covers the top level.
        for (const Json& there : to.tracks)
            if (textIn(there, "folderId") == into && there.value("title", std::string()) == song.value("title", std::string()))
                return;
        // Starts from the whole record, so the title, the hash and the other keys come along; only
        // the id, the owner and the folder are replaced. The stored bytes are shared through the
        // hash.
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
    // Held in a std::function so that it can call itself for subfolders. If the destination has
    // "Rock" with one of the source's two songs, copying "Rock" adds one song and no folder.
    std::function<void(const Json&, const std::optional<std::string>&)> copyFolder = [&](const Json& folder, const std::optional<std::string>& into) {
        const std::string sourceId = folder.value("id", std::string());
        std::optional<std::string> target;
        for (const Json& there : to.folders)
            if (textIn(there, "parentId") == into && there.value("name", std::string()) == folder.value("name", std::string()))
                target = there.value("id", std::string());
        if (!target) {
            // A new folder is built from its name alone, so a target tempo or art set on the
            // source folder does not come along, unlike a song's keys.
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
        // The recursion ends because folders form a tree, which editFolder keeps by refusing to
        // move a folder below itself.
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
    // Tested before the body is read, so a request for some other playlist route passes on without
    // being refused for its body.
    const bool known = (segments.size() == 1 && (method == "GET" || method == "POST"))
        || (segments.size() == 2 && (method == "PATCH" || method == "DELETE"))
        || (segments.size() == 3 && itemRoute && method == "POST")
        || (segments.size() == 4 && itemRoute && (method == "PATCH" || method == "DELETE"));
    if (!known)
        return std::nullopt;
    const PeerBody body = PeerBody::of(request);
    if (segments.size() == 1 && method == "GET") {
        // Without ownerId the caller gets their own playlists and a roomId is not looked at. With
        // ownerId the room is required, since access is judged within it.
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
        // Works on a copy, so hiding items does not touch the owner's playlists. A playlist stays
        // in the list even when all its items are hidden, and positions are not renumbered: 1, 2,
        // 3 without the second shows 1 and 3.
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
    // Searched among the caller's own playlists only, so the id of someone else's playlist answers
    // 404 for every change.
    Json* playlist = findById(m_users[user].playlists, segments.value(1).toStdString());
    if (!playlist)
        return message(404, "Playlist not found");
    // A PATCH without a name is accepted and still renews updatedAt.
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
        // The new item goes after the highest position, not after the count: positions 1, 2 and 5
        // give 6, and an empty playlist gives 1. Gaps left by removed items are not filled.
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
    // Only this item's position changes; the others keep theirs and the list is not sorted again.
    // Both a move and a removal fall through to the new updatedAt and answer with the whole
    // playlist.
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
