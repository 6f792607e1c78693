/*
 * One routine, arrange, both measures and places the items, so the height reported for a width
 * agrees with the later placement. It first breaks the items into lines greedily, then walks the
 * lines from the top, aligning each one. Adding or taking an item, or changing the alignment,
 * invalidates the layout so that Qt asks again.
 */
#include "ui/components/wrap_row_layout.h"

#include <QStyle>
#include <QWidget>

namespace fc::ui {

WrapRowLayout::WrapRowLayout(int spacing, QWidget* parent)
    : QLayout(parent)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapRowLayout::~WrapRowLayout()
{
    // The layout owns its items, so they are deleted here; a widget behind an item belongs to its
    // parent widget and is not deleted with it.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapRowLayout::setLineAlignment(Qt::Alignment alignment)
{
    m_lineAlignment = alignment;
    invalidate();
}

void WrapRowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* WrapRowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int WrapRowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapRowLayout::sizeHint() const
{
    // The preferred size is all items in a single row, as wide as their sum with gaps and as high
    // as the tallest.
    int width = 0, height = 0;
    for (const QLayoutItem* item : m_items) {
        const QSize s = item->sizeHint();
        width += s.width() + (width ? m_gap : 0);
        height = qMax(height, s.height());
    }
    return {width, height};
}

QSize WrapRowLayout::minimumSize() const
{
    QSize size;
    // Since lines can wrap down to one item each, the minimum width is that of the widest single
    // item's minimum.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void WrapRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRowLayout::arrange(const QRect& rect, bool apply) const
{
    // Starting with one empty line keeps lines.last() valid; that line stays empty when all items
    // are hidden, and the placing loop skips it.
    QList<QList<QLayoutItem*>> lines(1);
    int lineWidth = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the row is narrowed to it and gets a line of its own.
        const int w = qMin(item->sizeHint().width(), rect.width());
        // With width 100, gap 8 and three items of 40, the second ends at 88 and fits; the third
        // would end at 136 and starts a new line. The first item of a line is taken without this
        // test.
        if (!lines.last().isEmpty() && lineWidth + m_gap + w > rect.width()) {
            lines.append(QList<QLayoutItem*>());
            lineWidth = 0;
        }
        lineWidth += (lines.last().isEmpty() ? 0 : m_gap) + w;
        lines.last().append(item);
    }
    int y = rect.y();
    for (const auto& line : lines) {
        if (line.isEmpty())
            continue;
        int width = 0, height = 0;
        for (QLayoutItem* item : line) {
            width += qMin(item->sizeHint().width(), rect.width()) + (width ? m_gap : 0);
            height = qMax(height, item->sizeHint().height());
        }
        const int free = rect.width() - width;
        // In that example the first line leaves 12 free, so it starts at 0 when leading, 6 when
        // centred and 12 when trailing.
        int x = rect.x() + (m_lineAlignment & Qt::AlignTrailing ? free : m_lineAlignment & Qt::AlignLeading ? 0 : free / 2);
        // Positions are computed left to right and visualRect mirrors them within the row for
        // right-to-left text.
        const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        for (QLayoutItem* item : line) {
            const QSize s(qMin(item->sizeHint().width(), rect.width()), item->sizeHint().height());
            if (apply)
                item->setGeometry(QStyle::visualRect(direction, rect, QRect(QPoint(x, y + (height - s.height()) / 2), s)));
            x += s.width() + m_gap;
        }
        y += height + m_gap;
    }
    // Every placed line added a gap below itself, so the last one is taken off: two lines of 20
    // with gap 8 give 48, not 56.
    return y == rect.y() ? 0 : y - rect.y() - m_gap;
}

} // namespace fc::ui
