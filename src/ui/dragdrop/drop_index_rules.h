#pragma once
// Rules that turn a pointer position into a drop position: the insert index among the queue's rows
// (a collapsed group counts as one slot), the arrivals of a pending file drop, and the library's
// folder rules (edge band, the core that drops into a folder, the leading half, the reorder gap
// beside an item). Pure functions over rectangles in window coordinates.

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace fc::ui {

// One laid-out row: its list position, its top edge and height, and the group it belongs to.
struct DropRow {
    int index = 0;
    double top = 0;
    double height = 0;
    std::optional<QString> groupId;
};

// The insert index of a pointer at `pointerY`: before the first slot whose middle lies below the
// pointer, else `endIndex`. Rows of one group with consecutive indices form one slot.
int resolveDropInsertIndex(int endIndex, const std::vector<DropRow>& rows, double pointerY);

struct PendingDropResolution {
    int arrived = 0;
    QSet<QString> unmatched;
    bool operator==(const PendingDropResolution&) const = default;
};

// Which of the queue's new items are the arrivals of a pending drop: the first `remaining` new
// items in queue order that the user added. `phantomIndex` is none without a pending drop.
PendingDropResolution reconcilePendingDrop(const QSet<QString>& newIds, const QStringList& currentIds, int remaining,
                                           std::optional<int> phantomIndex, const QSet<QString>& ownIds);

// The edge band of a folder row or tile of `size` (its height for a row, its width for a tile).
double libraryDropBand(double size);
// The area of a folder's rectangle in which a drop goes into the folder. A rectangle at least twice
// as wide as high is a row (shrunk at top and bottom), any other a tile (shrunk at the sides). An
// armed folder keeps 10 more of its edge, so it stays armed until the pointer nears its edge.
QRectF libraryDropCore(const QRectF& rect, bool armed);
// Whether `position` lies on the leading half: above the centre of a row; left of the centre of a
// tile in left-to-right text, right of it in right-to-left text.
bool libraryDropLeading(const QRectF& rect, QPointF position, Qt::LayoutDirection direction = Qt::LeftToRight);

// What the library's folder drag wants of the reorder gap: hold it, or put it beside an item.
struct LibraryGapHold {
    bool operator==(const LibraryGapHold&) const = default;
};
struct LibraryGapBeside {
    QString itemId;
    bool leading = false;
    bool operator==(const LibraryGapBeside&) const = default;
};
using LibraryGapPlan = std::variant<LibraryGapHold, LibraryGapBeside>;

// What a dragged folder does over another folder (`rect`, in window coordinates): while that
// folder's rectangle still moves (more than 0.5 since `lastRect`, the previous look) the gap holds;
// a folder that takes drops and whose core (as armed or not) holds the pointer becomes the target
// and the gap holds; otherwise the gap goes beside it, on the side the pointer is on.
struct LibraryFolderDropIntent {
    bool intoFolder = false;
    LibraryGapPlan gap;
    bool operator==(const LibraryFolderDropIntent&) const = default;
};
LibraryFolderDropIntent libraryFolderDropIntent(const QString& folderId, const QRectF& rect, const std::optional<QRectF>& lastRect,
                                                bool acceptsDrops, bool armed, QPointF position,
                                                Qt::LayoutDirection direction = Qt::LeftToRight);

// The gap index for a gap beside an item while the item at `dragIndex` is dragged; none beside the
// dragged item itself or beside an item that is not in the list. With `countsDraggedItem` (the list,
// whose gap indices include the dragged row's own place) the index is one more from the dragged
// row's place on; without (the grid) it is the dragged item's final position.
std::optional<int> libraryGapInsertIndex(const LibraryGapBeside& gap, int dragIndex, const QStringList& itemIds,
                                         bool countsDraggedItem);

} // namespace fc::ui
