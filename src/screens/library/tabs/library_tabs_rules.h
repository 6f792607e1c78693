#pragma once
// What the library screen's playlist and streaming tabs show, decided without widgets: the folders
// that mirror Spotify playlists, the Apple Music playlists in their shown order (the hidden ones
// last), the own playlist that is open, and the notice an explicit folder sync ends with.

#include "actions/library_actions.h"
#include "protocol/track.h"
#include "services/library/playlists_api.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// The library's folders locked to a Spotify playlist, by name compared in lower case.
protocol::PtrList<protocol::Folder> syncedSpotifyFolders(const protocol::Library& library);

struct AppleMusicPlaylistEntry {
    AppleMusicPlaylistSummary summary;
    bool hidden = false;

    friend bool operator==(const AppleMusicPlaylistEntry&, const AppleMusicPlaylistEntry&) = default;
};

// The playlists not hidden, in the order received, then the hidden ones in the order received; a
// hidden id that names no playlist changes nothing.
std::vector<AppleMusicPlaylistEntry> orderAppleMusicPlaylists(const std::vector<AppleMusicPlaylistSummary>& playlists,
                                                              const std::vector<std::string>& hiddenIds);

// The playlist with that id; null for none or when no playlist has it (it was deleted elsewhere).
protocol::Ptr<protocol::Playlist> playlistWithId(const PlaylistList& playlists, const std::optional<std::string>& id);

// The error notice an explicit sync of the folder named `name` ends with; none when it went through
// or could not start (the library's changes arrive from the server).
std::optional<QString> syncOutcomeNotice(FolderSyncOutcome outcome, const QString& name);

} // namespace fc::screens
