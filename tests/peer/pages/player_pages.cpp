/*
 * Serves the two fake player pages and carries commands and reports between them and the clients.
 * A command POST goes to relay, which finds the caller's page with pageOf and sends it a
 * "player_page_command"; the page's script acts on it and sends back states, which onState filters
 * and report passes on to the rooms. A page has to say hello first: onHello enters its socket in
 * m_pages, and states from sockets not listed there are dropped. The same map tells page sockets
 * from device sockets when reports go out.
 */
#include "peer/pages/player_pages.h"

#include "protocol/json_fields.h"

#include <QDateTime>

#include <algorithm>

namespace fc::test {

using protocol::Json;

namespace {

const char* const kYouTubePage = "/youtube-player.html";
const char* const kApplePage = "/apple-music-player.html";
const QByteArray kYouTubeCommands = "/api/youtube/playback/";
const QByteArray kAppleCommands = "/api/apple/playback/";

// The page gets this name in its script and sends it back in its hello, so bridgeNamed must know
// the same two names or the hello is ignored. The script also compares it with "youtube" to choose
// between videoId and songId.
const char* bridgeName(PeerPlayerPages::Bridge bridge)
{
    return bridge == PeerPlayerPages::Bridge::youtube ? "youtube" : "apple-music";
}

std::optional<PeerPlayerPages::Bridge> bridgeNamed(const std::string& name)
{
    if (name == "youtube")
        return PeerPlayerPages::Bridge::youtube;
    if (name == "apple-music")
        return PeerPlayerPages::Bridge::appleMusic;
    return std::nullopt;
}

// A missing key and a value that is not a string both give nullopt, so callers need not check the
// type of what a client sent.
std::optional<std::string> text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The fake page: one simulated player that the relay's commands drive, reporting on every change and
// every second while it plays. `window.fcPage` shows its state, `window.fcCommands` what it was told.
const char* const kPageTemplate = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Floorcast player (test peer)</title></head>
<body><p id="status">connecting</p>
<script>
(function () {
  const BRIDGE = "@BRIDGE@";
  const SESSION = "@SESSION@";
  const idKey = BRIDGE === "youtube" ? "videoId" : "songId";
  const query = new URLSearchParams(location.search);
  const s = { id: null, playing: false, pos: 0, len: 0, err: null, volume: 1, rate: 1, cued: null, at: performance.now() };
  window.fcPage = s;
  window.fcCommands = [];
  const position = () => s.playing ? s.pos + (performance.now() - s.at) * s.rate : s.pos;
  const settle = () => {
    s.pos = s.len ? Math.min(position(), s.len) : position();
    s.at = performance.now();
  };
  let socket = null;
  const send = (message) => { if (socket && socket.readyState === 1) socket.send(JSON.stringify(message)); };
  const report = () => {
    const state = { type: "player_page_state", playing: s.playing, buffering: false,
                    positionMs: Math.round(position()), durationMs: s.len };
    if (s.id !== null) state[idKey] = s.id;
    if (s.err !== null) {
      if (BRIDGE === "youtube") state.errorCode = s.err; else state.errorMessage = "Playback error " + s.err;
    }
    send(state);
    document.getElementById("status").textContent = (s.playing ? "playing " : "paused ") + (s.id || "");
  };
  const commands = {
    "play": (body, script) => {
      settle();
      s.id = body.videoId || body.songId || null;
      s.pos = body.positionMs || 0;
      s.len = script.durationMs || 0;
      s.err = script.errorCode === undefined ? null : script.errorCode;
      s.playing = false;
      s.rate = 1;
      s.volume = 1;
      report();
      if (s.err === null) { s.playing = true; s.at = performance.now(); report(); }
    },
    "pause": () => { settle(); s.playing = false; report(); },
    "resume": () => { settle(); if (s.id !== null && s.err === null) s.playing = true; report(); },
    "seek": (body) => { settle(); s.pos = body.positionMs || 0; report(); },
    "volume": (body) => { s.volume = body.volume; },
    "rate": (body) => { settle(); s.rate = body.rate; },
    "cue-next": (body) => { s.cued = body.videoId || body.songId || null; }
  };
  const connect = () => {
    socket = new WebSocket(SESSION);
    socket.onopen = () => {
      const hello = { type: "player_page_hello", bridge: BRIDGE, userId: query.get("userId") || "",
                      embedded: query.get("embedded") === "1" };
      if (query.get("bt")) hello.bt = query.get("bt");
      send(hello);
      document.getElementById("status").textContent = "connected";
    };
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.type !== "player_page_command") return;
      window.fcCommands.push(message.command);
      const run = commands[message.command];
      if (run) run(message.body || {}, message.script || {});
    };
    socket.onclose = () => { socket = null; setTimeout(connect, 1000); };
  };
  setInterval(() => {
    if (!s.playing) return;
    if (s.len && position() >= s.len) { settle(); s.pos = s.len; s.playing = false; }
    report();
  }, 1000);
  connect();
})();
</script></body></html>
)html";

} // namespace

PeerPlayerPages::PeerPlayerPages(PeerHttpServer& http, PeerWsServer& ws, PeerRoomModel& rooms, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_ws(ws)
    , m_rooms(rooms)
{
    for (const auto& [path, bridge] : {std::pair(kYouTubePage, Bridge::youtube), std::pair(kApplePage, Bridge::appleMusic)}) {
        // The handler runs long after the loop, so it holds its own copy.
        const Bridge which = bridge;
        m_http.setHandler("GET", path, [this, which](const PeerHttpRequest& request) {
            m_lastPageQuery = request.query;
            // Chosen per request: a setSessionUrl after construction still counts for the next
            // page served.
            const QUrl session = m_sessionUrl.value_or(m_ws.url());
            return PeerHttpAnswer{.status = 200,
                                  .body = pageHtml(which, session),
                                  .headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}}};
        });
    }
    m_http.addRouteFamily([this](const PeerHttpRequest& request) { return relay(request); });
    m_ws.setHandler("player_page_hello", [this](PeerWsConnection& c, const Json& m) { onHello(c, m); });
    m_ws.setHandler("player_page_state", [this](PeerWsConnection& c, const Json& m) { onState(c, m); });
    connect(&m_ws, &PeerWsServer::connectionClosed, this, &PeerPlayerPages::onClosed);
}

QByteArray PeerPlayerPages::pageHtml(Bridge bridge, const QUrl& sessionUrl)
{
    // Works on a copy of the template. Both marks sit inside string literals of the script, so
    // what replaces them must be valid there.
    QByteArray html(kPageTemplate);
    html.replace("@BRIDGE@", bridgeName(bridge));
    html.replace("@SESSION@", sessionUrl.toString(QUrl::FullyEncoded).toUtf8());
    return html;
}

// Lengths and errors are keyed by the bare id, which relay looks up for songs as well as videos. A
// change shows with the next "play", since a page already playing is not told.
void PeerPlayerPages::setVideoError(const std::string& videoId, std::optional<std::int64_t> code)
{
    if (code)
        m_errors[videoId] = *code;
    else
        m_errors.erase(videoId);
}

std::vector<std::string> PeerPlayerPages::relayedNames(Bridge bridge) const
{
    std::vector<std::string> names;
    for (const auto& relayed : m_relayed) {
        if (relayed.bridge == bridge)
            names.push_back(relayed.command);
    }
    return names;
}

bool PeerPlayerPages::pageConnected(Bridge bridge, const std::string& userId) const
{
    return pageOf(bridge, userId) != nullptr;
}

// Keeps the last match in the server's own list, so "newest" rests on that list being in order of
// arrival; m_pages is sorted by address and could not tell. Null when the user has no open page on
// this bridge.
PeerWsConnection* PeerPlayerPages::pageOf(Bridge bridge, const std::string& userId) const
{
    // The newest page of that user wins.
    PeerWsConnection* found = nullptr;
    for (auto* connection : m_ws.connections()) {
        const auto page = m_pages.find(connection);
        if (page != m_pages.end() && connection->isOpen() && page->second.bridge == bridge && page->second.userId == userId)
            found = connection;
    }
    return found;
}

// Gives nullopt for a request that is not a command, 401 without a known caller, 409 without a
// page and 204 once the command is sent. The 204 does not wait for the page to act; its effect
// shows in the page's later reports.
std::optional<PeerHttpAnswer> PeerPlayerPages::relay(const PeerHttpRequest& request)
{
    if (request.method != "POST")
        return std::nullopt;
    Bridge bridge;
    QByteArray name;
    if (request.rawPath.startsWith(kYouTubeCommands)) {
        bridge = Bridge::youtube;
        // What follows the prefix is the command, so "/api/youtube/playback/cue-next" gives
        // "cue-next". Names are not checked here; the page's script skips those it does not know.
        name = request.rawPath.mid(kYouTubeCommands.size());
    } else if (request.rawPath.startsWith(kAppleCommands)) {
        bridge = Bridge::appleMusic;
        name = request.rawPath.mid(kAppleCommands.size());
    } else {
        return std::nullopt;
    }
    const auto caller = peerCaller(request, m_resolver);
    if (!caller)
        return peerJsonAnswer(401, Json{{"message", "Sign in first."}});
    PeerWsConnection* page = pageOf(bridge, *caller);
    if (!page) {
        if (bridge == Bridge::appleMusic)
            return PeerHttpAnswer::text(409, QByteArray());
        return peerJsonAnswer(409, Json{{"code", "bridge_offline"}, {"message", "No YouTube player page is connected."}});
    }
    // A body that yields no JSON object counts as an empty one, and the command is relayed all the
    // same.
    const Json body = peerJsonObject(request).value_or(Json::object());
    const std::string command = QString::fromUtf8(QByteArray::fromPercentEncoding(name)).toStdString();
    Json script = Json::object();
    // Only "play" carries a script. With a length of 5000 and the error 150 set for its video, the
    // page gets {"durationMs":5000,"errorCode":150}, stays paused and reports that error; without
    // errorCode it reports once paused and once playing.
    if (command == "play") {
        const std::string media = text(body, bridge == Bridge::youtube ? "videoId" : "songId").value_or("");
        const auto length = m_lengths.find(media);
        script["durationMs"] = length == m_lengths.end() ? kDefaultLengthMs : length->second;
        if (const auto error = m_errors.find(media); error != m_errors.end())
            script["errorCode"] = error->second;
    }
    Json message = Json::object();
    message["type"] = "player_page_command";
    message["command"] = command;
    message["body"] = body;
    message["script"] = script;
    page->sendJson(message);
    // Recorded before the signal, so a slot connected to relayedCommand already finds the command
    // in relayed().
    m_relayed.push_back(Relayed{bridge, *caller, command, body});
    emit relayedCommand();
    return PeerHttpAnswer::text(204, QByteArray());
}

void PeerPlayerPages::onHello(PeerWsConnection& connection, const Json& message)
{
    const auto bridge = bridgeNamed(text(message, "bridge").value_or(""));
    const auto userId = text(message, "userId");
    // An incomplete hello gets no answer, and the socket goes on counting as a device's.
    if (!bridge || !userId || userId->empty())
        return;
    // The refusal returns before m_pages is touched, so pageOf never finds this socket and its
    // states go nowhere.
    if (m_pageCheck && !m_pageCheck(*userId, text(message, "bt").value_or(""))) {
        Json refused = Json::object();
        refused["type"] = "error";
        refused["code"] = "invalid_session";
        refused["message"] = "This page's bridge token is not one the server gave that user.";
        connection.sendJson(refused);
        return;
    }
    // Entered before the report, which would otherwise treat the page as a possible device. A
    // second hello on the same socket replaces the first.
    m_pages[&connection] = Page{*bridge, *userId};
    Json online = Json::object();
    online["playing"] = false;
    report(*bridge, *userId, std::move(online));
}

void PeerPlayerPages::onState(PeerWsConnection& connection, const Json& message)
{
    const auto page = m_pages.find(&connection);
    if (page == m_pages.end())
        return;
    Json state = Json::object();
    // Only these keys pass, so the message's own "type" cannot overwrite that of the room message.
    // A key the page left out stays out.
    static const char* const kept[] = {"playing", "buffering", "positionMs", "durationMs", "videoId", "songId",
                                       "errorCode", "errorMessage", "trackName", "artistName", "authorized",
                                       "subscribed"};
    for (const char* key : kept) {
        if (const auto it = message.find(key); it != message.end())
            state[key] = *it;
    }
    // Both kinds of report keep their own keys only.
    if (page->second.bridge == Bridge::youtube) {
        state.erase("songId");
        state.erase("errorMessage");
    } else {
        state.erase("videoId");
        state.erase("errorCode");
        // The fake page sends "buffering" for both bridges, so every Apple Music state loses it
        // here.
        state.erase("buffering");
    }
    if (page->second.bridge == Bridge::youtube) {
        state.erase("authorized");
        state.erase("subscribed");
    }
    report(page->second.bridge, page->second.userId, std::move(state));
}

void PeerPlayerPages::onClosed(PeerWsConnection* connection)
{
    const auto page = m_pages.find(connection);
    if (page == m_pages.end())
        return;
    // Copied because erasing destroys the entry, while the bridge and user are needed after it.
    const Page gone = page->second;
    // Erased before pageOf is asked, so that it can only find a different page.
    m_pages.erase(page);
    if (pageOf(gone.bridge, gone.userId))
        return; // another page of that user still plays
    Json offline = Json::object();
    offline["online"] = false;
    report(gone.bridge, gone.userId, std::move(offline));
}

// Builds one room message and sends it to each open device in a room that has the user as a
// member, the user's own devices included. Takes the message by value because it removes "online"
// from it.
void PeerPlayerPages::report(Bridge bridge, const std::string& userId, Json message)
{
    Json out = Json::object();
    out["type"] = bridge == Bridge::youtube ? "youtube_bridge_state" : "apple_music_bridge_state";
    // Only onClosed sets "online", to false; reports from a hello or a state rely on the default.
    out["online"] = message.value("online", true);
    message.erase("online");
    for (auto it = message.begin(); it != message.end(); ++it)
        out[it.key()] = it.value();
    // Set after the page's keys are merged, so the time is the peer's own.
    out["updatedAt"] = QDateTime::currentMSecsSinceEpoch();
    for (auto* connection : m_ws.connections()) {
        if (!connection->isOpen() || m_pages.contains(connection))
            continue;
        const PeerRoomModel::RoomData* room = m_rooms.roomOf(*connection);
        // A device that has joined no room gets no report.
        if (!room)
            continue;
        const bool userInRoom = std::any_of(room->members.begin(), room->members.end(),
                                            [&](const PeerRoomModel::MemberData& m) { return m.userId == userId; });
        if (userInRoom)
            connection->sendJson(out);
    }
    // Emitted even when no device was there to receive the report.
    emit reportSent();
}

} // namespace fc::test
