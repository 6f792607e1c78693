// How the reorderable list takes input: a press that lifts a row by its handle, a finger that scrolls
// and flings the list, Alt+Up/Down moving the focused row, Home and End, and Tab along the rows.
#include "ui/dragdrop/reorderable_list.h"

#include "ui/components/touch/touch_origin.h"
#include "ui/layout/reading_order.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <memory>
#include <stdexcept>

namespace fc::ui {

void ReorderableList::mousePressEvent(QMouseEvent* event)
{
    if (!m_press.press(event))
        return QAbstractScrollArea::mousePressEvent(event);
    m_state.completeSettling(); // the previous drop lands before the rows under the pointer are read
    const std::optional<int> index = indexAt(event->position());
    if (index && m_delegate.dragHandleRect(itemRect(*index), *index).contains(event->position())) {
        try {
            m_state.startItemDragReorder(*index, 0);
        } catch (const std::logic_error&) {
            // the row left the view under the pointer: nothing to drag
        }
    }
    // A press that a row widget passed on (by its handle) still has its moves and its release sent
    // to that widget by the window, which may keep them, and the lifted row's widget is hidden: the
    // list takes the pointer until the release, so every drag ends here.
    if (m_state.isArmed() && QWidget::mouseGrabber() != viewport())
        viewport()->grabMouse();
    event->accept();
}

void ReorderableList::releasePointer()
{
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void ReorderableList::mouseMoveEvent(QMouseEvent* event)
{
    m_press.moved(event, m_state);
}

void ReorderableList::mouseReleaseEvent(QMouseEvent* event)
{
    releasePointer();
    m_press.released(event, m_state);
}

bool ReorderableList::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) && !m_touchForwarding
        && watched->isWidgetType() && touchPanEvent(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)))
        return true;
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool ReorderableList::touchPanEvent(QWidget* receiver, QMouseEvent* event)
{
    using Phase = TouchPanTracker::Phase;
    const Millis now = m_scheduler.clock().now();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The same press offered to the parents of a row part that ignored it is no new touch.
        if (m_touchPan.phase() != Phase::idle && event->timestamp() == m_touchPressTime)
            return m_touchStopsFling;
        if (event->button() != Qt::LeftButton || !ui::fromTouch(event) || !isVisible()
            || (receiver != viewport() && !viewport()->isAncestorOf(receiver)))
            return false;
        m_touchPressTime = event->timestamp();
        m_touchPan.press(event->globalPosition(), now);
        m_touchStopsFling = m_flinging && isScrollAnimating();
        if (m_touchStopsFling)
            m_scrollAnimation.reset();
        m_flinging = false;
        return m_touchStopsFling;
    }
    case QEvent::MouseMove: {
        const Phase before = m_touchPan.phase();
        if (before == Phase::idle || before == Phase::declined || !(event->buttons() & Qt::LeftButton))
            return false;
        const Phase phase = m_touchPan.move(event->globalPosition(), now, QApplication::startDragDistance());
        if (phase != Phase::panning)
            return m_touchStopsFling;
        if (before == Phase::pending && !m_touchStopsFling) {
            // A row's handle lifts the row: that touch drags, it does not scroll.
            if (m_state.isArmed() || m_state.isDragging()) {
                m_touchPan.cancel();
                return false;
            }
            // The row sees the move that left the slop (it gives up its tap or long press), then
            // a release far outside itself, as for a press that moved off it.
            const QPointF far(-100000, -100000);
            const std::unique_ptr<QMouseEvent> move(static_cast<QMouseEvent*>(event->clone()));
            QMouseEvent release(QEvent::MouseButtonRelease, far, far, far, Qt::LeftButton, Qt::NoButton, event->modifiers(),
                                event->pointingDevice());
            const QPointer<QWidget> target(receiver);
            m_touchForwarding = true;
            QCoreApplication::sendEvent(receiver, move.get());
            if (target)
                QCoreApplication::sendEvent(target, &release);
            m_touchForwarding = false;
        }
        if (const double delta = m_touchPan.takeDelta(); delta != 0) {
            setScrollOffset(m_scrollY - delta);
            emit userScrolled();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const Phase phase = m_touchPan.phase();
        if (phase == Phase::idle || event->button() != Qt::LeftButton)
            return false;
        const bool taken = m_touchStopsFling || phase == Phase::panning;
        m_touchStopsFling = false;
        if (phase == Phase::panning) {
            m_touchPan.move(event->globalPosition(), now, QApplication::startDragDistance());
            if (const double delta = m_touchPan.takeDelta(); delta != 0) {
                setScrollOffset(m_scrollY - delta);
                emit userScrolled();
            }
        }
        const std::optional<double> speed = m_touchPan.release(event->globalPosition(), now);
        if (const std::optional<Fling> fling = speed ? flingFor(*speed) : std::nullopt) {
            animateToOffset(m_scrollY - fling->distance, fling->duration, Easing::easeOutCubic);
            m_flinging = isScrollAnimating();
        }
        return taken;
    }
    default:
        return false;
    }
}

void ReorderableList::keyPressEvent(QKeyEvent* event)
{
    if (m_press.escape(event, m_state, m_state.isDragging() && !m_state.isSettling())) {
        releasePointer();
        return;
    }
    // Alt+Up and Alt+Down move the row that holds the focus: its "Move up" and "Move down", so
    // reordering needs no mouse.
    const int key = event->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && event->modifiers() == Qt::AltModifier && !m_state.isDragging()) {
        const int index = indexOfFocusedRow();
        const QString wanted = reorderKeyAction(key == Qt::Key_Up);
        for (const ReorderAction& action : index < 0 ? QVector<ReorderAction>() : reorderActions(index, count())) {
            if (action.label == wanted) {
                m_state.handleReorderItem(action.from, action.to);
                event->accept();
                return;
            }
        }
    }
    // Home and End (with Ctrl too) go to the ends of the list; from a row, the focus goes along to
    // the first or last row.
    const bool toEnd = key == Qt::Key_End;
    if ((key == Qt::Key_Home || toEnd) && (event->modifiers() & ~Qt::ControlModifier) == Qt::NoModifier && !m_state.isDragging()
        && count() > 0) {
        const bool fromRow = indexOfFocusedRow() >= 0;
        const int target = toEnd ? count() - 1 : 0;
        if (toEnd)
            revealItem(target);
        else
            scrollToOffset(0);
        emit userScrolled();
        if (fromRow) {
            const QList<QWidget*> stops = tabStopsOf({rowWidget(m_keys.value(target)), false});
            if (!stops.isEmpty())
                stops.first()->setFocus(Qt::OtherFocusReason);
        }
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool ReorderableList::focusNextPrevChild(bool next)
{
    const int index = indexOfFocusedRow();
    QWidget* focused = QApplication::focusWidget();
    if (index >= 0 && focused && !m_state.isDragging()) {
        const QList<QWidget*> stops = tabStopsOf({rowWidget(m_keys.value(index)), false});
        if (!stops.isEmpty() && focused == (next ? stops.last() : stops.first())) {
            for (int target = index + (next ? 1 : -1); target >= 0 && target < count(); target += next ? 1 : -1) {
                revealItem(target);
                const QList<QWidget*> into = tabStopsOf({rowWidget(m_keys.value(target)), false});
                if (into.isEmpty())
                    continue; // a row without controls (a heading): read past it
                into[next ? 0 : into.size() - 1]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool ReorderableList::focusRow(const QString& key, Qt::FocusReason reason)
{
    const int index = indexOfKey(key);
    if (index < 0)
        return false;
    revealItem(index);
    QWidget* row = rowWidget(key);
    if (!row)
        return false;
    const QList<QWidget*> stops = tabStopsOf({row, false}); // the row first, when it takes the focus
    if (stops.isEmpty())
        return false;
    stops.first()->setFocus(reason);
    return true;
}

void ReorderableList::revealItem(int index)
{
    const QRectF rect = itemRect(index);
    if (rect.isNull())
        return;
    const double height = viewport()->height();
    if (rect.top() < 0 || rect.height() > height)
        scrollToOffset(m_scrollY + rect.top());
    else if (rect.bottom() > height)
        scrollToOffset(m_scrollY + rect.bottom() - height);
}

int ReorderableList::indexOfFocusedRow() const
{
    const QWidget* focused = QApplication::focusWidget();
    for (const auto& [key, widget] : m_rowWidgets) {
        if (widget && focused && (widget == focused || widget->isAncestorOf(focused)))
            return indexOfKey(key);
    }
    return -1;
}

} // namespace fc::ui
