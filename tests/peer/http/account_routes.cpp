/*
 * Answers the signed-in HTTP routes for library sharing, account, voice and linked accounts out of
 * per-user maps held in memory. The constructor registers handlers with the pattern router; they
 * run later, so the script setters may be called after construction. Sharing handlers edit a copy
 * of the caller's settings that is stored only on a 2xx answer, and accessIn and shareLevel turn
 * the stored settings into what a room gets to see. Successful answers to anything but GET emit
 * changed, and linked accounts are also sent to the user's open WebSocket sessions. snapshot and
 * restore carry the three maps across a restart.
 */
#include "peer/http/account_routes.h"

#include "protocol/track.h"
#include "peer/input/request_body.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace fc::test {

namespace {

using protocol::Json;

// A refusal with only a message, for cases where no single request field is to blame; the handlers
// use peerRefuse when they can name the field.
PeerHttpAnswer accountRefusal(int status, const std::string& text)
{
    return peerJsonAnswer(status, Json{{"message", text}});
}

// Gives none both for a missing key and for a value that is not a boolean, so 0, 1 or "true" do
// not count as flags. Callers first make sure they hold an object.
std::optional<bool> flagIn(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

} // namespace

PeerAccountRoutes::PeerAccountRoutes(PeerHttpServer& http, QObject* parent)
    : QObject(parent)
    , m_routes(http, this)
{
    installSharing();
    installAccount();
    installVoice();
    installLinks();
    // Goes by method and status alone, so a successful POST that stores nothing, such as
    // /api/voice/interpret, emits changed as well. The answer already exists at this point, so a
    // sharing change is in m_sharing by the time a slot takes a snapshot. setLinkedAccounts does
    // not pass through here and emits nothing.
    m_routes.setAnsweredObserver([this](const PeerHttpRequest& request, const std::string& caller, const PeerHttpAnswer& answer) {
        if (request.method != "GET" && answer.status >= 200 && answer.status < 300)
            emit changed(caller);
    });
}

// Shape: "sharing" maps a user to scope, writeDefault, grants and rooms; "colors" and "links" map
// a user to a colour and an account list. The record of deleted accounts, the sign-out count and
// the scripted voice, Spotify and Apple settings are not part of it. Keys written here must match
// those restore reads.
Json PeerAccountRoutes::snapshot() const
{
    const auto grantsOf = [](const Grants& grants) {
        Json list = Json::array();
        for (const auto& [folderId, write] : grants.folders)
            list.push_back(Json{{"folderId", folderId}, {"write", write}});
        return list;
    };
    Json users = Json::object();
    for (const auto& [userId, sharing] : m_sharing) {
        Json rooms = Json::object();
        // Indexing creates the room's object on first use, so the two loops fill one object per
        // room. A room with an override but no grants simply has no "grants" key, which restore
        // accepts.
        for (const auto& [roomId, override] : sharing.roomOverrides)
            rooms[roomId]["override"] = Json{{"mode", override.first}, {"write", override.second}};
        for (const auto& [roomId, grants] : sharing.roomGrants)
            rooms[roomId]["grants"] = grantsOf(grants);
        users[userId] = Json{{"scope", sharing.scope}, {"writeDefault", sharing.writeDefault},
                             {"grants", grantsOf(sharing.grants)}, {"rooms", std::move(rooms)}};
    }
    Json colors = Json::object();
    for (const auto& [userId, color] : m_colors)
        colors[userId] = color;
    Json links = Json::object();
    for (const auto& [userId, accounts] : m_links)
        links[userId] = accounts;
    return Json{{"sharing", std::move(users)}, {"colors", std::move(colors)}, {"links", std::move(links)}};
}

// Replaces the sharing settings, colours and links rather than merging into them: a user absent
// from the snapshot is gone afterwards. Damage is contained at the smallest piece, so one bad
// grant costs that grant and not the user's other settings. It emits no changed and pushes nothing
// to open sessions.
void PeerAccountRoutes::restore(const Json& snapshot)
{
    // What does not read is left out (logged once) and the user keeps the defaults for it.
    const auto leftOut = [](const std::string& what, const std::string& userId) {
        std::fprintf(stderr, "[peer] left out the stored %s of %s: it does not read\n", what.c_str(), userId.c_str());
    };
    // A list that is not an array gives no grants at all; inside an array the entries are judged
    // one by one. For example [{"folderId": "a", "write": true}, {"folderId": "b"}] keeps "a" and
    // logs "b", which lacks its flag.
    const auto grantsFrom = [&](const Json& list, const std::string& userId) {
        Grants grants;
        if (!list.is_array()) {
            leftOut("folder grants", userId);
            return grants;
        }
        for (const Json& grant : list) {
            const auto folderId = grant.is_object() ? peerTextIn(grant, "folderId") : std::nullopt;
            const auto write = grant.is_object() ? flagIn(grant, "write") : std::nullopt;
            if (folderId && write)
                grants.folders.emplace_back(*folderId, *write);
            else
                leftOut("folder grant", userId);
        }
        return grants;
    };
    // The same values the PATCH routes accept, so a new scope or mode has to be added in both
    // places or it is lost at the next restore. "use_profile" is a mode only: a profile has
    // nothing further to follow.
    static const std::set<std::string> scopes{"none", "all", "specific"};
    static const std::set<std::string> modes{"use_profile", "none", "all", "specific"};
    m_sharing.clear();
    const Json& all = peerObjectIn(snapshot, "sharing");
    for (const auto& [userId, saved] : all.items()) {
        if (!saved.is_object()) {
            leftOut("sharing settings", userId);
            continue;
        }
        // Creates the entry with its defaults (scope "none", writeDefault false); the steps below
        // overwrite only what reads, so an unreadable scope ends up sharing nothing.
        Sharing& sharing = m_sharing[userId];
        // A missing scope keeps the default silently; one that is present but unknown is logged.
        if (const auto scope = peerTextIn(saved, "scope"); scope && scopes.contains(*scope))
            sharing.scope = *scope;
        else if (saved.contains("scope"))
            leftOut("sharing scope", userId);
        if (const auto writeDefault = flagIn(saved, "writeDefault"))
            sharing.writeDefault = *writeDefault;
        if (saved.contains("grants"))
            sharing.grants = grantsFrom(saved["grants"], userId);
        for (const auto& [roomId, room] : peerObjectIn(saved, "rooms").items()) {
            if (!room.is_object())
                continue;
            // An override is taken whole or not at all. {"mode": "all"} without "write" is left
            // out, and the room then follows the profile again.
            if (const auto override = room.find("override"); override != room.end()) {
                const auto mode = override->is_object() ? peerTextIn(*override, "mode") : std::nullopt;
                const auto write = override->is_object() ? flagIn(*override, "write") : std::nullopt;
                if (mode && modes.contains(*mode) && write)
                    sharing.roomOverrides[roomId] = {*mode, *write};
                else
                    leftOut("room override", userId);
            }
            if (const auto grants = room.find("grants"); grants != room.end())
                sharing.roomGrants[roomId] = grantsFrom(*grants, userId);
        }
    }
    m_colors.clear();
    for (const auto& [userId, color] : peerObjectIn(snapshot, "colors").items()) {
        // Kept in 64 bits because an opaque ARGB colour does not fit a signed 32-bit integer:
        // 0xFFFF0000 is 4294901760. Fractions and texts are left out.
        if (color.is_number_integer())
            m_colors[userId] = color.get<std::int64_t>();
        else
            leftOut("theme colour", userId);
    }
    m_links.clear();
    for (const auto& [userId, accounts] : peerObjectIn(snapshot, "links").items()) {
        Json kept = Json::array();
        // Anything but an array counts as an empty list, so the user still gets an entry, with no
        // accounts in it.
        for (const Json& account : accounts.is_array() ? accounts : Json::array()) {
            // Decoding serves only as a test. The account is kept in the JSON form it came in, so
            // fields the decoder does not know survive a save and restore.
            try {
                (void)protocol::LinkedAccount::fromJson(account);
                kept.push_back(account);
            } catch (const protocol::DecodeError&) {
                leftOut("linked account", userId);
            }
        }
        m_links[userId] = std::move(kept);
    }
}

// Replaces the user's whole list, taken as given without the check restore makes. The map is
// written first because pushLinks reads the list back from it.
void PeerAccountRoutes::setLinkedAccounts(const std::string& userId, const Json& accounts)
{
    m_links[userId] = accounts;
    pushLinks(userId);
}

// An unknown user gets an empty array, not null, so the wire message and the unlink loop can treat
// the result as a list in either case.
Json PeerAccountRoutes::linkedAccounts(const std::string& userId) const
{
    const auto it = m_links.find(userId);
    return it == m_links.end() ? Json::array() : it->second;
}

// Call this once, before clients connect. Only connections opened afterwards are sent the state at
// their welcome, and a second call on the same server would send it twice. Changes reach every
// welcomed session through m_ws, whenever it connected.
void PeerAccountRoutes::pushLinkedAccountsOver(PeerWsServer& ws)
{
    m_ws = &ws;
    connect(&ws, &PeerWsServer::connectionOpened, this, [this](PeerWsConnection* connection) {
        // Waits for the welcome, since the list to send depends on the connection's user. The list
        // is looked up when the signal fires, so it holds changes made in the meantime.
        connect(connection, &PeerWsConnection::welcomedNow, this, [this, connection] {
            if (connection->isOpen() && !connection->userId().empty())
                connection->sendJson(Json{{"type", "linked_accounts_state"}, {"accounts", linkedAccounts(connection->userId())}});
        });
    });
}

// Reaches all of the user's sessions, so two clients signed in as one user both update. A session
// not yet welcomed is passed over, as it gets the current list at its welcome. Without a WebSocket
// server this does nothing.
void PeerAccountRoutes::pushLinks(const std::string& userId) const
{
    if (!m_ws)
        return;
    for (PeerWsConnection* connection : m_ws->connections()) {
        if (connection->welcomed() && connection->isOpen() && connection->userId() == userId)
            connection->sendJson(Json{{"type", "linked_accounts_state"}, {"accounts", linkedAccounts(userId)}});
    }
}

void PeerAccountRoutes::installLinks()
{
    m_routes.addSignedIn("GET", QStringLiteral("/api/apple/config"),
                         [this](const PeerHttpRequest&, const std::string&, const QStringList&) {
                             return peerJsonAnswer(200, Json{{"configured", m_appleMusicConfigured}});
                         });
    m_routes.addSignedIn("POST", QStringLiteral("/api/auth/spotify/start"),
                         [this](const PeerHttpRequest&, const std::string&, const QStringList&) {
                             // The optional itself is the switch: no address means Spotify is not
                             // configured.
                             if (!m_spotifyLinkUrl)
                                 return accountRefusal(503, "Spotify is not configured on this server.");
                             return peerJsonAnswer(200, Json{{"url", *m_spotifyLinkUrl}});
                         });
    // The placeholder is the platform name, in ids[0]. The answer is 204 and the list is pushed
    // even when nothing was linked for that platform, so repeating the request is harmless.
    m_routes.addSignedIn("DELETE", QStringLiteral("/api/auth/{}"),
                         [this](const PeerHttpRequest&, const std::string& caller, const QStringList& ids) {
                             const std::string platform = ids[0].toStdString();
                             Json kept = Json::array();
                             // Keeps the accounts of other platforms in their order. An account
                             // without a "platform" compares as an empty text and therefore stays.
                             for (const Json& account : linkedAccounts(caller))
                                 if (account.value("platform", std::string()) != platform)
                                     kept.push_back(account);
                             m_links[caller] = std::move(kept);
                             pushLinks(caller);
                             return PeerHttpAnswer::json(204, {});
                         });
}

Json PeerAccountRoutes::grantsJson(const Grants& grants)
{
    Json list = Json::array();
    for (const auto& [folderId, write] : grants.folders)
        list.push_back(Json{{"folderId", folderId}, {"write", write}});
    return list;
}

// Looks the user up with find, so asking about someone who never changed anything answers the
// defaults without creating an entry that would then show up in the snapshot.
Json PeerAccountRoutes::profileSettings(const std::string& userId) const
{
    const auto it = m_sharing.find(userId);
    const Sharing sharing = it == m_sharing.end() ? Sharing{} : it->second;
    return Json{{"default", Json{{"scope", sharing.scope}, {"writeDefault", sharing.writeDefault}}},
                {"folderGrants", grantsJson(sharing.grants)}};
}

Json PeerAccountRoutes::roomSettings(const std::string& userId, const std::string& roomId) const
{
    const auto it = m_sharing.find(userId);
    const Sharing sharing = it == m_sharing.end() ? Sharing{} : it->second;
    const auto override = sharing.roomOverrides.find(roomId);
    // A room without an override reads as {"use_profile", false}. The flag has no effect in that
    // mode, because accessIn then takes the profile's writeDefault.
    const auto [mode, write] = override == sharing.roomOverrides.end() ? std::pair<std::string, bool>{"use_profile", false}
                                                                        : override->second;
    const auto grants = sharing.roomGrants.find(roomId);
    return Json{{"override", Json{{"mode", mode}, {"write", write}}},
                {"folderGrants", grantsJson(grants == sharing.roomGrants.end() ? Grants{} : grants->second)}};
}

// Example: the profile shares "all" with writeDefault true. A room without an override gives
// {"kind": "all", "write": true}. With the override {"none", true} the same room gives nothing,
// and with {"specific", true} it gives only the folders granted for that room, each with its own
// flag.
std::optional<Json> PeerAccountRoutes::accessIn(const std::string& userId, const std::string& roomId) const
{
    const auto it = m_sharing.find(userId);
    const Sharing sharing = it == m_sharing.end() ? Sharing{} : it->second;
    // The room's override decides, unless it follows the profile.
    std::string scope = sharing.scope;
    bool write = sharing.writeDefault;
    // Points into the local copy of the settings, which lives until the function returns.
    const Grants* grants = &sharing.grants;
    if (const auto override = sharing.roomOverrides.find(roomId);
        override != sharing.roomOverrides.end() && override->second.first != "use_profile") {
        // Scope, flag and grants switch over together: the profile's folder grants are not mixed
        // into a room with its own mode. A "specific" override without room grants therefore
        // shares nothing, however many folders the profile grants.
        scope = override->second.first;
        write = override->second.second;
        const auto roomGrants = sharing.roomGrants.find(roomId);
        // Static because `grants` still points to it after this block ends.
        static const Grants none;
        grants = roomGrants == sharing.roomGrants.end() ? &none : &roomGrants->second;
    }
    if (scope == "all")
        return Json{{"kind", "all"}, {"write", write}};
    // The general write flag plays no part here, as each grant carries its own. An empty list
    // falls through to none, so callers never see a "specific" access without folders.
    if (scope == "specific" && !grants->folders.empty())
        return Json{{"kind", "specific"}, {"grants", grantsJson(*grants)}};
    return std::nullopt;
}

// One writable grant is enough: folders "a" (read) and "b" (write) give "write", though "a" itself
// stays read-only. The per-folder truth is in accessIn.
std::string PeerAccountRoutes::shareLevel(const std::string& userId, const std::string& roomId) const
{
    const auto access = accessIn(userId, roomId);
    if (!access)
        return "none";
    if ((*access)["kind"] == "all")
        return (*access)["write"].get<bool>() ? "write" : "read";
    for (const Json& grant : (*access)["grants"])
        if (grant["write"].get<bool>())
            return "write";
    return "read";
}

void PeerAccountRoutes::installSharing()
{
    // Runs `handle` for a known caller with the request's JSON body.
    using Handle = std::function<PeerHttpAnswer(Sharing&, const std::string&, const PeerBody&, const QStringList&)>;
    // Wraps every sharing route. `handle` is captured by value because it runs long after
    // installSharing has returned; the helper lambdas below are copied into their handlers for the
    // same reason.
    const auto route = [this](const QByteArray& method, const QString& pattern, Handle handle) {
        m_routes.addSignedIn(method, pattern, [this, handle](const PeerHttpRequest& request, const std::string& caller,
                                                             const QStringList& ids) {
            const PeerBody body = PeerBody::of(request);
            // A change is kept only once it has been made whole: a refused one leaves nothing behind.
            const auto kept = m_sharing.find(caller);
            Sharing sharing = kept == m_sharing.end() ? Sharing{} : kept->second;
            PeerHttpAnswer answer = handle(sharing, caller, body, ids);
            // A refused change ends with the copy thrown away, and so does a GET. This is also
            // where a user's first entry is created.
            if (request.method != "GET" && answer.status >= 200 && answer.status < 300)
                m_sharing[caller] = std::move(sharing);
            return answer;
        });
    };
    // A grant names one of the caller's folders; a room override one of the server's rooms.
    const auto requireFolder = [this](const std::string& caller, const std::string& folderId) {
        // The check is read through `this` at request time, so one set after construction still
        // applies. With none set, any folder id is accepted.
        if (m_folderExists && !m_folderExists(caller, folderId))
            peerRefuse(404, "folderId", "There is no folder \"" + folderId + "\" in your library (\"folderId\").");
    };
    const auto requireRoom = [this](const std::string& roomId) {
        if (m_roomExists && !m_roomExists(roomId))
            peerRefuse(404, "roomId", "There is no room \"" + roomId + "\" (\"roomId\").");
    };
    const auto putGrant = [](Grants& grants, const std::string& folderId, const PeerBody& body) {
        body.allowOnly({"write"});
        const bool write = body.flag("write");
        // An existing grant is changed in place and keeps its position; only a new folder goes to
        // the end. Putting "a", "b", then "a" again leaves the order a, b.
        auto it = std::find_if(grants.folders.begin(), grants.folders.end(), [&](const auto& g) { return g.first == folderId; });
        if (it == grants.folders.end())
            grants.folders.emplace_back(folderId, write);
        else
            it->second = write;
        return peerJsonAnswer(200, Json{{"folderId", folderId}, {"write", write}});
    };
    const auto deleteGrant = [](Grants& grants, const std::string& folderId) {
        const auto before = grants.folders.size();
        // The size before and after tells whether there was such a grant. The 404 is not a 2xx
        // answer, so the wrapper stores nothing.
        std::erase_if(grants.folders, [&](const auto& g) { return g.first == folderId; });
        return before == grants.folders.size() ? accountRefusal(404, "Not found") : PeerHttpAnswer::json(204, {});
    };

    route("GET", QStringLiteral("/api/library/share-settings"),
          [this](Sharing&, const std::string& user, const PeerBody&, const QStringList&) { return peerJsonAnswer(200, profileSettings(user)); });
    route("PATCH", QStringLiteral("/api/library/share-settings/default"),
          [](Sharing& sharing, const std::string&, const PeerBody& body, const QStringList&) {
              static const std::set<std::string> scopes{"none", "all", "specific"};
              body.allowOnly({"scope", "writeDefault"});
              const std::string scope = body.text("scope");
              if (!scopes.contains(scope))
                  peerRefuse(400, "scope", "\"scope\" must be \"none\", \"all\" or \"specific\".");
              const bool writeDefault = body.flag("writeDefault");
              // The folder grants stay untouched. Going from "specific" to "all" and back brings
              // the earlier grants into force again.
              sharing.scope = scope;
              sharing.writeDefault = writeDefault;
              return peerJsonAnswer(200, Json{{"scope", sharing.scope}, {"writeDefault", sharing.writeDefault}});
          });
    route("PUT", QStringLiteral("/api/library/share-settings/folders/{}"),
          [putGrant, requireFolder](Sharing& sharing, const std::string& caller, const PeerBody& body, const QStringList& ids) {
              requireFolder(caller, ids[0].toStdString());
              return putGrant(sharing.grants, ids[0].toStdString(), body);
          });
    // Makes no folder check, so a grant can still be withdrawn after its folder has left the
    // library.
    route("DELETE", QStringLiteral("/api/library/share-settings/folders/{}"),
          [deleteGrant](Sharing& sharing, const std::string&, const PeerBody&, const QStringList& ids) {
              return deleteGrant(sharing.grants, ids[0].toStdString());
          });
    route("GET", QStringLiteral("/api/rooms/{}/library-share-settings"),
          [this, requireRoom](Sharing&, const std::string& user, const PeerBody&, const QStringList& ids) {
              requireRoom(ids[0].toStdString());
              return peerJsonAnswer(200, roomSettings(user, ids[0].toStdString()));
          });
    route("PATCH", QStringLiteral("/api/rooms/{}/library-share-settings/override"),
          [requireRoom](Sharing& sharing, const std::string&, const PeerBody& body, const QStringList& ids) {
              static const std::set<std::string> modes{"use_profile", "none", "all", "specific"};
              body.allowOnly({"mode", "write"});
              const std::string mode = body.text("mode");
              if (!modes.contains(mode))
                  peerRefuse(400, "mode", "\"mode\" must be \"use_profile\", \"none\", \"all\" or \"specific\".");
              const bool write = body.flag("write");
              // The mode is checked before the room, so an unknown mode for an unknown room
              // answers 400, not 404. The PUT route below looks at the room first.
              requireRoom(ids[0].toStdString());
              // "use_profile" is stored like any other mode rather than removing the entry;
              // accessIn treats both cases alike. The room's grants are kept for a later return to
              // "specific".
              sharing.roomOverrides[ids[0].toStdString()] = {mode, write};
              return peerJsonAnswer(200, Json{{"mode", mode}, {"write", write}});
          });
    route("PUT", QStringLiteral("/api/rooms/{}/library-share-settings/folders/{}"),
          [putGrant, requireFolder, requireRoom](Sharing& sharing, const std::string& caller, const PeerBody& body,
                                                 const QStringList& ids) {
              requireRoom(ids[0].toStdString());
              requireFolder(caller, ids[1].toStdString());
              return putGrant(sharing.roomGrants[ids[0].toStdString()], ids[1].toStdString(), body);
          });
    route("DELETE", QStringLiteral("/api/rooms/{}/library-share-settings/folders/{}"),
          [deleteGrant](Sharing& sharing, const std::string&, const PeerBody&, const QStringList& ids) {
              // Indexing adds an empty entry for a room without grants, but only in the working
              // copy: nothing is found to delete, the answer is 404 and the copy is dropped.
              return deleteGrant(sharing.roomGrants[ids[0].toStdString()], ids[1].toStdString());
          });
}

void PeerAccountRoutes::installAccount()
{
    m_routes.addSignedIn("DELETE", QStringLiteral("/api/account"),
                         [this](const PeerHttpRequest&, const std::string& caller, const QStringList&) {
                             m_deleted.push_back(caller);
                             m_sharing.erase(caller);
                             m_colors.erase(caller);
                             m_links.erase(caller);
                             // Emitted after the user's data has been erased, so a slot that takes
                             // a snapshot no longer finds the user in it. changed follows once the
                             // answer is ready.
                             emit accountDeleted(caller);
                             return PeerHttpAnswer::json(204, {});
                         });
    m_routes.addSignedIn("POST", QStringLiteral("/api/auth/sign-out-all"),
                         [this](const PeerHttpRequest&, const std::string& caller, const QStringList&) {
                             // Only counts and signals; this class closes no session itself, so
                             // ending them is up to whoever is connected to the signal.
                             ++m_signOuts;
                             emit signedOutEverywhere(caller);
                             return PeerHttpAnswer::json(204, {});
                         });
    m_routes.addSignedIn("PATCH", QStringLiteral("/api/profile/color"),
                         [this](const PeerHttpRequest& request, const std::string& caller, const QStringList&) {
        const PeerBody body = PeerBody::of(request);
        body.allowOnly({"color"});
        const auto color = body.optionalInteger("color");
        // The lines below dereference the colour, so they rely on peerRefuse not returning.
        if (!color)
            peerRefuse(400, "color", "\"color\" is required.");
        m_colors[caller] = *color;
        return peerJsonAnswer(200, Json{{"color", *color}});
    });
    m_routes.addSignedIn("GET", QStringLiteral("/api/account/export"),
                         [this](const PeerHttpRequest&, const std::string& caller, const QStringList&) {
                             Json document{{"userId", caller}, {"librarySharing", profileSettings(caller)}};
                             // The merge is by top-level key and the extras win: an extra named
                             // "librarySharing" would replace the settings put in above. The
                             // function has to return a JSON object for update to accept it.
                             if (m_exportExtras)
                                 document.update(m_exportExtras(caller));
                             return peerJsonAnswer(200, document);
                         });
}

void PeerAccountRoutes::installVoice()
{
    m_routes.addSignedIn("GET", QStringLiteral("/api/voice/status"),
                         [this](const PeerHttpRequest&, const std::string&, const QStringList&) {
                             return peerJsonAnswer(200, Json{{"configured", m_voiceConfigured}});
                         });
    m_routes.addSignedIn("POST", QStringLiteral("/api/voice/interpret"),
                         [this](const PeerHttpRequest& request, const std::string&, const QStringList&) {
        // Tested before the body is read. Without voice this route still answers 200 and says so
        // in "configured", whereas transcribe answers 503.
        if (!m_voiceConfigured)
            return peerJsonAnswer(200, Json{{"configured", false}});
        const auto transcript = PeerBody::of(request).optionalText("transcript");
        if (!transcript)
            peerRefuse(400, "transcript", "A transcript is required (\"transcript\").");
        Json plan{{"actionType", "unsupported_intent"},
                  {"interpretedGoal", *transcript},
                  {"confidence", 0.5},
                  {"userFacingReply", "I heard: " + *transcript}};
        return peerJsonAnswer(200, Json{{"configured", true}, {"plan", plan}, {"toolResults", Json::array()}});
    });
    m_routes.addSignedIn("POST", QStringLiteral("/api/voice/transcribe"),
                         [this](const PeerHttpRequest& request, const std::string&, const QStringList&) {
        if (!m_voiceConfigured)
            return accountRefusal(503, "Voice commands are not configured on this server.");
        // Only the part's name matters. The recording's bytes are not looked at, and every upload
        // yields the scripted transcript.
        const bool hasFile = std::any_of(request.parts.begin(), request.parts.end(),
                                         [](const PeerMultipartPart& part) { return part.name == QLatin1String("file"); });
        if (!hasFile)
            return accountRefusal(400, "A recording is required.");
        return peerJsonAnswer(200, Json{{"configured", true}, {"transcript", m_transcript}, {"model", "peer"}});
    });
}

} // namespace fc::test
