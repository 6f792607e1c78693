#pragma once
// The server's side of the streaming bridges, as the test peer plays it: the two player pages,
// "youtube-player.html" and "apple-music-player.html", and the relay between the clients' playback
// commands and those pages.
//
// A page is a small fake: it connects back to the peer over the room-session socket
// ("player_page_hello" with its bridge and the user id of its address), plays a simulated video
// (its position moves on in real time, at the rate it was given) and reports its state
// ("player_page_state"). The peer turns each report into the room message of its bridge
// ("youtube_bridge_state", "apple_music_bridge_state") and sends it to every device of every room
// that the page's user is in; a page that disconnects is reported offline.
//
// Each "play" starts its video at full volume and normal rate (the driver sends no volume with it).
// Commands: POST "/api/youtube/playback/<name>" or "/api/apple/playback/<name>" from a signed-in
// user are relayed to that user's page ("player_page_command") and answered 204; without a page the
// video bridge answers 409 {"code":"bridge_offline",...} and the Apple Music bridge a bare 409.
// Scripted per video: its length, and a player error it fails with (2, 101, 150, ...), which the
// relay hands the page with the "play" command. One-shot answers queued on the HTTP half for a
// command's path still come first (a 200, a hang).

#include "peer/http/http_server.h"
#include "peer/http/pattern_routes.h"
#include "peer/models/room_model.h"
#include "peer/socket/ws_server.h"

#include <QObject>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fc::test {

class PeerPlayerPages : public QObject {
    Q_OBJECT
public:
    enum class Bridge { youtube, appleMusic };
    static constexpr std::int64_t kDefaultLengthMs = 180'000;

    struct Relayed {
        Bridge bridge;
        std::string userId;
        std::string command;
        protocol::Json body;
    };

    // All three must outlive the pages.
    PeerPlayerPages(PeerHttpServer& http, PeerWsServer& ws, PeerRoomModel& rooms, QObject* parent = nullptr);

    // Who sends a command: "X-Dev-User-Id", else the bearer token through this resolver.
    void setUserResolver(PeerUserResolver resolver) { m_resolver = std::move(resolver); }
    // The room-session address the served pages connect back to (default: the WebSocket half's own).
    void setSessionUrl(QUrl url) { m_sessionUrl = std::move(url); }
    // Whether a page may play for a user with the bridge token its hello carries ("bt", empty when
    // none); a page refused is answered with an "error" of the code "invalid_session" and never
    // plays or reports. None (the default): every page is taken.
    void setPageCheck(std::function<bool(const std::string& userId, const std::string& token)> check) { m_pageCheck = std::move(check); }

    // ---- script ----------------------------------------------------------------------------------
    void setVideoLength(const std::string& videoId, std::int64_t lengthMs) { m_lengths[videoId] = lengthMs; }
    // The page's player fails this video with `code` (none: it plays).
    void setVideoError(const std::string& videoId, std::optional<std::int64_t> code);

    // ---- observation -----------------------------------------------------------------------------
    const std::vector<Relayed>& relayed() const { return m_relayed; }
    // The names of the relayed commands of one bridge, in order ("play", "volume", ...).
    std::vector<std::string> relayedNames(Bridge bridge = Bridge::youtube) const;
    bool pageConnected(Bridge bridge, const std::string& userId) const;
    // The query of the last page address served ("userId", "bt", "embedded").
    const QList<std::pair<QString, QString>>& lastPageQuery() const { return m_lastPageQuery; }

    // The page's text, connecting back to `sessionUrl`.
    static QByteArray pageHtml(Bridge bridge, const QUrl& sessionUrl);

signals:
    void relayedCommand();
    void reportSent();

private:
    struct Page {
        Bridge bridge;
        std::string userId;
    };

    std::optional<PeerHttpAnswer> relay(const PeerHttpRequest& request);
    void onHello(PeerWsConnection& connection, const protocol::Json& message);
    void onState(PeerWsConnection& connection, const protocol::Json& message);
    void onClosed(PeerWsConnection* connection);
    void report(Bridge bridge, const std::string& userId, protocol::Json message);
    PeerWsConnection* pageOf(Bridge bridge, const std::string& userId) const;

    PeerHttpServer& m_http;
    PeerWsServer& m_ws;
    PeerRoomModel& m_rooms;
    PeerUserResolver m_resolver;
    std::function<bool(const std::string&, const std::string&)> m_pageCheck;
    std::optional<QUrl> m_sessionUrl;
    std::map<const PeerWsConnection*, Page> m_pages;
    std::map<std::string, std::int64_t> m_lengths;
    std::map<std::string, std::int64_t> m_errors;
    std::vector<Relayed> m_relayed;
    QList<std::pair<QString, QString>> m_lastPageQuery;
};

} // namespace fc::test
