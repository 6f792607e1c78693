#pragma once
// The library sharing, account and voice routes of the test peer's HTTP half.
//
//   GET    /api/library/share-settings                       {"default", "folderGrants"}
//   PATCH  /api/library/share-settings/default               {"scope", "writeDefault"}; a scope other than
//          "none", "all", "specific" is refused with 400
//   PUT    /api/library/share-settings/folders/{folderId}    {"write"} -> 200 the grant; 404 for a folder
//          the caller's library does not hold (with setFolderCheck)
//   DELETE /api/library/share-settings/folders/{folderId}    204 (404 without such a grant)
//   GET    /api/rooms/{roomId}/library-share-settings        {"override", "folderGrants"}
//   PATCH  …/override {"mode", "write"}; PUT and DELETE …/folders/{folderId} as for the profile; 404 for
//          a room the server does not have (with setRoomCheck)
//   DELETE /api/account                                      204; POST /api/auth/sign-out-all 204
//   GET    /api/apple/config                                 {"configured"} as scripted (false at first)
//   POST   /api/auth/spotify/start                           {"url"}: the consent address as scripted; 503
//          while Spotify is not configured
//   DELETE /api/auth/{platform}                              204; the user's link of that platform goes and
//          every session of the user gets "linked_accounts_state" without it
//   GET    /api/account/export                               200, the user's export document
//   PATCH  /api/profile/color                                {"color": ARGB integer} -> 200 the colour
//   GET    /api/voice/status                                 {"configured"}
//   POST   /api/voice/interpret                              a plan that echoes the transcript
//   POST   /api/voice/transcribe                             a file part: {"configured", "transcript",
//          "model"}; no file part: 400 when voice is set up (how older servers are probed), else 503
// Settings are kept per user; every route answers 401 without a caller, and refuses a field of the
// wrong type or value with 400 naming it. accessIn and shareLevel apply them: the room's override
// unless it follows the profile, then the scope with its write flag or its folder grants.
// Everything the routes keep travels in one snapshot (snapshot, restore, which leaves out and logs
// what does not read); changed(userId) follows every change a route makes.

#include "peer/http/http_server.h"
#include "peer/http/pattern_routes.h"
#include "peer/socket/ws_server.h"

#include "protocol/json_fields.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fc::test {

class PeerAccountRoutes : public QObject {
    Q_OBJECT
public:
    // Registers the routes on `http`, which must outlive this object.
    explicit PeerAccountRoutes(PeerHttpServer& http, QObject* parent = nullptr);

    // ---- script ----------------------------------------------------------------------------------
    void setUserResolver(PeerUserResolver resolver) { m_routes.setUserResolver(std::move(resolver)); }
    void setVoiceConfigured(bool configured) { m_voiceConfigured = configured; }
    // The transcript every recording turns into.
    void setTranscript(const std::string& transcript) { m_transcript = transcript; }
    // What the export adds for a user beside the sharing settings (its keys are merged in).
    // A user's linked accounts in their wire form (a list of LinkedAccount objects); each session of
    // the user gets them as "linked_accounts_state" at its welcome and after every change.
    void setLinkedAccounts(const std::string& userId, const protocol::Json& accounts);
    protocol::Json linkedAccounts(const std::string& userId) const;
    // The consent address the link start answers with; none: 503 (Spotify not configured).
    void setSpotifyLinkUrl(std::optional<std::string> url) { m_spotifyLinkUrl = std::move(url); }
    void setAppleMusicConfigured(bool configured) { m_appleMusicConfigured = configured; }
    // Sends "linked_accounts_state" over `ws` (which must outlive this object).
    void pushLinkedAccountsOver(PeerWsServer& ws);
    void setExportExtras(std::function<protocol::Json(const std::string& userId)> extras) { m_exportExtras = std::move(extras); }
    // Whether a user's library holds a folder, and whether the server has a room (none: anything goes).
    void setFolderCheck(std::function<bool(const std::string& userId, const std::string& folderId)> check)
    {
        m_folderExists = std::move(check);
    }
    void setRoomCheck(std::function<bool(const std::string& roomId)> check) { m_roomExists = std::move(check); }

    // ---- record ----------------------------------------------------------------------------------
    // The user's sharing settings in their wire forms.
    protocol::Json profileSettings(const std::string& userId) const;
    protocol::Json roomSettings(const std::string& userId, const std::string& roomId) const;
    // What the user shares in that room: the library's access object ({"kind": "all", "write"} or
    // {"kind": "specific", "grants": [{"folderId", "write"}]}), none when nothing; and the member's
    // share level it gives ("none", "read" or "write": write when anything may be edited).
    std::optional<protocol::Json> accessIn(const std::string& userId, const std::string& roomId) const;
    std::string shareLevel(const std::string& userId, const std::string& roomId) const;
    const std::vector<std::string>& deletedAccounts() const { return m_deleted; }
    int signOutsEverywhere() const { return m_signOuts; }
    // The last theme colour each user set.
    const std::map<std::string, std::int64_t>& themeColors() const { return m_colors; }

    // ---- keep ------------------------------------------------------------------------------------
    protocol::Json snapshot() const;
    void restore(const protocol::Json& snapshot);

signals:
    void changed(const std::string& userId);
    // After DELETE /api/account and POST /api/auth/sign-out-all.
    void accountDeleted(const std::string& userId);
    void signedOutEverywhere(const std::string& userId);

private:
    using Json = protocol::Json;
    struct Grants {
        std::vector<std::pair<std::string, bool>> folders; // in the order granted
    };
    struct Sharing {
        std::string scope = "none";
        bool writeDefault = false;
        Grants grants;
        std::map<std::string, std::pair<std::string, bool>> roomOverrides; // room -> (mode, write)
        std::map<std::string, Grants> roomGrants;
    };

    void installSharing();
    void installAccount();
    void installVoice();
    void installLinks();
    void pushLinks(const std::string& userId) const;
    static Json grantsJson(const Grants& grants);

    PeerPatternRoutes m_routes;
    std::map<std::string, Sharing> m_sharing;
    std::vector<std::string> m_deleted;
    int m_signOuts = 0;
    std::map<std::string, std::int64_t> m_colors;
    bool m_voiceConfigured = true;
    std::string m_transcript = "play a waltz";
    std::function<Json(const std::string&)> m_exportExtras;
    std::function<bool(const std::string&, const std::string&)> m_folderExists;
    std::function<bool(const std::string&)> m_roomExists;
    std::map<std::string, Json> m_links;
    std::optional<std::string> m_spotifyLinkUrl = std::string("https://accounts.spotify.example/authorize?state=peer");
    bool m_appleMusicConfigured = false;
    PeerWsServer* m_ws = nullptr;
};

} // namespace fc::test
