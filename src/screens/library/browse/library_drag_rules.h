#pragma once
// The rules of dragging a song or a folder inside the library, without widgets: what lies under the
// pointer (the trash, a crumb of the path, a member's avatar, a folder), whether a drop hides the
// dragged item until the library changes, whether a release counts as a reorder of its section, the
// pace of Ctrl+wheel tile steps and the path of the cover that flies to the queue.
//
// Every rectangle is in window coordinates and contains a point when left <= x < right and
// top <= y < bottom; what is not laid out is absent and never matches.

#include "ui/dragdrop/drop_index_rules.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// What is dragged: a song (any kind) or a folder, by id.
struct LibraryDragPayload {
    enum class Kind { track, folder };
    Kind kind = Kind::track;
    std::string id;
    bool isFolder() const { return kind == Kind::folder; }
    // "TrackDrag(<id>)" or "FolderDrag(<id>)", as the debug lines name it.
    QString describe() const;
    bool operator==(const LibraryDragPayload&) const = default;
};

// Where a drag ends besides a reorder. Equal when of the same kind with the same id (the trash has
// none), so arming an equal target again changes nothing.
struct LibraryMoveTarget {
    enum class Kind { intoFolder, toAncestor, trash, copyToUser };
    Kind kind = Kind::trash;
    // The folder (into, ancestor: none for the top level) or the destination library's owner.
    std::optional<std::string> id;

    static LibraryMoveTarget intoFolder(std::string folderId) { return {Kind::intoFolder, std::move(folderId)}; }
    static LibraryMoveTarget toAncestor(std::optional<std::string> folderId) { return {Kind::toAncestor, std::move(folderId)}; }
    static LibraryMoveTarget trash() { return {Kind::trash, std::nullopt}; }
    static LibraryMoveTarget copyToUser(std::string userId) { return {Kind::copyToUser, std::move(userId)}; }
    // "MoveIntoFolder(<id>)", "MoveToAncestor(<id or home>)", "MoveToTrash", "CopyToUser(<id>)".
    QString describe() const;
    bool operator==(const LibraryMoveTarget&) const = default;
};

// What the pointer is over during a drag, as the drag engine sees it at one pointer move.
struct LibraryDragScene {
    struct Crumb {
        std::optional<std::string> folderId; // none: the home crumb
        std::optional<QRectF> rect;
    };
    struct Avatar {
        QString userId;
        std::optional<QRectF> rect;
        bool acceptsDrop = false; // the own avatar, or a member sharing with write access
    };
    struct Folder {
        std::string id;
        std::optional<QRectF> live = std::nullopt;     // the row or tile now
        std::optional<QRectF> snapshot = std::nullopt; // as it was when the drag began
        std::optional<QRectF> previous = std::nullopt; // as seen at the previous step of a folder drag
        bool locked = false;            // mirrors a streaming playlist: takes no drops
    };

    LibraryDragPayload payload;
    QPointF pointer;
    std::optional<QRectF> trash;
    std::vector<Crumb> crumbs;   // in the order they were first shown
    std::vector<Avatar> avatars; // in registration order
    std::vector<Folder> folders; // in snapshot order, the dragged folder left out
    // How far the snapshot rows moved up since the drag began (the scroll offset now minus then).
    double scrolledBy = 0;
    // From the pointer to the dragged folder's centre (folder drags; zero until known).
    QPointF hitOffset;
    std::optional<std::string> armedCore;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

struct LibraryDragResolution {
    enum class Over { nothing, chip, avatar, folder };
    Over over = Over::nothing;
    std::optional<LibraryMoveTarget> target;
    // Folder drags: the reorder gap's plan (none: the section's own gap).
    std::optional<ui::LibraryGapPlan> gap;
    // The folder whose centre is armed after this step; meaningful only when `folderStep`.
    std::optional<std::string> core;
    bool folderStep = false;
};

// The first kind that matches wins: the trash, then the crumbs in order (a folder skips its own),
// then accepting avatars, then a folder (a song: the live row under the pointer, else a snapshot
// row shifted by the scroll; a folder: the folder intent at the pointer plus the hit offset, the
// first plan winning). A locked folder is never a target.
LibraryDragResolution resolveLibraryDragTarget(const LibraryDragScene& scene);

// Whether dropping hides the item until the shown folder no longer holds it. `shownFolderId` is the
// folder shown (none: the top level); `folderParent` is the dragged folder's parent (outer none: the
// folder is not in the library).
bool moveHidesPayload(const LibraryDragPayload& payload, const LibraryMoveTarget& target, const std::optional<std::string>& shownFolderId,
                      const std::optional<std::optional<std::string>>& folderParent);

// Whether a release at `pointer` reorders its section: always without a pointer or a laid-out
// viewport; never outside the viewport; a folder between the tops of the "Folders" and "Songs"
// headers; a song below the top of the "Songs" header (each header checked only when laid out).
struct LibraryReleaseScene {
    std::optional<QPointF> pointer = std::nullopt;
    std::optional<QRectF> viewport = std::nullopt;
    std::optional<double> foldersHeaderTop = std::nullopt;
    std::optional<double> songsHeaderTop = std::nullopt;
};
bool dragReleasedInsideSection(const LibraryReleaseScene& scene, bool foldersSection);

// One tile-size stop per Ctrl+wheel turn and at most one per 120 whole milliseconds: none while too
// soon after `lastStepMs`; else -1 (smaller) for a wheel turned down or without vertical turn, +1
// for a wheel turned up (`angleDeltaY` > 0).
inline constexpr std::int64_t kTileZoomStepMs = 120;
std::optional<int> tileZoomStep(std::int64_t nowMs, std::int64_t lastStepMs, int angleDeltaY);

// The flying cover at linear progress `v` (0..1) from `start` (an item's rectangle) to `destination`:
// along the quadratic curve through a control point 90 above the higher end, eased in and out, its
// square growing or shrinking to 40 from the start's shortest side (clamped to 44..120), fading out
// over the last 30 %.
struct FlyGhostFrame {
    QPointF centre;
    double size = 0;
    double opacity = 1;
};
inline constexpr int kFlyGhostMs = 620;
FlyGhostFrame flyGhostFrame(const QRectF& start, QPointF destination, double v);

} // namespace fc::screens
