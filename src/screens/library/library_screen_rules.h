#pragma once
// What the library screen shows, decided without widgets: which library (the own or a member's, and
// what to do while a member's is stale), the folders and songs of the open folder as shown (a held
// reorder, a hidden item), the breadcrumb, where the folder-switch zoom grows from and its frames,
// what choosing a tab resets, the placeholder, and where the member rail goes.

#include "protocol/track.h"
#include "session/viewed_library.h"
#include "util/library/library_shape.h"
#include "ui/layout/app_layout.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// The screen's tabs, in their order.
enum class LibraryTab { library, myPlaylists, spotify, appleMusic };

// ---- which library ----

// The viewed library holder as the screen reads it: its last value (kept while it loads again or
// failed), and whether it failed and whether it is loading.
struct ViewedLibrarySource {
    std::optional<ViewedLibraryState> current = std::nullopt;
    bool hasError = false;
    bool isLoading = false;
};

struct ViewStateContext {
    // The member whose library is wanted (none: the own) and the signed-in user.
    std::optional<std::string> viewedOwner = std::nullopt;
    std::optional<std::string> ownUserId = std::nullopt;
    // Whether the shared-view cache still holds that owner's library, and that owner's cached view
    // (none when nothing is cached).
    std::function<bool(const std::string& owner)> cacheHolds = {};
    std::function<std::optional<ViewedLibraryState>(const std::string& owner)> peekCached = {};
    // The own library holder's value, and the user's display name.
    protocol::Ptr<protocol::Library> ownLibrary = nullptr;
    std::optional<std::string> ownDisplayName = std::nullopt;
};

// The library to show: the holder's value while it is the wanted owner's and still valid (the own
// library always; a member's while nothing failed, or it loads again, and the cache still holds it);
// else the cached view of the wanted member; else, for the own library, one made from the own
// library holder at once. None: the placeholder.
std::optional<ViewedLibraryState> resolveViewState(const ViewedLibrarySource& source, const ViewStateContext& context);

// What stands in for a library while none can be shown.
enum class LibraryPlaceholder { error, skeleton, signIn };
LibraryPlaceholder placeholderOf(const ViewedLibrarySource& source, bool hasUser);

// ---- the open folder ----

// The child folders of `folderId` (none: the top level) and its songs as the library's shape shows
// them (a folder with a broken parent and a song with a missing folder at the top level, the later
// of two records with one id), each by sort order (equal orders keep the library's order).
protocol::PtrList<protocol::Folder> childFolders(const LibraryShape& shape, const std::optional<std::string>& folderId);
protocol::PtrList<protocol::Track> folderTracks(const LibraryShape& shape, const std::optional<std::string>& folderId);

// `items` in the order of `ids`; unchanged when the counts differ or an id names no item.
template <class T>
protocol::PtrList<T> inOrder(const protocol::PtrList<T>& items, const std::vector<std::string>& ids)
{
    if (items.size() != ids.size())
        return items;
    protocol::PtrList<T> ordered;
    ordered.reserve(ids.size());
    for (const std::string& id : ids) {
        auto it = std::find_if(items.begin(), items.end(), [&](const protocol::Ptr<T>& item) { return item && item->id() == id; });
        if (it == items.end())
            return items;
        ordered.push_back(*it);
    }
    return ordered;
}

// The order shown after a reorder until the server's library replaces it: the library it was made
// for (compared by identity), which section, and the ids in order.
struct HeldOrder {
    protocol::Ptr<protocol::Library> library = nullptr;
    bool folders = false;
    std::vector<std::string> ids = {};
};

struct VisibleContents {
    protocol::PtrList<protocol::Folder> folders = {};
    protocol::PtrList<protocol::Track> tracks = {};
};

// The open folder as shown: a held order of another library is cleared, else applied to its
// section; a hidden item is left out, or cleared once neither list holds it.
VisibleContents visibleContents(const protocol::Ptr<protocol::Library>& library, VisibleContents contents,
                                std::optional<HeldOrder>& held, std::optional<std::string>& hiddenItemId);

// The folders from the top level down to `folderId` as the shape shows them (empty at the top level
// and for a folder the library does not hold), at most kFolderWalkLimit, the nearest kept.
protocol::PtrList<protocol::Folder> breadcrumb(const LibraryShape& shape, const std::optional<std::string>& folderId);

// ---- the folder-switch zoom ----

inline constexpr Millis kFolderSwitchDuration{360};

// The breadcrumb's depth at the last build and whether its last change went deeper.
struct NavDepth {
    int depth = 0;
    bool deeper = true;
};
NavDepth trackNavDepth(NavDepth last, int depth);

// Where the zoom grows from, each axis −1..1: the centre unless going deeper from a known origin
// into a laid-out region, else the origin's centre within the region.
QPointF computeScaleAlignment(bool navDeeper, const std::optional<QRectF>& openOrigin, const std::optional<QRectF>& region);

// One frame of the zoom at linear progress t: the scale (0.35 → 1, ease-out cubic) and the opacity
// (in over the first 18 %, ease-out).
struct FolderSwitchFrame {
    double scale = 1;
    double opacity = 1;
};
FolderSwitchFrame folderSwitchFrame(double t);
// The rectangle the new folder is drawn in: `area` scaled about the alignment point.
QRectF folderSwitchRect(const QRectF& area, QPointF alignment, double scale);

// ---- tabs ----

// What choosing a tab does: another tab becomes the tab and nothing else changes; the current one
// again returns to its top level (Library: the top folder; My playlists: the list; Apple Music: the
// list; Synced: nothing).
struct TabChoice {
    LibraryTab tab = LibraryTab::library;
    bool clearFolder = false;
    bool clearPlaylist = false;
    bool clearAppleMusicPlaylist = false;
    bool operator==(const TabChoice&) const = default;
};
TabChoice chooseTab(LibraryTab current, LibraryTab chosen);

// ---- the member rail ----

enum class RailPlacement { none, vertical, horizontal };
// None outside a room, signed out, or embedded in a window wider than phone class; else beside the
// content from 900 wide, above it below that.
RailPlacement railPlacement(bool embedded, bool inRoom, bool hasUser, ui::WindowClass windowClass, double width);

} // namespace fc::screens
