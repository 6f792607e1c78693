// The screen's handlers behind a row's or tile's own controls: open a folder, queue a song or play
// it next, toggle it in selection mode, and hold a reordered section's order until the library
// that carries the new sort orders arrives.
#include "screens/library/library_screen.h"

#include "ui/overlays/notices.h"
#include "util/detached_task.h"

namespace fc::screens {

LibraryTrackActions LibraryScreen::trackActionsFor(const protocol::Ptr<protocol::Track>& song)
{
    LibraryTrackActions actions;
    if (!song || !inRoom())
        return actions;
    QPointer<LibraryScreen> guard(this);
    actions.addToQueue = [guard, song] { return guard && guard->addToQueue(song); };
    actions.playNext = [guard, song] {
        if (guard)
            guard->playTrackNext(song);
    };
    return actions;
}

LibraryFolderActions LibraryScreen::folderActionsFor(const protocol::Ptr<protocol::Folder>& folder)
{
    LibraryFolderActions actions;
    actions.inRoom = inRoom();
    if (!folder)
        return actions;
    actions.open = [guard = QPointer<LibraryScreen>(this), id = folder->id()](const std::optional<QRectF>& origin) {
        if (guard)
            guard->openFolder(id, origin);
    };
    return actions;
}

bool LibraryScreen::addToQueue(const protocol::Ptr<protocol::Track>& song)
{
    if (!song || !m_actions->requireRoom())
        return false;
    if (m_actions->addTracksToQueue({song}).sent)
        return true;
    ui::showRoomChangeNotSaved(this);
    return false;
}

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

void LibraryScreen::holdReorderedOrder(const std::vector<std::string>& ids, int from, int to, bool folders)
{
    if (!m_viewLibrary || !m_actions->hasService())
        return;
    std::optional<std::vector<std::string>> order = reorderedIds(ids, from, to);
    if (!order)
        return;
    m_heldOrder = HeldOrder{.library = m_viewLibrary, .folders = folders, .ids = std::move(*order)};
    build();
}

} // namespace fc::screens
