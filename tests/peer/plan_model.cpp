/*
 * Plays the server side of rounds, heats and socials: templates are JSON objects kept in memory by
 * id, edited through the routes and turned into queue items by the play routes. A handler for an
 * existing template first goes through owned(), which finds it and checks the caller. Edits that
 * take fields from the body with applyChanges() must still decode as the protocol type before they
 * replace the stored template. Playing sorts the slots, draws a song for each and hands the list
 * to launch(), which inserts it into the room's queue. Ids and draw turns both come from
 * m_counters, so the same requests in the same order give the same answers.
 */
#include "plan_model.h"

#include "protocol/plan_templates.h"

#include <algorithm>

namespace fc::test {

namespace {

using protocol::Json;
namespace field = protocol::field;

PeerHttpAnswer jsonAnswer(int status, const Json& body)
{
    return PeerHttpAnswer::json(status, QByteArray::fromStdString(field::dump(body)));
}

// "code" and "warnings" appear in the body only when given. An empty warnings array is still
// written, which a client can tell from no list at all.
PeerHttpAnswer refusal(int status, const std::string& message, const char* code = nullptr,
                       std::optional<Json> warnings = std::nullopt)
{
    Json body = Json::object();
    if (code)
        body["code"] = code;
    body["message"] = message;
    if (warnings)
        body["warnings"] = *warnings;
    return jsonAnswer(status, body);
}

std::optional<Json> bodyOf(const PeerHttpRequest& request)
{
    // Text that does not parse and JSON that is not an object both end as nullopt. Catching the
    // error here lets each handler choose its own refusal instead of having the exception leave
    // the route.
    try {
        Json value = field::parse(request.body.toStdString());
        if (value.is_object())
            return value;
    } catch (const protocol::DecodeError&) {
    }
    return std::nullopt;
}

// A missing key and a value of another type look the same to the caller; an empty string still
// counts as a text.
std::optional<std::string> textIn(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// Values an edit removes: null, and the empty texts that stand for "no filler" and "no break mode".
bool removes(const std::string& key, const Json& value)
{
    if (value.is_null())
        return true;
    // Only these keys are cleared by "": an empty defaultBreakMode drops the key, while an empty
    // label is stored as an empty label.
    const bool clearedByEmptyText = key == "defaultBreakFillerTrackId" || key == "defaultBreakFillerPlaylistId"
        || key == "defaultBreakFillerFolderId" || key == "defaultBreakMode";
    return clearedByEmptyText && value.is_string() && value.get<std::string>().empty();
}

// Merges the client's body into the target: keys absent from the body stay as they are, removed
// values erase their key, the rest overwrite. Keys outside `allowed` are skipped without an error,
// which is what keeps a body from changing "id" or "userId". Values are stored without a look at
// their type, so callers run invalid() on the result. For example
// {"label":"Waltz","targetBpm":null} sets the label and drops the tempo.
void applyChanges(Json& target, const Json& changes, const std::set<std::string>& allowed)
{
    for (const auto& [key, value] : changes.items()) {
        if (!allowed.contains(key))
            continue;
        if (removes(key, value))
            target.erase(key);
        else
            target[key] = value;
    }
}

// Stable, so entries with equal positions keep the order they were stored in; an entry without a
// position sorts as 0.
void sortByPosition(Json& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
        return a.value("position", 0.0) < b.value("position", 0.0);
    });
}

// One past the highest position rather than the count plus one: with 1, 2 and 3 stored and 2
// deleted the next is 4, where the count would give 3 a second time. An empty list starts at 1.
double nextPosition(const Json& list)
{
    double last = 0.0;
    for (const Json& entry : list)
        last = std::max(last, entry.value("position", 0.0));
    return last + 1.0;
}

// The result points into the list itself, so writing through it edits the list. Use it before the
// list is sorted, grown or shrunk.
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
    // Decoding serves purely as the check and its result is dropped; the decoder's own message
    // becomes the text of the refusal.
    try {
        (void)T::fromJson(changed);
        return std::nullopt;
    } catch (const protocol::DecodeError& error) {
        return refusal(400, error.what());
    }
}

// The fade and break settings that a round and a heat's reference to a round accept alike, merged
// into their lists of allowed keys by withBreakKeys().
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

// `rooms` may be null: templates can then still be edited, and the play routes answer 404. The
// handlers read the resolver, the clock and the song pools when a request arrives, so changes to
// these apply from the next request on.
PeerPlanModel::PeerPlanModel(PeerHttpServer& http, PeerRoomModel* rooms, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_rooms(rooms)
    , m_routes(http, this)
{
    installRounds();
    installHeats();
    installSocials();
}

// Null for an unknown id. The pointer leads to the stored template, not to a copy: it shows later
// edits and must not be used after the round is deleted.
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

// Gives the id of the social's template, as the play route stores it, not the "social-instance" id
// from its answer.
std::optional<std::string> PeerPlanModel::activeSocial(const std::string& roomId) const
{
    const auto it = m_activeSocials.find(roomId);
    if (it == m_activeSocials.end())
        return std::nullopt;
    return it->second;
}

// Each prefix counts on its own from 1: "round-1", "round-2", then "slot-1". Deleting a template
// does not lower the counter, so its id does not come back.
std::string PeerPlanModel::nextId(const std::string& prefix)
{
    return prefix + "-" + std::to_string(++m_counters[prefix]);
}

// The gate for routes on an existing template. A null result means `refused` holds the answer to
// send: 401 without a caller, 404 otherwise. On success the pointer leads to the stored template,
// so writes through it take effect at once.
Json* PeerPlanModel::owned(Templates& templates, const PeerHttpRequest& request, const QString& id, PeerHttpAnswer& refused)
{
    const auto caller = peerCaller(request, m_resolver);
    if (!caller) {
        refused = refusal(401, "Sign in first.");
        return nullptr;
    }
    const auto it = templates.find(id.toStdString());
    // Another user's template gets the same 404 as an unknown id, so the answer does not reveal
    // that it exists.
    if (it == templates.end() || it->second.value("userId", std::string()) != *caller) {
        refused = refusal(404, "Not found");
        return nullptr;
    }
    return &it->second;
}

// Only builds the object: the caller adds the list of slots or rounds and stores it. The sort
// order is one more than the number of templates stored at this moment, for all users together, so
// with two stored the new one gets 3.
Json PeerPlanModel::newTemplate(const std::string& prefix, const std::string& userId, const std::string& name,
                                Templates& templates)
{
    Json plan = Json::object();
    plan["id"] = nextId(prefix);
    plan["userId"] = userId;
    plan["name"] = name;
    plan["sortOrder"] = static_cast<double>(templates.size() + 1);
    return plan;
}

// Picks the song for one slot from its source. Callers must go by trackId alone: for playlists,
// folders and the library the reason is filled in even when a song was found.
PeerPlanModel::Draw PeerPlanModel::draw(const Json& source)
{
    const std::string kind = source.value("kind", std::string());
    const auto take = [&](const std::string& key, const std::vector<std::string>& songs) -> std::optional<std::string> {
        if (songs.empty())
            return std::nullopt;
        // Songs are taken in turn, not at random, so tests can predict them: a pool of a, b, c
        // gives a, b, c, a. Each playlist, each folder and the library has its own counter, and an
        // empty pool leaves its counter untouched. The "draw:" prefix keeps these counters apart
        // from those of nextId().
        int& turn = m_counters["draw:" + key];
        return songs[static_cast<std::size_t>(turn++) % songs.size()];
    };
    if (kind == "track") {
        const std::string trackId = source.value("trackId", std::string());
        // A track counts as playable unless it is listed as missing; unknown ids are not refused
        // here.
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
    // Every kind other than "track" and "playlist" ends here: with a text folderId the folder is
    // drawn from, without one the whole library. Both report an empty pool as "empty_folder".
    if (const auto folderId = textIn(source, "folderId")) {
        const auto it = m_folders.find(*folderId);
        return {take("folder:" + *folderId, it == m_folders.end() ? std::vector<std::string>{} : it->second),
                "empty_folder"};
    }
    return {take("library", m_library), "empty_folder"};
}

// Inserts the items into the room's queue in one edit. The play routes check m_rooms and the room
// before calling, since neither is checked here. The result is "after_item" when the anchor was
// found and nullopt when the items went to the end.
std::optional<std::string> PeerPlanModel::launch(const std::string& roomId, const std::optional<std::string>& afterItemId,
                                                 const std::vector<std::pair<std::optional<std::string>, std::int64_t>>& items)
{
    std::optional<std::string> placement;
    m_rooms->edit(roomId, [&](PeerRoomModel::RoomData& room) {
        // The end is the default and also the fallback when the anchor is no longer in the queue.
        // With a, b, c queued and b as the anchor, x and y give a, b, x, y, c.
        auto at = room.queue.end();
        if (afterItemId) {
            const auto anchor = std::find_if(room.queue.begin(), room.queue.end(),
                                             [&](const PeerRoomModel::ItemData& item) { return item.id == *afterItemId; });
            if (anchor != room.queue.end()) {
                at = anchor + 1;
                placement = "after_item";
            }
        }
        // An item without a track is a break of the given length. The list is built apart from the
        // queue because growing the queue itself would invalidate `at`.
        std::vector<PeerRoomModel::ItemData> added;
        for (const auto& [trackId, durationMs] : items)
            added.push_back({nextId("plan-item"), trackId, durationMs});
        room.queue.insert(at, added.begin(), added.end());
    });
    return placement;
}

// ---- rounds ---------------------------------------------------------------------------------------

void PeerPlanModel::installRounds()
{
    m_routes.add("POST", QStringLiteral("/api/rounds"), [this](const PeerHttpRequest& request, const QStringList&) {
        const auto caller = peerCaller(request, m_resolver);
        if (!caller)
            return refusal(401, "Sign in first.");
        const auto body = bodyOf(request);
        const auto name = body ? textIn(*body, "name") : std::nullopt;
        if (!name)
            return refusal(400, "A round needs a name.");
        Json plan = newTemplate("round", *caller, *name, m_rounds);
        // Written even while empty: the slot routes iterate this array and append to it without
        // checking that it is there.
        plan["slots"] = Json::array();
        plan["createdAt"] = m_clock;
        plan["updatedAt"] = m_clock;
        m_rounds[plan["id"].get<std::string>()] = plan;
        return jsonAnswer(201, plan);
    });
    m_routes.add("PATCH", QStringLiteral("/api/rounds/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_rounds, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        if (!body)
            return refusal(400, "Expected a JSON object.");
        // Changes are tried on a copy, so a refused edit leaves the stored round exactly as it
        // was.
        Json changed = *plan;
        applyChanges(changed, *body, withBreakKeys({"name", "fadeStartAtMs"}));
        if (auto bad = invalid<protocol::RoundTemplate>(changed))
            return *bad;
        *plan = std::move(changed);
        return jsonAnswer(200, *plan);
    });
    m_routes.add("DELETE", QStringLiteral("/api/rounds/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        // Called for the check alone; the pointer is not kept, as the entry is about to go. Heats
        // that refer to the round keep their reference and skip it when played.
        if (!owned(m_rounds, request, ids[0], refused))
            return refused;
        m_rounds.erase(ids[0].toStdString());
        return PeerHttpAnswer::json(204, {});
    });
    m_routes.add("POST", QStringLiteral("/api/rounds/{}/slots"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_rounds, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        if (!body)
            return refusal(400, "Expected a JSON object.");
        Json slot = Json::object();
        // The number is spent even if the slot is refused below: after a rejected "slot-1" the
        // next one is "slot-2".
        slot["id"] = nextId("slot");
        slot["templateId"] = (*plan)["id"];
        slot["position"] = nextPosition((*plan)["slots"]);
        // The id, the template id and the position are set by the server and are not in this list,
        // so the body cannot replace them. A duration is not accepted here either, only by the
        // PATCH route.
        applyChanges(slot, *body, {"label", "breakAfterMs", "source", "targetBpm"});
        slot["createdAt"] = m_clock;
        Json changed = *plan;
        changed["slots"].push_back(slot);
        if (auto bad = invalid<protocol::RoundTemplate>(changed))
            return *bad;
        *plan = std::move(changed);
        // The slot routes answer with the whole round, not with the slot alone.
        return jsonAnswer(201, *plan);
    });
    m_routes.add("PATCH", QStringLiteral("/api/rounds/{}/slots/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_rounds, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        if (!body)
            return refusal(400, "Expected a JSON object.");
        Json changed = *plan;
        // Must search the copy, not *plan: the pointer decides which of the two the edit below
        // lands in.
        Json* slot = findById(changed["slots"], ids[1].toStdString());
        if (!slot)
            return refusal(404, "Not found");
        applyChanges(*slot, *body, {"label", "durationMs", "breakAfterMs", "source", "fadeDurationMs", "targetBpm"});
        if (auto bad = invalid<protocol::RoundTemplate>(changed))
            return *bad;
        *plan = std::move(changed);
        return jsonAnswer(200, *plan);
    });
    m_routes.add("DELETE", QStringLiteral("/api/rounds/{}/slots/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_rounds, request, ids[0], refused);
        if (!plan)
            return refused;
        // Works on the stored round directly, since removing a slot brings in no client values to
        // check. The other slots keep their positions, so 1, 2, 3 without the second stays 1, 3.
        Json& dances = (*plan)["slots"];
        if (!findById(dances, ids[1].toStdString()))
            return refusal(404, "Not found");
        dances.erase(std::remove_if(dances.begin(), dances.end(),
                                   [&](const Json& slot) { return slot.value("id", std::string()) == ids[1].toStdString(); }),
                    dances.end());
        return jsonAnswer(200, *plan);
    });
    m_routes.add("POST", QStringLiteral("/api/rounds/{}/play"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_rounds, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        const auto roomId = body ? textIn(*body, "roomId") : std::nullopt;
        // A body that is missing or not JSON, a model without rooms and an unknown room all give
        // this same 404.
        if (!roomId || !m_rooms || !m_rooms->room(*roomId))
            return refusal(404, "Room not found");
        // A copy, so sorting for playback does not reorder the stored slots.
        Json dances = (*plan)["slots"];
        sortByPosition(dances);
        if (dances.empty())
            return refusal(409, "This round has no dances.", "nothing_to_play", Json::array());
        Json warnings = Json::array();
        std::vector<std::pair<std::optional<std::string>, std::int64_t>> items;
        for (const Json& slot : dances) {
            const Draw song = draw(slot["source"]);
            if (!song.trackId) {
                // Goes on after a failure so that one answer names every dance that has no song,
                // not just the first.
                warnings.push_back({{"slotId", slot["id"]}, {"label", slot["label"]}, {"reason", song.reason}});
                continue;
            }
            // Three minutes when the slot has no duration of its own. A positive break follows as
            // a separate item: a 90,000 ms dance with a 15,000 ms break adds two items, the second
            // without a track.
            items.emplace_back(song.trackId, slot.value("durationMs", std::int64_t{180'000}));
            if (const auto pause = slot.value("breakAfterMs", std::int64_t{0}); pause > 0)
                items.emplace_back(std::nullopt, pause);
        }
        // All or nothing: one dance without a song refuses the round before anything reaches the
        // queue. The turns already drawn for the other dances stay spent, so a second try starts
        // with the songs after them.
        if (!warnings.empty())
            return refusal(409, "Some dances have no playable song.", "round_not_configured", warnings);
        const auto placement = launch(*roomId, body ? textIn(*body, "afterItemId") : std::nullopt, items);
        Json answer = Json::object();
        answer["roundInstanceId"] = nextId("round-instance");
        // Counts queue items, breaks included: three dances with two breaks make 5.
        answer["appended"] = items.size();
        answer["warnings"] = Json::array();
        if (placement)
            answer["placement"] = *placement;
        return jsonAnswer(200, answer);
    });
}

// ---- heats ----------------------------------------------------------------------------------------

void PeerPlanModel::installHeats()
{
    m_routes.add("POST", QStringLiteral("/api/heats"), [this](const PeerHttpRequest& request, const QStringList&) {
        const auto caller = peerCaller(request, m_resolver);
        if (!caller)
            return refusal(401, "Sign in first.");
        const auto body = bodyOf(request);
        const auto name = body ? textIn(*body, "name") : std::nullopt;
        if (!name)
            return refusal(400, "A heat needs a name.");
        Json plan = newTemplate("heat", *caller, *name, m_heats);
        // Holds references, each naming a round by its template id; the dances are looked up when
        // the heat is played.
        plan["rounds"] = Json::array();
        plan["createdAt"] = m_clock;
        plan["updatedAt"] = m_clock;
        m_heats[plan["id"].get<std::string>()] = plan;
        return jsonAnswer(201, plan);
    });
    m_routes.add("PATCH", QStringLiteral("/api/heats/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_heats, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        // The name is the only field a heat's PATCH changes. It is already known to be a text, so
        // it is written in place without a copy or a decoding check.
        const auto name = body ? textIn(*body, "name") : std::nullopt;
        if (!name)
            return refusal(400, "A heat needs a name.");
        (*plan)["name"] = *name;
        return jsonAnswer(200, *plan);
    });
    m_routes.add("DELETE", QStringLiteral("/api/heats/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        if (!owned(m_heats, request, ids[0], refused))
            return refused;
        m_heats.erase(ids[0].toStdString());
        return PeerHttpAnswer::json(204, {});
    });
    m_routes.add("POST", QStringLiteral("/api/heats/{}/rounds"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_heats, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        const auto roundId = body ? textIn(*body, "roundTemplateId") : std::nullopt;
        // The round must belong to the same caller as the heat. owned() also fills `refused` here,
        // but the answer sent is this one, which names the round as the thing not found.
        if (!roundId || !owned(m_rounds, request, QString::fromStdString(*roundId), refused))
            return refusal(404, "Round not found");
        Json ref = Json::object();
        ref["id"] = nextId("ref");
        ref["heatId"] = (*plan)["id"];
        ref["position"] = nextPosition((*plan)["rounds"]);
        // Only the id is stored, so later edits of the round show up in the heat. The same round
        // may be added more than once; each entry has its own "ref" id.
        ref["roundTemplateId"] = *roundId;
        (*plan)["rounds"].push_back(ref);
        return jsonAnswer(201, *plan);
    });
    m_routes.add("PATCH", QStringLiteral("/api/heats/{}/rounds/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_heats, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        if (!body)
            return refusal(400, "Expected a JSON object.");
        Json changed = *plan;
        Json* ref = findById(changed["rounds"], ids[1].toStdString());
        if (!ref)
            return refusal(404, "Not found");
        // Break settings are written to the reference, not to the round it names, so other heats
        // using that round are unaffected.
        applyChanges(*ref, *body, withBreakKeys({"position"}));
        // Moving a round means giving it a position between two others: with 1, 2, 3 stored,
        // setting the third to 1.5 makes it second and the rest keep their numbers. Sorting shifts
        // the entries, so `ref` must not be used after this line.
        sortByPosition(changed["rounds"]);
        if (auto bad = invalid<protocol::HeatTemplate>(changed))
            return *bad;
        *plan = std::move(changed);
        return jsonAnswer(200, *plan);
    });
    m_routes.add("DELETE", QStringLiteral("/api/heats/{}/rounds/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_heats, request, ids[0], refused);
        if (!plan)
            return refused;
        // Only the reference goes; the round itself stays in m_rounds.
        Json& refs = (*plan)["rounds"];
        if (!findById(refs, ids[1].toStdString()))
            return refusal(404, "Not found");
        refs.erase(std::remove_if(refs.begin(), refs.end(),
                                  [&](const Json& ref) { return ref.value("id", std::string()) == ids[1].toStdString(); }),
                   refs.end());
        return jsonAnswer(200, *plan);
    });
    m_routes.add("POST", QStringLiteral("/api/heats/{}/play"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_heats, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        const auto roomId = body ? textIn(*body, "roomId") : std::nullopt;
        if (!roomId || !m_rooms || !m_rooms->room(*roomId))
            return refusal(404, "Room not found");
        Json refs = (*plan)["rounds"];
        sortByPosition(refs);
        Json warnings = Json::array();
        std::vector<std::pair<std::optional<std::string>, std::int64_t>> items;
        for (const Json& ref : refs) {
            const Json* roundPlan = round(ref.value("roundTemplateId", std::string()));
            // The round was deleted after it joined the heat: it is passed over without a warning.
            if (!roundPlan)
                continue;
            Json dances = (*roundPlan)["slots"];
            sortByPosition(dances);
            // The index counts from 0 in playing order, after the sort, and is what the warnings
            // report as "slotIndex".
            for (std::size_t index = 0; index < dances.size(); ++index) {
                const Json& slot = dances[index];
                const Draw song = draw(slot["source"]);
                if (!song.trackId) {
                    // The reference's id tells two entries of the same round apart, which the
                    // round's name could not.
                    warnings.push_back({{"refId", ref["id"]}, {"roundName", (*roundPlan)["name"]}, {"slotIndex", index},
                                        {"slotLabel", slot["label"]}, {"reason", song.reason}});
                    // The break after a dance without a song is left out along with the dance.
                    continue;
                }
                items.emplace_back(song.trackId, slot.value("durationMs", std::int64_t{180'000}));
                if (const auto pause = slot.value("breakAfterMs", std::int64_t{0}); pause > 0)
                    items.emplace_back(std::nullopt, pause);
            }
        }
        // Unlike a round, a heat plays whatever it can and is refused only when no dance at all
        // has a song. A heat without rounds ends here too, with an empty list of warnings.
        if (items.empty())
            return refusal(409, "This heat has nothing to play.", "nothing_to_play", warnings);
        const auto placement = launch(*roomId, body ? textIn(*body, "afterItemId") : std::nullopt, items);
        Json answer = Json::object();
        answer["heatInstanceId"] = nextId("heat-instance");
        answer["appended"] = items.size();
        // Names the dances that were left out although the heat started.
        answer["warnings"] = warnings;
        if (placement)
            answer["placement"] = *placement;
        return jsonAnswer(200, answer);
    });
}

// ---- socials --------------------------------------------------------------------------------------

void PeerPlanModel::installSocials()
{
    m_routes.add("POST", QStringLiteral("/api/socials"), [this](const PeerHttpRequest& request, const QStringList&) {
        const auto caller = peerCaller(request, m_resolver);
        if (!caller)
            return refusal(401, "Sign in first.");
        const auto body = bodyOf(request);
        const auto name = body ? textIn(*body, "name") : std::nullopt;
        if (!name)
            return refusal(400, "A social needs a name.");
        Json plan = newTemplate("social", *caller, *name, m_socials);
        plan["slots"] = Json::array();
        plan["createdAt"] = m_clock;
        plan["updatedAt"] = m_clock;
        m_socials[plan["id"].get<std::string>()] = plan;
        return jsonAnswer(201, plan);
    });
    m_routes.add("PATCH", QStringLiteral("/api/socials/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_socials, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        if (!body)
            return refusal(400, "Expected a JSON object.");
        Json changed = *plan;
        // No break keys here: a social takes a default dance length and a fade, but not the break
        // settings that rounds and heats share.
        applyChanges(changed, *body, {"name", "defaultDurationMs", "fadeDurationMs"});
        if (auto bad = invalid<protocol::SocialTemplate>(changed))
            return *bad;
        *plan = std::move(changed);
        return jsonAnswer(200, *plan);
    });
    m_routes.add("DELETE", QStringLiteral("/api/socials/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        if (!owned(m_socials, request, ids[0], refused))
            return refused;
        // If this social is running in a room, activeSocial() still gives its id there, while
        // social() finds nothing for it.
        m_socials.erase(ids[0].toStdString());
        return PeerHttpAnswer::json(204, {});
    });
    m_routes.add("POST", QStringLiteral("/api/socials/{}/slots"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_socials, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        if (!body)
            return refusal(400, "Expected a JSON object.");
        Json slot = Json::object();
        slot["id"] = nextId("social-slot");
        slot["templateId"] = (*plan)["id"];
        slot["position"] = nextPosition((*plan)["slots"]);
        // The weight, the duration and the fade are not accepted when a slot is added; they are
        // set with the PATCH route below.
        applyChanges(slot, *body, {"label", "source", "targetBpm"});
        slot["createdAt"] = m_clock;
        Json changed = *plan;
        changed["slots"].push_back(slot);
        if (auto bad = invalid<protocol::SocialTemplate>(changed))
            return *bad;
        *plan = std::move(changed);
        return jsonAnswer(201, *plan);
    });
    m_routes.add("PATCH", QStringLiteral("/api/socials/{}/slots/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_socials, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        if (!body)
            return refusal(400, "Expected a JSON object.");
        Json changed = *plan;
        // As with rounds, the slot is looked up in the copy, so a refusal below leaves the stored
        // social unchanged.
        Json* slot = findById(changed["slots"], ids[1].toStdString());
        if (!slot)
            return refusal(404, "Not found");
        applyChanges(*slot, *body, {"label", "weight", "durationMs", "fadeDurationMs", "targetBpm", "source"});
        if (auto bad = invalid<protocol::SocialTemplate>(changed))
            return *bad;
        *plan = std::move(changed);
        return jsonAnswer(200, *plan);
    });
    m_routes.add("DELETE", QStringLiteral("/api/socials/{}/slots/{}"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_socials, request, ids[0], refused);
        if (!plan)
            return refused;
        // Edits the stored social in place; the remaining slots keep their positions.
        Json& dances = (*plan)["slots"];
        if (!findById(dances, ids[1].toStdString()))
            return refusal(404, "Not found");
        dances.erase(std::remove_if(dances.begin(), dances.end(),
                                   [&](const Json& slot) { return slot.value("id", std::string()) == ids[1].toStdString(); }),
                    dances.end());
        return jsonAnswer(200, *plan);
    });
    m_routes.add("POST", QStringLiteral("/api/socials/{}/play"), [this](const PeerHttpRequest& request, const QStringList& ids) {
        PeerHttpAnswer refused;
        Json* plan = owned(m_socials, request, ids[0], refused);
        if (!plan)
            return refused;
        const auto body = bodyOf(request);
        const auto roomId = body ? textIn(*body, "roomId") : std::nullopt;
        if (!roomId || !m_rooms || !m_rooms->room(*roomId))
            return refusal(404, "Room not found");
        // One social per room. Checking before the draws means a refused start spends no turns
        // from the song pools.
        if (m_activeSocials.contains(*roomId))
            return refusal(409, "Another social is running in this room.", "social_already_active");
        Json dances = (*plan)["slots"];
        sortByPosition(dances);
        Json warnings = Json::array();
        std::vector<std::pair<std::optional<std::string>, std::int64_t>> items;
        for (const Json& slot : dances) {
            // A dance lasts its own duration, else the social's default, else three minutes.
            // Socials add no break items.
            const Draw song = draw(slot["source"]);
            if (!song.trackId)
                warnings.push_back({{"slotId", slot["id"]}, {"label", slot["label"]}, {"reason", song.reason}});
            else
                items.emplace_back(song.trackId, slot.value("durationMs", (*plan).value("defaultDurationMs", std::int64_t{180'000})));
        }
        // As strict as a round: one dance without a song stops the start. A social without dances
        // gets the same code, with an empty list of warnings.
        if (dances.empty() || !warnings.empty())
            return refusal(409, "Some dances have no playable song.", "social_not_configured", warnings);
        // Always added at the end of the queue: no anchor is passed and the placement is not
        // reported.
        launch(*roomId, std::nullopt, items);
        // Marked as running only after the launch, so none of the refusals above leaves the room
        // blocked.
        m_activeSocials[*roomId] = ids[0].toStdString();
        Json answer = Json::object();
        answer["socialInstanceId"] = nextId("social-instance");
        answer["appended"] = items.size();
        return jsonAnswer(200, answer);
    });
}

} // namespace fc::test
