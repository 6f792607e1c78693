// The browse view's pointer input and what activating an item's control does: presses, the hold and
// slop that arm a reorder, hover, taps on rows and tiles, the queue button's confirmation and the
// item menus.
#include "screens/library/browse/library_browse_view.h"

#include "screens/library/browse/library_pointer_mode.h"
#include "screens/library/library_drag.h"
#include "screens/library/library_screen.h"
#include "ui/components/component_rules.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace fc::screens {

// ---- pointer ----

void LibraryBrowseView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_pressed = true;
    // Starts anew with each press; once set by a move it stays set until the next one.
    m_moved = false;
    m_pressPos = m_lastPos = event->position();
    // Rows still gliding from an earlier reorder are brought to rest first, so the hit test below
    // runs on a finished layout.
    m_folderList->completeSettling();
    m_trackList->completeSettling();
    m_pressItem = itemAt(event->position());
    m_screen.drag().pointerDown(toWindow(event->position()));
    // The control is fixed at the press: the release acts on this one, whatever control the
    // pointer is over by then.
    m_pressControl = m_pressItem ? controlAt(*m_pressItem, event->position()) : Control::none;
    m_drag = DragKind::none;
    // The placeholder of dropped files cannot be dragged.
    if (m_pressItem && !m_items[std::size_t(*m_pressItem)].phantom) {
        const Item& item = m_items[std::size_t(*m_pressItem)];
        try {
            // Handles belong to the list form and grips to the grid form. m_drag is set only after
            // the start call returns, so a throw leaves no drag recorded.
            if (m_pressControl == Control::handle) {
                auto& list = item.section == Section::folders ? m_folderList : m_trackList;
                list->startItemDragReorder(item.index, 0);
                m_drag = item.section == Section::folders ? DragKind::folderList : DragKind::trackList;
            } else if (m_pressControl == Control::grip) {
                auto& grid = item.section == Section::folders ? m_folderGrid : m_trackGrid;
                grid->startDragRecognizer(item.index, 0);
                m_drag = item.section == Section::folders ? DragKind::folderGrid : DragKind::trackGrid;
            }
        } catch (const std::logic_error&) {
            m_drag = DragKind::none; // the row left the view under the pointer
        }
    }
    event->accept();
}

void LibraryBrowseView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    if (!m_pressed) {
        const std::optional<int> hovered = itemAt(position);
        // Repaints only when the pointer passes to another item, not on each move.
        if (hovered != m_hovered) {
            m_hovered = hovered;
            viewport()->update();
        }
        return;
    }
    // The horizontal and vertical distances are added: with a drag distance of 10, a move of 6 and
    // 5 counts as moved. Coming back to the start does not undo it, so such a press no longer ends
    // as a tap.
    if ((position - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_moved = true;
    m_screen.drag().pointerMove(toWindow(position));
    // Serves lists and grids alike, as both have the same drag calls. An armed state waits until
    // the pointer has moved far enough.
    const auto step = [&](auto& state) {
        if (state->isArmed()) {
            if (!m_moved)
                return;
            // The drag starts at the press point and its first update covers the whole way from
            // there, so the item does not lag by the slop. Pressed at y 100, a move to 104 does
            // nothing, one to 112 starts the drag and sends 12, and one to 115 then sends 3.
            state->dragStart(m_pressPos);
            // Set before dragStarted(), which passes m_lastPos on to the drag engine.
            m_lastPos = position;
            if (state->isDragging())
                dragStarted();
            state->dragUpdate(position - m_pressPos);
        } else if (state->isDragging()) {
            state->dragUpdate(position - m_lastPos);
        }
    };
    switch (m_drag) {
    case DragKind::folderList:
        step(m_folderList);
        break;
    case DragKind::trackList:
        step(m_trackList);
        break;
    case DragKind::folderGrid:
        step(m_folderGrid);
        break;
    case DragKind::trackGrid:
        step(m_trackGrid);
        break;
    case DragKind::none:
        break;
    }
    m_lastPos = position;
    event->accept();
}

void LibraryBrowseView::mouseReleaseEvent(QMouseEvent* event)
{
    // Presses of other buttons never set m_pressed, so their releases stop here.
    if (!m_pressed)
        return;
    m_pressed = false;
    // Taken and cleared before the drag is ended, so code called from dragEnd() finds no drag in
    // progress here.
    const DragKind drag = std::exchange(m_drag, DragKind::none);
    bool dragged = false;
    switch (drag) {
    case DragKind::folderList:
    case DragKind::trackList: {
        auto& list = drag == DragKind::folderList ? m_folderList : m_trackList;
        // Read before dragEnd(), which finishes the drag. A press that armed the list but never
        // dragged is cancelled, and may still count as a tap below.
        dragged = list->isDragging();
        if (dragged)
            list->dragEnd();
        else
            list->cancelReorder();
        break;
    }
    case DragKind::folderGrid:
    case DragKind::trackGrid: {
        auto& grid = drag == DragKind::folderGrid ? m_folderGrid : m_trackGrid;
        dragged = grid->isDragging();
        if (dragged)
            grid->dragEnd();
        else
            grid->dragCancel();
        break;
    }
    case DragKind::none:
        break;
    }
    event->accept();
    // Scheduled, and only after dragEnd(), because the reorder handlers still ask the engine where
    // this drag was released.
    if (dragged)
        m_screen.drag().scheduleEndReorderDrag();
    if (dragged || m_moved || !m_pressItem)
        return;
    // A tap needs press and release on the same item; sliding to a neighbour within the slop does
    // nothing.
    const std::optional<int> released = itemAt(event->position());
    if (released != m_pressItem)
        return;
    // A handle or grip that was pressed but not dragged acts like the rest of the item.
    const Control control = m_pressControl == Control::handle || m_pressControl == Control::grip ? Control::body : m_pressControl;
    activate(*m_pressItem, control);
}

void LibraryBrowseView::leaveEvent(QEvent* event)
{
    if (m_hovered) {
        m_hovered.reset();
        viewport()->update();
    }
    QAbstractScrollArea::leaveEvent(event);
}

bool LibraryBrowseView::event(QEvent* event)
{
    // Tooltips are off over the column; the labels serve assistive technology.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QAbstractScrollArea::event(event);
}

// ---- actions ----

void LibraryBrowseView::activate(int item, Control control)
{
    // The index may come from assistive technology as well as the pointer, so it is checked here
    // and the code below relies on it.
    if (item < 0 || item >= int(m_items.size()) || m_items[std::size_t(item)].phantom)
        return;
    const Item& entry = m_items[std::size_t(item)];
    const QRectF local = viewportRect(item);
    // The item's place on the screen, which an opening folder receives.
    const QRectF global(QPointF(viewport()->mapToGlobal(local.topLeft().toPoint())), local.size());
    if (entry.section == Section::folders) {
        const auto folder = folderAt(entry.index);
        if (control == Control::menu) {
            openMenu(item, controlRect(item, Control::menu));
            return;
        }
        if (control == Control::body) {
            // The row pressed holds the focus (an assistive press moves none), so the folder it
            // opens takes it on from there.
            if (isVisible() && (!hasFocus() || m_focus != item)) {
                // Set before setFocus(), so whatever reacts to the focus arriving already finds
                // the right item.
                m_focus = item;
                setFocus(Qt::OtherFocusReason);
                setFocusItem(item);
            }
            const LibraryFolderActions actions = m_screen.folderActionsFor(folder);
            // A rectangle is passed only when part of the item can be seen; an assistive press can
            // open a folder that is scrolled away, and then there is none.
            if (actions.open)
                actions.open(isVisible() && local.intersects(viewport()->rect()) ? std::optional(global) : std::nullopt);
        }
        return;
    }
    const auto song = songAtItem(item);
    if (!song)
        return;
    switch (control) {
    case Control::menu:
        openMenu(item, controlRect(item, Control::menu));
        return;
    case Control::addToQueue:
        tapSong(song, true);
        return;
    case Control::body:
        // Selecting changes only the tap on the body: the queue button and the menu work as
        // before.
        if (selecting()) {
            m_screen.toggleSelected(song->id());
            viewport()->update();
            return;
        }
        tapSong(song, false);
        return;
    default:
        return;
    }
}

void LibraryBrowseView::tapSong(const protocol::Ptr<protocol::Track>& song, bool)
{
    const LibraryTrackActions actions = m_screen.trackActionsFor(song);
    if (!actions.addToQueue)
        return; // outside a room a song's tap does nothing
    // The id is copied and the view guarded before the call, since the action may run code that
    // changes the library or closes the view.
    const std::string id = song->id();
    QPointer<LibraryBrowseView> guard(this);
    // The pop tells the add went out; a refused one shows the not-saved notice instead.
    if (actions.addToQueue() && guard)
        confirmQueued(id);
}

void LibraryBrowseView::confirmQueued(const std::string& songId)
{
    // The pop follows the tap at once, without waiting for the server; a second tap restarts it.
    Pop& pop = m_pops[songId];
    // The entry is created on the first tap and reused later. Assigning a new animation replaces
    // the one still running, so a second tap starts again from 0.
    pop.t = 0;
    pop.animation = m_in.animations.animate(ui::kPopDuration, ui::Easing::linear, [this, songId](double t) {
        // Looked up by id on each step instead of keeping a reference, because the entry may have
        // been removed while the animation runs.
        const auto it = m_pops.find(songId);
        if (it == m_pops.end())
            return;
        it->second.t = t;
        viewport()->update();
    });
}

void LibraryBrowseView::openMenu(int item, const QRectF& control)
{
    // The item must be in range; activate() has checked that before it calls.
    const Item& entry = m_items[std::size_t(item)];
    // The anchor is in window coordinates, unlike the rectangle the folder menu's callback
    // returns, which is in screen coordinates.
    const QRectF anchor(QPointF(viewport()->mapTo(window(), control.topLeft().toPoint())), control.size());
    const QPointer<LibraryBrowseView> guard(this);
    if (entry.section == Section::folders) {
        // The folder itself, never the index: the library may change while the menu is open.
        const auto folder = folderAt(entry.index);
        if (!folder || !m_in.folderMenu)
            return;
        // The callback finds the folder by id when it is called, so it gives the place the folder
        // has then. It returns nothing if the view is gone or hidden, the folder is no longer
        // listed, or its item is scrolled out of sight.
        m_in.folderMenu(folder, anchor, this, [guard, id = folder->id()]() -> std::optional<QRectF> {
            if (!guard || !guard->isVisible())
                return std::nullopt;
            const int at = guard->itemOf(id);
            if (at < 0)
                return std::nullopt;
            const QRectF local = guard->viewportRect(at);
            if (!local.intersects(guard->viewport()->rect()))
                return std::nullopt;
            return QRectF(QPointF(guard->viewport()->mapToGlobal(local.topLeft().toPoint())), local.size());
        });
        return;
    }
    const auto song = songAtItem(item);
    if (!song || !m_in.trackMenu)
        return;
    // The menu gets a way to show the same confirmation as a tap on the queue button. The id is
    // held by value and the view guarded, as the menu may call back after either has gone.
    m_in.trackMenu(song, anchor, this, [guard, id = song->id()] {
        if (guard)
            guard->confirmQueued(id);
    });
}

} // namespace fc::screens
