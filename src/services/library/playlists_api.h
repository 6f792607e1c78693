#pragma once
// PlaylistsApi: the REST service of playlists. The user's own playlists (list, create, rename,
// delete, add, move and remove songs, play into a room), another room member's playlists (read
// with the owner query), and the playlists of the linked streaming services.
//
// The own playlists also arrive over the room session; this service changes them and reads what the
// session does not carry. Any 2xx status passes; other statuses fail with PlaylistsApiError, or
// with the fixed-text kinds below where an operation names them. Each operation copies its client
// before its first wait, so the service object may be dropped while a call runs.

// The services' common base lives in area_services.h, which in turn offers this header to its own
// readers; either may be included first.
#include "services/rest/rest_service.h"

#include "protocol/track.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fc {

// A failed playlist call. Text form: label, " failed (", status, "): ", detail; the detail is the
// answer's "message" when the body is a JSON object with a text "message", else the whole body.
class PlaylistsApiError : public std::runtime_error {
public:
    PlaylistsApiError(const QString& label, int statusCode, const QString& detail);

    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};

// The song to add belongs to another user's library. Its text is meant for the user.
class PlaylistTrackNotFoundException : public std::runtime_error {
public:
    PlaylistTrackNotFoundException();
};

// No linked Spotify account. Its text is meant for the user.
class SpotifyNotLinkedException : public std::runtime_error {
public:
    SpotifyNotLinkedException();
};

// Not signed in to Apple Music. Its text is meant for the user.
class AppleMusicNotLinkedException : public std::runtime_error {
public:
    AppleMusicNotLinkedException();
};

struct SpotifyPlaylistSummary {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> coverUrl;
    std::int64_t trackCount = 0;
    std::optional<std::string> ownerName;
    // The user owns the playlist.
    bool ownedByMe = false;

    static SpotifyPlaylistSummary fromJson(const protocol::Json& json);
    friend bool operator==(const SpotifyPlaylistSummary&, const SpotifyPlaylistSummary&) = default;
};

struct AppleMusicPlaylistSummary {
    std::string id;
    std::string name;
    std::optional<std::string> coverUrl;

    static AppleMusicPlaylistSummary fromJson(const protocol::Json& json);
    friend bool operator==(const AppleMusicPlaylistSummary&, const AppleMusicPlaylistSummary&) = default;
};

struct AppleMusicPlaylistTrack {
    // The Apple Music song id.
    std::string id;
    std::string storefront;
    std::string title;
    std::string artist;
    std::int64_t durationMs = 0;
    std::optional<std::string> coverUrl;

    static AppleMusicPlaylistTrack fromJson(const protocol::Json& json);
    friend bool operator==(const AppleMusicPlaylistTrack&, const AppleMusicPlaylistTrack&) = default;
};

struct AppleMusicPlaylistDetail {
    std::string name;
    std::vector<AppleMusicPlaylistTrack> tracks;
    std::int64_t skipped = 0;

    static AppleMusicPlaylistDetail fromJson(const protocol::Json& json);
};

// What playing a playlist into a room did.
struct PlaylistPlayResult {
    // Songs added to the queue, and songs left out.
    std::int64_t appended = 0;
    std::int64_t skipped = 0;

    friend bool operator==(const PlaylistPlayResult&, const PlaylistPlayResult&) = default;
};

using PlaylistList = protocol::PtrList<protocol::Playlist>;

class PlaylistsApi : public RestService {
public:
    static constexpr std::chrono::milliseconds kStreamingTimeout{180'000};

    using RestService::RestService;

    // Another member's playlists inside a room with both the owner and the room; the own without.
    QCoro::Task<PlaylistList> fetchPlaylists(std::optional<QString> ownerId = std::nullopt,
                                             std::optional<QString> roomId = std::nullopt) const;
    QCoro::Task<protocol::Ptr<protocol::Playlist>> createPlaylist(QString name) const;
    QCoro::Task<protocol::Ptr<protocol::Playlist>> renamePlaylist(QString playlistId, QString name) const;
    QCoro::Task<void> deletePlaylist(QString playlistId) const;
    // 404 with the code "track_not_found": PlaylistTrackNotFoundException.
    QCoro::Task<protocol::Ptr<protocol::Playlist>> addItem(QString playlistId, QString trackId) const;
    QCoro::Task<protocol::Ptr<protocol::Playlist>> reorderItem(QString itemId, QString playlistId, double position) const;
    QCoro::Task<protocol::Ptr<protocol::Playlist>> removeItem(QString itemId, QString playlistId) const;
    QCoro::Task<PlaylistPlayResult> playInRoom(QString playlistId, QString roomId) const;

    // The linked streaming services' playlists (180 s; 409 means not linked).
    QCoro::Task<std::vector<SpotifyPlaylistSummary>> fetchSpotifyPlaylists(
        std::optional<QString> ownerId = std::nullopt, std::optional<QString> roomId = std::nullopt) const;
    QCoro::Task<std::vector<AppleMusicPlaylistSummary>> fetchAppleMusicPlaylists(
        std::optional<QString> ownerId = std::nullopt, std::optional<QString> roomId = std::nullopt) const;
    QCoro::Task<AppleMusicPlaylistDetail> fetchAppleMusicPlaylist(QString playlistId, std::optional<QString> ownerId,
                                                                  std::optional<QString> roomId) const;
    // The room goes in the body; only the owner (when given) in the query.
    QCoro::Task<PlaylistPlayResult> playAppleMusicPlaylistInRoom(std::optional<QString> ownerId, QString playlistId,
                                                                 QString roomId) const;

private:
    QUrl ownerUrl(const QString& path, const std::optional<QString>& ownerId,
                  const std::optional<QString>& roomId = std::nullopt) const;
};

} // namespace fc
