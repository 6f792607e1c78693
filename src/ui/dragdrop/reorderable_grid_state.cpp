/*
 * Tracks one drag over a map of registered tile slots. An index in m_dragIndex alone means armed;
 * m_drag beside it means dragging, and then m_dropIndex is set too. Each move shifts the proxy,
 * lets updateDragTarget choose a slot and glide the tiles in between, and may then scroll the
 * view. A drag ends through dragReset, which clears all of this together.
 */
#include "ui/dragdrop/reorderable_grid_state.h"

#include <algorithm>

namespace fc::ui {

ReorderableGridStateMixin::ReorderableGridStateMixin(Scheduler& scheduler, AnimationDriver& driver)
    : ReorderDragCore(scheduler, driver)
{
}

ReorderableGridStateMixin::~ReorderableGridStateMixin() = default;

void ReorderableGridStateMixin::itemsChanged(int count, const std::function<QString(int)>& keyAt)
{
    if (takeItemCount(count, m_dragIndex, m_dragKey, keyAt))
        dragReset();
}

void ReorderableGridStateMixin::registerItem(int index, const QString& key, const QRectF& rect)
{
    std::unique_ptr<ReorderableItemViewState>& slot = m_items[index];
    // Another key at this index gets a fresh state, so the former tile's offset and dragging flag
    // do not carry over; the same key keeps its glide and only takes the new rectangle.
    if (!slot || slot->key != key) {
        slot = std::make_unique<ReorderableItemViewState>();
        slot->key = key;
        slot->index = index;
    }
    slot->rect = rect;
    // The dragged tile can scroll out of view and register again as a new state, which must be
    // marked to leave its slot empty.
    if (m_drag && index == *m_dragIndex) {
        slot->dragging = true;
        changed();
    }
}

void ReorderableGridStateMixin::unRegisterItem(int index, const QString& key)
{
    const auto it = m_items.find(index);
    if (it != m_items.end() && it->second->key == key)
        m_items.erase(it);
}

const ReorderableItemViewState* ReorderableGridStateMixin::itemAt(int index) const
{
    const auto it = m_items.find(index);
    return it == m_items.end() ? nullptr : it->second.get();
}

void ReorderableGridStateMixin::startDragRecognizer(int index, int pointer)
{
    if (m_dragIndex)
        dragReset();
    m_dragIndex = index;
    m_pointer = pointer;
    const ReorderableItemViewState* tile = itemAt(index);
    m_dragKey = tile ? tile->key : QString();
}

void ReorderableGridStateMixin::dragStart(QPointF position)
{
    if (!m_dragIndex || m_drag)
        return;
    const auto it = m_items.find(*m_dragIndex);
    if (it == m_items.end()) {
        dragReset();
        return;
    }
    ReorderableItemViewState& tile = *it->second;
    // Set before updateDragTarget, which dereferences it; equal indices also mean that no tile
    // shifts yet.
    m_dropIndex = m_dragIndex;
    m_drag = std::make_unique<DragInfo>();
    m_drag->position = position;
    // Keeps the grabbed spot under the pointer: a tile at (16, 16) lifted at (40, 50) gives (24,
    // 34), so a pointer at (140, 50) puts the proxy at (116, 16).
    m_drag->dragOffset = position - tile.rect.topLeft();
    m_drag->itemSize = tile.rect.size();
    tile.dragging = true;
    updateDragTarget();
    changed();
    scrollIfNeed();
}

void ReorderableGridStateMixin::dragUpdate(QPointF delta)
{
    if (!m_drag)
        return;
    m_drag->position += delta;
    updateDragTarget();
    changed();
    scrollIfNeed();
}

// Tests the proxy's centre against the laid-out slots, not the gliding positions, so moving tiles
// do not change the answer. Spacing and slot edges match nothing, and the previous drop index then
// stays.
std::optional<int> ReorderableGridStateMixin::calcDropIndex() const
{
    const QPointF centre = proxyRect().center();
    for (const auto& [index, tile] : m_items) {
        const QPointF local = centre - tile->rect.topLeft();
        if (local.x() > 0 && local.y() > 0 && local.x() < tile->rect.width() && local.y() < tile->rect.height())
            return index;
    }
    return std::nullopt;
}

void ReorderableGridStateMixin::updateDragTarget()
{
    if (!m_drag)
        return;
    if (gapDeferred && gapDeferred())
        return;
    std::optional<int> next;
    if (gapIndexOverride) {
        next = gapIndexOverride(*m_dragIndex, *m_dropIndex);
        // A drop index is a final position: keep the owner's answer inside the grid.
        if (next)
            next = std::clamp(*next, 0, std::max(0, m_count - 1));
    }
    if (!next)
        next = calcDropIndex();
    if (!next || next == m_dropIndex)
        return;
    m_dropIndex = next;
    // All tiles are visited, as those that left the range must glide back to zero.
    for (auto& [index, tile] : m_items)
        updateForGap(*tile);
}

QPointF ReorderableGridStateMixin::getPosByIndex(int index) const
{
    return slotPosition ? slotPosition(std::max(0, index)) : QPointF();
}

QPointF ReorderableGridStateMixin::getOffsetInDrag(int index) const
{
    if (!m_drag || !m_dropIndex || *m_dropIndex == *m_dragIndex)
        return {};
    const int low = std::min(*m_dragIndex, *m_dropIndex);
    const int high = std::max(*m_dragIndex, *m_dropIndex);
    if (index < low || index > high)
        return {};
    // Dragging 1 to 4 sends tiles 2 to 4 one slot back, so tile 3 gets slot 2 minus slot 3;
    // dragging 4 to 1 sends tiles 1 to 3 one slot on. The difference also carries a tile across a
    // row end.
    const int neighbour = *m_dragIndex < *m_dropIndex ? index - 1 : index + 1;
    if (!containsByIndex(neighbour) || !containsByIndex(index))
        return {};
    return getPosByIndex(neighbour) - getPosByIndex(index);
}

void ReorderableGridStateMixin::updateForGap(ReorderableItemViewState& tile)
{
    if (tile.index == *m_dragIndex)
        return;
    tile.m_glide.glideTo(getOffsetInDrag(tile.index), m_driver, kGridGapDuration, [this] { changed(); });
}

void ReorderableGridStateMixin::dragEnd()
{
    if (!m_drag)
        return;
    // Copied first, as onReorder may change the items and so reset the drag.
    const int from = *m_dragIndex;
    const int to = *m_dropIndex;
    const unsigned serial = m_serial;
    if (onReorder)
        onReorder(from, to);
    // A changed serial means the callback already reset this drag; resetting again would wipe one
    // armed since.
    if (serial == m_serial)
        dragReset();
}

void ReorderableGridStateMixin::dragCancel() { dragReset(); }

void ReorderableGridStateMixin::dragReset()
{
    ++m_serial;
    if (m_dragIndex) {
        for (auto& [index, tile] : m_items) {
            tile->dragging = false;
            tile->m_glide.jumpTo(QPointF());
        }
        m_dragIndex.reset();
        m_dropIndex.reset();
    }
    m_pointer.reset();
    m_dragKey.clear();
    m_drag.reset();
    m_autoScroll.stop();
    changed();
}

QRectF ReorderableGridStateMixin::proxyRect() const
{
    if (!m_drag)
        return {};
    return QRectF(m_drag->position - m_drag->dragOffset, m_drag->itemSize);
}

void ReorderableGridStateMixin::scrollIfNeed()
{
    if (!m_drag || !canAutoScroll())
        return;
    const QRectF proxy = proxyRect();
    const std::optional<double> target = gridAutoScrollStep(scrollPort(), proxy.top(), proxy.bottom());
    if (!target)
        return;
    // The drop index follows pointer moves only.
    autoScrollStep(*target, kGridAutoScrollStep, [this] { scrollIfNeed(); });
}

} // namespace fc::ui
