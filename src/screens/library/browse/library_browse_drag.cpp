// The browse view's side of the screen's drag engine: the sections' gap and drop hooks, the trash
// at the foot of the view, the pointer in window coordinates, and the tile-size gestures.
#include "screens/library/browse/library_browse_view.h"

#include "screens/library/library_drag.h"
#include "screens/library/library_drag_widgets.h"
#include "screens/library/library_screen.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

namespace fc::screens {

void LibraryBrowseView::wireDragEngine()
{
    LibraryDragEngine& drag = m_screen.drag();
    drag.setBrowseView(this);
    // The hooks ask the engine at the moment they are called, so they answer for the drag then
    // under way. They hold it by reference, so the engine has to outlive their use.
    const auto deferred = [&drag] { return drag.reorderGapDeferred(); };
    const auto consumed = [&drag] { return drag.dropConsumedAsMove(); };
    m_folderList->gapDeferred = deferred;
    m_folderList->dropConsumed = consumed;
    m_trackList->dropConsumed = consumed;
    m_folderGrid->gapDeferred = deferred;
    // The folder ids are collected anew on each call, so the engine's plan is resolved against the
    // order shown now and not the one at wiring time. The list passes true as the last argument,
    // the grid false.
    m_folderList->gapIndexOverride = [this, &drag](int dragIndex, int gap) {
        QStringList ids;
        for (const std::string& id : folderIds())
            ids << QString::fromStdString(id);
        return resolveGap(drag.gapPlan(), dragIndex, gap, ids, true);
    };
    m_folderGrid->gapIndexOverride = [this, &drag](int dragIndex, int gap) {
        QStringList ids;
        for (const std::string& id : folderIds())
            ids << QString::fromStdString(id);
        return resolveGap(drag.gapPlan(), dragIndex, gap, ids, false);
    };
    auto* trash = new TrashDropTarget(drag.chipTarget(), m_in.animations, viewport());
    m_trash = trash;
    drag.setTrash(trash);
    // The trash is the connection's context object, so the connection ends when the trash is
    // destroyed and the captured pointer is not used after that.
    connect(&drag, &LibraryDragEngine::dragChanged, trash, [this, trash, &drag] {
        // Shown only while something is being dragged, the library may be changed and the view is
        // on screen.
        trash->setShown(drag.payload().has_value() && m_canWrite && isVisible());
        placeTrash();
    });
}

void LibraryBrowseView::placeTrash()
{
    // A resize can arrive before wireDragEngine() has made the trash.
    if (!m_trash)
        return;
    const QSize port = viewport()->size();
    // In a viewport 800 high the circle's centre is at 800 - 24 - 28 = 748, so it spans 720 to
    // 776. The box is larger or smaller by its own extent, hence half of that is taken off to get
    // its top.
    const int extent = TrashDropTarget::kExtent;
    // The idle circle (56 across, centred in the box) ends 24 above the view's foot.
    m_trash->move((port.width() - extent) / 2, port.height() - 24 - 28 - extent / 2);
    m_trash->raise();
}

QPointF LibraryBrowseView::toWindow(QPointF viewportPos) const
{
    // Only the viewport's origin is mapped, in whole pixels; the fraction of the pointer position
    // is kept.
    return viewportPos + QPointF(viewport()->mapTo(window(), QPoint(0, 0)));
}

std::optional<LibraryDragPayload> LibraryBrowseView::payloadOf(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return std::nullopt;
    const Item& entry = m_items[std::size_t(item)];
    if (entry.section == Section::folders) {
        const auto folder = folderAt(entry.index);
        // Nothing can be dragged when the folder is gone, so the drag engine is not started for
        // it.
        return folder ? std::optional(LibraryDragPayload{LibraryDragPayload::Kind::folder, folder->id()}) : std::nullopt;
    }
    const auto song = songAtItem(item);
    return song ? std::optional(LibraryDragPayload{LibraryDragPayload::Kind::track, song->id()}) : std::nullopt;
}

std::optional<double> LibraryBrowseView::headerWindowTop(Section section) const
{
    const std::optional<QRectF>& header = section == Section::folders ? m_foldersHeader : m_songsHeader;
    if (!header)
        return std::nullopt;
    // The header is stored in content coordinates. With its top at 300 and a scroll of 120 it
    // shows at 180 in the viewport, to which the viewport's place in the window is added.
    return toWindow(QPointF(0, header->top() - m_scrollY)).y();
}

void LibraryBrowseView::dragStarted()
{
    // Called by mouseMoveEvent() once a list or grid reports that it is dragging, which may be
    // after a press that hit no item.
    if (!m_pressItem)
        return;
    if (const std::optional<LibraryDragPayload> payload = payloadOf(*m_pressItem)) {
        m_screen.drag().beginReorderDrag(*payload);
        // mouseMoveEvent() has just stored the current position in m_lastPos, so the engine begins
        // where the pointer is now and not where it was pressed.
        m_screen.drag().pointerMove(toWindow(m_lastPos));
    }
}

bool LibraryBrowseView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // The trash is placed from the viewport's size; the event then goes on to the base class.
        placeTrash();
        break;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Ctrl (Cmd on a Mac keyboard) turns the wheel into tile sizes instead of scrolling.
        if (wheel->modifiers() & Qt::ControlModifier) {
            m_screen.drag().wheelZoom(wheel->angleDelta().y());
            // Accepting and returning here keeps the same wheel turn from scrolling the column
            // too.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        LibraryDragEngine& drag = m_screen.drag();
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Only a scale of two or more fingers zooms; the scale grows by each event's increment.
            if (gesture->fingerCount() < 2)
                return true;
            // The pinch begins with the first zoom event, as no separate begin event is handled.
            // Increments multiply: two events of 0.1 take the scale from 1.0 to 1.1 and then 1.21.
            if (!m_pinchScale) {
                drag.pinchBegin();
                m_pinchScale = 1.0;
            }
            *m_pinchScale *= 1 + gesture->value();
            drag.pinchUpdate(*m_pinchScale);
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture && m_pinchScale) {
            // Cleared so that the next pinch starts from 1.0 again. An end event without an open
            // pinch is left to the base class.
            m_pinchScale.reset();
            drag.pinchEnd();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- reorders ----

void LibraryBrowseView::onFolderReorder(int from, int to)
{
    const auto folder = folderAt(from);
    if (!folder)
        return;
    // The order matters: a drop on a target is a move and is used up first, and only then is it
    // asked whether the release was inside the folder section. Either way out leaves the order
    // unchanged.
    if (m_screen.drag().consumeReorderMoveIfTargeted({LibraryDragPayload::Kind::folder, folder->id()})
        || !m_screen.drag().dragReleasedInsideSection(true))
        return;
    // A copy made before the hold, so the action gets the list that from and to refer to, whatever
    // happens to m_folders meanwhile.
    const protocol::PtrList<protocol::Folder> shown = m_folders;
    m_screen.holdReorderedOrder(folderIds(), from, to, true);
    // The new order is already held on screen, so the request runs detached and the view does not
    // wait for it.
    startDetached(m_screen.actions().reorderFolder(folder, shown, to), QStringLiteral("reorder folder"));
}

void LibraryBrowseView::onTrackListReorder(int from, int to)
{
    if (from < 0 || from >= int(m_songs.size()))
        return;
    const auto song = m_songs[std::size_t(from)];
    if (m_screen.drag().consumeReorderMoveIfTargeted({LibraryDragPayload::Kind::track, song->id()})
        || !m_screen.drag().dragReleasedInsideSection(false))
        return;
    // Copied before the hold, for the same reason as with folders.
    const protocol::PtrList<protocol::Track> shown = m_songs;
    m_screen.holdReorderedOrder(songIds(), from, to, false);
    startDetached(m_screen.actions().reorderTrack(song, shown, to), QStringLiteral("reorder song"));
}

void LibraryBrowseView::onTrackGridReorder(int from, int to)
{
    // The grid counts cells, among them the placeholder tile if there is one, so its indices are
    // first turned into song indices. From here on only move->from and move->to may be used on
    // m_songs.
    const std::optional<LibraryGridMove> move = songGridMove(from, to, m_phantom, int(m_songs.size()));
    if (!move || move->from < 0 || move->from >= int(m_songs.size()))
        return;
    const auto song = m_songs[std::size_t(move->from)];
    if (m_screen.drag().consumeReorderMoveIfTargeted({LibraryDragPayload::Kind::track, song->id()})
        || !m_screen.drag().dragReleasedInsideSection(false))
        return;
    const protocol::PtrList<protocol::Track> shown = m_songs;
    m_screen.holdReorderedOrder(songIds(), move->from, move->to, false);
    startDetached(m_screen.actions().reorderTrack(song, shown, move->to), QStringLiteral("reorder song"));
}

} // namespace fc::screens
