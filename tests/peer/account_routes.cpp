/*
 * Answers the account-related HTTP requests of a test peer from memory: library sharing, profile
 * colours, linked accounts, voice commands, sign-out and account deletion. The constructor adds
 * signed-in routes whose handlers receive the caller's user id and work on maps keyed by it. A
 * request other than GET that ends in a 2xx answer emits changed(), and snapshot() and restore()
 * carry sharing, colours and links as one JSON document. Once pushLinkedAccountsOver() has been
 * given a web socket server, linked accounts are also sent to connections when they are welcomed
 * and when setLinkedAccounts() or the unlink route changes them.
 */
#include "account_routes.h"

#include <algorithm>
#include <set>

namespace fc::test {

namespace {

using protocol::Json;

PeerHttpAnswer message(int status, const std::string& text)
{
    return peerJsonAnswer(status, Json{{"message", text}});
}

// Keeps "missing" apart from false, so a route can refuse an incomplete body. The type is strict:
// 1 or "true" counts as missing.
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
    // Runs on answers, so refused requests announce nothing: a PUT answered with 400 is silent,
    // one answered with 200 emits changed(). The method decides, not the data, so a successful
    // voice POST emits it too.
    m_routes.setAnsweredObserver([this](const PeerHttpRequest& request, const std::string& caller, const PeerHttpAnswer& answer) {
        if (request.method != "GET" && answer.status >= 200 && answer.status < 300)
            emit changed(caller);
    });
}

// Holds only sharing, colours and links. The deleted accounts, the sign-out count and the voice
// and Spotify settings are not part of it.
Json PeerAccountRoutes::snapshot() const
{
    const auto grantsOf = [](const Grants& grants) {
        Json list = Json::array();
        for (const auto& [folderId, write] : grants.folders)
            list.push_back(Json{{"folderId", folderId}, {"write", write}});
        return list;
    };
    // Started as an explicit object so that an empty map is written as {} and not as null; the
    // same holds for the other objects and lists here.
    Json users = Json::object();
    for (const auto& [userId, sharing] : m_sharing) {
        Json rooms = Json::object();
        // Indexing creates the room's object on first use, so a room with both an override and
        // grants ends up as one entry filled by the two loops.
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

// Replaces the state and does not merge: each map is cleared first, so a user missing from the
// snapshot is left with nothing. It emits no signal and sends nothing over the web socket.
void PeerAccountRoutes::restore(const Json& snapshot)
{
    const auto grantsFrom = [](const Json& list) {
        Grants grants;
        for (const Json& grant : list)
            grants.folders.emplace_back(grant.value("folderId", std::string()), grant.value("write", false));
        return grants;
    };
    m_sharing.clear();
    for (const auto& [userId, saved] : peerObjectIn(snapshot, "sharing").items()) {
        Sharing& sharing = m_sharing[userId];
        // Missing fields fall back to the closed settings: nothing shared, no write access.
        sharing.scope = saved.value("scope", std::string("none"));
        sharing.writeDefault = saved.value("writeDefault", false);
        sharing.grants = grantsFrom(saved.value("grants", Json::array()));
        for (const auto& [roomId, room] : peerObjectIn(saved, "rooms").items()) {
            // The override and the grants are restored independently, so a room that had only
            // grants does not gain an override.
            if (const auto override = room.find("override"); override != room.end())
                sharing.roomOverrides[roomId] = {override->value("mode", std::string("use_profile")), override->value("write", false)};
            if (const auto grants = room.find("grants"); grants != room.end())
                sharing.roomGrants[roomId] = grantsFrom(*grants);
        }
    }
    m_colors.clear();
    for (const auto& [userId, color] : peerObjectIn(snapshot, "colors").items())
        m_colors[userId] = color.get<std::int64_t>();
    m_links.clear();
    // Anything but an array is dropped, because the list is later walked account by account and
    // sent to clients as it stands.
    for (const auto& [userId, accounts] : peerObjectIn(snapshot, "links").items())
        if (accounts.is_array())
            m_links[userId] = accounts;
}

// The list is stored before the push, since pushLinks() reads it back through linkedAccounts(). It
// replaces the user's whole list and does not emit changed().
void PeerAccountRoutes::setLinkedAccounts(const std::string& userId, const Json& accounts)
{
    m_links[userId] = accounts;
    pushLinks(userId);
}

// A user without an entry gets an empty array, so callers can loop over the result or send it
// without a check.
Json PeerAccountRoutes::linkedAccounts(const std::string& userId) const
{
    const auto it = m_links.find(userId);
    return it == m_links.end() ? Json::array() : it->second;
}

void PeerAccountRoutes::pushLinkedAccountsOver(PeerWsServer& ws)
{
    m_ws = &ws;
    // Only connections opened after this call get their state on welcome; those already open hear
    // of links at the next pushLinks().
    connect(&ws, &PeerWsServer::connectionOpened, this, [this](PeerWsConnection* connection) {
        connect(connection, &PeerWsConnection::welcomedNow, this, [this, connection] {
            // The accounts are looked up when the welcome happens, not when the connection opens,
            // so changes made in between are included. A connection without a user id has no list
            // to receive.
            if (connection->isOpen() && !connection->userId().empty())
                connection->sendJson(Json{{"type", "linked_accounts_state"}, {"accounts", linkedAccounts(connection->userId())}});
        });
    });
}

void PeerAccountRoutes::pushLinks(const std::string& userId) const
{
    // Without a web socket server a change is only stored, and clients see it through other means
    // or not at all.
    if (!m_ws)
        return;
    for (PeerWsConnection* connection : m_ws->connections()) {
        // A connection not yet welcomed is skipped here because the welcome itself sends the
        // state. A user with two welcomed connections gets the message on both.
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
    // The link address doubles as the switch: while it is unset the route answers 503.
    m_routes.addSignedIn("POST", QStringLiteral("/api/auth/spotify/start"),
                         [this](const PeerHttpRequest&, const std::string&, const QStringList&) {
                             if (!m_spotifyLinkUrl)
                                 return message(503, "Spotify is not configured on this server.");
                             return peerJsonAnswer(200, Json{{"url", *m_spotifyLinkUrl}});
                         });
    m_routes.addSignedIn("DELETE", QStringLiteral("/api/auth/{}"),
                         [this](const PeerHttpRequest&, const std::string& caller, const QStringList& ids) {
                             // The text matched by "{}" arrives in ids in pattern order, so DELETE
                             // /api/auth/spotify gives "spotify" here.
                             const std::string platform = ids[0].toStdString();
                             // Builds the list of accounts to keep: from one spotify and one apple
                             // entry, unlinking spotify leaves the apple one. An account without a
                             // platform compares as an empty text.
                             Json kept = Json::array();
                             for (const Json& account : linkedAccounts(caller))
                                 if (account.value("platform", std::string()) != platform)
                                     kept.push_back(account);
                             // Stored before the push so that clients receive the shortened list.
                             // The answer is 204 even when nothing matched, so repeating the
                             // request does no harm.
                             m_links[caller] = std::move(kept);
                             pushLinks(caller);
                             return PeerHttpAnswer::json(204, {});
                         });
}

// Gives an array in the order the grants were added, and [] when there are none. Profile and room
// settings both use it, so their grants have the same form.
Json PeerAccountRoutes::grantsJson(const Grants& grants)
{
    Json list = Json::array();
    for (const auto& [folderId, write] : grants.folders)
        list.push_back(Json{{"folderId", folderId}, {"write", write}});
    return list;
}

// Looks the user up without inserting, so a user who has no entry reads as a default Sharing and
// the map stays unchanged.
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
    // A room without an override reads as "use_profile" with write false. The profile's own
    // settings are not merged in; the client gets the room's part alone.
    const auto [mode, write] = override == sharing.roomOverrides.end() ? std::pair<std::string, bool>{"use_profile", false}
                                                                        : override->second;
    const auto grants = sharing.roomGrants.find(roomId);
    return Json{{"override", Json{{"mode", mode}, {"write", write}}},
                {"folderGrants", grantsJson(grants == sharing.roomGrants.end() ? Grants{} : grants->second)}};
}

void PeerAccountRoutes::installSharing()
{
    // Runs `handle` for a known caller with the request's JSON body (empty object when none).
    using Handle = std::function<PeerHttpAnswer(Sharing&, const std::string&, const Json&, const QStringList&)>;
    const auto route = [this](const QByteArray& method, const QString& pattern, Handle handle) {
        m_routes.addSignedIn(method, pattern, [this, handle](const PeerHttpRequest& request, const std::string& caller,
                                                             const QStringList& ids) {
            // Indexing creates the caller's entry with defaults, even for a GET, so handlers
            // always get a live Sharing to change in place. A body that yields no JSON object
            // becomes an empty one, which then fails the field checks of the routes that need
            // fields.
            return handle(m_sharing[caller], caller, peerJsonObject(request).value_or(Json::object()), ids);
        });
    };
    // Adds a grant or changes an existing one. Searching first keeps one entry per folder, and a
    // changed grant keeps its place: a second PUT for the same folder only flips its write flag.
    // Without a boolean "write" nothing is touched.
    const auto putGrant = [](Grants& grants, const std::string& folderId, const Json& body) {
        const auto write = flagIn(body, "write");
        if (!write)
            return message(400, "\"write\" must be a boolean.");
        auto it = std::find_if(grants.folders.begin(), grants.folders.end(), [&](const auto& g) { return g.first == folderId; });
        if (it == grants.folders.end())
            grants.folders.emplace_back(folderId, *write);
        else
            it->second = *write;
        return peerJsonAnswer(200, Json{{"folderId", folderId}, {"write", *write}});
    };
    // The size before and after tells whether the folder was there. A second DELETE for the same
    // folder therefore gets 404 and does not emit changed().
    const auto deleteGrant = [](Grants& grants, const std::string& folderId) {
        const auto before = grants.folders.size();
        std::erase_if(grants.folders, [&](const auto& g) { return g.first == folderId; });
        return before == grants.folders.size() ? message(404, "Not found") : PeerHttpAnswer::json(204, {});
    };

    route("GET", QStringLiteral("/api/library/share-settings"),
          [this](Sharing&, const std::string& user, const Json&, const QStringList&) { return peerJsonAnswer(200, profileSettings(user)); });
    route("PATCH", QStringLiteral("/api/library/share-settings/default"),
          [](Sharing& sharing, const std::string&, const Json& body, const QStringList&) {
              static const std::set<std::string> scopes{"none", "all", "specific"};
              const auto scope = peerTextIn(body, "scope");
              const auto writeDefault = flagIn(body, "writeDefault");
              // Both fields are checked before either is written, so a body with scope "all" but
              // no writeDefault is refused and leaves the old settings whole.
              if (!scope || !scopes.contains(*scope) || !writeDefault)
                  return message(400, "Expected a scope and writeDefault.");
              sharing.scope = *scope;
              sharing.writeDefault = *writeDefault;
              return peerJsonAnswer(200, Json{{"scope", sharing.scope}, {"writeDefault", sharing.writeDefault}});
          });
    route("PUT", QStringLiteral("/api/library/share-settings/folders/{}"),
          [putGrant](Sharing& sharing, const std::string&, const Json& body, const QStringList& ids) {
              return putGrant(sharing.grants, ids[0].toStdString(), body);
          });
    route("DELETE", QStringLiteral("/api/library/share-settings/folders/{}"),
          [deleteGrant](Sharing& sharing, const std::string&, const Json&, const QStringList& ids) {
              return deleteGrant(sharing.grants, ids[0].toStdString());
          });
    route("GET", QStringLiteral("/api/rooms/{}/library-share-settings"),
          [this](Sharing&, const std::string& user, const Json&, const QStringList& ids) {
              return peerJsonAnswer(200, roomSettings(user, ids[0].toStdString()));
          });
    route("PATCH", QStringLiteral("/api/rooms/{}/library-share-settings/override"),
          [](Sharing& sharing, const std::string&, const Json& body, const QStringList& ids) {
              // Rooms accept the profile's scopes and also "use_profile", which hands the decision
              // back to the profile.
              static const std::set<std::string> modes{"use_profile", "none", "all", "specific"};
              const auto mode = peerTextIn(body, "mode");
              const auto write = flagIn(body, "write");
              if (!mode || !modes.contains(*mode) || !write)
                  return message(400, "Expected a mode and write.");
              // Choosing "use_profile" stores an entry and does not remove one, so the room still
              // appears in snapshot().
              sharing.roomOverrides[ids[0].toStdString()] = {*mode, *write};
              return peerJsonAnswer(200, Json{{"mode", *mode}, {"write", *write}});
          });
    route("PUT", QStringLiteral("/api/rooms/{}/library-share-settings/folders/{}"),
          [putGrant](Sharing& sharing, const std::string&, const Json& body, const QStringList& ids) {
              // The first id is the room, the second the folder. Indexing makes the room's grant
              // list on first use; an empty list reads the same as none in roomSettings().
              return putGrant(sharing.roomGrants[ids[0].toStdString()], ids[1].toStdString(), body);
          });
    route("DELETE", QStringLiteral("/api/rooms/{}/library-share-settings/folders/{}"),
          [deleteGrant](Sharing& sharing, const std::string&, const Json&, const QStringList& ids) {
              return deleteGrant(sharing.roomGrants[ids[0].toStdString()], ids[1].toStdString());
          });
}

void PeerAccountRoutes::installAccount()
{
    m_routes.addSignedIn("DELETE", QStringLiteral("/api/account"),
                         [this](const PeerHttpRequest&, const std::string& caller, const QStringList&) {
                             m_deleted.push_back(caller);
                             // The user's data is erased before the signal, so a receiver that
                             // looks already finds it gone. The 204 answer then makes the observer
                             // emit changed() as well.
                             m_sharing.erase(caller);
                             m_colors.erase(caller);
                             m_links.erase(caller);
                             emit accountDeleted(caller);
                             return PeerHttpAnswer::json(204, {});
                         });
    m_routes.addSignedIn("POST", QStringLiteral("/api/auth/sign-out-all"),
                         [this](const PeerHttpRequest&, const std::string& caller, const QStringList&) {
                             // Counted and announced only; ending the sessions is left to whoever
                             // receives the signal.
                             ++m_signOuts;
                             emit signedOutEverywhere(caller);
                             return PeerHttpAnswer::json(204, {});
                         });
    m_routes.addSignedIn("PATCH", QStringLiteral("/api/profile/color"),
                         [this](const PeerHttpRequest& request, const std::string& caller, const QStringList&) {
        const auto body = peerJsonObject(request);
        // Without a body the iterator is a mere placeholder; the check below tests the body first,
        // so it is never compared or read.
        const auto color = body ? body->find("color") : Json::const_iterator{};
        // Only whole numbers pass: 1.5 and "5" are refused, while 0 and negative values are
        // accepted.
        if (!body || color == body->end() || !color->is_number_integer())
            return message(400, "A color is required.");
        m_colors[caller] = color->get<std::int64_t>();
        return peerJsonAnswer(200, Json{{"color", *color}});
    });
    m_routes.addSignedIn("GET", QStringLiteral("/api/account/export"),
                         [this](const PeerHttpRequest&, const std::string& caller, const QStringList&) {
                             Json document{{"userId", caller}, {"librarySharing", profileSettings(caller)}};
                             // The optional callback adds further fields for the caller. update()
                             // overwrites equal keys, so an extra named "userId" would replace the
                             // one set above.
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
        // Here a missing configuration is a normal 200 answer with configured false, whereas the
        // transcribe route answers 503. Both check it before looking at the request, so a bad body
        // is not reported while voice is off.
        if (!m_voiceConfigured)
            return peerJsonAnswer(200, Json{{"configured", false}});
        const auto body = peerJsonObject(request);
        const auto transcript = body ? peerTextIn(*body, "transcript") : std::nullopt;
        if (!transcript)
            return message(400, "A transcript is required.");
        Json plan{{"actionType", "unsupported_intent"},
                  {"interpretedGoal", *transcript},
                  {"confidence", 0.5},
                  {"userFacingReply", "I heard: " + *transcript}};
        return peerJsonAnswer(200, Json{{"configured", true}, {"plan", plan}, {"toolResults", Json::array()}});
    });
    m_routes.addSignedIn("POST", QStringLiteral("/api/voice/transcribe"),
                         [this](const PeerHttpRequest& request, const std::string&, const QStringList&) {
        if (!m_voiceConfigured)
            return message(503, "Voice commands are not configured on this server.");
        // Only the presence of a part named "file" matters; its bytes are not read, and the answer
        // is the transcript held in m_transcript.
        const bool hasFile = std::any_of(request.parts.begin(), request.parts.end(),
                                         [](const PeerMultipartPart& part) { return part.name == QLatin1String("file"); });
        if (!hasFile)
            return message(400, "A recording is required.");
        return peerJsonAnswer(200, Json{{"configured", true}, {"transcript", m_transcript}, {"model", "peer"}});
    });
}

} // namespace fc::test
