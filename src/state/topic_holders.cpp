/*
 * Turns server messages and local edits into new immutable values and publishes them through
 * replace(). Library changes rebuild the record: applyDelta() uses merged(), the patch methods use
 * patched(), and both end in LibraryNotifier::set(), which hands the old record to a background
 * release. Untouched entries are shared by pointer between the old and new lists, so an edit
 * copies pointers, not records.
 */
#include "state/topic_holders.h"

#include "util/background_release.h"

#include <unordered_map>
#include <unordered_set>

namespace fc {

using protocol::Ptr;
using protocol::PtrList;

namespace {

// The library's entries with the delta applied: deleted ids dropped, an upserted id in the place of
// its current entry, new ids appended in delta order. An id upserted twice keeps its first position
// and its last record.
template <class R>
PtrList<R> merged(const PtrList<R>& current, const PtrList<R>& upserts, const std::vector<std::string>& deletes)
{
    PtrList<R> pending;
    std::unordered_map<std::string, std::size_t> pendingAt;
    for (const Ptr<R>& upsert : upserts) {
        // pendingAt maps an id to its index in pending. Upserts A1, B1, A2 therefore give pending
        // [A2, B1].
        const auto [at, inserted] = pendingAt.try_emplace(upsert->id(), pending.size());
        if (inserted)
            pending.push_back(upsert);
        else
            pending[at->second] = upsert;
    }
    // Deletes filter the current entries only, so an id that is both deleted and upserted loses
    // its old place and is appended at the end. Current [A, B, C] with upserts [C2, D] and deletes
    // [A] gives [B, C2, D].
    const std::unordered_set<std::string> deleted(deletes.begin(), deletes.end());
    std::vector<bool> taken(pending.size(), false);

    PtrList<R> out;
    out.reserve(current.size() + pending.size());
    for (const Ptr<R>& entry : current) {
        if (deleted.contains(entry->id()))
            continue;
        const auto at = pendingAt.find(entry->id());
        // The taken flag lets each upsert fill one place only, and shows the last loop which ones
        // are still to be appended.
        if (at != pendingAt.end() && !taken[at->second]) {
            taken[at->second] = true;
            out.push_back(pending[at->second]);
        } else {
            out.push_back(entry);
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (!taken[i])
            out.push_back(pending[i]);
    }
    return out;
}

// Copies the list, calling edit only for entries with the given id; without a match the result
// holds the same pointers.
template <class R>
PtrList<R> patched(const PtrList<R>& entries, const std::string& id, const std::function<Ptr<R>(const R&)>& edit)
{
    PtrList<R> out;
    out.reserve(entries.size());
    for (const Ptr<R>& entry : entries)
        out.push_back(entry->id() == id ? edit(*entry) : entry);
    return out;
}

} // namespace

void LibraryNotifier::set(Ptr<protocol::Library> library)
{
    // This reference keeps the old library alive through replace(), so overwriting the value there
    // does not free it on the calling thread.
    Ptr<protocol::Library> previous = value();
    RecordNotifier::set(std::move(library));
    releaseInBackground(std::move(previous));
}

void LibraryNotifier::applyDelta(const protocol::LibraryDelta& delta)
{
    // Refers to the held value itself. The new record is built completely from it before set()
    // replaces it.
    const Ptr<protocol::Library>& library = value();
    if (!library || delta.userId() != library->userId())
        return;
    set(std::make_shared<const protocol::Library>(protocol::Library::Fields{
        .userId = library->userId(),
        .folders = merged(library->folders(), delta.folderUpserts(), delta.folderDeletes()),
        .tracks = merged(library->tracks(), delta.trackUpserts(), delta.trackDeletes()),
    }));
}

void LibraryNotifier::patchTrack(const std::string& trackId, const std::function<Ptr<protocol::Track>(const protocol::Track&)>& edit)
{
    const Ptr<protocol::Library>& library = value();
    if (!library)
        return;
    set(std::make_shared<const protocol::Library>(protocol::Library::Fields{
        .userId = library->userId(),
        .folders = library->folders(),
        .tracks = patched(library->tracks(), trackId, edit),
    }));
}

void LibraryNotifier::patchFolder(const std::string& folderId, const std::function<Ptr<protocol::Folder>(const protocol::Folder&)>& edit)
{
    const Ptr<protocol::Library>& library = value();
    if (!library)
        return;
    set(std::make_shared<const protocol::Library>(protocol::Library::Fields{
        .userId = library->userId(),
        .folders = patched(library->folders(), folderId, edit),
        .tracks = library->tracks(),
    }));
}

PlanTemplatesLoadedNotifier::PlanTemplatesLoadedNotifier(QObject* parent)
    : ValueHolder(false, parent)
{
}

void RoundsNotifier::clear()
{
    // The list is emptied before the flag is reset, so watchers of the flag already find no
    // rounds.
    ListNotifier::clear();
    m_loaded.reset();
}

// Searches linearly and returns null when no round matches. The returned pointer shares ownership,
// so it stays valid after the list is replaced.
Ptr<protocol::RoundTemplate> RoundsNotifier::byId(const std::string& id) const
{
    for (const auto& round : list()) {
        if (round->id() == id)
            return round;
    }
    return nullptr;
}

void RoomPlaybackNotifier::apply(const protocol::RoomPlaybackState& state)
{
    // Stays empty when the message has no duration, which keeps an unknown length distinct from
    // zero.
    std::optional<std::chrono::milliseconds> duration;
    if (state.durationMs())
        duration = std::chrono::milliseconds(*state.durationMs());
    set(std::make_shared<const RoomPlaybackSnapshot>(RoomPlaybackSnapshot::Fields{
        .playing = state.playing(),
        .position = std::chrono::milliseconds(state.positionMs()),
        .duration = duration,
        .itemId = state.itemId(),
        .error = state.error(),
        .stalled = state.stalled(),
        .degraded = state.degraded(),
        .loading = state.loading(),
    }));
}

PlaybackCommandNotifier::PlaybackCommandNotifier(QObject* parent)
    : ValueHolder(nullptr, parent)
{
}

void PlaybackCommandNotifier::deliver(const protocol::PlaybackCommand& command)
{
    // replace() stores the event before it emits changed(), so a watcher reads this command from
    // value().
    replace(std::make_shared<const PlaybackCommandEvent>(PlaybackCommandEvent::Fields{
        .kind = std::string(protocol::toJson(command.kind())),
        .positionMs = command.positionMs(),
    }));
}

} // namespace fc
