/*
 * Answers questions about a library's folder tree: which folders lie below one, how many songs
 * they hold, and which path leads to a folder. Questions that go down the tree use walkDown, or,
 * for many counts at once, the two maps that FolderSongCounter fills in its constructor. Questions
 * that go up follow parent ids through a FoldersById index, collect the folders nearest first and
 * read them backwards for display. Ids are mostly handled as views of strings owned by the
 * folders, songs or arguments, so those must outlive the containers used here.
 */
#include "util/library/library_tree.h"

#include "l10n/app_localizations.h"
#include "util/library/bidi.h"

#include <algorithm>
#include <utility>

namespace fc {

namespace {

using protocol::Folder;
using protocol::Library;
using protocol::Track;

// Up to this many folder ids, a song's folder is compared with each in turn: cheaper than hashing
// it, and most folders have few folders below them.
constexpr std::size_t kLinearLookupLimit = 8;

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Goes by the record's dynamic type, so a song of another kind gives false.
bool isUpload(const Track& track)
{
    return dynamic_cast<const protocol::UploadTrack*>(&track) != nullptr;
}

// `start` and the folders below it, each once, `start` first. The ids point into the library.
// Walks one children index built in one pass over the folders, so the whole walk is linear.
std::vector<std::optional<std::string_view>> walkDown(const Library& library, std::optional<std::string_view> start)
{
    std::unordered_map<std::optional<std::string_view>, std::vector<std::string_view>> children;
    for (const auto& folder : library.folders()) {
        const auto& parent = folder->parentId();
        // Top-level folders are filed under nullopt, so a walk from nullopt needs no special case.
        // A folder whose parent id belongs to no folder is filed under that id, and a walk from
        // nullopt does not reach it.
        children[parent ? std::optional<std::string_view>(*parent) : std::nullopt].push_back(folder->id());
    }
    std::vector<std::optional<std::string_view>> found{start};
    std::unordered_set<std::optional<std::string_view>> seen{start};
    // `found` is both the result and the queue. The loop goes by index because appending can
    // reallocate the vector. With b and c in a, and d in b, it grows from [a] to [a, b, c] to [a,
    // b, c, d].
    for (std::size_t next = 0; next < found.size(); ++next) {
        const auto it = children.find(found[next]);
        if (it == children.end())
            continue;
        // With a and b as each other's parent, a walk from a adds b, then finds a already in
        // `seen` and ends.
        for (const std::string_view child : it->second) {
            if (seen.insert(child).second)
                found.emplace_back(child);
        }
    }
    return found;
}

// The view points at the caller's string, so `id` must outlive the result.
std::optional<std::string_view> viewOf(const std::optional<std::string>& id)
{
    return id ? std::optional<std::string_view>(*id) : std::nullopt;
}

} // namespace

std::unordered_set<std::optional<std::string>> descendantFolderIds(const Library& library,
                                                                   const std::optional<std::string>& folderId)
{
    std::unordered_set<std::optional<std::string>> ids;
    // The walk yields views; copying them into strings lets the returned set outlive the library.
    for (const auto& id : walkDown(library, viewOf(folderId))) {
        if (id)
            ids.emplace(std::string(*id));
        else
            ids.emplace(std::nullopt);
    }
    return ids;
}

std::unordered_set<std::string> subtreeIds(const Library& library, const std::string& folderId)
{
    std::unordered_set<std::string> ids;
    for (const auto& id : walkDown(library, folderId))
        ids.emplace(*id); // only the top level is none, and the walk starts below it
    return ids;
}

int countTracksInFolder(const Library& library, const std::optional<std::string>& folderId, bool uploadsOnly)
{
    const auto counted = [uploadsOnly](const Track& track) { return !uploadsOnly || isUpload(track); };
    int count = 0;
    // Needs no walk: songs whose folder id matches no folder are counted here too.
    if (!folderId) {
        for (const auto& track : library.tracks())
            count += counted(*track) ? 1 : 0;
        return count;
    }

    // The walk starts at a real id and adds only folder ids, so every entry has a value to
    // dereference below.
    const auto walked = walkDown(library, *folderId);
    std::vector<std::string_view> ids;
    ids.reserve(walked.size());
    for (const auto& id : walked)
        ids.push_back(*id);
    // Eight ids are still searched in turn, nine go into a set. Both branches test the folder
    // first and the song's kind last, so the cast runs only for songs inside the subtree.
    if (ids.size() <= kLinearLookupLimit) {
        for (const auto& track : library.tracks()) {
            const auto& in = track->folderId();
            if (in && std::find(ids.begin(), ids.end(), std::string_view(*in)) != ids.end() && counted(*track))
                ++count;
        }
        return count;
    }
    const std::unordered_set<std::string_view> set(ids.begin(), ids.end());
    for (const auto& track : library.tracks()) {
        const auto& in = track->folderId();
        if (in && set.count(*in) && counted(*track))
            ++count;
    }
    return count;
}

bool folderHoldsTracks(const Library& library, const std::optional<std::string>& folderId, bool uploadsOnly)
{
    const auto counted = [uploadsOnly](const Track& track) { return !uploadsOnly || isUpload(track); };
    const auto& tracks = library.tracks();
    if (!folderId)
        return std::any_of(tracks.begin(), tracks.end(), [&](const auto& track) { return counted(*track); });
    // Most dance folders hold songs themselves: one plain comparison per song finds them before
    // the children index is built.
    const std::string_view start(*folderId);
    const auto inStart = [&](const auto& track) {
        const auto& in = track->folderId();
        return in && std::string_view(*in) == start && counted(*track);
    };
    if (std::any_of(tracks.begin(), tracks.end(), inStart))
        return true;
    const auto walked = walkDown(library, start);
    // The start is always in the list, so a size of 1 means there are no folders below it, and its
    // own songs were ruled out above.
    if (walked.size() == 1)
        return false;
    std::vector<std::string_view> ids;
    ids.reserve(walked.size() - 1);
    // Begins at 1 to leave out the start folder, whose songs have just been checked.
    for (std::size_t i = 1; i < walked.size(); ++i)
        ids.push_back(*walked[i]);
    if (ids.size() <= kLinearLookupLimit) {
        return std::any_of(tracks.begin(), tracks.end(), [&](const auto& track) {
            const auto& in = track->folderId();
            return in && std::find(ids.begin(), ids.end(), std::string_view(*in)) != ids.end() && counted(*track);
        });
    }
    const std::unordered_set<std::string_view> set(ids.begin(), ids.end());
    return std::any_of(tracks.begin(), tracks.end(), [&](const auto& track) {
        const auto& in = track->folderId();
        return in && set.count(*in) && counted(*track);
    });
}

FolderSongCounter::FolderSongCounter(protocol::Ptr<Library> library, bool uploadsOnly)
    : m_library(std::move(library))
{
    // Without a library the total stays 0 and both maps stay empty, so count gives 0 and hasAny
    // gives false.
    if (!m_library)
        return;
    m_direct.reserve(m_library->folders().size() + 1);
    // Songs of one folder mostly come one after another: count a run of them and hash its folder
    // once, which spares hashing nearly every song's folder id.
    const std::string* runFolder = nullptr;
    int run = 0;
    for (const auto& track : m_library->tracks()) {
        // Skipped songs, and songs in no folder further down, leave the current run open: a, none,
        // a is still one run of two.
        if (uploadsOnly && !isUpload(*track))
            continue;
        // Counted before the folder is looked at, so that the total includes songs in no folder,
        // as count(none) requires.
        ++m_total;
        const auto& in = track->folderId();
        if (!in)
            continue;
        if (runFolder && *runFolder == *in) {
            ++run;
            continue;
        }
        // Adds rather than assigns, because a folder's songs may come in several runs: a, a, b, a
        // gives a 2 and later 1 more, 3 in all.
        if (runFolder)
            m_direct[*runFolder] += run;
        // Points into the song's own record, which m_library keeps alive; the keys of both maps
        // rely on that as well.
        runFolder = &*in;
        run = 1;
    }
    // The loop stores a run only when the next one starts, so the last run is still pending here.
    if (runFolder)
        m_direct[*runFolder] += run;
    // Top-level folders get no entry, since walk always starts at a real id and the whole library
    // is answered from m_total.
    for (const auto& folder : m_library->folders())
        if (const auto& parent = folder->parentId())
            m_children[*parent].push_back(folder->id());
}

int FolderSongCounter::count(const std::optional<std::string>& folderId) const
{
    if (!folderId)
        return m_total;
    return walk(*folderId, false);
}

bool FolderSongCounter::hasAny(const std::optional<std::string>& folderId) const
{
    if (!folderId)
        return m_total > 0;
    return walk(*folderId, true) > 0;
}

// With `stopAtFirst` the result is a partial count, good only for comparing with 0. Otherwise it
// adds up the direct counts of all folders reached, breadth first.
int FolderSongCounter::walk(std::string_view start, bool stopAtFirst) const
{
    // A folder holding songs itself answers a yes-or-no question without a walk.
    const auto own = m_direct.find(start);
    if (stopAtFirst && own != m_direct.end() && own->second > 0)
        return own->second;
    // Each folder once, so a parent loop ends.
    std::vector<std::string_view> found{start};
    std::unordered_set<std::string_view> seen{start};
    int count = 0;
    for (std::size_t next = 0; next < found.size(); ++next) {
        // A folder without counted songs has no entry, but its children must still be followed.
        if (const auto direct = m_direct.find(found[next]); direct != m_direct.end()) {
            count += direct->second;
            if (stopAtFirst && count > 0)
                return count;
        }
        const auto children = m_children.find(found[next]);
        if (children == m_children.end())
            continue;
        for (const std::string_view child : children->second)
            if (seen.insert(child).second)
                found.push_back(child);
    }
    return count;
}

protocol::PtrList<Track> pickerTracksAt(const Library& library, const std::optional<std::string>& folderId,
                                        const QString& filter, bool uploadsOnly)
{
    std::vector<std::pair<QString, protocol::Ptr<Track>>> keyed;
    for (const auto& track : library.tracks()) {
        // Two empty optionals compare equal, so a `folderId` of none picks the songs in no folder.
        // Songs in folders further down are not included.
        if (track->folderId() != folderId || (uploadsOnly && !isUpload(*track)))
            continue;
        if (!filter.isEmpty()) {
            // Title and artist are searched as one string, so a filter can span both: "sky ann"
            // finds "Blue Sky" by "Ann".
            const QString haystack = (text(track->title()) + QLatin1Char(' ') + text(track->artist().value_or(std::string())))
                                         .toLower();
            if (!haystack.contains(filter))
                continue;
        }
        // The lower-cased title is stored as the sort key, so it is made once per song and not at
        // each comparison.
        keyed.emplace_back(text(track->title()).toLower(), track);
    }
    // Compares by UTF-16 code unit and not by locale, so "é" sorts after "z".
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    protocol::PtrList<Track> tracks;
    tracks.reserve(keyed.size());
    for (auto& entry : keyed)
        tracks.push_back(std::move(entry.second));
    return tracks;
}

std::vector<PickerCrumb> pickerBreadcrumb(const Library& library, const std::optional<std::string>& scope)
{
    return pickerBreadcrumb(library.folders(), scope);
}

std::vector<PickerCrumb> pickerBreadcrumb(const protocol::PtrList<Folder>& folders, const std::optional<std::string>& scope)
{
    std::vector<PickerCrumb> crumbs{{std::nullopt, l10n::AppLocalizations::pickerLibraryName()}};
    if (!scope)
        return crumbs;
    const FoldersById index = foldersById(folders);
    std::vector<const Folder*> walked; // nearest first
    std::unordered_set<std::string_view> seen;
    std::optional<std::string_view> next = *scope;
    // The scope folder itself counts towards the limit, so at most kFolderWalkLimit crumbs follow
    // the library's.
    while (next && int(walked.size()) < kFolderWalkLimit) {
        const auto it = index.find(*next);
        // Stops at an unknown id or a repeated one, keeping the crumbs gathered so far.
        if (it == index.end() || !seen.insert(*next).second)
            break;
        walked.push_back(it->second);
        next = viewOf(it->second->parentId());
    }
    // For c in b in a, `walked` is [c, b, a], and the crumbs read library, a, b, c.
    for (auto it = walked.rbegin(); it != walked.rend(); ++it)
        crumbs.push_back({(*it)->id(), text((*it)->name())});
    return crumbs;
}

FoldersById foldersById(const protocol::PtrList<Folder>& folders)
{
    FoldersById index;
    index.reserve(folders.size());
    // For a repeated id the assignment replaces the pointer, but the key still views the first
    // folder's string, so both folders must stay alive.
    for (const auto& folder : folders)
        index[folder->id()] = folder.get();
    return index;
}

std::optional<QString> tooltipFor(const Folder& folder, const FoldersById& index)
{
    const QString name = text(folder.name());
    std::vector<const Folder*> ancestors; // nearest first
    // Starts with the folder's own id, so a folder that is its own parent counts as having no
    // ancestor.
    std::unordered_set<std::string_view> onPath{folder.id()};
    const Folder* current = &folder;
    // Only ancestors count towards the limit; the folder's own name is added on top of them.
    while (int(ancestors.size()) < kFolderWalkLimit && current->parentId()) {
        const auto it = index.find(*current->parentId());
        if (it == index.end() || !onPath.insert(it->second->id()).second)
            break;
        current = it->second;
        ancestors.push_back(current);
    }
    if (ancestors.empty()) {
        // A short name is all the chip has to say; a long one may be cut on the chip.
        if (name.size() > 20)
            return name;
        // A name of exactly 20 code units still ends here; 21 is the first length shown.
        return std::nullopt;
    }
    QString path;
    // For c in b in a this builds "a › b › ", and the folder's own name follows last. Each name is
    // isolated by itself, leaving the separators outside.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        path += isolatedRun(text((*it)->name())) + QStringLiteral(" \u203a ");
    return path + isolatedRun(name);
}

} // namespace fc
