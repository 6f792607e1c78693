// What a song or a folder can do (the callbacks its menu and its own controls run), and the
// screen's handlers behind a row's or tile's own controls: open a folder, queue a song or play it
// next, toggle it in selection mode, and hold a reordered section's order until the library that
// carries the new sort orders arrives.
#include "screens/library/library_screen.h"

#include "screens/library/dialogs/folder_art_sheet.h"
#include "screens/library/dialogs/library_maintenance_dialogs.h"
#include "screens/library/dialogs/tempo_dialogs.h"
#include "screens/library/library_drag.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"

namespace fc::screens {

namespace {

// Runs a handler's task on its own: the menu that chose it has closed already.
template <class Handler>
std::function<void()> itemHandlerTask(QPointer<LibraryScreen> guard, Handler handler, const char* what)
{
    // The screen is looked up when the callback runs, so one that outlives the screen does
    // nothing. `what` is kept as a bare pointer and read only then, so it has to be a string
    // literal or live as long as the callback.
    return [guard, handler, what] {
        if (guard)
            startDetached(handler(*guard), QString::fromLatin1(what));
    };
}

// The menus' way to a copy onto an avatar, while one takes copies.
std::function<void(QWidget*, QRectF)> copyHandler(LibraryScreen& screen, LibraryDragPayload payload)
{
    // Decided when the actions are made, not when the entry is chosen. The empty function returned
    // here counts as an absent callback, which hides the entry.
    if (!screen.drag().takesCopies())
        return {};
    // The payload is captured by value, since the callback runs long after this call has returned.
    return [guard = QPointer<LibraryScreen>(&screen), payload](QWidget* context, QRectF anchor) {
        if (guard)
            startDetached(guard->drag().chooseCopyDestination(payload, context, anchor), QStringLiteral("copy from the menu"));
    };
}

} // namespace

// Fills in the callbacks from the state at this moment: a room opened or closed later changes
// nothing in a set already handed out. Without a song only `ownLibrary` is set and every callback
// stays empty.
LibraryTrackActions LibraryScreen::trackActionsFor(const protocol::Ptr<protocol::Track>& song)
{
    LibraryTrackActions actions;
    actions.ownLibrary = showsOwnLibrary();
    if (!song)
        return actions;
    QPointer<LibraryScreen> guard(this);
    if (inRoom()) {
        // Answers false when the screen is gone, the same as for an add that was not sent.
        actions.addToQueue = [guard, song] { return guard && guard->addToQueue(song); };
        actions.playNext = [guard, song] {
            if (guard)
                guard->playTrackNext(song);
        };
    }
    actions.addToPlaylist = [guard, song] {
        if (guard)
            guard->addToPlaylist(song);
    };
    actions.copyTo = copyHandler(*this, {LibraryDragPayload::Kind::track, song->id()});
    actions.rename = itemHandlerTask(guard, [song](LibraryScreen& s) { return s.renameTrack(song); }, "rename song");
    actions.targetBpm = itemHandlerTask(guard, [song](LibraryScreen& s) { return setTrackTargetBpm(s, song); }, "song target tempo");
    actions.correctBpm = itemHandlerTask(guard, [song](LibraryScreen& s) { return correctTrackBpm(s, song); }, "correct tempo");
    // For any other source the callback stays empty, and its absence is what keeps the entry from
    // being offered.
    if (song->source() == "upload")
        actions.reanalyzeBpm = itemHandlerTask(guard, [song](LibraryScreen& s) { return s.reanalyzeTrackBpm(song); }, "re-analyse song");
    actions.move = itemHandlerTask(guard, [song](LibraryScreen& s) { return s.moveTrackMenu(song); }, "move song");
    actions.remove = itemHandlerTask(guard, [song](LibraryScreen& s) { return s.deleteTrack(song); }, "delete song");
    return actions;
}

// Works as trackActionsFor does, but sets both flags before the null check, so a missing folder
// still yields a valid set that offers nothing.
LibraryFolderActions LibraryScreen::folderActionsFor(const protocol::Ptr<protocol::Folder>& folder)
{
    LibraryFolderActions actions;
    actions.inRoom = inRoom();
    actions.ownLibrary = showsOwnLibrary();
    if (!folder)
        return actions;
    QPointer<LibraryScreen> guard(this);
    // Captures the id alone, unlike the callbacks below that keep the folder itself, because
    // openFolder needs no more than that.
    actions.open = [guard, id = folder->id()](const std::optional<QRectF>& origin) {
        if (guard)
            guard->openFolder(id, origin);
    };
    actions.copyTo = copyHandler(*this, {LibraryDragPayload::Kind::folder, folder->id()});
    actions.rename = itemHandlerTask(guard, [folder](LibraryScreen& s) { return s.renameFolder(folder); }, "rename folder");
    actions.move = itemHandlerTask(guard, [folder](LibraryScreen& s) { return s.moveFolderMenu(folder); }, "move folder");
    actions.remove = itemHandlerTask(guard, [folder](LibraryScreen& s) { return s.deleteFolder(folder); }, "delete folder");
    actions.targetBpm = itemHandlerTask(guard, [folder](LibraryScreen& s) { return setFolderTargetBpm(s, folder); }, "folder target tempo");
    // Without a picker the art cannot be customized, so the callback stays empty. The lambda holds
    // the picker as a plain pointer that the guard on the screen does not cover, so the picker
    // must live as long as the callback can run.
    if (ui::FilePicker* picker = m_in.filePicker)
        actions.customizeArt = itemHandlerTask(
            guard, [folder, picker](LibraryScreen& s) { return customizeFolderArt(s, *picker, folder); }, "folder art");
    actions.share = itemHandlerTask(guard, [folder](LibraryScreen& s) { return setFolderShare(s, folder); }, "share folder");
    actions.reanalyzeBpm = itemHandlerTask(guard, [folder](LibraryScreen& s) { return s.reanalyzeFolderBpm(folder); }, "re-analyse folder");
    if (folder->lockedSource())
        actions.syncNow = itemHandlerTask(guard, [folder](LibraryScreen& s) { return s.syncFolder(folder); }, "sync folder");
    // Tests the flag stored above rather than asking again, so the queue callbacks and `inRoom`
    // cannot disagree within one set.
    if (actions.inRoom) {
        actions.addAllToQueue = [guard, folder](const std::optional<QRectF>& origin) {
            if (guard)
                guard->addFolderToQueue(folder, origin);
        };
        actions.playRandomNext = [guard, folder] {
            if (guard)
                guard->playRandomNext(folder);
        };
    }
    return actions;
}

// Returns true only when the add was sent. The room is asked for again here because it may have
// closed since the callback was made.
bool LibraryScreen::addToQueue(const protocol::Ptr<protocol::Track>& song)
{
    if (!song || !m_actions->requireRoom())
        return false;
    if (m_actions->addTracksToQueue({song}).sent)
        return true;
    // Shown only for an add that was tried and not sent; a missing song or room returns earlier
    // without this notice.
    ui::showRoomChangeNotSaved(this);
    return false;
}

// Starts the operation and returns at once, so the caller learns nothing of its outcome, unlike
// with addToQueue.
void LibraryScreen::playTrackNext(const protocol::Ptr<protocol::Track>& song)
{
    if (!song)
        return;
    // The operation checks for a room itself and polls the queue on its own.
    startDetached(m_actions->playTrackNext(song), QStringLiteral("play next"));
}

void LibraryScreen::toggleSelected(const std::string& songId)
{
    m_selection.toggle(songId);
}

// Shows the new order right after a drop, before the library confirms it. Without a library on
// view or a service nothing is held, since no updated library could be expected to replace the
// order.
void LibraryScreen::holdReorderedOrder(const std::vector<std::string>& ids, int from, int to, bool folders)
{
    if (!m_viewLibrary || !m_actions->hasService())
        return;
    std::optional<std::vector<std::string>> order = reorderedIds(ids, from, to);
    // No order from reorderedIds means nothing to hold: an order held earlier stays as it is and
    // the view is not rebuilt.
    if (!order)
        return;
    // The library is stored along with the ids so that the order stays tied to the one it was made
    // from. A second reorder replaces the first, as there is a single held order for both
    // sections.
    m_heldOrder = HeldOrder{.library = m_viewLibrary, .folders = folders, .ids = std::move(*order)};
    // Must follow the assignment, so that the rebuild already finds the held order.
    build();
}

} // namespace fc::screens
