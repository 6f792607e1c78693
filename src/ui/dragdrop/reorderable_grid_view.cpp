/*
 * Turns a scroll offset and viewport width into tile slots, and keeps the drag state's registry
 * matched to the rows in view. Slots are pure arithmetic in content coordinates; tileRect
 * subtracts m_scrollY to reach the viewport. A reload, resize, layout change or scroll runs
 * syncTiles, which sets the range m_first to m_last that hit tests and painting walk. Mouse input
 * arms and drives the state, whose change callback requests the repaints.
 */
#include "ui/dragdrop/reorderable_grid_view.h"

#include "ui/components/theme_scope.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace fc::ui {

void ReorderableGridDelegate::paintProxy(QPainter& painter, const QRectF& rect, int index, const QWidget* context) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Nested translucent shapes overlap, so the shadow is darkest next to the tile. The largest
    // reaches 8 below and 4 to each side, inside the 12 that proxyPaintRect allows.
    for (int i = 4; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 26));
        painter.drawRoundedRect(rect.adjusted(-i, -i + 3, i, i + 4), 10 + i, 10 + i);
    }
    painter.restore();
    paintTile(painter, rect, index, context);
}

int GridTileLayout::columns(double width) const
{
    const double inner = width - padding.left() - padding.right();
    // The added spacing counts each tile together with one gap; rounding up keeps tiles no wider
    // than maxTileWidth. With the defaults a width of 500 leaves 468 inside, and 480 / 192 = 2.5
    // gives 3 columns.
    return std::max(1, int(std::ceil((inner + spacing) / (maxTileWidth + spacing))));
}

QSizeF GridTileLayout::tileSize(double width) const
{
    const int n = columns(width);
    const double inner = width - padding.left() - padding.right();
    // The gaps come off before dividing: (468 - 24) / 3 = 148. The minimum of 1 keeps the width
    // positive when the viewport is narrower than its padding.
    const double tile = std::max(1.0, (inner - spacing * (n - 1)) / n);
    return {tile, tile / tileAspect + extraHeight};
}

QRectF GridTileLayout::slotRect(int index, double width) const
{
    const int n = columns(width);
    const QSizeF size = tileSize(width);
    // Slots fill row by row: index 5 in 3 columns is row 1, column 2, which puts a square tile of
    // 148 at (336, 176).
    const int row = index / n;
    const int column = index % n;
    return QRectF(padding.left() + column * (size.width() + spacing), padding.top() + row * (size.height() + spacing), size.width(),
                  size.height());
}

double GridTileLayout::contentHeight(int count, double width) const
{
    if (count <= 0)
        return padding.top() + padding.bottom();
    // Rounds up, so 7 tiles in 3 columns take 3 rows with 2 gaps: 16 + 444 + 24 + 16 = 500.
    const int rows = (count + columns(width) - 1) / columns(width);
    return padding.top() + rows * tileSize(width).height() + (rows - 1) * spacing + padding.bottom();
}

ReorderableSliverGridView::ReorderableSliverGridView(ReorderableGridDelegate& delegate, Scheduler& scheduler, AnimationDriver& driver,
                                                     QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_delegate(delegate)
    , m_state(scheduler, driver)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_state.onChanged = [this] { invalidateChanged(); };
    m_state.slotPosition = [this](int index) { return m_layout.slotRect(index, viewport()->width()).topLeft(); };
    m_state.scrollPort = [this] {
        return ScrollPort{m_scrollY, 0, double(verticalScrollBar()->maximum()), 0, double(viewport()->height())};
    };
    m_state.scrollTo = [this](double offset) { scrollToOffset(offset); };
    reload();
}

void ReorderableSliverGridView::reload()
{
    m_keys.clear();
    const int n = m_delegate.itemCount();
    for (int i = 0; i < n; ++i)
        m_keys << m_delegate.itemKey(i);
    // Runs before relayout, so a drag that the new keys cancel is gone before tiles register
    // again.
    m_state.itemsChanged(n, [this](int i) { return m_keys.value(i); });
    relayout();
}

void ReorderableSliverGridView::setTileLayout(const GridTileLayout& layout)
{
    m_layout = layout;
    relayout();
}

QRectF ReorderableSliverGridView::tileRect(int index) const
{
    return m_layout.slotRect(index, viewport()->width()).translated(0, -m_scrollY);
}

std::optional<int> ReorderableSliverGridView::indexAt(QPointF position) const
{
    for (int i = m_first; i <= m_last; ++i)
        if (tileRect(i).contains(position))
            return i;
    return std::nullopt;
}

void ReorderableSliverGridView::scrollToOffset(double offset)
{
    m_scrollBar.setOffset(*verticalScrollBar(), offset, m_scrollY);
    syncTiles();
    viewport()->update();
}

void ReorderableSliverGridView::relayout()
{
    m_scrollBar.setRange(*verticalScrollBar(), m_layout.contentHeight(count(), viewport()->width()), viewport()->height(), m_scrollY);
    syncTiles();
    viewport()->update();
}

void ReorderableSliverGridView::syncTiles()
{
    const double width = viewport()->width();
    const int columns = m_layout.columns(width);
    const double rowHeight = m_layout.tileSize(width).height() + m_layout.spacing;
    // With 160 per row, a scroll of 200 and a height of 300, the rows are floor(1.15) = 1 to
    // floor(3.02) = 3, so 3 columns show tiles 3 to 11. Inside the top padding the first quotient
    // is negative and is raised to 0.
    const int firstRow = std::max(0, int(std::floor((m_scrollY - m_layout.padding.top()) / rowHeight)));
    const int lastRow = std::max(0, int(std::floor((m_scrollY + viewport()->height() - m_layout.padding.top()) / rowHeight)));
    // An empty grid gives first 0 and last -1, so the registering loop does not run.
    const int first = std::min(count(), firstRow * columns);
    const int last = std::min(count() - 1, (lastRow + 1) * columns - 1);
    // Tiles that left the view (or whose index no longer exists) leave the registry under the key
    // they registered with, which a reload may have given to another tile.
    for (int i = m_first; i <= m_last; ++i)
        if (i < first || i > last)
            if (const ReorderableItemViewState* tile = m_state.itemAt(i))
                m_state.unRegisterItem(i, tile->key);
    for (int i = first; i <= last; ++i)
        m_state.registerItem(i, m_keys[i], tileRect(i));
    // Stored last: the loop over the previous range needs the old values to find the tiles that
    // left.
    m_first = first;
    m_last = last;
}

QRectF ReorderableSliverGridView::proxyPaintRect() const
{
    return m_state.isDragging() ? m_state.proxyRect().adjusted(-12, -12, 12, 12) : QRectF();
}

ReorderPaintRecord::Drawn ReorderableSliverGridView::drawnTile(int index) const
{
    const ReorderableItemViewState* tile = m_state.itemAt(index);
    return {tileRect(index).translated(tile ? tile->offset() : QPointF()), tile && tile->dragging};
}

void ReorderableSliverGridView::invalidateChanged()
{
    const QRegion dirty = m_drawn.dirty(m_first, m_last, [this](int i) { return drawnTile(i); }, proxyPaintRect());
    if (!dirty.isEmpty())
        viewport()->update(dirty);
}

void ReorderableSliverGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor::fromRgba(themeOf(this).colors.surface));
    const auto paintTile = [&](int index, const QRectF& rect) { m_delegate.paintTile(painter, rect, index, this); };
    m_drawn.paint(event->rect(), m_first, m_last, [this](int i) { return drawnTile(i); }, paintTile, proxyPaintRect());
    if (m_state.isDragging())
        m_delegate.paintProxy(painter, m_state.proxyRect(), *m_state.dragIndex(), this);
}

void ReorderableSliverGridView::scrollContentsBy(int, int)
{
    // An empty answer means there is no user scroll to follow. This override replaces the base
    // class's repaint, so the viewport is updated here.
    if (const std::optional<double> offset = m_scrollBar.userOffset(*verticalScrollBar())) {
        m_scrollY = *offset;
        syncTiles();
        viewport()->update();
    }
}

void ReorderableSliverGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ReorderableSliverGridView::mousePressEvent(QMouseEvent* event)
{
    if (!m_press.press(event))
        return QAbstractScrollArea::mousePressEvent(event);
    const std::optional<int> index = indexAt(event->position());
    // A press in view but off a handle arms nothing, yet is still accepted below.
    if (index && m_delegate.dragHandleRect(tileRect(*index), *index).contains(event->position()))
        m_state.startDragRecognizer(*index, 0);
    event->accept();
}

void ReorderableSliverGridView::mouseMoveEvent(QMouseEvent* event)
{
    m_press.moved(event, m_state);
}

void ReorderableSliverGridView::mouseReleaseEvent(QMouseEvent* event)
{
    m_press.released(event, m_state);
}

void ReorderableSliverGridView::keyPressEvent(QKeyEvent* event)
{
    // Keys that m_press does not take go on to the base class, where arrow and page keys scroll.
    if (!m_press.escape(event, m_state, m_state.isDragging()))
        QAbstractScrollArea::keyPressEvent(event);
}

} // namespace fc::ui
