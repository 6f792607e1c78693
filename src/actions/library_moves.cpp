// LibraryActions: optimistic moves and reorders, and the syncs of source-locked folders.
#include "actions/library_actions.h"

#include "l10n/app_localizations.h"
#include "util/detached_task.h"
#include "util/library/reorder_sort.h"
#include "util/library/track_ext.h"

#include <map>
#include <memory>
#include <set>

namespace fc {

namespace {

// The task's completion, its value dropped: a write's request answers with the entry written, which
// the server's next library state brings anyway.
template <class R>
QCoro::Task<> completion(QCoro::Task<R> task)
{
    // The task is taken by value, so the coroutine owns it until it finishes. An exception from
    // the request passes through unchanged, which is how sendOneByOne learns that a write failed.
    co_await std::move(task);
}

// Sends one write after the other, all of them even after a failure; the first failure is rethrown
// at the end, so it is reported once. The ids whose writes failed go into `failed`.
template <class Write>
QCoro::Task<> sendOneByOne(std::vector<Write> writes, std::shared_ptr<LibraryApi> service,
                           std::shared_ptr<std::set<std::string>> failed)
{
    // The writes and the service are parameters by value and so live in this coroutine's frame.
    // They stay valid across every wait below, even when the caller's own copies are gone.
    std::exception_ptr first;
    for (const Write& write : writes) {
        try {
            // The request only starts once the write before it has finished, so the server gets
            // the writes in list order.
            QCoro::Task<> sending = write.request(*service);
            co_await std::move(sending);
        } catch (...) {
            failed->insert(write.id);
            if (!first)
                first = std::current_exception();
        }
    }
    // Rethrown only after the loop, so `failed` already holds the id of every failed write when
    // the caller sees the exception.
    if (first)
        std::rethrow_exception(first);
}

// The entries of a list with these ids.
template <class T>
std::map<std::string, protocol::Ptr<T>> entriesWith(const protocol::PtrList<T>& list, const std::set<std::string>& ids)
{
    // The map shares the list's entries instead of copying them, so restoreFailed can later tell
    // by pointer whether an entry is still the same one. Ids that the list lacks are simply
    // missing from the result, and if an id occurs twice the first entry wins.
    std::map<std::string, protocol::Ptr<T>> found;
    for (const protocol::Ptr<T>& entry : list) {
        if (ids.count(entry->id()))
            found.emplace(entry->id(), entry);
    }
    return found;
}


using protocol::Folder;
using protocol::Library;
using protocol::Ptr;
using protocol::Track;
using Text = l10n::AppLocalizations;

// A copy of the folder with another parent and sort order, every other field kept.
Ptr<Folder> folderWith(const Folder& folder, std::optional<std::string> parentId, double sortOrder)
{
    // Entries are shared as const, so a change is made on a copy of the fields and wrapped in a
    // new object. Whoever still holds the old folder sees no change.
    Folder::Fields fields = folder.fields();
    fields.parentId = std::move(parentId);
    fields.sortOrder = sortOrder;
    return std::make_shared<const Folder>(Folder(std::move(fields)));
}

// A library edit that replaces every entry with the id by its edited copy.
template <class T, class Edit>
protocol::PtrList<T> replaced(const protocol::PtrList<T>& list, const std::string& id, const Edit& edit)
{
    // Untouched entries keep their old pointers, so only the edited one is allocated anew. An id
    // that is not in the list gives back an equal list.
    protocol::PtrList<T> out;
    out.reserve(list.size());
    for (const Ptr<T>& entry : list)
        out.push_back(entry->id() == id ? edit(*entry) : entry);
    return out;
}

// No folder becomes an explicit `cleared`, which asks for the top level. That differs from leaving
// the field out of the update, as the sort order writes do, where the place is not mentioned.
TriState<std::string> placeOf(const std::optional<std::string>& folderId)
{
    return folderId ? TriState<std::string>(*folderId) : TriState<std::string>(cleared);
}

// The sort orders of a shown list, the moved entry's index in it, and the (id, order) changes that
// put the entry at `to`: its new order alone, or a renumbering when no order fits between its new
// neighbours. Empty when the entry is not in the list or keeps its place.
template <class T>
std::vector<std::pair<std::string, double>> reorderChanges(const T& moved, const protocol::PtrList<T>& shown, int to)
{
    // Orders are collected in shown order, so an index into `orders` is also an index into
    // `shown`.
    std::vector<double> orders;
    orders.reserve(shown.size());
    int from = -1;
    for (const Ptr<T>& entry : shown) {
        // Read before the entry's own order is appended, so the size equals its index: for the
        // third entry two orders are already in, and `from` is 2. It stays -1 when the entry is
        // not shown, and a repeated id keeps its first index.
        if (from < 0 && entry->id() == moved.id())
            from = int(orders.size());
        orders.push_back(entry->sortOrder());
    }
    // The common case is a single change, and so a single write to the server.
    if (const std::optional<double> order = reorderSortOrder(from, orders, to))
        return {{moved.id(), *order}};
    // Renumbering answers with indexes into the shown list, which are turned back into ids here.
    // With nothing to renumber the result is empty, and the reorder methods then stop before any
    // local change or write.
    std::vector<std::pair<std::string, double>> changes;
    for (const auto& [index, order] : renumberedSortOrders(from, orders, to))
        changes.emplace_back(shown[std::size_t(index)]->id(), order);
    return changes;
}

} // namespace

// ---- local patches --------------------------------------------------------------------------------

void LibraryActions::patchTrack(const std::string& songId, const TrackEdit& edit)
{
    // An owner here means the library on view is a peer's, so the edit goes into that copy and the
    // own library stays as it is.
    const std::optional<std::string> owner = peerOwner();
    if (!owner) {
        m_in.library.patchTrack(songId, edit);
        return;
    }
    // The id and the edit are captured by value, so the lambda does not depend on the caller's
    // references. It builds a new library in which only the track list differs.
    m_in.viewedLibrary.patchPeerLibrary(*owner, [songId, edit](const Library& library) {
        Library::Fields fields = library.fields();
        fields.tracks = replaced(fields.tracks, songId, edit);
        return std::make_shared<const Library>(Library(std::move(fields)));
    });
}

// Works as patchTrack does, on the folder list: the own library without a peer owner, otherwise
// the peer's copy.
void LibraryActions::patchFolder(const std::string& folderId, const FolderEdit& edit)
{
    const std::optional<std::string> owner = peerOwner();
    if (!owner) {
        m_in.library.patchFolder(folderId, edit);
        return;
    }
    m_in.viewedLibrary.patchPeerLibrary(*owner, [folderId, edit](const Library& library) {
        Library::Fields fields = library.fields();
        fields.folders = replaced(fields.folders, folderId, edit);
        return std::make_shared<const Library>(Library(std::move(fields)));
    });
}

// ---- the own library's patches and their failures ----------------------------------------------

// The own library is not re-read after a write (it arrives whole only with the connection), so an
// entry whose write the server refused goes back to what it was; the server's orders and places
// stay what later moves compute from. An entry the server's state replaced since stays as sent.
LibraryActions::OwnPatch LibraryActions::beginOwnPatch(std::set<std::string> trackIds, std::set<std::string> folderIds) const
{
    // Has to run before the edits, as it saves the entries they are about to replace. For a peer's
    // library, or with no own library loaded, the patch stays empty, and restoreFailed then finds
    // nothing to put back.
    OwnPatch patch;
    const auto& library = m_in.library.value();
    if (peerOwner() || !library)
        return patch;
    patch.trackIds = std::move(trackIds);
    patch.folderIds = std::move(folderIds);
    patch.tracksBefore = entriesWith(library->tracks(), patch.trackIds);
    patch.foldersBefore = entriesWith(library->folders(), patch.folderIds);
    return patch;
}

// Has to run right after the edits, before anything is awaited. A server state arriving in between
// would otherwise be recorded as our own edit, and a failure would then overwrite it. An empty
// patch stays empty, since it has no ids to look up.
void LibraryActions::notePatched(OwnPatch& patch) const
{
    if (const auto& library = m_in.library.value()) {
        patch.tracksAfter = entriesWith(library->tracks(), patch.trackIds);
        patch.foldersAfter = entriesWith(library->folders(), patch.folderIds);
    }
}

void LibraryActions::restoreFailed(const OwnPatch& patch, const std::set<std::string>& failed)
{
    // The library is read again here, because it may have been replaced or dropped while the
    // writes were under way.
    const auto& library = m_in.library.value();
    if (failed.empty() || !library || m_disposed)
        return;
    // Only failed ids are looked up, so entries whose writes went through are missing from these
    // maps and the loops below skip them.
    const auto tracksNow = entriesWith(library->tracks(), failed);
    const auto foldersNow = entriesWith(library->folders(), failed);
    for (const auto& [id, before] : patch.tracksBefore) {
        // Pointers are compared, not contents: an entry goes back only while the list still holds
        // the very object this patch put there. Say a song at order 1 is moved to 5 and then to 7
        // before the first write fails. The list now holds the copy made for 7, so the first
        // failure leaves it alone.
        const auto now = tracksNow.find(id), after = patch.tracksAfter.find(id);
        // The edit ignores the entry it is given and hands back the saved one, so every field
        // returns to its earlier value at once.
        if (now != tracksNow.end() && after != patch.tracksAfter.end() && now->second == after->second)
            m_in.library.patchTrack(id, [before = before](const Track&) { return before; });
    }
    // Folders follow the same rule as tracks. A patch made by sendOptimistically fills only one of
    // the two maps, so one of these loops has nothing to do.
    for (const auto& [id, before] : patch.foldersBefore) {
        const auto now = foldersNow.find(id), after = patch.foldersAfter.find(id);
        if (now != foldersNow.end() && after != patch.foldersAfter.end() && now->second == after->second)
            m_in.library.patchFolder(id, [before = before](const Folder&) { return before; });
    }
}

// ---- sending --------------------------------------------------------------------------------------

// Change locally, send, put back what failed: the one shape of every optimistic write.
template <class T>
QCoro::Task<> LibraryActions::sendOptimistically(std::vector<EntryWrite<T>> writes)
{
    // Without a service nothing is changed locally either, so the screen never shows a move that
    // had no chance of being sent.
    std::shared_ptr<LibraryApi> service = api();
    if (!service || writes.empty())
        co_return;
    // This object can be destroyed while the writes are awaited, so it is only touched through
    // this pointer afterwards.
    QPointer<LibraryActions> self(this);
    std::set<std::string> ids;
    for (const EntryWrite<T>& write : writes)
        ids.insert(write.id);
    // Known at compile time, so the `if constexpr` below compiles only the patch call that fits
    // the entry type.
    constexpr bool songs = std::is_same_v<T, Track>;
    // Only the chosen branch is evaluated, so `ids` is moved from once.
    OwnPatch patch = songs ? beginOwnPatch(std::move(ids), {}) : beginOwnPatch({}, std::move(ids));
    // All edits are applied before the first request goes out, so a renumbering of many entries
    // shows its final order at once instead of step by step.
    for (const EntryWrite<T>& write : writes) {
        if constexpr (songs)
            patchTrack(write.id, write.edit);
        else
            patchFolder(write.id, write.edit);
    }
    notePatched(patch);
    // Shared, because the body fills the set while this coroutine reads it after the wait.
    auto failed = std::make_shared<std::set<std::string>>();
    // The lambda only forwards to sendOneByOne, which takes its arguments by value. The running
    // coroutine therefore never reads the lambda's captures.
    Body body = [writes = std::move(writes), service, failed] { return sendOneByOne(writes, service, failed); };
    co_await quiet(std::move(body));
    if (self)
        self->restoreFailed(patch, *failed);
}

// Not a coroutine itself: it builds one write and returns the task of sendOptimistically. The edit
// and the request describe the same change, once for the local copy and once for the server, and
// must stay in step.
QCoro::Task<> LibraryActions::sendTrackFolder(std::string songId, std::optional<std::string> folderId)
{
    std::vector<EntryWrite<Track>> writes{{
        .id = songId,
        .edit = [folderId](const Track& song) { return TrackCommon::copyCommon(song, TrackCommon::FolderChange{folderId}); },
        .request = [songId, folderId](LibraryApi& service) {
            // Only the folder is named in the update, so the song's sort order is not part of the
            // write.
            return completion(service.updateTrack(QString::fromStdString(songId), TrackUpdate{.folderId = placeOf(folderId)}));
        },
    }};
    return sendOptimistically(std::move(writes));
}

// The folder counterpart of sendTrackFolder. The local copy passes the present sort order through,
// matching a request that names only the parent.
QCoro::Task<> LibraryActions::sendFolderParent(std::string folderId, std::optional<std::string> parentId)
{
    std::vector<EntryWrite<Folder>> writes{{
        .id = folderId,
        .edit = [parentId](const Folder& folder) { return folderWith(folder, parentId, folder.sortOrder()); },
        .request = [folderId, parentId](LibraryApi& service) {
            return completion(service.updateFolder(QString::fromStdString(folderId), FolderUpdate{.parentId = placeOf(parentId)}));
        },
    }};
    return sendOptimistically(std::move(writes));
}

// One write per entry, since a renumbering can touch several. Each has its own id, so if the third
// of five fails, only that song goes back to its old order.
QCoro::Task<> LibraryActions::sendTrackOrders(std::vector<std::pair<std::string, double>> orders)
{
    std::vector<EntryWrite<Track>> writes;
    for (const auto& [songId, order] : orders) {
        // The lambdas outlive this loop pass, so each takes its own copy of the id and the order.
        writes.push_back({.id = songId,
                          .edit = [order = order](const Track& song) { return TrackCommon::copyCommon(song, std::nullopt, order); },
                          .request = [songId = songId, order = order](LibraryApi& service) {
                              return completion(service.updateTrack(QString::fromStdString(songId), TrackUpdate{.sortOrder = order}));
                          }});
    }
    return sendOptimistically(std::move(writes));
}

// As sendTrackOrders, but the local copy has to hand the folder's present parent through, because
// folderWith sets both values.
QCoro::Task<> LibraryActions::sendFolderOrders(std::vector<std::pair<std::string, double>> orders)
{
    std::vector<EntryWrite<Folder>> writes;
    for (const auto& [folderId, order] : orders) {
        writes.push_back({.id = folderId,
                          .edit = [order = order](const Folder& folder) { return folderWith(folder, folder.parentId(), order); },
                          .request = [folderId = folderId, order = order](LibraryApi& service) {
                              return completion(service.updateFolder(QString::fromStdString(folderId), FolderUpdate{.sortOrder = order}));
                          }});
    }
    return sendOptimistically(std::move(writes));
}

// ---- moves ----------------------------------------------------------------------------------------

QCoro::Task<> LibraryActions::moveTrackToAncestor(std::string songId, std::optional<std::string> folderId)
{
    // The target is known only by id, so its lock is looked up in the own library. Without a
    // folder the song goes to the top level, which has no lock to check.
    if (!api() || (folderId && isFolderLocked(*folderId)))
        co_return;
    co_await sendTrackFolder(std::move(songId), std::move(folderId));
}

QCoro::Task<> LibraryActions::moveFolderToAncestor(std::string folderId, std::optional<std::string> parentId)
{
    // The last test keeps a folder from becoming its own parent. A missing parentId never equals
    // an id, so a move to the top level passes it.
    if (!api() || (parentId && isFolderLocked(*parentId)) || folderId == parentId)
        co_return;
    co_await sendFolderParent(std::move(folderId), std::move(parentId));
}

QCoro::Task<> LibraryActions::moveTrackInto(std::string songId, Ptr<Folder> target)
{
    // The target comes as an entry, so its lock is read from it directly and no lookup in the own
    // library is needed.
    if (!api() || !target || target->lockedSource())
        co_return;
    co_await sendTrackFolder(std::move(songId), target->id());
}

QCoro::Task<> LibraryActions::moveFolderInto(std::string folderId, Ptr<Folder> target)
{
    // Adds the self test to the checks of moveTrackInto: a folder dropped on itself stays where it
    // is.
    if (!api() || !target || target->lockedSource() || folderId == target->id())
        co_return;
    co_await sendFolderParent(std::move(folderId), target->id());
}

QCoro::Task<> LibraryActions::reorderTrack(Ptr<Track> song, TrackList shown, int newIndex)
{
    if (!song)
        co_return;
    // The index counts within the list as shown, so that same list has to supply the orders. An
    // empty result means the song keeps its place, and nothing is sent.
    std::vector<std::pair<std::string, double>> changes = reorderChanges(*song, shown, newIndex);
    if (changes.empty() || !api())
        co_return;
    co_await sendTrackOrders(std::move(changes));
}

QCoro::Task<> LibraryActions::reorderFolder(Ptr<Folder> folder, FolderList siblings, int newIndex)
{
    if (!folder)
        co_return;
    // The same steps as in reorderTrack, with the sibling folders as the list the index refers to.
    std::vector<std::pair<std::string, double>> changes = reorderChanges(*folder, siblings, newIndex);
    if (changes.empty() || !api())
        co_return;
    co_await sendFolderOrders(std::move(changes));
}

// ---- source-locked folders ------------------------------------------------------------------------

const Folder* LibraryActions::ownFolder(const std::string& folderId) const
{
    // The pointer returned belongs to the library's current value. Use it before the next wait or
    // library change, and don't store it.
    const auto& library = m_in.library.value();
    if (!library)
        return nullptr;
    for (const auto& folder : library->folders()) {
        if (folder->id() == folderId)
            return folder.get();
    }
    return nullptr;
}

bool LibraryActions::isFolderLocked(const std::string& folderId) const
{
    // A folder the own library does not have counts as unlocked.
    const Folder* folder = ownFolder(folderId);
    return folder && folder->lockedSource().has_value();
}

QCoro::Task<FolderSyncOutcome> LibraryActions::syncFolder(Ptr<Folder> folder)
{
    std::shared_ptr<LibraryApi> service = api();
    if (!service || !folder)
        co_return FolderSyncOutcome::skipped;
    // The awaited sync may outlast this object, so progress and m_synced are reached only through
    // `self` afterwards.
    QPointer<LibraryActions> self(this);
    const std::string folderId = folder->id();
    beginProgress(Text::syncingFolder(QString::fromStdString(folder->name())));
    // Stays empty when the request throws, which is how the steps below tell a failure from an
    // answer.
    std::optional<FolderSyncResult> result;
    try {
        const QString id = QString::fromStdString(folderId);
        result = co_await service->syncFolder(id);
    } catch (...) {
        // The library screen tells the user; the controller reports nothing.
    }
    // Noted for any answer, "unavailable" included, so maybeSyncOnOpen does not sync the folder
    // again.
    if (self && result)
        self->m_synced.insert(folderId);
    // Placed after the try block so that success and failure both end the progress begun above.
    if (self)
        self->endProgress();
    if (!result)
        co_return FolderSyncOutcome::failed;
    co_return result->state == QLatin1String("unavailable") ? FolderSyncOutcome::unavailable : FolderSyncOutcome::ok;
}

// Syncs a locked folder when it is opened, unless a sync is already running, was already noted in
// m_synced, or is recent enough by the folder's own time stamp.
void LibraryActions::maybeSyncOnOpen(const std::string& folderId)
{
    std::shared_ptr<LibraryApi> service = api();
    if (!service)
        return;
    const Folder* folder = ownFolder(folderId);
    if (!folder || !folder->lockedSource() || folder->syncState() == protocol::FolderSyncState::syncing)
        return;
    if (m_synced.count(folderId))
        return;
    // A folder without a time stamp has never been synced as far as the library knows, so it goes
    // on to the sync.
    if (folder->syncedAt() && m_in.clock.wallMs() - *folder->syncedAt() <= kSyncOnOpenAgeMs)
        return;
    // Noted before the task starts, not when it ends, so opening the folder again meanwhile does
    // not start a second sync.
    m_synced.insert(folderId);
    startDetached(syncInBackground(QPointer<LibraryActions>(this), std::move(service), folderId),
                  QStringLiteral("folder sync on open"));
}

// Takes a guarded pointer, the service and the id by value, so the detached task can finish even
// if the actions object is gone.
QCoro::Task<> LibraryActions::syncInBackground(QPointer<LibraryActions> self, std::shared_ptr<LibraryApi> service,
                                               std::string folderId)
{
    bool failed = false;
    try {
        const QString id = QString::fromStdString(folderId);
        // The answer is dropped: any reply counts as done, and only an exception makes the folder
        // eligible again.
        co_await service->syncFolder(id);
    } catch (...) {
        failed = true;
    }
    // A failed sync lets the next opening try again.
    if (failed && self)
        self->m_synced.erase(folderId);
}

} // namespace fc
