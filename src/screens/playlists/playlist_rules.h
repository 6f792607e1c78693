#pragma once
// What the playlist pages show and send, without widgets: the subtitles and details lines, the
// positions a dropped row stores, the notices of playing a playlist into the room, how a random
// song of a playlist is recognised when it lands in the queue, and a streaming playlist's songs as
// the page lists them (with the web address that imports one song and its entry of a random pool).

#include "protocol/room.h"
#include "protocol/track.h"
#include "services/library/playlists_api.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// The own playlist page's subtitle: "1 song", "<n> songs", or the invitation of an empty playlist.
QString playlistSubtitle(std::size_t songCount);

// A song's second line: the artist, the length ("03:07", "1:02:05") and the tempo (manual, else
// detected, rounded, "<n> BPM" isolated from the text's direction), those present, joined by " · ".
QString playlistItemDetails(const protocol::Track& track);

// One item's new position after a drop.
struct PlaylistPositionChange {
    std::string itemId;
    double position = 0;
    friend bool operator==(const PlaylistPositionChange&, const PlaylistPositionChange&) = default;
};

// The positions to store when the row at `oldIndex` is dropped so that it ends at `newIndex`: one
// change for the moved item (the midpoint of its new neighbours, one below the first, one above the
// last; a playlist of one song keeps its own position). Where the neighbours leave no number strictly
// between them (equal positions, or a gap too small), every item whose place changes is renumbered
// 1, 2, 3… in the new order instead, so no two items ever tie. Empty when nothing moves.
std::vector<PlaylistPositionChange> playlistReorderChanges(const protocol::Playlist& playlist, int oldIndex, int newIndex);

// The notice after playing a playlist into the room (the count never takes a singular).
QString playlistPlayedText(const PlaylistPlayResult& result);
// Whether that notice warns: songs were skipped. It is then shown in the error tone (a notice of the
// default tone stays in the log), so a play that left songs out never reads as done.
bool playlistPlayedWarns(const PlaylistPlayResult& result);

// A queue entry drawn at random from this playlist.
bool isRandomFromPlaylist(const protocol::QueueItem& item, const std::string& playlistId);
// A queue entry drawn at random from a pool of streaming songs under this label.
bool isRandomFromPool(const protocol::QueueItem& item, const std::string& label);

// ---- streaming playlists ----------------------------------------------------------------------

// A song of a streaming playlist as its page lists it.
struct StreamingSong {
    QString title;
    QString artist; // empty when the service gave none
    std::int64_t durationMs = 0;
    std::optional<QString> coverUrl;
    // The song's web address, which the server's import from a link takes as this song.
    QString address;
    protocol::Ptr<protocol::RandomPoolTrack> poolTrack;
};

struct StreamingPlaylist {
    QString name;
    std::vector<StreamingSong> songs;
    // Songs the server left out as unavailable.
    std::int64_t skipped = 0;
};

// A loaded streaming playlist's subtitle: "Empty playlist", or the song count, " · " and the
// service, with "  (<n> unavailable)" when songs were left out.
QString streamingSubtitle(std::size_t songCount, std::int64_t skipped, const QString& service);

// The song's line under its title (artist · length); empty without an artist.
QString streamingSongDetails(const StreamingSong& song);

// The web address of an Apple Music song. The storefront and the id are path segments of it and
// are percent-encoded, so a "/", "?" or "#" in either cannot make it another address.
QString appleMusicSongAddress(const std::string& storefront, const std::string& songId);

// The Apple Music playlist as its page lists it, in the server's order.
StreamingPlaylist appleMusicPlaylistOf(const AppleMusicPlaylistDetail& detail);

} // namespace fc::screens
