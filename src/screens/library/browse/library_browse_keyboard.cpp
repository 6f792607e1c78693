// The browse view's keyboard: the focused item, Tab through the items and their controls, and the
// keys that move, open and act on the focused item.
#include "screens/library/browse/library_browse_view.h"

#include "screens/library/library_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace fc::screens {

// ---- keyboard ----

void LibraryBrowseView::setFocusItem(int item)
{
    m_focus = item;
    ensureItemVisible(item);
    viewport()->update();
    if (item >= 0 && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(item);
        QAccessible::updateAccessibility(&focus);
    }
}

void LibraryBrowseView::focusFirst()
{
    if (!m_items.empty()) {
        m_focus = 0; // focusInEvent must not pick another item
        setFocus(Qt::OtherFocusReason);
        setFocusItem(0);
        return;
    }
    if (m_empty) {
        for (QPushButton* action : m_empty->findChildren<QPushButton*>()) {
            if (action->isEnabled() && action->isVisibleTo(this)) {
                action->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void LibraryBrowseView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_items.empty())
        return;
    // Only Tab picks an item to focus (and scrolls to it): a click gives the focus before its press
    // arrives, and a scroll then would move another item under the pointer.
    if (event->reason() == Qt::BacktabFocusReason)
        setFocusItem(int(m_items.size()) - 1);
    else if (event->reason() == Qt::TabFocusReason)
        setFocusItem(0);
    else
        viewport()->update();
}

void LibraryBrowseView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool LibraryBrowseView::focusNextPrevChild(bool next)
{
    // Tab walks the column in reading order before it leaves it: the banner's "Dismiss", the
    // folders, the dance-sort offer in the songs' header, the songs.
    struct Stop {
        int item = -1;
        QWidget* widget = nullptr;
    };
    std::vector<Stop> stops;
    QWidget* dismiss = m_banner && m_banner->isVisible() ? m_banner->findChild<QWidget*>(QStringLiteral("libraryErrorDismiss")) : nullptr;
    if (dismiss)
        stops.push_back({.widget = dismiss});
    const bool offer = m_offer && m_offer->isVisible() && m_offer->isEnabled();
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (offer && m_items[std::size_t(i)].section == Section::songs && (i == 0 || m_items[std::size_t(i) - 1].section != Section::songs))
            stops.push_back({.widget = m_offer});
        stops.push_back({.item = i});
    }
    QWidget* focused = QApplication::focusWidget();
    auto at = std::find_if(stops.begin(), stops.end(), [&](const Stop& stop) {
        return stop.widget ? stop.widget == focused : hasFocus() && stop.item == m_focus;
    });
    if (at == stops.end() && hasFocus() && m_focus < 0 && !stops.empty()) {
        // Focused by a click, on no item yet: Tab starts at the column's first stop, Shift+Tab at
        // its last.
        const Stop& stop = next ? stops.front() : stops.back();
        if (stop.widget) {
            ensureVisibleWidget(stop.widget);
            stop.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        } else {
            setFocusItem(stop.item);
        }
        return true;
    }
    if (at != stops.end()) {
        const auto to = at - stops.begin() + (next ? 1 : -1);
        if (to >= 0 && to < std::ptrdiff_t(stops.size())) {
            const Stop& stop = stops[std::size_t(to)];
            const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
            if (stop.widget) {
                ensureVisibleWidget(stop.widget);
                stop.widget->setFocus(reason);
            } else {
                if (!hasFocus()) {
                    m_focus = stop.item; // focusInEvent must not pick another item
                    setFocus(Qt::OtherFocusReason);
                }
                setFocusItem(stop.item);
            }
            return true;
        }
        // Leaving the column: from the view itself, so its own widgets are not read again.
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void LibraryBrowseView::ensureVisibleWidget(QWidget* widget)
{
    const QRect shown = viewport()->rect();
    const QRect rect(widget->mapTo(viewport(), QPoint(0, 0)), widget->size());
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < shown.top())
        bar->setValue(bar->value() + rect.top() - shown.top());
    else if (rect.bottom() > shown.bottom())
        bar->setValue(bar->value() + rect.bottom() - shown.bottom());
}

void LibraryBrowseView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        for (auto* list : {m_folderList.get(), m_trackList.get()})
            if (list->isDragging() && !list->isSettling())
                list->dragCancel();
        for (auto* grid : {m_folderGrid.get(), m_trackGrid.get()})
            if (grid->isDragging())
                grid->dragCancel();
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_focus >= 0) {
        activate(m_focus, Control::body);
        event->accept();
        return;
    }
    // The context-menu key or Shift+F10 opens the focused item's menu, as its menu button would.
    if ((key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) && m_focus >= 0) {
        if (!controlRect(m_focus, Control::menu).isEmpty()) {
            ensureItemVisible(m_focus);
            activate(m_focus, Control::menu);
        }
        event->accept();
        return;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && !m_items.empty() && event->modifiers() == Qt::NoModifier) {
        setFocusItem(std::clamp(m_focus + (key == Qt::Key_Down ? 1 : -1), 0, int(m_items.size()) - 1));
        event->accept();
        return;
    }
    // Home and End (with Ctrl too) go to the first and the last item, however long the folder.
    if ((key == Qt::Key_Home || key == Qt::Key_End) && !m_items.empty()
        && (event->modifiers() & ~Qt::ControlModifier) == Qt::NoModifier) {
        setFocusItem(key == Qt::Key_Home ? 0 : int(m_items.size()) - 1);
        if (key == Qt::Key_Home)
            verticalScrollBar()->setValue(0); // the headers above the first item too
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace fc::screens
