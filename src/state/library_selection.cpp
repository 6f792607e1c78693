/*
 * Keeps the selected ids twice, in a list for their order and in a hash set for quick lookup; add,
 * remove and clearIds make every change to them and keep both in step. The public calls build on
 * these silent helpers and emit changed themselves, so changing many songs notifies once.
 */
#include "state/library_selection.h"

#include "state/library_bulk_result.h"

#include <algorithm>

namespace fc {

LibrarySelection::LibrarySelection(QObject* parent)
    : QObject(parent)
{
}

void LibrarySelection::enter()
{
    if (m_active)
        return;
    m_active = true;
    emit changed();
}

void LibrarySelection::exit()
{
    m_active = false;
    clearIds();
    emit changed();
}

void LibrarySelection::toggle(const std::string& songId)
{
    if (contains(songId))
        remove(songId);
    else
        add(songId);
    emit changed();
}

void LibrarySelection::toggleAll(const std::vector<std::string>& songIds)
{
    // Decided before the loop, since the loop changes what contains answers. With a selected, the
    // list a, b first adds b; a second call removes both.
    const bool allSelected =
        std::all_of(songIds.begin(), songIds.end(), [this](const std::string& id) { return contains(id); });
    for (const auto& id : songIds) {
        if (allSelected)
            remove(id);
        else
            add(id);
    }
    emit changed();
}

protocol::PtrList<protocol::Track> LibrarySelection::resolve(const protocol::Library* library) const
{
    protocol::PtrList<protocol::Track> songs;
    if (!library)
        return songs;
    for (const auto& track : library->tracks()) {
        if (contains(track->id()))
            songs.push_back(track);
    }
    return songs;
}

void LibrarySelection::settle(const LibraryBulkResult& result)
{
    if (result.failed().empty()) {
        exit();
        return;
    }
    clearIds();
    for (const auto& track : result.failed())
        add(track->id());
    emit changed();
}

void LibrarySelection::add(const std::string& songId)
{
    // A repeated id fails the insert, so it is listed once and keeps its first place.
    if (m_lookup.insert(songId).second)
        m_ids.push_back(songId);
}

void LibrarySelection::remove(const std::string& songId)
{
    if (m_lookup.erase(songId) > 0)
        m_ids.erase(std::find(m_ids.begin(), m_ids.end(), songId));
}

void LibrarySelection::clearIds()
{
    m_ids.clear();
    m_lookup.clear();
}

} // namespace fc
