/*
 * Turns pointer positions and laid-out rectangles into insert indices, folder targets and reorder
 * gaps. For the library, libraryFolderDropIntent combines the core and leading-half rules into a
 * plan, and libraryGapInsertIndex converts a gap beside an item into an index. Queue rows are
 * first merged into slots, then searched from the top. Results depend on the arguments alone.
 */
#include "ui/dragdrop/drop_index_rules.h"

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

struct Slot {
    double top = 0;
    double height = 0;
    int index = 0;
};

std::vector<Slot> dropSlots(std::vector<DropRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const DropRow& a, const DropRow& b) { return a.index < b.index; });
    std::vector<Slot> result;
    for (std::size_t i = 0; i < rows.size();) {
        const DropRow& first = rows[i];
        if (!first.groupId) {
            result.push_back({first.top, first.height, first.index});
            ++i;
            continue;
        }
        double top = first.top;
        double bottom = first.top + first.height;
        std::size_t j = i + 1;
        // The run ends at another group or at a jump in the index. Rows 3, 4 and 5 of one group,
        // each 50 high from top 100, become one slot with index 3, top 100 and height 150, so its
        // middle is at 175.
        while (j < rows.size() && rows[j].groupId == first.groupId && rows[j].index == first.index + int(j - i)) {
            top = std::min(top, rows[j].top);
            bottom = std::max(bottom, rows[j].top + rows[j].height);
            ++j;
        }
        result.push_back({top, bottom - top, first.index});
        i = j;
    }
    return result;
}

} // namespace

int resolveDropInsertIndex(int endIndex, const std::vector<DropRow>& rows, double pointerY)
{
    for (const Slot& slot : dropSlots(rows))
        if (pointerY < slot.top + slot.height / 2)
            return slot.index;
    return endIndex;
}

PendingDropResolution reconcilePendingDrop(const QSet<QString>& newIds, const QStringList& currentIds, int remaining,
                                           std::optional<int> phantomIndex, const QSet<QString>& ownIds)
{
    if (!phantomIndex || remaining < 1 || newIds.isEmpty())
        return {0, newIds};
    QSet<QString> matched;
    for (const QString& id : currentIds) {
        // Stops once enough arrivals are found, so later new ids stay unmatched: with remaining 2
        // and three own new ids a, b, c, the result is 2 arrivals and c left over.
        if (int(matched.size()) >= remaining)
            break;
        if (newIds.contains(id) && ownIds.contains(id))
            matched.insert(id);
    }
    return {int(matched.size()), QSet<QString>(newIds).subtract(matched)};
}

double libraryDropBand(double size)
{
    if (size <= 0)
        return 0;
    // The second bound keeps at least 30% of the size as core on small items: size 20 gives 7
    // rather than the minimum of 10, size 40 gives 11.2, and size 300 stops at 56.
    return std::min(std::clamp(0.28 * size, 10.0, 56.0), 0.35 * size);
}

namespace {
bool isRow(const QRectF& rect) { return rect.width() >= 2 * rect.height(); }
} // namespace

QRectF libraryDropCore(const QRectF& rect, bool armed)
{
    if (rect.left() >= rect.right() || rect.top() >= rect.bottom())
        return rect;
    const bool row = isRow(rect);
    const double band = libraryDropBand(row ? rect.height() : rect.width());
    // A band under 10 would turn negative when armed and grow the core past the rectangle, hence
    // the floor at 0.
    const double inset = std::max(0.0, armed ? band - 10 : band);
    return row ? rect.adjusted(0, inset, 0, -inset) : rect.adjusted(inset, 0, -inset, 0);
}

bool libraryDropLeading(const QRectF& rect, QPointF position, Qt::LayoutDirection direction)
{
    const QPointF centre = rect.center();
    if (isRow(rect))
        return position.y() < centre.y();
    return direction == Qt::RightToLeft ? position.x() > centre.x() : position.x() < centre.x();
}

LibraryFolderDropIntent libraryFolderDropIntent(const QString& folderId, const QRectF& rect, const std::optional<QRectF>& lastRect,
                                                bool acceptsDrops, bool armed, QPointF position, Qt::LayoutDirection direction)
{
    if (lastRect) {
        // Only the top-left corner is compared, so a change of size alone does not count as
        // movement.
        const QPointF moved = rect.topLeft() - lastRect->topLeft();
        if (std::hypot(moved.x(), moved.y()) > 0.5)
            return {false, LibraryGapHold{}};
    }
    const QRectF core = libraryDropCore(rect, armed);
    if (acceptsDrops && core.contains(position))
        return {true, LibraryGapHold{}};
    return {false, LibraryGapBeside{folderId, libraryDropLeading(rect, position, direction)}};
}

std::optional<int> libraryGapInsertIndex(const LibraryGapBeside& gap, int dragIndex, const QStringList& itemIds,
                                         bool countsDraggedItem)
{
    int i = int(itemIds.indexOf(gap.itemId));
    if (i < 0 || i == dragIndex)
        return std::nullopt;
    // Taking the dragged item out shifts the items after it down by one. Dragging index 0 to the
    // trailing side of index 2 gives 1 here, then 2 as the final position, and 3 when the dragged
    // row is counted.
    if (dragIndex < i)
        --i;
    if (!gap.leading)
        ++i;
    if (countsDraggedItem)
        return i >= dragIndex ? i + 1 : i;
    return i;
}

} // namespace fc::ui
