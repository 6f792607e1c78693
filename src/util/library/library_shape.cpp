#include "util/library/library_shape.h"

#include <string_view>
#include <vector>

namespace fc {

using protocol::Folder;
using protocol::Ptr;
using protocol::PtrList;
using protocol::Track;

namespace {

// Whether `records` has the ids of `kept` (a list with one record per id) in the same places: then
// it too has one record per id and no null record. A pointer comparison settles the records that
// did not change, so a library value that differs from the last one in a few records is checked
// without hashing every id.
template <class T>
bool sameIdsAs(const PtrList<T>& records, const PtrList<T>& kept)
{
    if (records.size() != kept.size())
        return false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] == kept[i])
            continue;
        if (!records[i] || records[i]->id() != kept[i]->id())
            return false;
    }
    return true;
}

// One record per id, the later one, keeping the library's order of the records kept.
template <class T>
PtrList<T> laterOfEachId(const PtrList<T>& records, const PtrList<T>* previous)
{
    if (previous && sameIdsAs(records, *previous))
        return records;
    std::unordered_map<std::string_view, std::size_t> last;
    last.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i])
            last[records[i]->id()] = i;
    if (last.size() == records.size())
        return records; // no shared ids and no null records
    PtrList<T> kept;
    kept.reserve(last.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i] && last[records[i]->id()] == i)
            kept.push_back(records[i]);
    return kept;
}

// Whether `folders`, with the ids of `kept` in the same places, gives each folder the parent it
// has in `kept`.
bool sameParentsAs(const PtrList<Folder>& folders, const PtrList<Folder>& kept)
{
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i] != kept[i] && folders[i]->parentId() != kept[i]->parentId())
            return false;
    }
    return true;
}

} // namespace

LibraryShape::LibraryShape(const protocol::Library& library, const LibraryShape* previous)
    : LibraryShape(library.folders(), library.tracks(), previous)
{
}

LibraryShape::LibraryShape(const PtrList<Folder>& folders, const PtrList<Track>& tracks, const LibraryShape* previous)
{
    const bool sameFolderIds = previous && sameIdsAs(folders, previous->m_folders);
    m_folders = sameFolderIds ? folders : laterOfEachId<Folder>(folders, nullptr);
    if (previous && tracks == *previous->m_tracks)
        m_tracks = previous->m_tracks; // the same records: no duplicate among them, as before
    else
        m_tracks = std::make_shared<const PtrList<Track>>(laterOfEachId(tracks, previous ? previous->m_tracks.get() : nullptr));
    m_tree = sameFolderIds && sameParentsAs(m_folders, previous->m_folders) ? previous->m_tree : makeTree();
}

std::shared_ptr<const LibraryShape::Tree> LibraryShape::makeTree() const
{
    auto tree = std::make_shared<Tree>();
    auto& byId = tree->byId;
    byId.reserve(m_folders.size());
    for (std::size_t i = 0; i < m_folders.size(); ++i)
        byId.emplace(m_folders[i]->id(), i);

    // Each folder's chain of parents is walked once: a chain that ends at a missing parent puts
    // only its last folder on top; a chain that comes back on itself puts every folder of the loop
    // on top, and the folders that led into the loop stay below the loop's folders.
    enum class State { unseen, walking, done };
    std::unordered_map<std::string_view, State> state;
    state.reserve(m_folders.size());
    std::vector<const Folder*> path;
    for (const auto& start : m_folders) {
        if (state[start->id()] != State::unseen)
            continue;
        path.clear();
        const Folder* at = start.get();
        while (true) {
            state[at->id()] = State::walking;
            path.push_back(at);
            const auto& parent = at->parentId();
            if (!parent) // the top level
                break;
            const auto found = byId.find(*parent);
            if (found == byId.end()) { // missing
                tree->onTop.insert(at->id());
                break;
            }
            const Folder* next = m_folders[found->second].get();
            const State seen = state[next->id()];
            if (seen == State::done)
                break;
            if (seen == State::walking) { // a loop: from `next` to `at` on the path
                bool inLoop = false;
                for (const Folder* member : path) {
                    inLoop = inLoop || member == next;
                    if (inLoop)
                        tree->onTop.insert(member->id());
                }
                break;
            }
            at = next;
        }
        for (const Folder* walked : path)
            state[walked->id()] = State::done;
    }
    return tree;
}

Ptr<Folder> LibraryShape::folder(const std::optional<std::string>& folderId) const
{
    if (!folderId)
        return nullptr;
    const auto found = m_tree->byId.find(*folderId);
    return found == m_tree->byId.end() ? nullptr : m_folders[found->second];
}

std::optional<std::string> LibraryShape::parentOf(const Folder& folder) const
{
    if (!folder.parentId() || m_tree->onTop.contains(folder.id()))
        return std::nullopt;
    return folder.parentId();
}

std::optional<std::string> LibraryShape::folderOf(const Track& song) const
{
    const auto& in = song.folderId();
    if (!in || !m_tree->byId.contains(*in))
        return std::nullopt;
    return in;
}

bool LibraryShape::showsFolderIn(const Folder& folder, const std::optional<std::string>& folderId) const
{
    const auto& parent = folder.parentId();
    if (folderId)
        return parent && *parent == *folderId && !m_tree->onTop.contains(folder.id());
    return !parent || m_tree->onTop.contains(folder.id());
}

bool LibraryShape::showsSongIn(const Track& song, const std::optional<std::string>& folderId) const
{
    const auto& in = song.folderId();
    if (folderId)
        return in && *in == *folderId && m_tree->byId.contains(*in);
    return !in || !m_tree->byId.contains(*in);
}

} // namespace fc
