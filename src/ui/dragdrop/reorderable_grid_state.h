#pragma once
// The drag logic of a reorderable grid, without widgets. While a tile is dragged its copy (the
// proxy) follows the pointer, the tile's own slot is empty, and the tiles between the dragged slot
// and the drop slot glide one slot over; near the top or bottom edge the view scrolls by itself.
// On release the owner is told (drag index, drop index), both positions in the order shown during
// the drag, also when they are equal; the grid never reorders anything itself.
//
// Tiles register while they are laid out, with their slot rectangles in the viewport's coordinates
// (the grid canvas registers the tiles it shows on every layout). The owner may steer the drop index
// with gapDeferred and gapIndexOverride, which mean what they mean for the reorderable list.

#include "ui/dragdrop/drag_motion.h"
#include "ui/dragdrop/reorder_core.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace fc::ui {

inline constexpr Millis kGridGapDuration{250};
inline constexpr Millis kGridAutoScrollStep{14};

// One tile as the grid tracks it (its rect is its laid-out slot).
class ReorderableItemViewState : public ReorderTrackedItem<QPointF> {
    friend class ReorderableGridStateMixin;
};

class ReorderableGridStateMixin : public ReorderDragCore {
public:
    ReorderableGridStateMixin(Scheduler& scheduler, AnimationDriver& driver);
    ~ReorderableGridStateMixin();
    ReorderableGridStateMixin(const ReorderableGridStateMixin&) = delete;
    ReorderableGridStateMixin& operator=(const ReorderableGridStateMixin&) = delete;

    std::function<void(int dragIndex, int dropIndex)> onReorder;
    // The slot position of any index from the grid layout (content coordinates), without the tile.
    // The scroll view (scrollPort, scrollTo) is vertical.
    std::function<QPointF(int index)> slotPosition;

    // A new count, or the dragged tile no longer at the drag index, cancels the drag: the owner's
    // indices would name another entry.
    void itemsChanged(int count, const std::function<QString(int)>& keyAt);

    void registerItem(int index, const QString& key, const QRectF& rect);
    void unRegisterItem(int index, const QString& key);
    bool containsByIndex(int index) const { return m_items.count(index) > 0; }
    const ReorderableItemViewState* itemAt(int index) const;

    // Arms a drag of the tile at `index` for `pointer` (a previous drag is reset first); the drag
    // starts with dragStart once the pointer passes the slop.
    void startDragRecognizer(int index, int pointer);
    void dragStart(QPointF position);
    void dragUpdate(QPointF delta);
    void dragEnd();
    void dragCancel();

    void updateDragTarget();
    QPointF getOffsetInDrag(int index) const;
    QPointF getPosByIndex(int index) const;

    bool isArmed() const { return m_dragIndex.has_value() && !m_drag; }
    bool isDragging() const { return m_drag != nullptr; }
    std::optional<int> dragIndex() const { return m_dragIndex; }
    std::optional<int> dropIndex() const { return m_dropIndex; }
    // The proxy's rectangle in viewport coordinates; empty without a drag.
    QRectF proxyRect() const;

private:
    struct DragInfo {
        QPointF position;
        QPointF dragOffset;
        QSizeF itemSize;
    };

    std::optional<int> calcDropIndex() const;
    void updateForGap(ReorderableItemViewState& tile);
    void dragReset();
    void scrollIfNeed();

    std::map<int, std::unique_ptr<ReorderableItemViewState>> m_items;
    std::optional<int> m_dragIndex;
    std::optional<int> m_dropIndex;
    std::optional<int> m_pointer;
    QString m_dragKey;
    std::unique_ptr<DragInfo> m_drag;
};

} // namespace fc::ui
