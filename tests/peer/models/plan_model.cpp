/*
 * Keeps users' round, heat and social templates as JSON, serves the HTTP routes that create, edit,
 * delete and start them, and pushes the lists to their owner's sockets. Edits that could break a
 * template are made on a copy, decoded as a check, and only then moved into the stored map. A
 * start sorts the dances by position, draws a song for each from the library model or from
 * scripted lists, and puts the result into the room's queue. One table of counters supplies both
 * the new ids and the turn of each song source, so it is saved and restored together with the
 * templates. A successful request other than a GET emits changed, which triggers the push once
 * pushStatesOver has been called.
 */
#include "peer/models/plan_model.h"

#include "peer/models/library_model.h"
#include "protocol/plan_templates.h"
#include "peer/input/request_body.h"

#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace fc::test {

namespace {

using protocol::Json;

// The code and the warnings appear in the body only when they are passed. An empty warnings array
// still counts as passed, so the start routes can answer with "warnings": [] instead of leaving
// the key out.
PeerHttpAnswer refusal(int status, const std::string& message, const char* code = nullptr,
                       std::optional<Json> warnings = std::nullopt)
{
    Json body = Json::object();
    if (code)
        body["code"] = code;
    body["message"] = message;
    if (warnings)
        body["warnings"] = *warnings;
    return peerJsonAnswer(status, body);
}

// Values an edit removes: null, and the empty texts that stand for "no filler" and "no break mode".
bool removes(const std::string& key, const Json& value)
{
    if (value.is_null())
        return true;
    const bool clearedByEmptyText = key == "defaultBreakFillerTrackId" || key == "defaultBreakFillerPlaylistId"
        || key == "defaultBreakFillerFolderId" || key == "defaultBreakMode";
    // Other keys keep an empty text as a value: an empty "label" is stored, and only null removes
    // it.
    return clearedByEmptyText && value.is_string() && value.get<std::string>().empty();
}

// Applies a change set of `allowed` keys; any other key (an id, the owner, what the server keeps)
// and a number out of its range refuse the whole change before anything is applied.
void applyChanges(Json& target, const Json& changes, const std::set<std::string>& allowed)
{
    // Checking runs as a loop of its own because a refusal halfway through a single loop would
    // leave the target partly changed.
    for (const auto& [key, value] : changes.items()) {
        if (!allowed.contains(key))
            peerRefuse(400, key, "\"" + key + "\" is not a field this request can set.");
        peerCheckRange(key, value);
    }
    for (const auto& [key, value] : changes.items()) {
        // An erased key makes later reads fall back to their defaults: after "breakAfterMs": null,
        // queueDance reads 0 and adds no pause.
        if (removes(key, value))
            target.erase(key);
        else
            target[key] = value;
    }
}

// An entry without a position sorts as 0, and entries with equal positions keep their order in the
// list.
void sortByPosition(Json& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
        return a.value("position", 0.0) < b.value("position", 0.0);
    });
}

// Counts on from the highest position, not from the number of entries, so gaps left by deletions
// cause no clash: 1, 2 and 5 give 6, and an empty list gives 1.
double nextPosition(const Json& list)
{
    double last = 0.0;
    for (const Json& entry : list)
        last = std::max(last, entry.value("position", 0.0));
    return last + 1.0;
}

// The result points into the list itself, so callers can edit the entry in place. It must not be
// used after the list has been sorted, grown or erased from.
Json* findById(Json& list, const std::string& id)
{
    for (Json& entry : list) {
        if (entry.value("id", std::string()) == id)
            return &entry;
    }
    return nullptr;
}

// Checks that the changed template still reads; a 400 answer when it does not.
template <class T>
std::optional<PeerHttpAnswer> invalid(const Json& changed)
{
    // The decoded record is thrown away, since only whether decoding succeeds matters. An
    // exception other than DecodeError is not turned into an answer here.
    try {
        (void)T::fromJson(changed);
        return std::nullopt;
    } catch (const protocol::DecodeError& error) {
        return refusal(400, error.what());
    }
}

// Shared by the edit of a round and the edit of a round's entry in a heat, so both accept the same
// break settings.
const std::set<std::string> kBreakKeys{"fadeDurationMs", "defaultBreakMs", "defaultBreakFillerTrackId",
                                       "defaultBreakFillerPlaylistId", "defaultBreakFillerFolderId",
                                       "defaultBreakFillerSameSong", "defaultBreakFillerVolumePercent",
                                       "defaultBreakMode", "defaultBreakBeeps"};

std::set<std::string> withBreakKeys(std::set<std::string> keys)
{
    keys.insert(kBreakKeys.begin(), kBreakKeys.end());
    return keys;
}

} // namespace

PeerPlanModel::PeerPlanModel(PeerHttpServer& http, PeerRoomModel* rooms, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_rooms(rooms)
    , m_routes(http, this)
{
    installRounds();
    installHeats();
    installSocials();
    // Every change a route made (a start too: it draws songs in turn and counts its instances).
    m_routes.setAnsweredObserver([this](const PeerHttpRequest& request, const std::string& caller, const PeerHttpAnswer& answer) {
        // Requests that only read or were refused send no push. The caller is also the owner of
        // what changed, because new templates get the caller as userId and existing ones are
        // looked up through owned.
        if (request.method != "GET" && answer.status >= 200 && answer.status < 300)
            emit changed(caller);
    });
}

// Two events lead to a push: a connection being welcomed, and a change to its user's templates.
// Connections that are already welcomed at the time of this call get their first push with the
// next change.
void PeerPlanModel::pushStatesOver(PeerWsServer& ws)
{
    m_ws = &ws;
    connect(&ws, &PeerWsServer::connectionOpened, this, [this](PeerWsConnection* connection) {
        // The connection itself sends this signal, so the captured pointer is still valid when the
        // lambda runs.
        connect(connection, &PeerWsConnection::welcomedNow, this, [this, connection] { pushStates(*connection); });
    });
    connect(this, &PeerPlanModel::changed, this, [this](const std::string& userId) {
        for (PeerWsConnection* connection : m_ws->connections()) {
            // A connection not yet welcomed is passed over without loss, as it gets the full lists
            // on its welcome.
            if (connection->welcomed() && connection->userId() == userId)
                pushStates(*connection);
        }
    });
}

void PeerPlanModel::pushStates(PeerWsConnection& connection) const
{
    if (!connection.isOpen() || connection.userId().empty())
        return;
    // Sends one message per kind with the complete list, not a difference: "rounds" goes out as
    // type "rounds_state" with the templates under "rounds". A user without templates gets empty
    // arrays.
    for (const char* kind : {"rounds", "heats", "socials"}) {
        Json state = Json::object();
        state["type"] = std::string(kind) + "_state";
        state[kind] = templatesOf(connection.userId(), kind);
        connection.sendJson(state);
    }
}

void PeerPlanModel::forgetUser(const std::string& userId)
{
    // The counters stay as they are, so templates made later do not reuse the ids of the erased
    // ones. The signal afterwards sends the user's open connections their now empty lists.
    for (Templates* templates : {&m_rounds, &m_heats, &m_socials})
        std::erase_if(*templates, [&](const auto& entry) { return entry.second.value("userId", std::string()) == userId; });
    emit changed(userId);
}

Json PeerPlanModel::templatesOf(const std::string& userId, const std::string& kind) const
{
    // A kind that is neither "rounds" nor "heats" reads the socials.
    const Templates& templates = kind == "rounds" ? m_rounds : kind == "heats" ? m_heats : m_socials;
    std::vector<const Json*> owned;
    for (const auto& [id, plan] : templates) {
        if (plan.value("userId", std::string()) == userId)
            owned.push_back(&plan);
    }
    // Pointers are sorted so that templates are copied just once, into the result. A template
    // without a sortOrder sorts as 0.
    std::stable_sort(owned.begin(), owned.end(),
                     [](const Json* a, const Json* b) { return a->value("sortOrder", 0.0) < b->value("sortOrder", 0.0); });
    Json list = Json::array();
    for (const Json* plan : owned)
        list.push_back(*plan);
    return list;
}

Json PeerPlanModel::snapshot() const
{
    const auto listOf = [](const Templates& templates) {
        Json list = Json::array();
        for (const auto& [id, plan] : templates)
            list.push_back(plan);
        return list;
    };
    // The counters belong to the snapshot because a restored model would otherwise start ids and
    // song turns over.
    Json counters = Json::object();
    for (const auto& [key, value] : m_counters)
        counters[key] = value;
    return Json{{"rounds", listOf(m_rounds)}, {"heats", listOf(m_heats)}, {"socials", listOf(m_socials)},
                {"counters", std::move(counters)}};
}

void PeerPlanModel::restore(const Json& snapshot)
{
    // A template that no longer reads as its record, or has no owner, is left out (logged once).
    const auto fill = [&](Templates& templates, const char* key, auto read) {
        // Clearing comes first, so a snapshot without a usable list for a kind leaves that kind
        // empty and does not keep old templates.
        templates.clear();
        const auto list = snapshot.is_object() ? snapshot.find(key) : snapshot.end();
        if (!snapshot.is_object() || list == snapshot.end() || !list->is_array())
            return;
        for (const Json& plan : *list) {
            // The try block sits inside the loop so that one unreadable template costs only itself
            // and the rest still load.
            try {
                read(plan);
                if (!peerTextIn(plan, "userId"))
                    throw protocol::DecodeError("it has no owner");
                templates[plan["id"].get<std::string>()] = plan;
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "[peer] left out a stored template of %s: %s\n", key, failure.what());
            }
        }
    };
    fill(m_rounds, "rounds", [](const Json& plan) { (void)protocol::RoundTemplate::fromJson(plan); });
    fill(m_heats, "heats", [](const Json& plan) { (void)protocol::HeatTemplate::fromJson(plan); });
    fill(m_socials, "socials", [](const Json& plan) { (void)protocol::SocialTemplate::fromJson(plan); });
    m_counters.clear();
    for (const auto& [key, value] : peerObjectIn(snapshot, "counters").items()) {
        // Counters are kept as int and get incremented, so a stored value must not be negative and
        // must lie below INT32_MAX. Anything else is dropped, and that counter starts again from
        // zero unless the ids read below raise it.
        if (value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() < INT32_MAX)
            m_counters[key] = value.get<int>();
        else
            std::fprintf(stderr, "[peer] left out the stored plan counter %s: it does not read\n", key.c_str());
    }
    // New ids never meet stored ones ("round-3" counts for "round", "slot-7" for "slot").
    const auto count = [&](const Json& record) {
        const std::string id = record.value("id", std::string());
        const auto dash = id.rfind('-');
        // Ids without a dash or without anything after it carry no number. The length limit leaves
        // at most eight digits, so std::stoi below cannot overflow.
        if (dash == std::string::npos || dash + 1 == id.size() || id.size() - dash > 9)
            return;
        const std::string digits = id.substr(dash + 1);
        // Takes the larger of the stored counter and the number in the id: with a stored 2,
        // "round-3" raises "round" to 3 and the next id is "round-4". The split is at the last
        // dash, so "social-slot-7" counts for "social-slot".
        if (std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            m_counters[id.substr(0, dash)] = std::max(m_counters[id.substr(0, dash)], std::stoi(digits));
    };
    for (const Templates* templates : {&m_rounds, &m_heats, &m_socials}) {
        for (const auto& [id, plan] : *templates) {
            count(plan);
            // Rounds and socials keep their entries under "slots" and heats under "rounds"; the
            // list a template lacks reads as empty.
            for (const char* list : {"slots", "rounds"})
                for (const Json& entry : plan.value(list, Json::array()))
                    count(entry);
        }
    }
}

// Finds a round of any owner. The pointer leads into the stored map and is void once the template
// is erased.
const Json* PeerPlanModel::round(const std::string& id) const
{
    const auto it = m_rounds.find(id);
    return it == m_rounds.end() ? nullptr : &it->second;
}

const Json* PeerPlanModel::heat(const std::string& id) const
{
    const auto it = m_heats.find(id);
    return it == m_heats.end() ? nullptr : &it->second;
}

const Json* PeerPlanModel::social(const std::string& id) const
{
    const auto it = m_socials.find(id);
    return it == m_socials.end() ? nullptr : &it->second;
}

// Gives the id of the template, not of the running instance. An unknown room, a model without
// rooms and a room without a social all give an empty result.
std::optional<std::string> PeerPlanModel::activeSocial(const std::string& roomId) const
{
    const PeerRoomModel::RoomData* room = m_rooms ? m_rooms->room(roomId) : nullptr;
    if (!room || !room->activeSocial)
        return std::nullopt;
    return room->activeSocial->templateId;
}

// Clears only the room's mark of a running social, which lets the next one start; songs already in
// the queue stay there.
void PeerPlanModel::stopSocial(const std::string& roomId)
{
    if (m_rooms)
        m_rooms->edit(roomId, [](PeerRoomModel::RoomData& room) { room.activeSocial.reset(); });
}

// A prefix not seen before starts at 0 and is raised before use, so the first id is "round-1".
// Each prefix counts separately.
std::string PeerPlanModel::nextId(const std::string& prefix)
{
    return prefix + "-" + std::to_string(++m_counters[prefix]);
}

// Another user's template gives the same null as a missing one, so the routes answer 404 in both
// cases and do not reveal that the id exists.
Json* PeerPlanModel::owned(Templates& templates, const std::string& caller, const std::string& id)
{
    const auto it = templates.find(id);
    if (it == templates.end() || it->second.value("userId", std::string()) != caller)
        return nullptr;
    return &it->second;
}

// The first placeholder of the pattern must be the template's id, because ids[0] is looked up
// before the handler runs. The handler gets the stored template itself, so whatever it writes
// there takes effect at once. The map is captured by reference and has to outlive the routes.
void PeerPlanModel::addOwned(const QByteArray& method, const QString& pattern, Templates& templates, OwnedHandler handler)
{
    m_routes.addSignedIn(method, pattern, [this, &templates, handler = std::move(handler)](
                                              const PeerHttpRequest& request, const std::string& caller, const QStringList& ids) {
        Json* plan = owned(templates, caller, ids[0].toStdString());
        if (!plan)
            return refusal(404, "Not found");
        return handler(request, *plan, ids);
    });
}

PeerPlanModel::Draw PeerPlanModel::drawFromLibrary(const Json& source, const std::string& owner)
{
    const std::string kind = source.value("kind", std::string());
    if (kind == "track") {
        const std::string trackId = source.value("trackId", std::string());
        std::optional<Json> song = m_libraryModel->findTrack(trackId);
        // Only the plan owner's own songs play from a plan.
        if (!song || song->value("userId", std::string()) != owner)
            return {std::nullopt, "missing_track"};
        return {trackId, {}, std::move(song)};
    }
    // A source without a playlist id is drawn as a folder, and a missing folder id is handed on as
    // an empty optional.
    const auto playlistId = kind == "playlist" ? peerTextIn(source, "playlistId") : std::nullopt;
    const auto folderId = peerTextIn(source, "folderId");
    const std::vector<std::string> songs = playlistId ? m_libraryModel->playlistTrackIds(owner, *playlistId)
                                                      : m_libraryModel->folderTrackIds(owner, folderId);
    const std::string reason = playlistId ? "empty_playlist" : "empty_folder";
    if (songs.empty())
        return {std::nullopt, reason};
    // Each owner and source has a turn of its own. With three songs, successive draws take indexes
    // 0, 1, 2 and then 0 again; the remainder also keeps the index valid after the list has become
    // shorter.
    int& turn = m_counters["draw:" + owner + ":" + (playlistId ? "playlist:" + *playlistId : "folder:" + folderId.value_or(""))];
    const std::string trackId = songs[static_cast<std::size_t>(turn++) % songs.size()];
    // The reason is filled in even when a song was found, so callers must test trackId and not the
    // reason.
    return {trackId, reason, m_libraryModel->findTrack(trackId)};
}

PeerPlanModel::Draw PeerPlanModel::draw(const Json& source, const std::string& owner)
{
    // With a library model attached the scripted lists below are not consulted at all.
    if (m_libraryModel)
        return drawFromLibrary(source, owner);
    const std::string kind = source.value("kind", std::string());
    const auto take = [&](const std::string& key, const std::vector<std::string>& songs) -> std::optional<std::string> {
        // Returning early protects the remainder below from a division by zero, and an empty list
        // uses up no turn.
        if (songs.empty())
            return std::nullopt;
        int& turn = m_counters["draw:" + key];
        return songs[static_cast<std::size_t>(turn++) % songs.size()];
    };
    if (kind == "track") {
        const std::string trackId = source.value("trackId", std::string());
        // Without a library model a track counts as present unless it is listed as missing, and
        // the draw carries an id but no track record.
        if (m_missing.contains(trackId))
            return {std::nullopt, "missing_track"};
        return {trackId, {}};
    }
    if (kind == "playlist") {
        const std::string playlistId = source.value("playlistId", std::string());
        const auto it = m_playlists.find(playlistId);
        return {take("playlist:" + playlistId, it == m_playlists.end() ? std::vector<std::string>{} : it->second),
                "empty_playlist"};
    }
    if (const auto folderId = peerTextIn(source, "folderId")) {
        const auto it = m_folders.find(*folderId);
        return {take("folder:" + *folderId, it == m_folders.end() ? std::vector<std::string>{} : it->second),
                "empty_folder"};
    }
    return {take("library", m_library), "empty_folder"};
}

// Turns the drawn entries into queue items and marks each with the run it belongs to; the
// instance's key decides which fields are filled. launchItems then does the placing.
std::optional<std::string> PeerPlanModel::launch(const std::string& roomId, const std::optional<std::string>& afterItemId,
                                                 const Items& items, const Instance& instance)
{
    std::vector<PeerRoomModel::ItemData> added;
    for (const Entry& entry : items) {
        PeerRoomModel::ItemData item{nextId("plan-item"), entry.trackId, entry.durationMs};
        item.track = entry.track;
        if (instance.key == "roundInstanceId") {
            item.roundInstanceId = instance.id;
            item.roundName = instance.name;
            item.roundLabel = entry.label;
        } else if (instance.key == "heatInstanceId") {
            // A heat's item carries two runs: the heat's, shared by all its items, and that of the
            // round it came from, which queueDance stored in the entry.
            item.heatInstanceId = instance.id;
            item.heatName = instance.name;
            item.roundInstanceId = entry.roundInstanceId;
            item.roundName = entry.roundName;
            item.roundLabel = entry.label;
        } else {
            item.socialInstanceId = instance.id;
        }
        added.push_back(std::move(item));
    }
    return launchItems(roomId, afterItemId, std::move(added));
}

// The placement is worked out at once for the answer, while the insertion may come later or not at
// all. The caller must have made sure that m_rooms is set, which startIn does for the routes.
std::optional<std::string> PeerPlanModel::launchItems(const std::string& roomId, const std::optional<std::string>& afterItemId,
                                                      std::vector<PeerRoomModel::ItemData> added)
{
    const std::optional<std::string> anchor = m_ignoreAfterItem ? std::nullopt : afterItemId;
    const auto placeAfter = [](auto& room, const std::string& anchorId) {
        return std::find_if(room.queue.begin(), room.queue.end(),
                            [&](const PeerRoomModel::ItemData& item) { return item.id == anchorId; });
    };
    std::optional<std::string> placement;
    // Placement is reported only if the anchor is in the queue now; without it the items go to the
    // end and the answer has no "placement".
    if (const auto* room = m_rooms->room(roomId); room && anchor && placeAfter(*room, *anchor) != room->queue.end())
        placement = "after_item";
    // Everything is captured by value because a delayed insertion runs after this method has
    // returned.
    const auto insert = [rooms = m_rooms, roomId, anchor, added, placeAfter] {
        rooms->edit(roomId, [&](PeerRoomModel::RoomData& room) {
            auto at = room.queue.end();
            // The anchor is looked up again, as the queue may have changed during a delay. With a,
            // b, c queued and b as anchor, x and y give a, b, x, y, c; if b has gone they are put
            // at the end.
            if (anchor) {
                if (const auto found = placeAfter(room, *anchor); found != room.queue.end())
                    at = found + 1;
            }
            room.queue.insert(at, added.begin(), added.end());
        });
    };
    switch (m_arrival) {
    case ItemArrival::atOnce: insert(); break;
    // Using this object as the timer's context drops the pending insertion if the model is
    // destroyed first.
    case ItemArrival::delayed: QTimer::singleShot(m_arrivalDelay, this, insert); break;
    case ItemArrival::never: break;
    }
    return placement;
}

// ---- the routes every kind has ---------------------------------------------------------------------

void PeerPlanModel::installCommon(const Kind& kind, const std::string& prefix, const std::string& nameMissing)
{
    // Kind refers to the member map instead of owning one, so the copies captured by these
    // handlers all write to the same templates.
    m_routes.addSignedIn("POST", kind.path, [this, kind, prefix, nameMissing](const PeerHttpRequest& request,
                                                                               const std::string& caller, const QStringList&) {
        const PeerBody body = PeerBody::of(request);
        body.allowOnly({"name"});
        if (!body.has("name"))
            peerRefuse(400, "name", nameMissing);
        const auto name = body.optionalName("name");
        Json plan = Json::object();
        plan["id"] = nextId(prefix);
        plan["userId"] = caller;
        plan["name"] = *name;
        // The size covers the templates of all users, so the numbers of a single user can have
        // gaps; only their order matters to templatesOf.
        plan["sortOrder"] = static_cast<double>(kind.templates.size() + 1);
        plan[kind.listKey] = Json::array();
        plan["createdAt"] = m_clock;
        plan["updatedAt"] = m_clock;
        kind.templates[plan["id"].get<std::string>()] = plan;
        return peerJsonAnswer(201, plan);
    });
    addOwned("DELETE", kind.path + QStringLiteral("/{}"), kind.templates,
             [kind](const PeerHttpRequest&, Json&, const QStringList& ids) {
                 // The plan reference passed to this handler dangles after the erase, which is why
                 // the id is taken from the path. Heats that refer to a deleted round keep their
                 // entry, and starting them skips it.
                 kind.templates.erase(ids[0].toStdString());
                 return PeerHttpAnswer::json(204, {});
             });
    // For heats this becomes "/api/heats/{}/rounds/{}", with the template's id in ids[0] and the
    // entry's in ids[1].
    const QString entryPath = kind.path + QStringLiteral("/{}/") + QString::fromStdString(kind.listKey) + QStringLiteral("/{}");
    addOwned("DELETE", entryPath, kind.templates, [kind](const PeerHttpRequest&, Json& plan, const QStringList& ids) {
        Json& entries = plan[kind.listKey];
        const std::string entryId = ids[1].toStdString();
        if (!findById(entries, entryId))
            return refusal(404, "Not found");
        // The remaining entries keep their positions; gaps are harmless because only the order
        // counts.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const Json& entry) { return entry.value("id", std::string()) == entryId; }),
                      entries.end());
        return peerJsonAnswer(200, plan);
    });
}

void PeerPlanModel::installEdit(const Kind& kind, std::set<std::string> allowed)
{
    addOwned("PATCH", kind.path + QStringLiteral("/{}"), kind.templates,
             [kind, allowed = std::move(allowed)](const PeerHttpRequest& request, Json& plan, const QStringList&) {
                 const Json body = PeerBody::of(request).json();
                 // Works on a copy so that a refused key, a range error or a template that no
                 // longer decodes leaves the stored one untouched.
                 Json changed = plan;
                 applyChanges(changed, body, allowed);
                 if (auto bad = kind.validate(changed))
                     return *bad;
                 plan = std::move(changed);
                 return peerJsonAnswer(200, plan);
             });
}

void PeerPlanModel::installAddSlot(const Kind& kind, const std::string& slotPrefix, std::set<std::string> allowed)
{
    addOwned("POST", kind.path + QStringLiteral("/{}/slots"), kind.templates,
             [this, kind, slotPrefix, allowed = std::move(allowed)](const PeerHttpRequest& request, Json& plan,
                                                                     const QStringList&) {
                 const Json body = PeerBody::of(request).json();
                 Json slot = Json::object();
                 // The id is taken once the dance reads: a refused one uses up no number.
                 slot["id"] = slotPrefix;
                 // The template's id and the position are set here and not taken from the request:
                 // none of the allowed lists contains them, so a body that names them is refused.
                 slot["templateId"] = plan["id"];
                 slot["position"] = nextPosition(plan["slots"]);
                 applyChanges(slot, body, allowed);
                 slot["createdAt"] = m_clock;
                 Json changed = plan;
                 changed["slots"].push_back(slot);
                 if (auto bad = kind.validate(changed))
                     return *bad;
                 // Validation ran with the bare prefix as id; the slot just added is the last one
                 // and gets its number now.
                 changed["slots"].back()["id"] = nextId(slotPrefix);
                 plan = std::move(changed);
                 return peerJsonAnswer(201, plan);
             });
}

void PeerPlanModel::installEditEntry(const Kind& kind, std::set<std::string> allowed, bool reorders)
{
    const QString entryPath = kind.path + QStringLiteral("/{}/") + QString::fromStdString(kind.listKey) + QStringLiteral("/{}");
    addOwned("PATCH", entryPath, kind.templates,
             [kind, reorders, allowed = std::move(allowed)](const PeerHttpRequest& request, Json& plan, const QStringList& ids) {
                 const Json body = PeerBody::of(request).json();
                 Json changed = plan;
                 Json* entry = findById(changed[kind.listKey], ids[1].toStdString());
                 if (!entry)
                     return refusal(404, "Not found");
                 applyChanges(*entry, body, allowed);
                 if (auto bad = kind.validate(changed))
                     return *bad;
                 // Sorting invalidates what entry points to, so it comes after the last use of
                 // that pointer. Heats ask for it because their entries' position can be edited;
                 // the other kinds do not let it be set.
                 if (reorders)
                     sortByPosition(changed[kind.listKey]);
                 plan = std::move(changed);
                 return peerJsonAnswer(200, plan);
             });
}

// Start routes call this first, so a bad body or an unknown room is refused before any song turn
// or instance id is used up. When placed is false, afterItemId is refused like any unknown key.
std::pair<std::string, std::optional<std::string>> PeerPlanModel::startIn(const PeerHttpRequest& request, bool placed) const
{
    const PeerBody body = PeerBody::of(request);
    if (placed)
        body.allowOnly({"roomId", "afterItemId"});
    else
        body.allowOnly({"roomId"});
    const std::string roomId = body.text("roomId");
    const auto afterItemId = body.optionalText("afterItemId");
    if (!m_rooms || !m_rooms->room(roomId))
        peerRefuse(404, "roomId", "There is no room \"" + roomId + "\" (\"roomId\").");
    return {roomId, afterItemId};
}

PeerPlanModel::Draw PeerPlanModel::queueDance(const Json& slot, const std::string& owner, Items& items,
                                              const std::optional<std::pair<std::string, std::string>>& round)
{
    Draw song = draw(slot["source"], owner);
    // Without a song nothing is added, not even the pause, and the caller turns the reason into a
    // warning.
    if (!song.trackId)
        return song;
    Entry entry{song.trackId, song.track, slot.value("durationMs", std::int64_t{180'000}), peerTextIn(slot, "label")};
    if (round) {
        entry.roundInstanceId = round->first;
        entry.roundName = round->second;
    }
    items.push_back(entry);
    // The pause is a second entry with no track, made from the same entry so that it keeps the
    // round run. A dance of 90000 ms with breakAfterMs 15000 adds two entries, of 90000 and 15000
    // ms.
    if (const auto pause = slot.value("breakAfterMs", std::int64_t{0}); pause > 0) {
        entry.trackId.reset();
        entry.track.reset();
        entry.durationMs = pause;
        entry.label.reset();
        items.push_back(entry);
    }
    return song;
}

Json PeerPlanModel::started(const Instance& instance, const Items& items, Json warnings, const std::optional<std::string>& placement)
{
    Json answer = Json::object();
    answer[instance.key] = instance.id;
    // Pauses count as items too, so this number can be higher than the number of dances.
    answer["appended"] = items.size();
    answer["warnings"] = std::move(warnings);
    if (placement)
        answer["placement"] = *placement;
    return answer;
}

// ---- rounds ---------------------------------------------------------------------------------------

void PeerPlanModel::installRounds()
{
    const Kind rounds{QStringLiteral("/api/rounds"), m_rounds, "slots", &invalid<protocol::RoundTemplate>};
    installCommon(rounds, "round", "A round needs a name.");
    installEdit(rounds, withBreakKeys({"name", "fadeStartAtMs"}));
    installAddSlot(rounds, "slot", {"label", "breakAfterMs", "source", "targetBpm"});
    // A dance's durationMs can be set only here, by editing it; the route that adds a dance
    // refuses the key.
    installEditEntry(rounds, {"label", "durationMs", "breakAfterMs", "source", "fadeDurationMs", "targetBpm"}, false);
    addOwned("POST", QStringLiteral("/api/rounds/{}/play"), m_rounds,
             [this](const PeerHttpRequest& request, Json& plan, const QStringList&) {
        const auto [roomId, afterItemId] = startIn(request);
        // Sorts a copy, so starting a round does not reorder the stored dances.
        Json dances = plan["slots"];
        sortByPosition(dances);
        if (dances.empty())
            return refusal(409, "This round has no dances.", "nothing_to_play", Json::array());
        Json warnings = Json::array();
        Items items;
        const std::string owner = plan.value("userId", std::string());
        for (const Json& slot : dances) {
            if (const Draw song = queueDance(slot, owner, items); !song.trackId)
                warnings.push_back({{"slotId", slot["id"]}, {"label", slot["label"]}, {"reason", song.reason}});
        }
        // A round starts completely or not at all: one dance without a song refuses it, and the
        // warnings list each such dance. The instance id is taken only after this check.
        if (!warnings.empty())
            return refusal(409, "Some dances have no playable song.", "round_not_configured", warnings);
        const Instance instance{"roundInstanceId", nextId("round-instance"), plan.value("name", std::string())};
        const auto placement = launch(roomId, afterItemId, items, instance);
        return peerJsonAnswer(200, started(instance, items, Json::array(), placement));
    });
}

// ---- heats ----------------------------------------------------------------------------------------

void PeerPlanModel::installHeats()
{
    const Kind heats{QStringLiteral("/api/heats"), m_heats, "rounds", &invalid<protocol::HeatTemplate>};
    installCommon(heats, "heat", "A heat needs a name.");
    installEditEntry(heats, withBreakKeys({"position"}), true);
    // Heats have a PATCH of their own in place of installEdit, since the name is the only field of
    // a heat that can be changed there.
    addOwned("PATCH", QStringLiteral("/api/heats/{}"), m_heats, [](const PeerHttpRequest& request, Json& plan, const QStringList&) {
        const PeerBody body = PeerBody::of(request);
        body.allowOnly({"name"});
        if (!body.has("name"))
            peerRefuse(400, "name", "A heat needs a name.");
        plan["name"] = body.name("name");
        return peerJsonAnswer(200, plan);
    });
    m_routes.addSignedIn("POST", QStringLiteral("/api/heats/{}/rounds"),
                         [this](const PeerHttpRequest& request, const std::string& caller, const QStringList& ids) {
        Json* plan = owned(m_heats, caller, ids[0].toStdString());
        if (!plan)
            return refusal(404, "Not found");
        const PeerBody body = PeerBody::of(request);
        body.allowOnly({"roundTemplateId"});
        const auto roundId = body.text("roundTemplateId");
        // Only the caller's own rounds can join a heat, and another user's round is reported as if
        // it did not exist.
        if (!owned(m_rounds, caller, roundId))
            peerRefuse(404, "roundTemplateId", "There is no round \"" + roundId + "\" of yours (\"roundTemplateId\").");
        Json ref = Json::object();
        ref["id"] = nextId("ref");
        ref["heatId"] = (*plan)["id"];
        ref["position"] = nextPosition((*plan)["rounds"]);
        // The heat stores only the round's id, so later edits to the round show up the next time
        // the heat is started.
        ref["roundTemplateId"] = roundId;
        (*plan)["rounds"].push_back(ref);
        return peerJsonAnswer(201, *plan);
    });
    addOwned("POST", QStringLiteral("/api/heats/{}/play"), m_heats,
             [this](const PeerHttpRequest& request, Json& plan, const QStringList&) {
        const auto [roomId, afterItemId] = startIn(request);
        Json refs = plan["rounds"];
        sortByPosition(refs);
        Json warnings = Json::array();
        Items items;
        for (const Json& ref : refs) {
            const Json* roundPlan = round(ref.value("roundTemplateId", std::string()));
            // The round may have been deleted since it was added; its entry is passed over without
            // a warning.
            if (!roundPlan)
                continue;
            Json dances = (*roundPlan)["slots"];
            sortByPosition(dances);
            // Each round of the heat is a round run of its own inside the heat.
            const std::pair<std::string, std::string> run{nextId("round-instance"), (*roundPlan).value("name", std::string())};
            for (std::size_t index = 0; index < dances.size(); ++index) {
                const Json& slot = dances[index];
                if (const Draw song = queueDance(slot, plan.value("userId", std::string()), items, run); !song.trackId)
                    warnings.push_back({{"refId", ref["id"]}, {"roundName", (*roundPlan)["name"]}, {"slotIndex", index},
                                        {"slotLabel", slot["label"]}, {"reason", song.reason}});
            }
        }
        // Unlike a round, a heat starts with whatever could be drawn and returns the warnings with
        // its 200 answer. It is refused only when no dance at all had a song.
        if (items.empty())
            return refusal(409, "This heat has nothing to play.", "nothing_to_play", warnings);
        const Instance instance{"heatInstanceId", nextId("heat-instance"), plan.value("name", std::string())};
        const auto placement = launch(roomId, afterItemId, items, instance);
        return peerJsonAnswer(200, started(instance, items, warnings, placement));
    });
}

// ---- socials --------------------------------------------------------------------------------------

void PeerPlanModel::installSocials()
{
    const Kind socials{QStringLiteral("/api/socials"), m_socials, "slots", &invalid<protocol::SocialTemplate>};
    installCommon(socials, "social", "A social needs a name.");
    installEdit(socials, {"name", "defaultDurationMs", "fadeDurationMs"});
    installAddSlot(socials, "social-slot", {"label", "source", "targetBpm"});
    installEditEntry(socials, {"label", "weight", "durationMs", "fadeDurationMs", "targetBpm", "source"}, false);
    addOwned("POST", QStringLiteral("/api/socials/{}/play"), m_socials,
             [this](const PeerHttpRequest& request, Json& plan, const QStringList& ids) {
        const std::string roomId = startIn(request, false).first;
        // A room runs one social at a time, whichever user or template it belongs to. The check
        // comes before the draws, so this refusal moves no song's turn.
        if (activeSocial(roomId))
            return refusal(409, "Another social is running in this room.", "social_already_active");
        Json dances = plan["slots"];
        sortByPosition(dances);
        Json warnings = Json::array();
        struct Drawn {
            std::string trackId;
            std::optional<Json> track;
            std::int64_t durationMs;
            std::string label;
        };
        std::vector<Drawn> drawn;
        for (const Json& slot : dances) {
            const Draw song = draw(slot["source"], plan.value("userId", std::string()));
            if (!song.trackId)
                warnings.push_back({{"slotId", slot["id"]}, {"label", slot["label"]}, {"reason", song.reason}});
            else
                drawn.push_back({*song.trackId, song.track,
                                 slot.value("durationMs", plan.value("defaultDurationMs", std::int64_t{180'000})),
                                 slot.value("label", std::string())});
        }
        // A social without dances gets the same code as one with unplayable dances, but with an
        // empty list of warnings.
        if (dances.empty() || !warnings.empty())
            return refusal(409, "Some dances have no playable song.", "social_not_configured", warnings);
        const std::string instanceId = nextId("social-instance");
        const std::string caller = plan.value("userId", std::string());
        const std::string name = plan.value("name", std::string());
        std::vector<PeerRoomModel::ItemData> items;
        for (const Drawn& song : drawn) {
            // Items are built here and not through launch, because they also carry the caller and
            // the social's name and label.
            PeerRoomModel::ItemData item{nextId("plan-item"), song.trackId, song.durationMs, caller};
            item.track = song.track;
            item.socialInstanceId = instanceId;
            item.socialName = name;
            item.socialLabel = song.label;
            items.push_back(std::move(item));
        }
        // The room is marked before the items are placed, so the social counts as running even
        // while their arrival is delayed or withheld.
        m_rooms->edit(roomId, [&](PeerRoomModel::RoomData& room) {
            room.activeSocial = PeerRoomModel::SocialRun{instanceId, ids[0].toStdString(), name, caller};
        });
        // Without an anchor the songs go to the end of the queue, and the placement result is not
        // needed.
        launchItems(roomId, std::nullopt, items);
        Json answer = Json::object();
        answer["socialInstanceId"] = instanceId;
        answer["appended"] = items.size();
        return peerJsonAnswer(200, answer);
    });
}

} // namespace fc::test
