/*
 * Runs one drag as a chain of states: startItemDragReorder arms it, dragStart creates m_drag,
 * dragUpdate moves the proxy and the gap, and dragEnd sets m_finalDropPosition and lowers the lift
 * until dropCompleted reports the move and reset clears the drag. While m_drag exists, m_dragIndex
 * and m_gapIndex are set too, which is why they are dereferenced unchecked. m_serial goes up at
 * each start and reset, so a callback holding an older number knows its drag is over. m_states
 * owns the rows by key; m_items points to them by index.
 */
#include "ui/dragdrop/sliver_reorderable_list_state.h"

#include "l10n/app_localizations.h"

#include <algorithm>
#include <stdexcept>

namespace fc::ui {

using l10n::AppLocalizations;

// Targets count places with the row still in the list, as handleReorderItem expects. Row 2 of 5
// gets the targets 0, 1, 4 and 5, and the last two become 3 and 4 once the row is taken out. A
// single row gets no actions.
QVector<ReorderAction> reorderActions(int index, int count, ReorderAxis axis, Qt::LayoutDirection direction)
{
    QVector<ReorderAction> actions;
    const bool horizontal = axis == ReorderAxis::horizontal;
    const bool rtl = direction == Qt::RightToLeft;
    if (index > 0) {
        actions.append({AppLocalizations::reorderMoveToStart(), index, 0});
        const QString back = !horizontal ? AppLocalizations::reorderMoveUp()
                             : rtl       ? AppLocalizations::reorderMoveRight()
                                         : AppLocalizations::reorderMoveLeft();
        actions.append({back, index, index - 1});
    }
    if (index < count - 1) {
        const QString forward = !horizontal ? AppLocalizations::reorderMoveDown()
                                : rtl       ? AppLocalizations::reorderMoveLeft()
                                            : AppLocalizations::reorderMoveRight();
        actions.append({forward, index, index + 2});
        actions.append({AppLocalizations::reorderMoveToEnd(), index, count});
    }
    return actions;
}

SliverReorderableListState::SliverReorderableListState(Scheduler& scheduler, AnimationDriver& driver, ReorderAxis axis, bool reverse)
    : ReorderDragCore(scheduler, driver)
    , m_axis(axis)
    , m_reverse(reverse)
{
}

SliverReorderableListState::~SliverReorderableListState() = default;

void SliverReorderableListState::itemsChanged(int count, const std::function<QString(int)>& keyAt)
{
    if (takeItemCount(count, m_dragIndex, m_dragKey, keyAt, !m_dragKey.isEmpty()))
        cancelReorder();
}

void SliverReorderableListState::registerItem(int index, const QString& key, const QRectF& rect)
{
    std::unique_ptr<ReorderableItemState>& slot = m_states[key];
    if (!slot) {
        slot = std::make_unique<ReorderableItemState>();
        slot->key = key;
    }
    ReorderableItemState* item = slot.get();
    // The old slot is erased only if it still points to this row. When A at 0 and B at 1 swap and
    // B registers first, B frees slot 1 and takes slot 0, A gets index -1, and A then takes slot 1
    // without disturbing B.
    if (item->index != index) {
        const auto old = m_items.find(item->index);
        if (old != m_items.end() && old->second == item)
            m_items.erase(old);
    }
    const auto held = m_items.find(index);
    const bool newHere = held == m_items.end() || held->second != item;
    if (newHere && held != m_items.end() && held->second->index == index)
        held->second->index = -1; // displaced: it re-registers elsewhere or leaves
    item->index = index;
    item->rect = rect;
    m_items[index] = item;
    if (m_drag && newHere) {
        // A row that appears during a drag shows unshifted until the gap moves again.
        item->m_glide.jumpTo(0);
    }
    if (m_drag && index == *m_dragIndex)
        item->dragging = true;
}

void SliverReorderableListState::unregisterItem(const QString& key)
{
    const auto it = m_states.find(key);
    if (it == m_states.end())
        return;
    // The index entry goes before the state it points to, and only if this row still holds it; a
    // displaced row must not remove its successor.
    const auto held = m_items.find(it->second->index);
    if (held != m_items.end() && held->second == it->second.get())
        m_items.erase(held);
    m_states.erase(it);
}

const ReorderableItemState* SliverReorderableListState::itemAt(int index) const
{
    const auto it = m_items.find(index);
    return it == m_items.end() ? nullptr : it->second;
}

const ReorderableItemState* SliverReorderableListState::itemFor(const QString& key) const
{
    const auto it = m_states.find(key);
    return it == m_states.end() ? nullptr : it->second.get();
}

void SliverReorderableListState::completeSettling()
{
    if (isSettling())
        dropCompleted();
}

void SliverReorderableListState::startItemDragReorder(int index, int pointer)
{
    completeSettling();
    if (m_drag)
        reset();
    else if (m_pointer && *m_pointer != pointer)
        m_pointer.reset();
    const ReorderableItemState* item = itemAt(index);
    if (!item)
        throw std::logic_error("Attempting to start a drag on a non-visible item");
    m_dragIndex = index;
    m_dragKey = item->key;
    m_pointer = pointer;
}

void SliverReorderableListState::dragStart(QPointF position)
{
    if (!m_dragIndex || m_drag)
        return;
    const auto it = m_items.find(*m_dragIndex);
    if (it == m_items.end()) {
        reset();
        return;
    }
    ReorderableItemState& item = *it->second;
    item.dragging = true;
    // Raised before the owner is called, so a cancel from inside onReorderStart shows as a
    // different number and no drag is created.
    const unsigned serial = ++m_serial;
    if (onReorderStart)
        onReorderStart(*m_dragIndex);
    if (serial != m_serial || !m_dragIndex)
        return; // the owner cancelled
    m_gapIndex = m_dragIndex;
    m_drag = std::make_unique<DragInfo>();
    // The proxy keeps its hold point: for a row at y 100 grabbed at y 112 the offset is 12, so
    // with the pointer at y 150 the proxy's top is at 138.
    m_drag->dragOffset = position - item.rect.topLeft();
    m_drag->itemSize = item.rect.size();
    m_drag->itemExtent = extentOf(item.rect.size());
    m_drag->rawPosition = position;
    m_drag->dragPosition = position;
    m_retiredLift.reset();
    m_lift = 0;
    m_liftAnimation = m_driver.animate(kReorderLiftDuration, Easing::linear, [this, serial](double p) {
        if (serial != m_serial)
            return;
        m_lift = p;
        changed();
    });
    for (auto& [index, other] : m_items)
        if (other != &item)
            updateForGap(*other, false);
    changed();
    autoScrollIfNeeded();
}

void SliverReorderableListState::dragUpdate(QPointF delta)
{
    if (!m_drag || m_finalDropPosition)
        return;
    m_drag->rawPosition += axisPoint(along(delta));
    m_drag->dragPosition = m_drag->rawPosition;
    recomputeGap();
    changed();
    autoScrollIfNeeded();
}

QRectF SliverReorderableListState::currentRect(const ReorderableItemState& item) const
{
    return item.rect.translated(axisPoint(item.targetOffset()));
}

void SliverReorderableListState::recomputeGap()
{
    if (!m_drag || !m_gapIndex || m_finalDropPosition)
        return;
    if (gapDeferred && gapDeferred())
        return;
    if (gapIndexOverride) {
        if (const std::optional<int> index = gapIndexOverride(*m_dragIndex, *m_gapIndex)) {
            moveGapTo(std::clamp(*index, 0, m_count));
            return;
        }
    }
    // Tests the proxy's two edges against the rows in index order, each at its shifted place,
    // starting from the current gap so that it stays when nothing matches. With rows 50 high, row
    // 0 dragged and the proxy from 30 to 80, the end edge lies in the second half of row 1 (75 to
    // 100), so the gap becomes 2.
    const double proxyStart = along(m_drag->dragPosition - m_drag->dragOffset);
    const double proxyEnd = proxyStart + m_drag->itemExtent;
    int candidate = *m_gapIndex;
    for (const auto& [index, item] : m_items) {
        const QRectF rect = currentRect(*item);
        const double start = startOf(rect);
        const double end = start + extentOf(rect.size());
        const double middle = start + (end - start) / 2;
        if (!m_reverse) {
            if (index == *m_dragIndex) {
                if (middle <= proxyEnd && proxyEnd <= end)
                    candidate = index;
            } else if (start <= proxyStart && proxyStart <= middle) {
                candidate = index;
                break;
            } else if (middle <= proxyEnd && proxyEnd <= end) {
                candidate = index + 1;
                break;
            } else if (end < proxyStart && candidate < index + 1) {
                // The row lies wholly before the proxy, so the gap must come after it. This and
                // the opposite case below carry the gap past rows that a fast move skipped.
                candidate = index + 1;
            } else if (proxyEnd < start && candidate > index) {
                candidate = index;
            }
        } else {
            // In a reversed list higher indices lie at smaller coordinates, so the proxy's end
            // edge gives the row's own index and its start edge the one after it.
            if (index == *m_dragIndex)
                continue;
            if (middle <= proxyEnd && proxyEnd <= end) {
                candidate = index;
                break;
            } else if (start <= proxyStart && proxyStart <= middle) {
                candidate = index + 1;
                break;
            } else if (start > proxyEnd && candidate < index + 1) {
                candidate = index + 1;
            } else if (proxyStart > end && candidate > index) {
                candidate = index;
            }
        }
    }
    moveGapTo(candidate);
}

void SliverReorderableListState::moveGapTo(int index)
{
    if (m_gapIndex == index)
        return;
    m_gapIndex = index;
    for (auto& [i, item] : m_items)
        if (i != *m_dragIndex)
            updateForGap(*item, true);
    changed();
}

// Shifts the rows between the gap and the dragged row's place by the dragged row's extent. With d
// 3, g 1 and an extent of 50, rows 1 and 2 move by 50; with d 1 and g 3, only row 2 moves, by -50.
// A reversed list swaps the signs.
void SliverReorderableListState::updateForGap(ReorderableItemState& item, bool animate)
{
    const int d = *m_dragIndex;
    const int g = *m_gapIndex;
    const double e = m_drag->itemExtent;
    double target = 0;
    if (g < d && g <= item.index && item.index < d)
        target = m_reverse ? -e : e;
    else if (g > d && d < item.index && item.index < g)
        target = m_reverse ? e : -e;
    if (target == item.targetOffset())
        return;
    if (!animate) {
        item.m_glide.jumpTo(target);
        return;
    }
    item.m_glide.glideTo(target, m_driver, kReorderGapDuration, [this] { changed(); });
}

QPointF SliverReorderableListState::itemPosition(int index) const
{
    if (const ReorderableItemState* item = itemAt(index))
        return currentRect(*item).topLeft();
    return m_drag->dragPosition - m_drag->dragOffset; // not laid out: settle where the proxy is
}

void SliverReorderableListState::dragEnd()
{
    if (!m_drag || m_finalDropPosition)
        return;
    const int d = *m_dragIndex;
    const int g = *m_gapIndex;
    const double e = m_drag->itemExtent;
    const auto extentAt = [&](int i) { const ReorderableItemState* it = itemAt(i); return it ? extentOf(it->rect.size()) : e; };
    QPointF target;
    if (g == d || g == d + 1) {
        const ReorderableItemState* self = itemAt(d);
        target = self ? self->rect.topLeft() : itemPosition(g == d ? g : g - 1);
    } else if (!m_reverse) {
        // Positions already include the shifts. With rows 50 high, d 1 and g 3, row 2 has shifted
        // from 100 to 50, and adding its extent gives 100, the place of index 2. For gap 0, row 0
        // has moved on by e, so subtracting e gives the front.
        target = g == 0 ? itemPosition(0) - axisPoint(e) : itemPosition(g - 1) + axisPoint(extentAt(g - 1));
    } else {
        const int registered = int(m_items.size());
        target = g >= registered ? itemPosition(registered - 1) - axisPoint(e) : itemPosition(g) + axisPoint(extentAt(g));
    }
    // From here dragUpdate, recomputeGap and autoScrollIfNeeded return early, so the gap told to
    // onReorderEnd is also the one dropCompleted uses.
    m_finalDropPosition = target;
    m_autoScroll.stop();
    const unsigned serial = m_serial;
    if (onReorderEnd)
        onReorderEnd(g);
    if (serial != m_serial)
        return; // cancelled meanwhile
    if (dropConsumed && dropConsumed()) {
        dropCompleted();
        return;
    }
    const double from = m_lift;
    // The time shrinks with the lift reached: a drop at lift 0.4 settles in 100 ms instead of 250.
    const Millis duration{qRound64(kReorderLiftDuration.count() * from)};
    m_liftAnimation = m_driver.animate(duration, Easing::linear, [this, serial, from](double p) {
        if (serial != m_serial)
            return;
        m_lift = from * (1 - p);
        if (p >= 1) {
            // dropCompleted runs inside this animation's own callback, where reset would free the
            // animation while its function is still running. The flag makes reset park it in
            // m_retiredLift, which the next dragStart clears.
            m_inLiftFrame = true;
            dropCompleted();
            m_inLiftFrame = false;
            return;
        }
        changed();
    });
}

void SliverReorderableListState::dropCompleted()
{
    if (!m_drag)
        return;
    // Copied first, because onReorder may lead the owner to call itemsChanged, whose cancel clears
    // the indices. The serial then differs, and the second reset is left out so it cannot end a
    // drag started since.
    const int from = *m_dragIndex;
    const int to = *m_gapIndex;
    const unsigned serial = m_serial;
    handleReorderItem(from, to);
    if (serial == m_serial)
        reset();
}

void SliverReorderableListState::handleReorderItem(int from, int to)
{
    // Taking the row out moves the later places down by one: from 1 to 3 ends at 2, and from 1 to
    // 2 is no move and goes unreported.
    if (from < to)
        --to;
    if (from != to && onReorder)
        onReorder(from, to);
}

void SliverReorderableListState::dragCancel() { reset(); }

void SliverReorderableListState::cancelReorder() { reset(); }

void SliverReorderableListState::reset()
{
    if (!m_dragIndex && !m_drag)
        return;
    ++m_serial;
    // The shifts go at once, without a glide, so the laid-out rectangles alone place the rows
    // again.
    for (auto& [index, item] : m_items) {
        item->dragging = false;
        item->m_glide.jumpTo(0);
    }
    m_dragIndex.reset();
    m_gapIndex.reset();
    m_pointer.reset();
    m_dragKey.clear();
    m_drag.reset();
    m_autoScroll.stop();
    m_finalDropPosition.reset();
    m_lift = 0;
    if (m_inLiftFrame)
        m_retiredLift = std::move(m_liftAnimation);
    else
        m_liftAnimation.reset();
    changed();
}

QRectF SliverReorderableListState::proxyRect() const
{
    if (!m_drag)
        return {};
    QPointF topLeft = m_drag->dragPosition - m_drag->dragOffset;
    if (m_finalDropPosition) {
        const double t = easeOut(m_lift);
        topLeft = *m_finalDropPosition + (topLeft - *m_finalDropPosition) * t;
    }
    return QRectF(topLeft, m_drag->itemSize);
}

void SliverReorderableListState::autoScrollIfNeeded()
{
    if (!m_drag || m_finalDropPosition || !canAutoScroll())
        return;
    const QRectF proxy = proxyRect();
    const double start = startOf(proxy);
    const std::optional<double> target = listAutoScrollStep(scrollPort(), start, start + m_drag->itemExtent);
    if (!target)
        return;
    const Millis step{qRound64(1000.0 / kListAutoScrollVelocity)};
    // After a step the rows may lie differently under a resting pointer, so the gap is worked out
    // again and the next step requested. The chain ends when there is no target, scrolling is not
    // possible, or the drag is released or cancelled.
    autoScrollStep(*target, step, [this] {
        recomputeGap();
        changed();
        autoScrollIfNeeded();
    });
}

} // namespace fc::ui
