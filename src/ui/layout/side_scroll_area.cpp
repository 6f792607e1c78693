#include "ui/layout/side_scroll_area.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace fc::ui {

std::optional<double> sideWheelOffset(double offset, double extent, double deltaX, double deltaY)
{
    const double delta = deltaX != 0 ? deltaX : deltaY;
    if (delta == 0)
        return std::nullopt;
    const double next = std::clamp(offset + delta, 0.0, std::max(0.0, extent));
    if (next == offset)
        return std::nullopt;
    return next;
}

SideScrollArea::SideScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
}

void SideScrollArea::keepInView(QWidget* widget)
{
    if (m_kept && m_kept != widget)
        m_kept->removeEventFilter(this);
    m_kept = widget;
    if (widget)
        widget->installEventFilter(this);
    QWidget* content = this->widget();
    if (content != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = content;
        if (content)
            content->installEventFilter(this);
    }
    reveal();
}

void SideScrollArea::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = horizontalScrollBar();
    const QPoint pixels = event->pixelDelta();
    // Turning the wheel down (a negative angle) moves the strip on, as it moves a page down.
    const QPointF delta = !pixels.isNull() ? QPointF(-pixels) : QPointF(-event->angleDelta()) / 120.0 * kSideWheelNotchPixels;
    const std::optional<double> next = sideWheelOffset(bar->value(), bar->maximum(), delta.x(), delta.y());
    if (!next) {
        event->ignore();
        return;
    }
    bar->setValue(static_cast<int>(std::lround(*next)));
    event->accept();
}

void SideScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    reveal();
}

bool SideScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll area sets its range from the content's new size first; only then can the kept
    // widget's place, known once the layout has moved it or resized the content around it, be shown.
    const bool handled = QScrollArea::eventFilter(watched, event);
    // (The content also moves when the strip scrolls: that is no new place.)
    const QEvent::Type type = event->type();
    const bool placed = watched == m_kept ? type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show
                                          : watched == m_watched && type == QEvent::Resize;
    if (placed)
        reveal();
    return handled;
}

void SideScrollArea::reveal()
{
    if (m_kept && m_kept->isVisibleTo(widget()) && widget() && m_kept->parentWidget() == widget())
        ensureWidgetVisible(m_kept, 8, 0);
}

} // namespace fc::ui
