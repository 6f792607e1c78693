// The screen's library-wide handlers: a new folder, re-analysing every tempo, selection mode and its
// bulk actions, and the random song of a folder or of the whole library.
#include "screens/library/library_screen.h"

namespace fc::screens {

QCoro::Task<> LibraryScreen::createFolderDialog()
{
    co_return;
}

QCoro::Task<> LibraryScreen::reanalyzeBpm()
{
    co_return;
}

void LibraryScreen::enterSelection()
{
    m_selection.enter();
}

void LibraryScreen::exitSelection()
{
    m_selection.exit();
}

void LibraryScreen::toggleSelectAllVisible(const protocol::PtrList<protocol::Track>& shown)
{
    std::vector<std::string> ids;
    ids.reserve(shown.size());
    for (const auto& song : shown)
        if (song)
            ids.push_back(song->id());
    m_selection.toggleAll(ids);
}

protocol::PtrList<protocol::Track> LibraryScreen::selectedTracks() const
{
    return m_selection.resolve(m_library.get());
}

void LibraryScreen::bulkAddToQueue() {}

QCoro::Task<> LibraryScreen::bulkMoveSelected()
{
    co_return;
}

QCoro::Task<> LibraryScreen::bulkDelete()
{
    co_return;
}

void LibraryScreen::playRandomNext(const protocol::Ptr<protocol::Folder>&) {}

void LibraryScreen::addRandom(const protocol::Ptr<protocol::Folder>&) {}

std::function<QWidget*(bool compact, QWidget* parent)> LibraryScreen::randomSongButton()
{
    return {};
}

} // namespace fc::screens
