/*
 * Joins the room, sign-in, library, plan, account, upload and player-page parts into one loopback
 * server. The constructor wires them with callbacks into each other, then open() attaches their
 * data, enableSampleLibrary() prepares audio and listen() binds the ports. That order matters:
 * restore() replaces m_sample, whose hashes enableSampleLibrary() then hands on as known, and
 * clients should find restored data. A REST request passes admit() before its route, while model
 * changes come back as signals that reach changed(), which marks one named part of the data folder
 * for saving.
 */
#include "peer/dev_server.h"

#include "peer/input/request_body.h"
#include "peer/socket/session_token_hello.h"
#include "util/library/import_link.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <set>

namespace fc::test {

namespace {

using protocol::Json;

std::string platformWireName(ImportPlatform platform)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when ImportPlatform grows. A value outside these cases gives an empty name.
    switch (platform) {
    case ImportPlatform::spotify:
        return "spotify";
    case ImportPlatform::youtube:
        return "youtube";
    case ImportPlatform::appleMusic:
        return "appleMusic";
    case ImportPlatform::deezer:
        return "deezer";
    }
    return {};
}

// Bridge tokens are stored and looked up in this form, 64 hex digits, so m_bridgeTokens and its
// snapshot hold no token itself. A token must go through here before each lookup.
std::string tokenHash(const std::string& token)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256).toHex().toStdString();
}

bool isMember(const PeerRoomModel::RoomData& room, const std::string& userId)
{
    return std::any_of(room.members.begin(), room.members.end(), [&](const PeerRoomModel::MemberData& m) { return m.userId == userId; });
}

// The REST routes anyone may call: signing in, the release check (asked without a session) and the
// audio by hash (decks stream it without one).
bool isOpenRoute(const PeerHttpRequest& request)
{
    // Method and path must both match exactly; a path with anything appended is not open.
    static const std::set<std::pair<QByteArray, QByteArray>> open{
        {"POST", "/api/auth/sign-in"},
        {"POST", "/api/auth/sign-in/google/start"},
        {"POST", "/api/auth/sign-in/exchange"},
        {"GET", "/api/auth/sign-in/poll"},
        {"GET", "/api/releases/latest"},
    };
    // HEAD is judged as GET, so asking for the headers of an open route needs no session either.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
    return open.contains({method, request.rawPath}) || (method == "GET" && request.rawPath.startsWith("/api/blobs/"));
}

// Every room a request names: in its path, its query, its JSON body or its form.
std::vector<std::string> roomsNamedBy(const PeerHttpRequest& request)
{
    std::vector<std::string> rooms;
    const QList<QByteArray> segments = request.rawPath.split('/');
    // "/api/rooms/abc/queue" splits into "", "api", "rooms", "abc" and "queue", so the id is
    // segment 3 and at least four segments are needed. It is percent-decoded to compare equal to
    // the id the room model holds.
    if (segments.size() >= 4 && segments[1] == "api" && segments[2] == "rooms")
        rooms.push_back(QUrl::fromPercentEncoding(segments[3]).toStdString());
    // A repeated "roomId" is collected each time, so admit() checks all the values whichever one
    // the route reads.
    for (const auto& [key, value] : request.query)
        if (key == QLatin1String("roomId"))
            rooms.push_back(value.toStdString());
    if (const auto body = peerJsonObject(request))
        if (const auto roomId = peerTextIn(*body, "roomId"))
            rooms.push_back(*roomId);
    if (const auto part = peerPart(request, QStringLiteral("roomId")))
        rooms.push_back(part->toStdString());
    // The same room may be listed more than once; that only repeats a check in admit().
    return rooms;
}

} // namespace

DevServer::DevServer(DevServerOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Handed to the library, plan, account, upload and player-page parts. It asks m_signIn at each
    // call and remembers nothing, so it follows the sessions as they come and go.
    const PeerUserResolver tokenUser = [this](const QString& token) -> std::optional<std::string> {
        const auto user = m_signIn.userForToken(token);
        return user ? std::optional<std::string>(user->value("id", std::string())) : std::nullopt;
    };
    m_peer.ws().setProtocolVersion(m_options.protocolVersion);
    acceptSessionTokens(m_peer.ws(), m_signIn);
    // Nobody acts in a room before signing in; the player pages report over their own sockets.
    m_peer.ws().setWelcomeRequired(true, {"player_page_hello", "player_page_state"});
    // Without a clock from the options the allowance runs on m_systemTime, which is declared
    // before m_peer and therefore outlives it.
    m_peer.ws().setCommandLimit(
        PeerWsServer::CommandLimit{kCommandBurst, kCommandsPerSecond, m_options.clock ? m_options.clock : &m_systemTime.clock()});
    m_peer.rooms().setNewRoomSongLength(kNewRoomSongLengthMs);
    m_peer.rooms().setCoalescePushes(true);
    m_http.setGate([this](const PeerHttpRequest& request) { return admit(request); });
    // A long-running server keeps no record of the traffic (the test peer's inspection lists).
    m_peer.ws().setKeepFrames(false);
    m_http.setKeepRequests(false);
    m_http.setBodyLimit(m_options.uploadLimitBytes);

    // A new user is met before anything is answered or pushed to them: their first
    // "library_state" already holds the sample library.
    connect(&m_peer.ws(), &PeerWsServer::connectionOpened, this, [this](PeerWsConnection* connection) {
        // The user is read at the welcome rather than at the opening, because the session token
        // only arrives with the hello. A device that came back into a room gets no room list.
        connect(connection, &PeerWsConnection::welcomedNow, this, [this, connection] {
            meet(connection->userId());
            // The lobby learns of the rooms there are as it arrives (kept ones after a restart too),
            // not only when one is made or closed.
            if (connection->isOpen() && !m_peer.rooms().roomOf(*connection))
                connection->sendJson(m_peer.rooms().roomListJson());
        });
    });
    // REST callers are met here as well, since a user may call a route before opening any room
    // session. The index is used at once and not stored, as the server is told above not to keep
    // its requests.
    connect(&m_http, &PeerHttpServer::requestReceived, this, [this](int index) {
        if (const auto caller = callerOf(m_http.requests().at(index)))
            meet(*caller);
    });

    m_libraries.setUserResolver(tokenUser);
    m_libraries.setBlobStore(&m_blobs);
    // It has no Spotify to sync a folder with: the sync route stays one it does not offer.
    m_libraries.setAnswersSync(false);
    m_libraries.setAnswersReanalysis(false);
    m_libraries.pushStatesOver(m_peer.ws());
    m_peer.rooms().setLibrary(&m_libraries);
    m_libraries.setRooms(&m_peer.rooms());
    // Sharing as the users set it: what an owner shares in a room, with the members of that room.
    m_libraries.setAccessResolver([this](const std::string& owner, const std::string& roomId, const std::string& viewer) -> std::optional<Json> {
        // Owner and viewer must both be members at the moment of asking. If the owner leaves, the
        // viewer's access ends, even though the sharing settings for that room may still be
        // stored.
        const PeerRoomModel::RoomData* room = m_peer.rooms().room(roomId);
        if (!room || !isMember(*room, owner) || !isMember(*room, viewer))
            return std::nullopt;
        return m_account.accessIn(owner, roomId);
    });
    // The rooms read the level through this callback and do not hear of changes by themselves; the
    // connection below tells them when an owner's settings change.
    m_peer.rooms().setShareLevels([this](const std::string& userId, const std::string& roomId) { return m_account.shareLevel(userId, roomId); });
    connect(&m_account, &PeerAccountRoutes::changed, this, [this](const std::string& userId) { m_peer.rooms().refreshShareLevels(userId); });
    // The lookup goes through the user's own library, so a folder id belonging to someone else
    // counts as missing.
    m_account.setFolderCheck([this](const std::string& userId, const std::string& folderId) {
        return m_libraries.folder(userId, folderId).has_value();
    });
    m_account.setRoomCheck([this](const std::string& roomId) { return m_peer.rooms().room(roomId) != nullptr; });
    m_plans.setUserResolver(tokenUser);
    m_plans.setLibrary(&m_libraries);
    m_plans.pushStatesOver(m_peer.ws());
    m_account.setUserResolver(tokenUser);
    // The server plays no Apple Music (the client then offers the songs' videos instead), has no
    // Spotify to link to, and pushes each user's linked accounts.
    m_account.pushLinkedAccountsOver(m_peer.ws());
    m_account.setSpotifyLinkUrl(std::nullopt);
    // Collected when an export is asked for, because the libraries and plans are held by other
    // models than the account's.
    m_account.setExportExtras([this](const std::string& userId) {
        return Json{{"library", m_libraries.library(userId)},
                    {"playlists", m_libraries.playlists(userId)},
                    {"rounds", m_plans.templatesOf(userId, "rounds")},
                    {"heats", m_plans.templatesOf(userId, "heats")},
                    {"socials", m_plans.templatesOf(userId, "socials")}};
    });
    connect(&m_account, &PeerAccountRoutes::accountDeleted, this, [this](const std::string& userId) { forget(userId); });
    connect(&m_account, &PeerAccountRoutes::signedOutEverywhere, this,
            [this](const std::string& userId) {
                // Bridge tokens are separate from sessions: without the erase below, player pages
                // could still say hello with theirs after the user signed out everywhere. Unlike
                // forget(), this keeps the user's library, plans and place in m_users.
                m_signIn.revokeSessionsOf(userId);
                std::erase_if(m_bridgeTokens, [&](const auto& entry) { return entry.second == userId; });
                changed("server");
            });
    m_queueUploads.setBlobStore(&m_blobs);
    m_queueUploads.setUserResolver(tokenUser);
    m_playerPages.setUserResolver(tokenUser);
    m_playerPages.setPageCheck([this](const std::string& userId, const std::string& token) {
        // The token has to belong to the very user the page names; a token given to somebody else
        // is refused like an unknown one.
        const auto given = m_bridgeTokens.find(tokenHash(token));
        return !token.empty() && given != m_bridgeTokens.end() && given->second == userId;
    });
    m_blobs.serveOver(m_http);
    installServerRoutes();
    if (m_options.logTraffic)
        installLogging();
}

DevServer::~DevServer()
{
    // Saved and closed while every model it reads still exists.
    m_data.reset();
}

std::optional<std::string> DevServer::callerOf(const PeerHttpRequest& request) const
{
    auto caller = peerCaller(request, [this](const QString& token) -> std::optional<std::string> {
        const auto user = m_signIn.userForToken(token);
        return user ? std::optional<std::string>(user->value("id", std::string())) : std::nullopt;
    });
    // An empty id becomes no caller, for example when a signed-in user's record has no "id". Code
    // that gets a value here can take it as a real user id.
    return caller && !caller->empty() ? caller : std::nullopt;
}

// Returning nothing lets the request through to its route. Sign-in is checked before membership,
// so a caller without a session gets 401 and learns nothing about which rooms exist.
std::optional<PeerHttpAnswer> DevServer::admit(const PeerHttpRequest& request)
{
    // Paths outside /api/ pass without a session; the fallback answers 404 for those nothing
    // serves.
    if (!request.rawPath.startsWith("/api/") || isOpenRoute(request))
        return std::nullopt;
    const auto caller = callerOf(request);
    if (!caller)
        return peerJsonAnswer(401, Json{{"message", "Sign in first."}});
    // A room that does not exist is the route's to refuse (404 naming the field).
    for (const std::string& roomId : roomsNamedBy(request)) {
        // An unknown room does not end the loop: if a request names a missing room and then one
        // the caller is not in, it is still answered with 403.
        const PeerRoomModel::RoomData* room = m_peer.rooms().room(roomId);
        if (room && !isMember(*room, *caller))
            return peerJsonAnswer(403, Json{{"message", "You are not a member of the room \"" + roomId + "\" (\"roomId\")."}, {"field", "roomId"}});
    }
    return std::nullopt;
}

void DevServer::installServerRoutes()
{
    m_http.setHandler("POST", "/api/client-errors", [](const PeerHttpRequest& request) {
        // Only the size is printed; the report's content is dropped.
        std::fprintf(stderr, "[devserver] crash report received (%lld bytes)\n", static_cast<long long>(request.body.size()));
        PeerHttpAnswer answer;
        answer.status = 204;
        return answer;
    });
    // Imports need a streaming service behind the server: a link the server knows is answered as
    // that service not being configured here, which the client explains.
    m_http.setHandler("POST", "/api/import-url", [this](const PeerHttpRequest& request) {
        const auto caller = callerOf(request);
        if (!caller)
            return peerJsonAnswer(401, Json{{"message", "Sign in first."}});
        const PeerBody body = PeerBody::of(request);
        body.allowOnly({"url", "target", "folderId", "roomId", "lockToSource"});
        const std::string url = body.text("url");
        const std::string target = body.text("target");
        (void)body.optionalFlag("lockToSource");
        // The target is checked before the link is parsed, so a bad link sent to a missing room
        // gets the 404, not the 422. There is no return after peerRefuse(), so this code relies on
        // it not coming back.
        if (target == "queue") {
            const std::string roomId = body.text("roomId");
            if (!m_peer.rooms().room(roomId))
                peerRefuse(404, "roomId", "There is no room \"" + roomId + "\" (\"roomId\").");
        } else if (target == "library") {
            // An absent "folderId" and a cleared one both collapse to no folder, which needs no
            // check. Only a given id is looked up, in the caller's own library.
            if (const auto folderId = body.clearableText("folderId").value_or(std::nullopt); folderId && !m_libraries.folder(*caller, *folderId))
                peerRefuse(404, "folderId", "There is no folder \"" + *folderId + "\" in your library (\"folderId\").");
        } else {
            peerRefuse(400, "target", "\"target\" must be \"queue\" or \"library\".");
        }
        const auto link = parseImportUrl(QString::fromStdString(url));
        if (!link)
            return peerJsonAnswer(422, Json{{"message", "That link is not one this server can import from."}, {"field", "url"}});
        // No import is ever started: a recognised Deezer link, for instance, gives 503 with the
        // platform "deezer".
        return peerJsonAnswer(503, Json{{"platform", platformWireName(link->platform)},
                                        {"message", importPlatformName(link->platform).toStdString() + " is not configured on this server."}});
    });
    // A bridge token names the signed-in user a player page plays for (the gate asked for one).
    m_http.setHandler("POST", "/api/bridge/token", [this](const PeerHttpRequest& request) {
        // Two 64-bit random numbers in hex after "bt-". They are not zero-padded, so the length
        // varies up to 35 characters.
        const std::string token = "bt-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16).toStdString()
            + QByteArray::number(QRandomGenerator::system()->generate64(), 16).toStdString();
        // The plain token exists only in this answer. Entries are keyed by hash, so a new token
        // does not replace the user's earlier ones.
        m_bridgeTokens[tokenHash(token)] = callerOf(request).value_or(std::string());
        changed("server");
        return peerJsonAnswer(200, Json{{"token", token}});
    });
    // The gate comes first, so an unknown /api/ route gives 401 to a caller without a session and
    // 501 only to a signed-in one.
    m_http.setFallback([](const PeerHttpRequest& request) {
        if (!request.rawPath.startsWith("/api/"))
            return PeerHttpAnswer::json(404, R"({"message":"Not found"})");
        const std::string route = request.method.toStdString() + ' ' + request.rawPath.toStdString();
        return peerJsonAnswer(501, Json{{"message", "The development server does not offer " + route + "."}, {"route", route}});
    });
}

void DevServer::installLogging()
{
    connect(&m_http, &PeerHttpServer::requestReceived, this, [this](int index) {
        // rawPath holds no query: sign-in state and codes travel there.
        const PeerHttpRequest& request = m_http.requests().at(index);
        std::fprintf(stderr, "[devserver] http %s %s\n", request.method.constData(), request.rawPath.constData());
    });
    connect(&m_peer.ws(), &PeerWsServer::frameReceived, this, [](PeerWsConnection* connection, const PeerFrame& frame) {
        // Only the type: frames may carry session tokens.
        const std::string what = frame.binary ? std::string("(binary)") : frame.type.empty() ? std::string("(not a message)") : frame.type;
        std::fprintf(stderr, "[devserver] %s <- %s\n", connection->connectionId().c_str(), what.c_str());
    });
    // Only WebSocket hand-overs are printed; HTTP requests already have their line from
    // requestReceived and would show up twice.
    connect(&m_front, &OnePortFront::handedOver, this, [](OnePortFront::Half half, const QByteArray& method, const QByteArray& path) {
        if (half == OnePortFront::Half::WebSocket)
            std::fprintf(stderr, "[devserver] ws %s %s\n", method.constData(), path.constData());
    });
}

bool DevServer::open()
{
    // With no folder m_data stays null, which makes every changed() call a no-op.
    if (!m_options.dataFolder)
        return true;
    m_data = PeerDataFolder::open(*m_options.dataFolder, m_error);
    if (!m_data)
        return false;
    // Set before the models are attached, as the restored libraries and rooms refer to audio in
    // this store.
    m_blobs.setFolder(m_data->blobFolder());
    // The first failure ends the chain, so m_error keeps its message. Rooms come last, after the
    // libraries and account settings that their callbacks read.
    const bool kept = keep("server", {[this] { return snapshot(); }, [this](const Json& saved) { restore(saved); }})
        && keep("sessions", {[this] { return m_signIn.snapshot(); }, [this](const Json& saved) { m_signIn.restore(saved); }})
        && keep("library", {[this] { return m_libraries.snapshot(); }, [this](const Json& saved) { m_libraries.restore(saved); }})
        && keep("plans", {[this] { return m_plans.snapshot(); }, [this](const Json& saved) { m_plans.restore(saved); }})
        && keep("account", {[this] { return m_account.snapshot(); }, [this](const Json& saved) { m_account.restore(saved); }})
        && keep("rooms", {[this] { return m_peer.rooms().snapshot(); }, [this](const Json& saved) { m_peer.rooms().restore(saved); }});
    if (!kept)
        return false;
    // Connected only after restoring, so signals a model may send while it loads do not mark
    // unchanged data for saving.
    connect(&m_signIn, &PeerSignInRoutes::changed, this, [this] { changed("sessions"); });
    connect(&m_libraries, &PeerLibraryModel::changed, this, [this] { changed("library"); });
    connect(&m_plans, &PeerPlanModel::changed, this, [this] { changed("plans"); });
    connect(&m_account, &PeerAccountRoutes::changed, this, [this] { changed("account"); });
    connect(&m_peer.rooms(), &PeerRoomModel::changed, this, [this] { changed("rooms"); });
    return true;
}

// The name given here is the one changed() must use later; the two have to agree for a change to
// be saved under its hook.
bool DevServer::keep(const std::string& name, PeerDataFolder::Hook hook)
{
    return m_data->attach(name, std::move(hook), m_error);
}

void DevServer::changed(const std::string& name)
{
    if (m_data)
        m_data->markChanged(name);
}

std::optional<QString> DevServer::dataFolder() const
{
    return m_data ? std::optional<QString>(m_data->path()) : std::nullopt;
}

bool DevServer::enableSampleLibrary()
{
    // Hashes from the last run, if restore() found some, let the audio be found again instead of
    // made. On a first run the list is empty.
    std::vector<std::string> known;
    for (const SampleDance& dance : m_sample) {
        for (const SampleSong& song : dance.songs)
            known.push_back(song.blobSha);
    }
    auto made = prepareSampleAudio(m_blobs, known);
    if (!made) {
        // On failure m_sample and m_sampleEnabled stay as they were.
        m_error = QStringLiteral("cannot store the sample library's audio");
        return false;
    }
    m_sample = std::move(*made);
    m_sampleEnabled = true;
    // The snapshot named "server" carries the sample hashes, so they need saving now.
    changed("server");
    return true;
}

bool DevServer::listen()
{
    if (!m_front.listen(QHostAddress::LocalHost, m_options.port)) {
        m_error = QStringLiteral("cannot listen on 127.0.0.1:%1 (is another server using that port?)").arg(m_options.port);
        return false;
    }
    // Must follow the front's listen(): with port 0 the real port is not known earlier.
    m_playerPages.setSessionUrl(m_front.wsUrl());
    // The sign-in routes build the consent page's address from the HTTP half's own listener, so that
    // half also listens on a free loopback port of its own; clients only need the front's port.
    if (!m_http.listen(QHostAddress::LocalHost, 0)) {
        m_error = QStringLiteral("cannot listen for the consent page on 127.0.0.1");
        return false;
    }
    return true;
}

void DevServer::meet(const std::string& userId)
{
    // Runs on every request with a caller, so a known user leaves at once. It also means that
    // enabling the samples later adds nothing for users already met.
    if (userId.empty() || m_users.contains(userId))
        return;
    m_users[userId] = QDateTime::currentMSecsSinceEpoch();
    // The hasUser() test matters for a user whose stored date was left out by restore(): they are
    // met again, but a library they already have is not given the samples a second time.
    if (m_sampleEnabled && !m_libraries.hasUser(userId))
        addSampleLibrary(m_libraries, userId, m_sample);
    changed("server");
}

void DevServer::forget(const std::string& userId)
{
    m_libraries.forgetUser(userId);
    m_plans.forgetUser(userId);
    m_signIn.revokeSessionsOf(userId);
    std::erase_if(m_bridgeTokens, [&](const auto& entry) { return entry.second == userId; });
    // Once erased, the same id counts as new: its next request or welcome goes through meet()
    // again and brings the sample library if that is enabled.
    m_users.erase(userId);
    changed("server");
}

std::vector<std::string> DevServer::users() const
{
    std::vector<std::pair<std::int64_t, std::string>> met;
    for (const auto& [userId, at] : m_users)
        met.emplace_back(at, userId);
    // m_users is ordered by id, so the times have to be sorted. Users met in the same millisecond
    // stay in id order.
    std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& entry : met)
        out.push_back(std::move(entry.second));
    return out;
}

Json DevServer::snapshot() const
{
    Json users = Json::object();
    for (const auto& [userId, at] : m_users)
        users[userId] = Json{{"metAt", at}};
    // A flat list whose positions carry the meaning: restore() walks dances and songs in the same
    // order to give each hash back to its song.
    Json sample = Json::array();
    for (const SampleDance& dance : m_sample) {
        for (const SampleSong& song : dance.songs)
            sample.push_back(song.blobSha);
    }
    Json tokens = Json::object();
    for (const auto& [hash, userId] : m_bridgeTokens)
        tokens[hash] = userId;
    return Json{{"users", std::move(users)}, {"sampleAudio", std::move(sample)}, {"bridgeTokens", std::move(tokens)}};
}

void DevServer::restore(const Json& saved)
{
    m_users.clear();
    for (const auto& [userId, entry] : peerObjectIn(saved, "users").items()) {
        // For an entry that is not an object, end() is only a placeholder; the test below rejects
        // the entry before metAt is dereferenced.
        const auto metAt = entry.is_object() ? entry.find("metAt") : entry.end();
        // A user whose date does not read is met again (and keeps what the other models hold).
        if (entry.is_object() && metAt != entry.end() && metAt->is_number_integer())
            m_users[userId] = metAt->get<std::int64_t>();
        else
            std::fprintf(stderr, "[devserver] left out the stored user %s: it does not read\n", userId.c_str());
    }
    m_bridgeTokens.clear();
    for (const auto& [hash, userId] : peerObjectIn(saved, "bridgeTokens").items()) {
        if (userId.is_string())
            m_bridgeTokens[hash] = userId.get<std::string>();
        else
            std::fprintf(stderr, "[devserver] left out a stored bridge token: it does not read\n");
    }
    // Only the hashes: enableSampleLibrary finds their files again (or makes them).
    m_sample = fc::test::sampleDances();
    std::size_t index = 0;
    // value() throws on anything but an object, hence the test; damaged data then reads as no
    // hashes.
    const Json hashes = saved.is_object() ? saved.value("sampleAudio", Json::array()) : Json::array();
    for (SampleDance& dance : m_sample) {
        for (SampleSong& song : dance.songs) {
            if (hashes.is_array() && index < hashes.size() && hashes[index].is_string())
                song.blobSha = hashes[index].get<std::string>();
            // Counts songs whose hash was skipped too, keeping the rest aligned: from ["a", 7,
            // "c"] the first song takes "a", the second keeps what it had and the third takes "c".
            ++index;
        }
    }
}

} // namespace fc::test
