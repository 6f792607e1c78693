/*
 * Carries the shared mechanics of a reorder drag: ending it when the items change, stepping the
 * edge scroll, syncing the scroll bar and working out what to repaint. A scroll step runs as a
 * chain, where each timer calls `next`, which may start another step, and the drag serial breaks
 * the chain once the drag is over. Painting records what was drawn, and `dirty` later compares
 * against that record.
 */
#include "ui/dragdrop/reorder_core.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace fc::ui {

bool reorderItemsMovedUnder(int count, int dragIndex, const QString& dragKey, const std::function<QString(int)>& keyAt)
{
    // The count test comes first, so `keyAt` is not asked for an index past the end.
    return dragIndex >= count || (keyAt && keyAt(dragIndex) != dragKey);
}

void ReorderEdgeScroll::step(double target, Millis interval, const std::function<void(double)>& scrollTo, std::function<bool()> alive,
                             std::function<void()> next)
{
    scrollTo(target);
    if (!alive())
        return;
    m_timer = m_scheduler.singleShot(interval, [this, alive = std::move(alive), next = std::move(next)] {
        if (!alive())
            return;
        // Emptying `m_timer` first lets `next` see no step waiting and start another. The timer
        // whose callback is running must outlive it, so it is parked in `m_retired`, replacing the
        // one parked before.
        std::unique_ptr<Timer> done = std::move(m_timer);
        next();
        m_retired = std::move(done);
    });
}

bool ReorderDragCore::takeItemCount(int count, std::optional<int> dragIndex, const QString& dragKey,
                                    const std::function<QString(int)>& keyAt, bool checkKey)
{
    const bool countChanged = count != m_count;
    m_count = count;
    if (!dragIndex)
        return false;
    return countChanged || (checkKey && reorderItemsMovedUnder(count, *dragIndex, dragKey, keyAt));
}

void ReorderDragCore::autoScrollStep(double target, Millis interval, std::function<void()> next)
{
    m_autoScroll.step(target, interval, scrollTo, [this, serial = m_serial] { return serial == m_serial; }, std::move(next));
}

void ReorderScrollBar::setRange(QScrollBar& bar, double contentHeight, int viewHeight, double& offset)
{
    // Rounded up so the last fraction stays reachable: 1000.2 in a view of 600 gives 401.
    const int maximum = std::max(0, int(std::ceil(contentHeight - viewHeight)));
    bar.setPageStep(viewHeight);
    bar.setSingleStep(24);
    {
        // Narrowing the range can move the bar's value, which would otherwise look like the user's
        // scrolling.
        const QScopedValueRollback setting(m_setting, true);
        bar.setRange(0, maximum);
    }
    offset = std::clamp(offset, 0.0, double(maximum));
}

void ReorderScrollBar::setOffset(QScrollBar& bar, double target, double& offset)
{
    const QScopedValueRollback setting(m_setting, true);
    offset = std::clamp(target, 0.0, double(bar.maximum()));
    // The bar holds whole pixels while `offset` keeps its fraction: 10.6 sets the bar to 11.
    bar.setValue(int(std::lround(offset)));
}

std::optional<double> ReorderScrollBar::userOffset(const QScrollBar& bar) const
{
    if (m_setting)
        return std::nullopt;
    return double(bar.value());
}

void ReorderPaintRecord::paint(const QRect& exposed, int first, int last, const std::function<Drawn(int)>& now,
                               const std::function<void(int index, const QRectF& rect)>& paintItem, const QRectF& proxy)
{
    m_drawn.clear();
    for (int i = first; i <= last; ++i) {
        const Drawn drawn = now(i);
        // Recorded even when lifted or outside `exposed`, since `dirty` treats an unrecorded item
        // as changed.
        m_drawn.insert(i, drawn);
        if (!drawn.dragging && drawn.rect.intersects(exposed))
            paintItem(i, drawn.rect);
    }
    m_proxy = proxy;
}

QRegion ReorderPaintRecord::dirty(int first, int last, const std::function<Drawn(int)>& now, const QRectF& proxy) const
{
    QRegion region;
    for (int i = first; i <= last; ++i) {
        const Drawn drawn = now(i);
        const auto it = m_drawn.constFind(i);
        if (it != m_drawn.cend() && *it == drawn)
            continue;
        region += drawn.rect.toAlignedRect();
        if (it != m_drawn.cend())
            region += it->rect.toAlignedRect();
    }
    if (proxy != m_proxy)
        region += proxy.toAlignedRect().united(m_proxy.toAlignedRect());
    return region;
}

} // namespace fc::ui
