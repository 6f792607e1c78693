/*
 * Flows items into lines and stacks the lines downwards. The measuring and the placing share
 * arrange(): heightForWidth() runs it without touching the items and setGeometry() runs it again
 * to move them, so both break lines at the same points. Nothing is cached between calls; each pass
 * asks the items for their size hints again.
 */
#include "ui/plan/wrap_layout.h"

#include <QWidget>

namespace fc::ui {

WrapLayout::WrapLayout(QWidget* parent, int spacing, Qt::Alignment alignment)
    : QLayout(parent)
    , m_gap(spacing)
    , m_alignment(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // The layout owns its items, and takeAt(0) returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* WrapLayout::itemAt(int index) const { return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr; }

QLayoutItem* WrapLayout::takeAt(int index) { return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr; }

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrapLayout::minimumSize() const
{
    // A line can break before any item, so the narrowest usable width is that of the widest single
    // item; the height of further lines comes from heightForWidth().
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapLayout::sizeHint() const
{
    // One line holding everything.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The gap counts only from the second visible item on: widths 40 and 60 with a gap of 8
        // give 108.
        width += item->sizeHint().width() + (shown++ ? m_gap : 0);
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool trailing = m_alignment & (Qt::AlignRight | Qt::AlignTrailing);
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    // The lines first, then each placed along its own height.
    struct Line {
        QList<QLayoutItem*> items;
        int width = 0, height = 0;
    };
    QList<Line> lines{Line{}};
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        Line& line = lines.last();
        const int needed = line.items.isEmpty() ? hint.width() : line.width + m_gap + hint.width();
        // With width 100 and gap 8, items of 40, 50 and 30 need 40, 98, then 136, so the third
        // wraps. An item too wide for the area still takes an empty line.
        if (!line.items.isEmpty() && needed > area.width()) {
            // Appending may move the list's storage, so `line` must not be used after this.
            lines.append(Line{{item}, hint.width(), hint.height()});
            continue;
        }
        line.items.append(item);
        line.width = needed;
        line.height = qMax(line.height, hint.height());
    }
    int y = area.y();
    bool first = true;
    for (const Line& line : lines) {
        // Only the initial line can be empty, when no item is visible; the height is then just the
        // margins.
        if (line.items.isEmpty())
            continue;
        if (!first)
            y += m_gap;
        first = false;
        if (apply) {
            // Trailing alignment in left-to-right text, or leading in right-to-left, starts at the right.
            const bool fromRight = trailing != rtl;
            // QRect::right() is the last pixel inside, hence the + 1.
            int x = fromRight ? area.right() + 1 - qMin(line.width, area.width()) : area.x();
            QList<QLayoutItem*> order = line.items;
            // x advances left to right, so reversing puts the first item rightmost.
            if (rtl)
                std::reverse(order.begin(), order.end());
            for (QLayoutItem* item : order) {
                const QSize hint = item->sizeHint();
                const int w = qMin(hint.width(), area.width());
                item->setGeometry(QRect(x, y + (line.height - hint.height()) / 2, w, hint.height()));
                x += w + m_gap;
            }
        }
        y += line.height;
    }
    return y - area.y() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace fc::ui
