#pragma once
// DevServer: the test peer put together as the development server a newcomer runs (the executable
// floorcast-devserver is this class and its command line).
//
// One loopback port serves the room session (/ws) and the REST routes. Behind them sits one model
// per area, each keeping its data per user: the rooms; the sign-in routes and their sessions; the
// libraries (folders, songs, uploads, song edits, "library_state" and "playlists_state" after each
// change) and playlists; the plans (rounds, heats, socials), which draw their songs from the
// libraries ("rounds_state", "heats_state" and "socials_state" after each change); library sharing, account and voice; the player pages and the queue uploads. Uploaded
// and generated audio lives in one blob store and is served by hash with byte ranges.
//
// Sharing is applied as the users set it (account_routes.h): what an owner shares in a room reaches
// the other members of that room (the shared library and playlist routes, queueing the owner's
// songs) and sets the owner's share level in "room_state", which the room gets again at once when
// the settings change. A lobby gets "room_list" as it is welcomed.
//
// Who may ask: every REST route under /api/ needs a signed-in caller (a session token the sign-in
// routes issued, or the development sign-in's user header), else 401 "Sign in first."; only signing
// in, the release check and the audio by hash are open. A request that names a room (its path
// /api/rooms/{id}/…, a "roomId" in its query, its JSON body or its form) needs a member of that room,
// else 403, before any route sees it. A player page plays only for the user whose bridge token
// (POST /api/bridge/token, kept across restarts) its hello carries. The room session answers
// nothing but "hello" (and the player pages' own reports) before its welcome, and takes at most
// kCommandBurst commands at once from one connection and kCommandsPerSecond a second after: one
// beyond is answered with "rate_limited" and not applied. Pushes to a room's members are coalesced:
// one state per room per pass of the event loop (PeerRoomModel::setCoalescePushes).
//
// A REST route under /api/ that nothing serves answers 501 with a message naming the route; bodies
// over the upload limit answer 413 and are never stored. An import from a link answers 503 with the
// link's platform ({"platform", "message"}: not configured here), or 422 for a link of no platform.
//
// With a data folder every model is restored at open() and saved after each change (through one
// snapshot hook per model, see data_folder.h); audio files go to the folder's blobs/. Without one
// everything stays in memory. Rooms are kept too: after a restart they are there with their join
// codes, members' roles, queues and settings, and devices come back into them as after a drop. A
// stored value that does not read is left out (and logged) by the model that reads it; it never
// stops the server. The sample library is made only when enableSampleLibrary is called (the
// executable's main does); every user the server meets afterwards for the first time finds it.

#include "peer/http/account_routes.h"
#include "peer/store/blob_store.h"
#include "peer/store/data_folder.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/models/plan_model.h"
#include "peer/pages/player_pages.h"
#include "peer/http/queue_uploads.h"
#include "peer/store/sample_library.h"
#include "peer/http/signin_routes.h"
#include "peer/test_peer.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fc::test {

struct DevServerOptions {
    // 0 picks a free port.
    quint16 port = 8787;
    int protocolVersion = 5;
    // None: nothing is kept.
    std::optional<QString> dataFolder = std::nullopt;
    qint64 uploadLimitBytes = 200LL * 1024 * 1024;
    // One line per request and per received frame on stderr (never a query, a body or a token).
    bool logTraffic = false;
    // The time the room session's command allowance is measured on (must outlive the server); none:
    // the system's.
    const Clock* clock = nullptr;
};

class DevServer : public QObject {
    Q_OBJECT
public:
    // Commands one room-session connection may send at once, and every second after.
    static constexpr double kCommandBurst = 500;
    static constexpr double kCommandsPerSecond = 100;
    // The song length a new room starts with (the queue defaults' "fadeStartAtMs"): what "Fade out
    // early" plays of each song until someone changes it.
    static constexpr std::int64_t kNewRoomSongLengthMs = 90'000;

    explicit DevServer(DevServerOptions options, QObject* parent = nullptr);
    ~DevServer() override;

    // Opens the data folder and restores what it keeps (nothing to do without one). False, with
    // error(), when the folder cannot be used.
    bool open();
    // Makes the sample library's audio (or finds it made) and gives every user met from now on for
    // the first time the sample folders. False, with error(), when the audio cannot be stored.
    bool enableSampleLibrary();
    // Listens on 127.0.0.1. False, with error(), when the port cannot be bound.
    bool listen();
    QString error() const { return m_error; }

    // "ws://127.0.0.1:<port>/ws", the address a client is given, and the REST base.
    QUrl wsUrl() const { return m_front.wsUrl(); }
    QString httpBaseUrl() const { return m_front.httpBaseUrl(); }
    std::optional<QString> dataFolder() const;
    // The sample dances, once enabled.
    const std::vector<SampleDance>& sampleDances() const { return m_sample; }

    TestPeer& peer() { return m_peer; }
    PeerHttpServer& http() { return m_http; }
    PeerSignInRoutes& signIn() { return m_signIn; }
    PeerLibraryModel& libraries() { return m_libraries; }
    PeerPlanModel& plans() { return m_plans; }
    PeerAccountRoutes& account() { return m_account; }
    PeerBlobStore& blobs() { return m_blobs; }
    // The users the server has met, in the order met.
    std::vector<std::string> users() const;

private:
    void installServerRoutes();
    void installLogging();
    // A user seen for the first time (welcomed or calling a route) gets the sample library.
    void meet(const std::string& userId);
    void forget(const std::string& userId);
    bool keep(const std::string& name, PeerDataFolder::Hook hook);
    void changed(const std::string& name);
    protocol::Json snapshot() const;
    void restore(const protocol::Json& snapshot);
    std::optional<std::string> callerOf(const PeerHttpRequest& request) const;
    // The answer that turns a request away before any route (sign-in, membership), or none.
    std::optional<PeerHttpAnswer> admit(const PeerHttpRequest& request);

    DevServerOptions m_options;
    SystemScheduler m_systemTime;
    QString m_error;
    // Closed first by the destructor: closing it saves what the models hold.
    std::unique_ptr<PeerDataFolder> m_data;
    TestPeer m_peer;
    PeerHttpServer m_http;
    PeerSignInRoutes m_signIn{m_http};
    PeerBlobStore m_blobs;
    PeerLibraryModel m_libraries{m_http};
    PeerPlanModel m_plans{m_http, &m_peer.rooms()};
    PeerAccountRoutes m_account{m_http};
    PeerQueueUploads m_queueUploads{m_http, m_peer.rooms()};
    OnePortFront m_front{m_peer.ws(), m_http};
    PeerPlayerPages m_playerPages{m_http, m_peer.ws(), m_peer.rooms()};
    // User id -> when the server met them (ms since the epoch); and the order met.
    std::map<std::string, std::int64_t> m_users;
    // The bridge tokens given out for the player pages: SHA-256 of the token -> its user.
    std::map<std::string, std::string> m_bridgeTokens;
    std::vector<SampleDance> m_sample;
    bool m_sampleEnabled = false;
};

} // namespace fc::test
