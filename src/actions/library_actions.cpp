/*
 * Runs the user's library edits against the current library service and turns their outcome into a
 * status value and error messages. A single edit becomes a closure that runWith binds to the
 * service and hands to run, which marks the status busy, awaits the call, reports a failure and
 * refreshes a peer's library. Bulk edits go song by song through forEachTrack and return their
 * failures, while copies use quiet, which leaves the busy mark alone. The runners guard the object
 * with a QPointer, since it can be destroyed while a call is under way. The queries at the end
 * answer from held values without any request.
 */
#include "actions/library_actions.h"

#include "services/rest/humanize_error.h"
#include "services/account/sharing_api.h"

#include <unordered_set>
#include <vector>

namespace fc {

namespace {

using protocol::Folder;
using protocol::Library;
using protocol::Ptr;
using protocol::Track;

// Sets a status text to none (an absent change keeps it).
std::optional<std::optional<QString>> toNone()
{
    // in_place engages the outer optional around an empty inner one. A plain std::nullopt would
    // leave the outer one empty, which copyWith reads as no change.
    return std::optional<std::optional<QString>>(std::in_place);
}

// Lets calls with different result types share the one Task<> shape the runners take. Only the
// value is dropped: an exception still passes through the co_await to the runner.
template <class T>
QCoro::Task<> ignoreResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

std::optional<QString> qtext(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

// The parent or folder id of an edit: a folder, or cleared for the top level.
TriState<std::string> placeOf(const std::optional<std::string>& folderId)
{
    return folderId ? TriState<std::string>(*folderId) : TriState<std::string>(cleared);
}

// None becomes an explicit clear, so that it differs from a field the update does not mention.
template <class T>
TriState<T> valueOrCleared(const std::optional<T>& value)
{
    return value ? TriState<T>(*value) : TriState<T>(cleared);
}


// A call that changes one folder or one song, for runWith.
auto updatingFolder(std::string folderId, FolderUpdate update)
{
    // The closure owns the id and the update, because it is called only after the method that
    // built it has handed both over.
    return [folderId = std::move(folderId), update = std::move(update)](std::shared_ptr<LibraryApi> service) {
        return ignoreResult(service->updateFolder(QString::fromStdString(folderId), update));
    };
}

auto updatingTrack(std::string songId, TrackUpdate update)
{
    return [songId = std::move(songId), update = std::move(update)](std::shared_ptr<LibraryApi> service) {
        return ignoreResult(service->updateTrack(QString::fromStdString(songId), update));
    };
}

} // namespace

// An absent change keeps the current field. For progress and error a present change may itself
// hold none, which clears the text: {.busy = false} leaves an error standing, {.error = toNone()}
// removes it.
LibraryOpStatus LibraryOpStatus::copyWith(const Changes& changes) const
{
    LibraryOpStatus next = *this;
    if (changes.busy)
        next.busy = *changes.busy;
    if (changes.progress)
        next.progress = *changes.progress;
    if (changes.error)
        next.error = *changes.error;
    return next;
}

// Counts what lies under a folder at any depth. If A holds B, B holds C, and there are 2 songs in
// A and 3 in C, the result is 2 folders and 5 songs. Without a library both counts are zero.
FolderSubtreeImpact folderSubtreeImpact(const protocol::Library* library, const std::string& folderId)
{
    if (!library)
        return {};
    // Starts with the folder itself, so that its own songs are counted; the final count takes that
    // one off again.
    std::unordered_set<std::string> seen{folderId};
    std::vector<std::string> stack{folderId};
    while (!stack.empty()) {
        const std::string parent = std::move(stack.back());
        stack.pop_back();
        for (const auto& folder : library->folders()) {
            // A folder goes on the stack only the first time its id is inserted, so a repeated id
            // counts once and a loop of parents still ends.
            if (folder->parentId() == parent && seen.insert(folder->id()).second)
                stack.push_back(folder->id());
        }
    }
    int songs = 0;
    for (const auto& track : library->tracks()) {
        // Songs at the top level have no folder id and belong to no subtree.
        if (track->folderId() && seen.count(*track->folderId()))
            ++songs;
    }
    return {int(seen.size()) - 1, songs};
}

LibraryActions::LibraryActions(const LibraryActionInputs& inputs, ErrorCallback onError, QObject* parent)
    : QObject(parent)
    , m_in(inputs)
    , m_onError(std::move(onError))
{
}

LibraryActions::~LibraryActions() = default;

// ---- status and runners ---------------------------------------------------------------------------

void LibraryActions::publish(const LibraryOpStatus::Changes& changes)
{
    // After dispose the status keeps its last value, even when a call that was already running
    // ends later.
    if (!m_disposed)
        m_status.set(m_status.value().copyWith(changes));
}

void LibraryActions::dismissError()
{
    publish({.error = toNone()});
}

// Does not stop running calls; it silences what follows them: status changes, error reports and
// peer refreshes.
void LibraryActions::dispose()
{
    m_disposed = true;
}

// A persistent error also stays in the status until it is dismissed or the next run clears it; the
// other kind reaches the callback alone.
void LibraryActions::reportError(const QString& text, bool persistent)
{
    if (m_disposed)
        return;
    if (persistent)
        publish({.error = text});
    if (m_onError)
        m_onError(text);
}

// Marks busy, sets the label and drops an old error in one change, so no listener sees a
// half-updated status. endProgress leaves the error as it is, so a failure reported in between
// remains visible.
void LibraryActions::beginProgress(const QString& label)
{
    publish({.busy = true, .progress = label, .error = toNone()});
}

void LibraryActions::endProgress()
{
    publish({.busy = false, .progress = toNone()});
}

// Gives an owner only when the current service works on a named owner's library; none means there
// is no peer library to refresh after a write.
std::optional<std::string> LibraryActions::peerOwner() const
{
    const std::shared_ptr<LibraryApi> service = api();
    if (!service || !service->owner())
        return std::nullopt;
    return service->owner()->ownerId;
}

void LibraryActions::refreshPeer(const std::optional<std::string>& owner)
{
    if (owner && !m_disposed)
        m_in.viewedLibrary.refreshAfterWrite(*owner);
}

// Exceptions from the body end here: callers see a normal finish and learn of a failure through
// the status and the callback. The body is a parameter, so it lives in this coroutine's frame
// until the await is over, which the closures built below depend on.
QCoro::Task<> LibraryActions::run(Body body)
{
    QPointer<LibraryActions> self(this);
    // Taken before the call, because the service may be another one by the time the call ends, and
    // the refresh belongs to the owner that was written to.
    const std::optional<std::string> owner = peerOwner();
    publish({.busy = true, .error = toNone()});
    std::exception_ptr error;
    try {
        co_await body();
    } catch (...) {
        // Only stored here; it is reported once the object is known to be still alive.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        self->reportError(humanizeError(error), true);
    // Busy is the only field changed here, so an error set just above survives.
    self->publish({.busy = false});
    // Runs after a failure too, so the view is fetched again whatever the call achieved.
    self->refreshPeer(owner);
}

// Like run, but without the busy mark and without clearing an earlier error; its own failure goes
// to the callback and is not kept in the status.
QCoro::Task<> LibraryActions::quiet(Body body)
{
    QPointer<LibraryActions> self(this);
    const std::optional<std::string> owner = peerOwner();
    std::exception_ptr error;
    try {
        co_await body();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        self->reportError(humanizeError(error), false);
    self->refreshPeer(owner);
}

QCoro::Task<> LibraryActions::runWith(std::function<QCoro::Task<>(std::shared_ptr<LibraryApi>)> call)
{
    std::shared_ptr<LibraryApi> service = api();
    // Without a service the edit is dropped silently: no busy mark, no error.
    if (!service)
        co_return;
    // Binds the service held now, so the call reaches the library that was current when the edit
    // was made and keeps its service alive until it ends.
    Body body = [call = std::move(call), service] { return call(service); };
    co_await run(std::move(body));
}

// Calls for one song at a time, in list order, and a failure does not stop the rest: of three
// songs whose second fails, the third is still tried and the failed list holds one. Errors are
// returned, not sent to reportError.
QCoro::Task<std::optional<LibraryBulkResult>>
LibraryActions::forEachTrack(TrackList songs, std::function<QCoro::Task<>(const protocol::Track&)> call)
{
    QPointer<LibraryActions> self(this);
    const std::optional<std::string> owner = peerOwner();
    publish({.busy = true, .error = toNone()});
    TrackList failed;
    std::exception_ptr lastError;
    for (const Ptr<Track>& song : songs) {
        try {
            co_await call(*song);
        } catch (...) {
            // Each failure overwrites the one before, so the result carries the last error but
            // every failed song.
            lastError = std::current_exception();
            failed.push_back(song);
        }
    }
    // The loop never touches the object, so the remaining songs are handled even when it is gone;
    // only the status and the refresh need it.
    if (self) {
        self->publish({.busy = false});
        self->refreshPeer(owner);
    }
    co_return LibraryBulkResult(std::move(songs), std::move(failed), lastError);
}

// ---- edits ----------------------------------------------------------------------------------------

QCoro::Task<> LibraryActions::createFolder(QString name, std::optional<std::string> parentId)
{
    // The result of the new folder is dropped; nothing here adds it to the held library.
    auto call = [name, parent = qtext(parentId)](std::shared_ptr<LibraryApi> service) {
        return ignoreResult(service->createFolder(name, parent));
    };
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::renameFolder(std::string folderId, QString name)
{
    // Names just the one field; the other fields of the update stay unset.
    auto call = updatingFolder(std::move(folderId), FolderUpdate{.name = name.toStdString()});
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::moveFolder(std::string folderId, std::optional<std::string> parentId)
{
    // No parent means the top level, which placeOf sends as a clear and not as an unmentioned
    // field.
    auto call = updatingFolder(std::move(folderId), FolderUpdate{.parentId = placeOf(parentId)});
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::setFolderTargetBpm(std::string folderId, std::optional<double> bpm)
{
    auto call = updatingFolder(std::move(folderId), FolderUpdate{.targetBpm = valueOrCleared(bpm)});
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::setFolderArt(std::string folderId, std::optional<std::int64_t> hue, std::optional<QString> text)
{
    const std::optional<std::string> artText = text ? std::optional(text->toStdString()) : std::nullopt;
    // Both fields are always part of the update: a hue of 200 without a text sets the hue and
    // clears the text. A caller who wants to keep one of them has to pass its current value.
    auto call = updatingFolder(std::move(folderId), FolderUpdate{.artText = valueOrCleared(artText), .artHue = valueOrCleared(hue)});
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::clearFolderArtImage(std::string folderId)
{
    auto call = [folderId](std::shared_ptr<LibraryApi> service) {
        return ignoreResult(service->clearFolderArtImage(QString::fromStdString(folderId)));
    };
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::uploadFolderArtImage(std::string folderId, QByteArray bytes, QString fileName)
{
    // The bytes are captured by value, so the caller's buffer need not last until the upload ends.
    auto call = [folderId, bytes, fileName](std::shared_ptr<LibraryApi> service) {
        return ignoreResult(service->uploadFolderArtImage(QString::fromStdString(folderId), bytes, fileName));
    };
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::requestFolderArtAi(std::string folderId, std::optional<QString> prompt)
{
    auto call = [folderId, prompt](std::shared_ptr<LibraryApi> service) {
        return ignoreResult(service->requestFolderArtAi(QString::fromStdString(folderId), prompt));
    };
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::deleteFolder(std::string folderId)
{
    auto call = [folderId](std::shared_ptr<LibraryApi> service) {
        return service->deleteFolder(QString::fromStdString(folderId));
    };
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::moveTrack(std::string songId, std::optional<std::string> folderId)
{
    // None moves the song out of its folder to the top level.
    auto call = updatingTrack(std::move(songId), TrackUpdate{.folderId = placeOf(folderId)});
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::renameTrack(std::string songId, QString title)
{
    auto call = updatingTrack(std::move(songId), TrackUpdate{.title = title.toStdString()});
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::correctTrackBpm(std::string songId, std::optional<double> bpm)
{
    // None clears the manual value. The target tempo is a separate field with its own method, and
    // neither edit touches the other.
    auto call = updatingTrack(std::move(songId), TrackUpdate{.manualBpm = valueOrCleared(bpm)});
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::setTrackTargetBpm(std::string songId, std::optional<double> bpm)
{
    auto call = updatingTrack(std::move(songId), TrackUpdate{.targetBpm = valueOrCleared(bpm)});
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::deleteTrack(std::string songId)
{
    auto call = [songId](std::shared_ptr<LibraryApi> service) {
        return service->deleteTrack(QString::fromStdString(songId));
    };
    co_await runWith(std::move(call));
}

QCoro::Task<> LibraryActions::setFolderShare(std::string folderId, std::optional<bool> write)
{
    // Sharing has its own service, so the check and the capture that runWith does for the library
    // are done by hand here.
    std::shared_ptr<SharingApi> sharing = m_in.services.sharingApi().value();
    if (!sharing)
        co_return;
    Body body = [sharing, folderId, write] {
        const QString id = QString::fromStdString(folderId);
        // Three cases: true or false sets the share with that write flag, while none deletes the
        // share. An absent flag is thus not the same as false.
        return write ? sharing->setProfileFolderShare(id, *write) : sharing->deleteProfileFolderShare(id);
    };
    co_await run(std::move(body));
}

// ---- operations with a result ---------------------------------------------------------------------

QCoro::Task<std::optional<EraseLibraryResult>> LibraryActions::eraseLibrary()
{
    // Held by shared pointer because the closure is moved on into the runner while this method
    // still has to read the result. It stays none without a service or after a failure, which run
    // has already reported.
    auto result = std::make_shared<std::optional<EraseLibraryResult>>();
    // A coroutine lambda keeps its captures in the closure, not in its own frame. That holds here
    // because run keeps the closure until the await ends; calling it on a temporary would leave
    // the captures dangling.
    auto call = [result](std::shared_ptr<LibraryApi> service) -> QCoro::Task<> {
        *result = co_await service->eraseLibrary();
    };
    co_await runWith(std::move(call));
    co_return *result;
}

QCoro::Task<std::optional<std::int64_t>> LibraryActions::reanalyzeLibraryBpm()
{
    // Starts as 0, so that is what the caller gets when there is no service or the call fails
    // before it assigns.
    auto result = std::make_shared<std::optional<std::int64_t>>(0);
    auto call = [result](std::shared_ptr<LibraryApi> service) -> QCoro::Task<> {
        *result = co_await service->reanalyzeBpm();
    };
    co_await runWith(std::move(call));
    co_return *result;
}

QCoro::Task<std::optional<std::int64_t>> LibraryActions::reanalyzeFolderBpm(std::string folderId)
{
    // Starts as 0 for the same reason as in reanalyzeLibraryBpm.
    auto result = std::make_shared<std::optional<std::int64_t>>(0);
    auto call = [result, folderId](std::shared_ptr<LibraryApi> service) -> QCoro::Task<> {
        *result = co_await service->reanalyzeFolderBpm(QString::fromStdString(folderId));
    };
    co_await runWith(std::move(call));
    co_return *result;
}

QCoro::Task<bool> LibraryActions::reanalyzeTrackBpm(std::string songId)
{
    // False also covers a missing service and a failed call; the status and the callback tell a
    // failure apart.
    auto result = std::make_shared<bool>(false);
    auto call = [result, songId](std::shared_ptr<LibraryApi> service) -> QCoro::Task<> {
        *result = co_await service->reanalyzeTrackBpm(QString::fromStdString(songId));
    };
    co_await runWith(std::move(call));
    co_return *result;
}

// ---- bulk operations ------------------------------------------------------------------------------

QCoro::Task<std::optional<LibraryBulkResult>> LibraryActions::moveTracks(TrackList songs, std::optional<std::string> folderId)
{
    std::shared_ptr<LibraryApi> service = api();
    // None says that nothing was tried, unlike a result in which every song failed.
    if (!service)
        co_return std::nullopt;
    // Holds the service itself, so all songs go to the same library even when the current service
    // changes halfway.
    auto call = [service, folderId](const Track& song) {
        return ignoreResult(service->updateTrack(QString::fromStdString(song.id()), TrackUpdate{.folderId = placeOf(folderId)}));
    };
    co_return co_await forEachTrack(std::move(songs), std::move(call));
}

QCoro::Task<std::optional<LibraryBulkResult>> LibraryActions::deleteTracks(TrackList songs)
{
    std::shared_ptr<LibraryApi> service = api();
    if (!service)
        co_return std::nullopt;
    // deleteTrack fits the runner as it is, so no result has to be dropped.
    auto call = [service](const Track& song) { return service->deleteTrack(QString::fromStdString(song.id())); };
    co_return co_await forEachTrack(std::move(songs), std::move(call));
}

// ---- copying --------------------------------------------------------------------------------------

QCoro::Task<std::optional<std::int64_t>> LibraryActions::copyItem(std::optional<std::string> destFolderId,
                                                                   std::string destOwnerId, std::string itemId,
                                                                   CopyItem::Kind kind)
{
    std::shared_ptr<LibraryApi> service = api();
    // The item is copied out of the library on view, which is the user's own when no other is
    // viewed.
    const std::optional<std::string> source = viewedOwnerId();
    if (!service || !source)
        co_return std::nullopt;
    const auto& room = m_in.room.value();
    // Built in full before the first wait, so a later change of view or room does not alter a copy
    // under way. The room id is added only while in a room.
    CopyRequest request{.items = {CopyItem{kind, QString::fromStdString(itemId)}},
                        .sourceOwnerId = QString::fromStdString(*source),
                        .destOwnerId = QString::fromStdString(destOwnerId),
                        .destFolderId = qtext(destFolderId),
                        .roomId = room ? std::optional(QString::fromStdString(room->id())) : std::nullopt};
    auto result = std::make_shared<std::optional<std::int64_t>>();
    Body body = [service, request, result]() -> QCoro::Task<> {
        // The caller gets one sum: 12 songs and 2 folders give 14.
        const CopyResult copied = co_await service->copyItems(request);
        *result = copied.tracks + copied.folders;
    };
    // Uses quiet, so a copy does not mark the library busy, and a failure goes to the callback
    // while the method returns none.
    co_await quiet(std::move(body));
    co_return *result;
}

QCoro::Task<std::optional<LibraryActions::FolderList>> LibraryActions::copyDestinationFolders(std::string ownerId)
{
    std::shared_ptr<LibraryApi> service = api();
    if (!service)
        co_return std::nullopt;
    const auto& user = m_in.connection.value().user();
    // The user's own folders come from the held library without a request. While that is not
    // loaded the list is empty, not none.
    if (user && user->id() == ownerId) {
        const auto& own = m_in.library.value();
        co_return own ? own->folders() : FolderList();
    }
    const auto& room = m_in.room.value();
    // Another owner's library is fetched by way of the room, so outside a room there is no answer
    // and no error is reported.
    if (!room)
        co_return std::nullopt;
    QPointer<LibraryActions> self(this);
    const QString owner = QString::fromStdString(ownerId);
    const QString roomId = QString::fromStdString(room->id());
    std::exception_ptr error;
    try {
        const SharedLibraryFetch fetched = co_await service->fetchSharedLibrary(owner, roomId);
        // Returns straight from the try block, so the code after it runs only on a failure.
        co_return fetched.library->folders();
    } catch (...) {
        error = std::current_exception();
    }
    // Only the report needs the object; the caller gets none either way.
    if (self)
        self->reportError(humanizeError(error), true);
    co_return std::nullopt;
}

// ---- queries --------------------------------------------------------------------------------------

std::optional<std::string> LibraryActions::viewedOwnerId() const
{
    // A chosen owner goes before the signed-in user; with neither there is none, and copyItem then
    // does nothing.
    if (const auto& viewed = m_in.viewedOwner.value())
        return viewed;
    const auto& user = m_in.connection.value().user();
    return user ? std::optional(user->id()) : std::nullopt;
}

LibraryActions::TrackList LibraryActions::tracksIn(const std::optional<std::string>& folderId) const
{
    const Library* library = nullptr;
    const auto& viewed = m_in.viewedOwner.value();
    const auto& user = m_in.connection.value().user();
    // Viewing one's own id counts as the own library, so those songs come from the held library
    // and not from the viewed one.
    if (viewed && (!user || *viewed != user->id())) {
        // While her library is fetched again (after every write) the last value stays: it is hers
        // as long as its owner matches.
        const auto& shown = m_in.viewedLibrary.value();
        if (!shown || !*shown || (*shown)->ownerId != *viewed)
            return {};
        // A plain pointer is enough: nothing below suspends, so the holder keeps the library alive
        // for the loop.
        library = (*shown)->library.get();
    } else {
        library = m_in.library.value().get();
    }
    TrackList out;
    if (!library)
        return out;
    for (const auto& track : library->tracks()) {
        // Compares two optionals, so none finds the songs at the top level. Songs in subfolders
        // are not included, unlike in folderSubtreeImpact.
        if (track->folderId() == folderId)
            out.push_back(track);
    }
    return out;
}

} // namespace fc
