#pragma once
// What the library screen reads and commands, from the composition root; every reference must
// outlive the screens made from these inputs.

#include "actions/library_actions.h"
#include "screens/import/import_flow.h"
#include "screens/library/library_rail.h"
#include "screens/library/library_screen_rules.h"
#include "screens/playlists/playlist_services.h"
#include "session/viewed_library.h"
#include "state/async_value.h"
#include "state/interface_preferences.h"
#include "state/navigation_signals.h"
#include "state/pending_links.h"
#include "state/topic_holders.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fc::ui {
class CoverImagePipeline;
class FilePicker;
}

namespace fc::screens {

// Where a screen of one place was, for the screen the place builds next (the room builds its places
// anew when the window crosses a layout width): the tab, the open folder and the open playlist.
struct LibraryPlaceMemory {
    LibraryTab tab = LibraryTab::library;
    std::optional<std::string> folderId = std::nullopt;
    std::optional<std::string> openPlaylistId = std::nullopt;
};

struct LibraryScreenInputs {
    // What the screen's own LibraryActions reads and patches.
    LibraryActionInputs actions;
    // The room, the session, the viewed owner and the avatar drop zones of the member rail.
    LibraryRailInputs rail;
    // Whose library is shown (none: the own), written by the rail and by folder jumps.
    ViewedLibraryOwnerNotifier& viewedOwner;
    // The viewed library and playlists, and the shared-view cache they read.
    ViewedLibraries& viewed;
    const ServiceHolder<LibraryApi>& libraryApi;
    const ServiceHolder<PlaylistsApi>& playlistsApi;
    // Whether the server offers Apple Music (the tab shows only then).
    const AsyncValue<bool>& appleMusicConfigured;
    // A link waiting to be imported; the screen clears it when its import starts.
    PendingImportUrlNotifier& pendingImportUrl;
    // Counts the mounted library screens (a waiting link opens a page only when there is none).
    LibraryMountedNotifier& mounted;
    // Requests from other screens to open a folder.
    LibraryFolderJumpSignal& folderJump;
    // The library search's focus requests and the published search mode.
    LibrarySearchFocusSignal& searchFocus;
    LibrarySearchActive& searchActive;
    // The Apple Music playlists the user moved to the end of the Apple Music tab.
    HiddenPlaylistIdsNotifier& hiddenAppleMusicPlaylists;
    // The own playlists' pages (the My playlists tab).
    PlaylistServices playlists;
    // The import sheet's inputs; its linked-accounts action opens that page.
    LinkImportInputs import;
    // The cover pipeline whose cache the screen raises (none: the process's).
    ui::CoverImagePipeline* covers = nullptr;
    // The grid's tile size and the rows' density (none: 168 and compact until chosen).
    // The toolbar steps the one and sets the other.
    LibraryTileSizeNotifier* tileSize = nullptr;
    LibraryRowDensityNotifier* rowDensity = nullptr;
    // The picture picker of the folder art (none: "Customize art…" is not offered).
    ui::FilePicker* filePicker = nullptr;
    // The recent folders of the navigation header's strip (none: no strip).
    const RecentFoldersNotifier* recentFolders = nullptr;
    // The user's linked accounts (an Apple Music tile asks for a link until one is linked; such a
    // tile opens the Apple Music player page below instead).
    const LinkedAccountsNotifier* linkedAccounts = nullptr;
    // Kept for the next screen of the same place; none: every screen starts afresh.
    std::shared_ptr<LibraryPlaceMemory> memory = nullptr;
    // Opens the server's Apple Music player page, where the user signs in (none: nothing to open).
    std::function<void()> openAppleMusicPlayer = {};
    // The queue panel on screen, which a folder's cover flies to once its songs are queued (none: no flight).
    QueuePanelAnchor* queuePanel = nullptr;
};

} // namespace fc::screens
