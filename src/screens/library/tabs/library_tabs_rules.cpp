/*
 * Picks, orders and words what the library tabs show, as free functions that work on their
 * arguments alone and keep no state. Their results are new lists, a shared playlist pointer or an
 * optional text, so the inputs stay unchanged.
 */
#include "screens/library/tabs/library_tabs_rules.h"

#include "l10n/library_tab_texts.h"

#include <algorithm>

namespace fc::screens {

using l10n::LibraryTabTexts;

protocol::PtrList<protocol::Folder> syncedSpotifyFolders(const protocol::Library& library)
{
    protocol::PtrList<protocol::Folder> folders;
    // Null entries are left out here, which lets the sort below dereference each folder unchecked.
    for (const auto& folder : library.folders())
        if (folder && folder->lockedSource() == protocol::FolderLockedSource::spotify)
            folders.push_back(folder);
    // The sort is stable, so "Rock" and "rock", equal in lower case, keep the library's order.
    std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
        return QString::fromStdString(a->name()).toLower() < QString::fromStdString(b->name()).toLower();
    });
    return folders;
}

std::vector<AppleMusicPlaylistEntry> orderAppleMusicPlaylists(const std::vector<AppleMusicPlaylistSummary>& playlists,
                                                              const std::vector<std::string>& hiddenIds)
{
    // Two lists filled in one pass keep the received order in each: a, b, c with b hidden becomes
    // a, c, b.
    std::vector<AppleMusicPlaylistEntry> shown;
    std::vector<AppleMusicPlaylistEntry> hidden;
    for (const auto& playlist : playlists) {
        const bool isHidden = std::find(hiddenIds.begin(), hiddenIds.end(), playlist.id) != hiddenIds.end();
        (isHidden ? hidden : shown).push_back({playlist, isHidden});
    }
    shown.insert(shown.end(), hidden.begin(), hidden.end());
    return shown;
}

protocol::Ptr<protocol::Playlist> playlistWithId(const PlaylistList& playlists, const std::optional<std::string>& id)
{
    if (!id)
        return nullptr;
    for (const auto& playlist : playlists)
        if (playlist && playlist->id() == *id)
            return playlist;
    return nullptr;
}

std::optional<QString> syncOutcomeNotice(FolderSyncOutcome outcome, const QString& name)
{
    switch (outcome) {
    case FolderSyncOutcome::unavailable:
        return LibraryTabTexts::syncUnavailable();
    case FolderSyncOutcome::failed:
        return LibraryTabTexts::syncFailed(name);
    // Neither outcome has anything to report; both leave the switch and give no notice.
    case FolderSyncOutcome::ok:
    case FolderSyncOutcome::skipped:
        break;
    }
    return std::nullopt;
}

} // namespace fc::screens
