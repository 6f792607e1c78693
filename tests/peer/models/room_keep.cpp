// What the room model keeps across a restart of the development server: every room with its
// members, roles, queue and settings (snapshot), and bringing them back (restore).

#include "peer/models/room_model.h"

#include "protocol/room.h"
#include "protocol/track.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace fc::test {

using protocol::Json;

namespace {

// Writes optional values only when they hold one.
template <class T>
void putIf(Json& out, const char* key, const std::optional<T>& value)
{
    // An absent value leaves its key out of the JSON rather than writing null. StoredReader::get
    // reads both the same way, as nothing stored and nothing to note.
    if (value)
        out[key] = *value;
}

// Reads a stored room back field by field. A value of the wrong kind is read as absent and noted;
// `bad` collects what was left out, so each record is logged once.
class StoredReader {
public:
    // Keeps its own copy: what it reads may be a stand-in made for a value that was no object.
    StoredReader(Json object, std::vector<std::string>& bad)
        : m_object(object.is_object() ? std::move(object) : Json::object())
        , m_bad(bad)
    {
    }
    // The check on the stored value is picked at compile time from T. A T other than string, bool
    // or std::int64_t ends in the last branch and is read as a double, so a new kind of value
    // needs a branch of its own.
    template <class T>
    std::optional<T> get(const char* key) const
    {
        const auto it = m_object.find(key);
        // A missing key and an explicit null are both ordinary absence and are not noted. Only a
        // value that is there with the wrong kind reaches the note at the end.
        if (it == m_object.end() || it->is_null())
            return std::nullopt;
        if constexpr (std::is_same_v<T, std::string>) {
            if (it->is_string())
                return it->get<std::string>();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (it->is_boolean())
                return it->get<bool>();
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            // A whole number is required here, so a stored 1500.0 is noted as bad and not rounded.
            // The double branch below takes any number, so a speedMultiplier stored as 1 reads as
            // 1.0.
            if (it->is_number_integer())
                return it->get<std::int64_t>();
        } else {
            if (it->is_number())
                return it->get<double>();
        }
        // A const method can still add to the list, because the member is a reference to the
        // caller's vector.
        m_bad.push_back(key);
        return std::nullopt;
    }
    // A text that must be one of an enumeration's wire names.
    template <class E>
    std::optional<std::string> name(const char* key) const
    {
        // A value that is no string has already been noted by get, so returning here without
        // another note keeps the key from being listed twice.
        const auto text = get<std::string>(key);
        if (!text)
            return std::nullopt;
        // The decoding is done only for the exception it throws on an unknown name. The enum value
        // is discarded because the room model holds the wire text itself, so the text is what goes
        // back.
        try {
            (void)protocol::enumFromJson<E>(*text);
            return text;
        } catch (const protocol::DecodeError&) {
            m_bad.push_back(key);
            return std::nullopt;
        }
    }

private:
    Json m_object;
    // The list belongs to the caller and must outlive the reader. Several readers may share one
    // list, as the members of a room do.
    std::vector<std::string>& m_bad;
};

// Joins the keys for the log line: "name" and "playing" become "name, playing", and an empty list
// gives an empty text.
std::string joined(const std::vector<std::string>& keys)
{
    std::string out;
    for (const std::string& key : keys)
        out += (out.empty() ? "" : ", ") + key;
    return out;
}

// A stored room's members come back as after a drop: offline, holding their roles, their devices
// free to take their places again. Their old connections are gone, and so is the master's.
void readMembers(const Json& saved, PeerRoomModel::RoomData& room, std::vector<std::string>& bad)
{
    // Json::value throws when called on something that is no object, hence the check before it. It
    // also returns a stored value of another kind as it stands, so the loop below checks again for
    // an array and otherwise runs over an empty one.
    const Json members = saved.is_object() ? saved.value("members", Json::array()) : Json::array();
    for (const Json& stored : members.is_array() ? members : Json::array()) {
        const StoredReader member(stored, bad);
        const auto userId = member.get<std::string>("userId");
        const auto deviceId = member.get<std::string>("deviceId");
        if (!userId || !deviceId) {
            bad.push_back("a member");
            continue;
        }
        // The empty connId and online = false are set whatever was stored. A missing display name
        // falls back to the user id, and an unreadable device kind or share level to "desktop" or
        // "none", so one bad value does not cost the room its member.
        room.members.push_back({.userId = *userId,
                                .displayName = member.get<std::string>("displayName").value_or(*userId),
                                .connId = {},
                                .deviceId = *deviceId,
                                .online = false,
                                .deviceKind = member.name<protocol::DeviceKind>("deviceKind").value_or("desktop"),
                                .lastSeenAt = member.get<std::int64_t>("lastSeenAt"),
                                .libraryShareLevel = member.name<protocol::MemberLibraryShareLevel>("libraryShareLevel").value_or("none"),
                                .pictureUrl = member.get<std::string>("pictureUrl")});
    }
}

// The keys of a stored entry beside its id, song, length and sender.
void readItemFields(const StoredReader& entry, const Json& stored, PeerRoomModel::ItemData& item)
{
    // A source that is absent or no string becomes "upload" here. A string that names no known
    // source passes through and makes readQueue drop the whole entry.
    item.source = entry.get<std::string>("source").value_or("upload");
    item.songMissing = entry.get<bool>("songMissing").value_or(false);
    item.randomSource = entry.get<bool>("randomSource").value_or(false);
    item.blobSha = entry.get<std::string>("blobSha");
    item.speedMultiplier = entry.get<double>("speedMultiplier");
    item.fadeStartAtMs = entry.get<std::int64_t>("fadeStartAtMs");
    item.fadeDurationMs = entry.get<std::int64_t>("fadeDurationMs");
    item.spacerMode = entry.name<protocol::SpacerMode>("spacerMode");
    item.countInBeeps = entry.get<std::int64_t>("countInBeeps");
    item.fillerTrackId = entry.get<std::string>("fillerTrackId");
    item.fillerPlaylistId = entry.get<std::string>("fillerPlaylistId");
    item.fillerFolderId = entry.get<std::string>("fillerFolderId");
    item.fillerSameSong = entry.get<bool>("fillerSameSong");
    item.fillerVolumePercent = entry.get<std::int64_t>("fillerVolumePercent");
    item.title = entry.get<std::string>("title");
    item.artist = entry.get<std::string>("artist");
    item.detectedBpm = entry.get<double>("detectedBpm");
    item.manualBpm = entry.get<double>("manualBpm");
    item.coverUrl = entry.get<std::string>("coverUrl");
    item.folderName = entry.get<std::string>("folderName");
    item.roundInstanceId = entry.get<std::string>("roundInstanceId");
    item.roundName = entry.get<std::string>("roundName");
    item.roundLabel = entry.get<std::string>("roundLabel");
    item.heatInstanceId = entry.get<std::string>("heatInstanceId");
    item.heatName = entry.get<std::string>("heatName");
    item.randomFolderId = entry.get<std::string>("randomFolderId");
    item.randomLabel = entry.get<std::string>("randomLabel");
    item.randomOwnerId = entry.get<std::string>("randomOwnerId");
    item.randomPlaylistId = entry.get<std::string>("randomPlaylistId");
    item.socialInstanceId = entry.get<std::string>("socialInstanceId");
    item.socialName = entry.get<std::string>("socialName");
    item.socialLabel = entry.get<std::string>("socialLabel");
    // The redraws are a list, which StoredReader does not handle, so they are read from the raw
    // JSON. Elements that are no strings are skipped without a note, and without an array the list
    // stays empty.
    if (const auto redraws = stored.is_object() ? stored.find("redraws") : stored.end();
        stored.is_object() && redraws != stored.end() && redraws->is_array()) {
        for (const Json& redraw : *redraws)
            if (redraw.is_string())
                item.redraws.push_back(redraw.get<std::string>());
    }
}

// A stored room's queue: the entries that read, each one left out and each value of an entry
// that does not read noted in `bad`.
void readQueue(const Json& saved, PeerRoomModel::RoomData& room, std::vector<std::string>& bad)
{
    const Json queue = saved.is_object() ? saved.value("queue", Json::array()) : Json::array();
    for (const Json& stored : queue.is_array() ? queue : Json::array()) {
        // Notes on one entry are gathered apart from the room's. If the entry is dropped they go
        // with it and the room notes a single "an entry of the queue"; if it is kept they are
        // passed on below.
        std::vector<std::string> itemBad;
        const StoredReader entry(stored, itemBad);
        const auto itemId = entry.get<std::string>("id");
        // The four values are given by position, so they depend on the order of the first members
        // of ItemData. The empty id is only a filler until the check below drops an entry without
        // one. An entry without a readable length gets 180'000 ms, which is three minutes.
        PeerRoomModel::ItemData item{itemId.value_or(""), entry.get<std::string>("trackId"),
                                     entry.get<std::int64_t>("durationMs").value_or(180'000), entry.get<std::string>("addedBy").value_or("")};
        readItemFields(entry, stored, item);
        // The song and the pool are what the room sends: they must read as their records.
        const auto record = [&](const char* field, auto check) -> std::optional<Json> {
            const auto it = stored.is_object() ? stored.find(field) : stored.end();
            if (!stored.is_object() || it == stored.end())
                return std::nullopt;
            // The check reports a bad record by throwing. Catching std::exception covers errors of
            // the JSON library as well as decoding errors, so one unreadable record costs the
            // entry this field and not the restore. What is returned is the stored JSON itself,
            // not the decoded record.
            try {
                check(*it);
                return *it;
            } catch (const std::exception&) {
                itemBad.push_back(field);
                return std::nullopt;
            }
        };
        item.track = record("track", [](const Json& track) { (void)protocol::Track::fromJson(track); });
        // The pool is kept whole or not at all: an empty list, a value that is no array or a
        // single song that does not read drops all of it.
        item.randomPool = record("randomPool", [](const Json& pool) {
            if (!pool.is_array() || pool.empty())
                throw protocol::DecodeError("not a pool");
            for (const Json& song : pool)
                (void)protocol::RandomPoolTrack::fromJson(song);
        });
        const bool knownSource = item.source == "upload" || item.source == "youtube" || item.source == "spotify" || item.source == "apple";
        // The queue grows as the loop runs, so of two entries with the same id the first is kept
        // and the second dropped. A source of "radio" drops its entry, while a source of 5 was
        // noted, replaced by "upload" and keeps it.
        if (!itemId || itemId->empty() || room.item(*itemId) || !knownSource) {
            bad.push_back("an entry of the queue");
            continue;
        }
        // The entry's id is put before the key so that the log tells entries apart, as in
        // "item-7.speedMultiplier".
        for (const std::string& what : itemBad)
            bad.push_back(*itemId + "." + what);
        room.queue.push_back(std::move(item));
    }
}

} // namespace

// Each room goes under "room/" and its id, which keeps it apart from the "counters" key and lets
// restore pick out the rooms by prefix. A room's incarnation and revision are not written, since
// restore sets both anew. A field added to the room, member or item data has to be written here
// and read in restore or its helpers, or it is lost on a restart.
Json PeerRoomModel::snapshot() const
{
    Json out = Json::object();
    for (const auto& [id, room] : m_rooms) {
        Json members = Json::array();
        for (const MemberData& m : room.members) {
            Json member{{"userId", m.userId}, {"displayName", m.displayName}, {"deviceId", m.deviceId}, {"deviceKind", m.deviceKind},
                        {"libraryShareLevel", m.libraryShareLevel}};
            // Restore brings everyone back offline, so for a member who is online now the moment
            // of the snapshot becomes the time last seen. Two snapshots of an otherwise unchanged
            // room can therefore differ in this value.
            putIf(member, "lastSeenAt", m.online ? std::optional<std::int64_t>(QDateTime::currentMSecsSinceEpoch()) : m.lastSeenAt);
            putIf(member, "pictureUrl", m.pictureUrl);
            members.push_back(std::move(member));
        }
        Json queue = Json::array();
        for (const ItemData& item : room.queue) {
            Json entry{{"id", item.id}, {"durationMs", item.durationMs}, {"addedBy", item.addedBy}, {"source", item.source}};
            putIf(entry, "trackId", item.trackId);
            // The two flags and the redraws are written only when they say something.
            // readItemFields reads their absence as false and as an empty list, so nothing is
            // lost.
            if (item.songMissing)
                entry["songMissing"] = true;
            if (item.randomSource)
                entry["randomSource"] = true;
            if (!item.redraws.empty())
                entry["redraws"] = item.redraws;
            putIf(entry, "blobSha", item.blobSha);
            putIf(entry, "speedMultiplier", item.speedMultiplier);
            putIf(entry, "fadeStartAtMs", item.fadeStartAtMs);
            putIf(entry, "fadeDurationMs", item.fadeDurationMs);
            putIf(entry, "spacerMode", item.spacerMode);
            putIf(entry, "countInBeeps", item.countInBeeps);
            putIf(entry, "fillerTrackId", item.fillerTrackId);
            putIf(entry, "fillerPlaylistId", item.fillerPlaylistId);
            putIf(entry, "fillerFolderId", item.fillerFolderId);
            putIf(entry, "fillerSameSong", item.fillerSameSong);
            putIf(entry, "fillerVolumePercent", item.fillerVolumePercent);
            putIf(entry, "title", item.title);
            putIf(entry, "track", item.track);
            putIf(entry, "artist", item.artist);
            putIf(entry, "detectedBpm", item.detectedBpm);
            putIf(entry, "manualBpm", item.manualBpm);
            putIf(entry, "coverUrl", item.coverUrl);
            putIf(entry, "folderName", item.folderName);
            putIf(entry, "roundInstanceId", item.roundInstanceId);
            putIf(entry, "roundName", item.roundName);
            putIf(entry, "roundLabel", item.roundLabel);
            putIf(entry, "heatInstanceId", item.heatInstanceId);
            putIf(entry, "heatName", item.heatName);
            putIf(entry, "randomFolderId", item.randomFolderId);
            putIf(entry, "randomLabel", item.randomLabel);
            putIf(entry, "randomOwnerId", item.randomOwnerId);
            putIf(entry, "randomPlaylistId", item.randomPlaylistId);
            putIf(entry, "randomPool", item.randomPool);
            putIf(entry, "socialInstanceId", item.socialInstanceId);
            putIf(entry, "socialName", item.socialName);
            putIf(entry, "socialLabel", item.socialLabel);
            queue.push_back(std::move(entry));
        }
        Json saved{{"id", room.id},
                   {"joinCode", room.joinCode},
                   {"name", room.name},
                   {"hostUserId", room.hostUserId},
                   {"masterDeviceId", room.masterDeviceId},
                   {"members", std::move(members)},
                   {"queue", std::move(queue)},
                   {"playbackMode", room.playbackMode},
                   {"playing", room.playing},
                   {"createdAt", room.createdAt},
                   {"defaultFadeStartAtMs", room.defaultFadeStartAtMs},
                   {"defaultFadeDurationMs", room.defaultFadeDurationMs},
                   {"defaultSpacerMs", room.defaultSpacerMs}};
        putIf(saved, "activeItemId", room.activeItemId);
        putIf(saved, "fillerFolderId", room.fillerFolderId);
        putIf(saved, "fillerVolumePercent", room.fillerVolumePercent);
        putIf(saved, "defaultFadeInMs", room.defaultFadeInMs);
        putIf(saved, "fillerTrackId", room.fillerTrackId);
        putIf(saved, "fillerPlaylistId", room.fillerPlaylistId);
        putIf(saved, "fillerSameSong", room.fillerSameSong);
        if (room.activeSocial)
            saved["activeSocial"] = Json{{"instanceId", room.activeSocial->instanceId},
                                         {"templateId", room.activeSocial->templateId},
                                         {"name", room.activeSocial->name},
                                         {"startedBy", room.activeSocial->startedBy}};
        out["room/" + id] = std::move(saved);
    }
    // The counters are stored beside the rooms because the ids still in use do not tell them all:
    // the highest number given out may belong to an entry that has since left its queue.
    out["counters"] = Json{{"nextRoom", m_nextRoom}, {"nextItem", m_nextItem}, {"incarnations", m_incarnations}};
    return out;
}

// Replaces what the model holds and does not merge. The rooms and clients are cleared before the
// snapshot is looked at, so one that is no object leaves the model without rooms and with its
// counters as they were.
void PeerRoomModel::restore(const Json& snapshot)
{
    m_rooms.clear();
    m_clients.clear();
    if (!snapshot.is_object())
        return;
    const Json counters = snapshot.value("counters", Json::object());
    // A counter that is missing, no integer, below 1 or not below INT32_MAX counts as 1. The
    // largest one accepted is 2147483646, so the increment for the incarnation still fits an int.
    const auto counter = [&](const char* key) {
        const auto it = counters.is_object() ? counters.find(key) : counters.end();
        return counters.is_object() && it != counters.end() && it->is_number_integer() && it->get<std::int64_t>() > 0
                && it->get<std::int64_t>() < INT32_MAX
            ? static_cast<int>(it->get<std::int64_t>())
            : 1;
    };
    // A restarted server is a new incarnation, whose count of changes starts again.
    m_incarnations = counter("incarnations") + 1;
    // With a stored count of 4 this run is "inc-5", and the next snapshot stores 5. Without a
    // stored count it is "inc-2".
    m_incarnation = "inc-" + std::to_string(m_incarnations);
    m_nextRoom = counter("nextRoom");
    m_nextItem = counter("nextItem");
    for (const auto& [key, saved] : snapshot.items()) {
        if (!key.starts_with("room/"))
            continue;
        std::vector<std::string> bad;
        const StoredReader read(saved, bad);
        RoomData room;
        const auto id = read.get<std::string>("id");
        const auto joinCode = read.get<std::string>("joinCode");
        const auto name = read.get<std::string>("name");
        // The id comes from the record and not from its key, so two keys may hold the same id; the
        // first one read is kept. A value that is no object reads as empty and is left out here as
        // well. The log names the key, because the id may be what is missing, and the notes in
        // `bad` are not printed for such a room.
        if (!id || !joinCode || !name || id->empty() || m_rooms.contains(*id)) {
            std::fprintf(stderr, "[peer] left out the stored room %s: it has no id, join code or name\n", key.c_str());
            continue;
        }
        room.id = *id;
        room.joinCode = *joinCode;
        room.name = *name;
        room.hostUserId = read.get<std::string>("hostUserId").value_or("user-elsewhere");
        room.masterDeviceId = read.get<std::string>("masterDeviceId").value_or("device-elsewhere");
        room.playbackMode = read.name<protocol::PlaybackMode>("playbackMode").value_or("play_all");
        room.playing = read.get<bool>("playing").value_or(false);
        room.createdAt = read.get<std::int64_t>("createdAt").value_or(0);
        // The fallback is this model's own length for new rooms, so it can differ from the one in
        // force when the snapshot was taken.
        room.defaultFadeStartAtMs = read.get<std::int64_t>("defaultFadeStartAtMs").value_or(m_newRoomSongLengthMs);
        room.defaultFadeDurationMs = read.get<std::int64_t>("defaultFadeDurationMs").value_or(0);
        room.defaultSpacerMs = read.get<std::int64_t>("defaultSpacerMs").value_or(10'000);
        room.defaultFadeInMs = read.get<std::int64_t>("defaultFadeInMs");
        room.fillerFolderId = read.get<std::string>("fillerFolderId");
        room.fillerVolumePercent = read.get<std::int64_t>("fillerVolumePercent");
        room.fillerTrackId = read.get<std::string>("fillerTrackId");
        room.fillerPlaylistId = read.get<std::string>("fillerPlaylistId");
        room.fillerSameSong = read.get<bool>("fillerSameSong");
        if (const auto social = saved.find("activeSocial"); saved.is_object() && social != saved.end() && social->is_object()) {
            const StoredReader run(*social, bad);
            const auto instance = run.get<std::string>("instanceId");
            const auto templateId = run.get<std::string>("templateId");
            // A running social needs both its instance and its template; without either the room
            // comes back with none. A missing starter falls back to the host, so hostUserId has to
            // be read before this.
            if (instance && templateId)
                room.activeSocial = SocialRun{*instance, *templateId, run.get<std::string>("name").value_or(""),
                                              run.get<std::string>("startedBy").value_or(room.hostUserId)};
        }
        readMembers(saved, room, bad);
        readQueue(saved, room, bad);
        room.activeItemId = read.get<std::string>("activeItemId");
        // The active entry can be checked only after readQueue, which may have left it out. An id
        // that matches no entry is cleared, so the room does not point at a song it no longer has.
        if (room.activeItemId && !room.item(*room.activeItemId))
            room.activeItemId.reset();
        // The new incarnation and the count from 0 go together: a revision from before the restart
        // belongs to another incarnation and cannot be compared with the new ones.
        room.incarnation = m_incarnation;
        room.revision = 0;
        if (!bad.empty())
            std::fprintf(stderr, "[peer] the stored room %s had values that do not read, left out: %s\n", room.id.c_str(),
                         joined(bad).c_str());
        // The id is still intact when it is used as the key, since std::move only casts and the
        // room's contents move in the assignment, after the lookup.
        m_rooms[room.id] = std::move(room);
    }
    // New rooms and entries never take a stored one's number.
    const auto number = [](const std::string& id, const char* prefix) {
        // 0 means that the id carries no usable number. The callers add 1, and the counters are at
        // least 1 already, so such an id changes nothing.
        if (!id.starts_with(prefix))
            return 0;
        const std::string digits = id.substr(std::strlen(prefix));
        // At most nine digits are accepted, so the largest value, 999999999, fits an int and
        // std::stoi cannot throw. The whole rest must be digits: "item-12a" gives 0. The unsigned
        // char parameter matters because std::isdigit is undefined for negative values.
        if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return 0;
        return std::stoi(digits);
    };
    // This runs after all rooms are in, and it only raises the counters. With a stored nextRoom of
    // 3, a room "room-7" moves it to 8, while a stored 20 stays 20. So a lost or outdated counter
    // is made good from the ids themselves.
    for (const auto& [id, room] : m_rooms) {
        m_nextRoom = std::max(m_nextRoom, number(id, "room-") + 1);
        for (const ItemData& item : room.queue)
            m_nextItem = std::max(m_nextItem, number(item.id, "item-") + 1);
    }
}

} // namespace fc::test
