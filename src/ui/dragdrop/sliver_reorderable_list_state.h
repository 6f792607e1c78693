#pragma once
// The drag logic of a reorderable list, without widgets. The grabbed row lifts into a proxy that
// follows the pointer along the list's axis, its own place stays open, the rows between its place
// and the gap glide one row over, and on release the proxy settles into the gap and the owner is
// told the move. The list never changes the owner's data.
//
// Rows register while they are laid out (the list canvas registers the rows it shows, with their
// rectangles in the viewport's coordinates, on every layout); a row's state belongs to its key, so a
// row keeps its state (a running gap animation) when its index changes.
//
// The owner steers the gap through three hooks, asked synchronously from state it already holds:
// gapDeferred (true: the gap stays), gapIndexOverride (an index: the gap goes there, clamped to
// 0..item count) and dropConsumed (true on release: the proxy vanishes instead of settling).
//
// Outputs for one drag, in order: onReorderStart(drag index), onReorderEnd(gap index) on release,
// onReorder(from, to) when the drop completes and the row's final index differs. A cancelled drag
// (and a change of the items under it) calls neither of the last two.

#include "ui/dragdrop/drag_motion.h"
#include "ui/dragdrop/reorder_core.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace fc::ui {

enum class ReorderAxis { vertical, horizontal };

inline constexpr Millis kReorderGapDuration{250};
inline constexpr Millis kReorderLiftDuration{250};

// One row as the list tracks it; its shift runs along the axis.
class ReorderableItemState : public ReorderTrackedItem<double> {
    friend class SliverReorderableListState;
};

// An accessibility action of one row and the move it asks for, before the gap adjustment.
struct ReorderAction {
    QString label;
    int from = 0;
    int to = 0;
    bool operator==(const ReorderAction&) const = default;
};
// "Move to the start", "Move up", "Move down", "Move to the end" as the row's place allows (a
// horizontal list says left and right, mirrored in right-to-left text).
QVector<ReorderAction> reorderActions(int index, int count, ReorderAxis axis = ReorderAxis::vertical,
                                      Qt::LayoutDirection direction = Qt::LeftToRight);

class SliverReorderableListState : public ReorderDragCore {
public:
    SliverReorderableListState(Scheduler& scheduler, AnimationDriver& driver, ReorderAxis axis = ReorderAxis::vertical,
                               bool reverse = false);
    ~SliverReorderableListState();
    SliverReorderableListState(const SliverReorderableListState&) = delete;
    SliverReorderableListState& operator=(const SliverReorderableListState&) = delete;

    std::function<void(int from, int to)> onReorder;
    std::function<void(int index)> onReorderStart;
    std::function<void(int gapIndex)> onReorderEnd;
    std::function<bool()> dropConsumed;

    // The items changed: a new count, or the dragged row no longer at the drag index (an entry
    // added, removed or moved elsewhere), cancels the drag so the wrong entry is never moved.
    void itemsChanged(int count, const std::function<QString(int)>& keyAt);

    void registerItem(int index, const QString& key, const QRectF& rect);
    void unregisterItem(const QString& key);
    const ReorderableItemState* itemAt(int index) const;
    const ReorderableItemState* itemFor(const QString& key) const;

    // Arms a drag of the row at `index` for `pointer`; fails with std::logic_error when no row is
    // registered there. The drag starts with dragStart once the pointer passes the slop. A drag
    // still under the pointer is reset; one already released and settling completes first (its move
    // is reported), so a quick second grab never loses the first drop. Callers that find the index
    // under the pointer call completeSettling first, since the owner reorders its rows then.
    void startItemDragReorder(int index, int pointer);
    // Ends a settling drop at once, reporting its move.
    void completeSettling();
    void dragStart(QPointF position);
    void dragUpdate(QPointF delta);
    void dragEnd();
    void dragCancel();
    void cancelReorder();
    // Recomputes the gap after the rows moved under a resting pointer (scrolling).
    void recomputeGap();

    // Moves the row as an accessibility action asks (from, to before the gap adjustment).
    void handleReorderItem(int from, int to);

    bool isArmed() const { return m_dragIndex.has_value() && !m_drag; }
    bool isDragging() const { return m_drag != nullptr; }
    bool isSettling() const { return m_drag && m_finalDropPosition.has_value(); }
    std::optional<int> dragIndex() const { return m_dragIndex; }
    std::optional<int> gapIndex() const { return m_gapIndex; }
    std::optional<int> pointer() const { return m_pointer; }
    const QString& dragKey() const { return m_dragKey; }
    // The proxy's rectangle (viewport coordinates) and the lift value (0..1); empty without a drag.
    QRectF proxyRect() const;
    double lift() const { return m_lift; }

private:
    struct DragInfo {
        QPointF dragOffset;
        QSizeF itemSize;
        double itemExtent = 0;
        QPointF rawPosition;
        QPointF dragPosition;
    };

    double along(QPointF p) const { return m_axis == ReorderAxis::vertical ? p.y() : p.x(); }
    double startOf(const QRectF& r) const { return m_axis == ReorderAxis::vertical ? r.top() : r.left(); }
    double extentOf(QSizeF s) const { return m_axis == ReorderAxis::vertical ? s.height() : s.width(); }
    QPointF axisPoint(double v) const { return m_axis == ReorderAxis::vertical ? QPointF(0, v) : QPointF(v, 0); }
    QRectF currentRect(const ReorderableItemState& item) const;
    QPointF itemPosition(int index) const;

    void moveGapTo(int index);
    void updateForGap(ReorderableItemState& item, bool animate);
    void dropCompleted();
    void reset();
    void autoScrollIfNeeded();

    ReorderAxis m_axis;
    bool m_reverse;

    std::unordered_map<QString, std::unique_ptr<ReorderableItemState>> m_states;
    std::map<int, ReorderableItemState*> m_items;

    std::optional<int> m_dragIndex;
    std::optional<int> m_gapIndex;
    std::optional<int> m_pointer;
    QString m_dragKey;
    std::unique_ptr<DragInfo> m_drag;
    std::optional<QPointF> m_finalDropPosition;
    double m_lift = 0;
    std::unique_ptr<Animation> m_liftAnimation;
    std::unique_ptr<Animation> m_retiredLift; // finished inside its own frame; freed later
    bool m_inLiftFrame = false;
};

} // namespace fc::ui
