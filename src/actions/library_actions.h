#pragma once
// LibraryActions: the controller between the library screen and the server for every change to a
// music library. The library screen makes one when it starts and disposes of it when it ends.
//
// Every REST change goes through one of three runners:
//  - run():   under the busy status; a failure becomes the status error and an error notice.
//  - quiet(): without the busy status; a failure becomes a notice only. Moves and reorders use it.
//  - the bulk runner of moveTracks() and deleteTracks(): one call per song, one after the other; the
//    failed songs and the last failure come back in a LibraryBulkResult and nothing is reported.
// No operation passes a server failure on to its caller; every text the user sees comes from
// humanizeError().
//
// The REST service is always the session's current library service, which targets the viewed
// member's library while one is shown inside a room and the own library otherwise; the controller
// never chooses the owner itself. Each operation reads that service once, when it starts. While a
// member's library is shown, each runner asks the viewed library to fetch that member again after
// the write, failed or not. Without a service (nobody signed in) every operation does nothing and
// gives its empty result.
//
// Moves and reorders patch the held library first (the own library holder, or the member's cached
// and shown library) and then send the change quietly; a failed request leaves the patch, which the
// server's next library state (or the member's refetch) replaces. A reorder that finds no sort order
// strictly between its new neighbours renumbers the list, so the item lands where it was dropped.
//
// After dispose() nothing is published, reported or refreshed any more; calls already under way
// still complete and their outcome is dropped. Everything runs on the UI thread.

#include "actions/library_imports.h"
#include "actions/queue_placement.h"
#include "actions/upload_queue.h"
#include "services/library/library_api.h"
#include "session/connection_controller.h"
#include "state/interface_preferences.h"
#include "util/library/drop_tree.h"
#include "session/connection_state.h"
#include "session/session_values.h"
#include "session/viewed_library.h"
#include "state/library_bulk_result.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "state/viewed_library_owner.h"
#include "util/time/clock.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fc {

// What the controller reads and patches; each must outlive it.
struct LibraryActionInputs {
    // Time of the sync-on-open rule.
    const Clock& clock;
    const ValueHolder<ConnectionState>& connection;
    // Read for the queue; play next moves an arrived item locally before the server confirms.
    RoomNotifier& room;
    // The own library; moves patch it while the own library is shown.
    LibraryNotifier& library;
    // The library and sharing services.
    const SessionValues& services;
    // The member whose library is shown; none for the own.
    const ViewedLibraryOwnerNotifier& viewedOwner;
    // The shown library: refetched after writes to a member's library, patched by moves there.
    ViewedLibraryNotifier& viewedLibrary;
    // Queueing from the library sends room commands through the session and waits on the
    // scheduler; imports and drops hand their files to the upload queue. Without them the
    // matching operations send nothing.
    ConnectionController* commands = nullptr;
    Scheduler* scheduler = nullptr;
    RecentFoldersNotifier* recentFolders = nullptr;
    UploadQueueController* uploads = nullptr;
};

// What a queue add changed, so it can be taken back: the queue items present before it, the songs
// added, and who added them.
struct QueueAddResult {
    std::set<std::string> itemsBefore;
    std::set<std::string> songIds;
    // The signed-in user at the time of the add; none when nobody was signed in.
    std::optional<std::string> userId;
    // False when the session refused to send an add (no room open any more, no connection).
    bool sent = true;
};

struct LibraryOpStatus {
    // An operation that shows the busy state is running.
    bool busy = false;
    // The running operation's label, such as "Importing…".
    std::optional<QString> progress;
    // The last failure reported as persistent, shown until dismissed or the next busy operation.
    std::optional<QString> error;

    // An absent member keeps the current value; progress and error may be set to none.
    struct Changes {
        std::optional<bool> busy = std::nullopt;
        std::optional<std::optional<QString>> progress = std::nullopt;
        std::optional<std::optional<QString>> error = std::nullopt;
    };
    LibraryOpStatus copyWith(const Changes& changes) const;

    friend bool operator==(const LibraryOpStatus&, const LibraryOpStatus&) = default;
};

// The outcome of an explicit sync of a source-locked folder.
enum class FolderSyncOutcome {
    ok,
    // The server reports that the source is no longer available.
    unavailable,
    failed,
    // No REST service.
    skipped,
};

// What deleting a folder takes with it: folders below it at any depth, and the songs in it and them.
struct FolderSubtreeImpact {
    int folders = 0;
    int songs = 0;

    friend bool operator==(const FolderSubtreeImpact&, const FolderSubtreeImpact&) = default;
};
// Both 0 without a library.
FolderSubtreeImpact folderSubtreeImpact(const protocol::Library* library, const std::string& folderId);

class LibraryActions final : public QObject {
    Q_OBJECT
public:
    using ErrorCallback = std::function<void(const QString& text)>;
    using Body = std::function<QCoro::Task<>()>;
    using FolderList = protocol::PtrList<protocol::Folder>;
    using TrackList = protocol::PtrList<protocol::Track>;

    // `onError` shows a failure's text (the library screen: an error notice while it is mounted).
    LibraryActions(const LibraryActionInputs& inputs, ErrorCallback onError, QObject* parent = nullptr);
    ~LibraryActions() override;

    // ---- status and lifecycle --------------------------------------------------------------------
    const ValueHolder<LibraryOpStatus>& status() const { return m_status; }
    bool busy() const { return m_status.value().busy; }
    // Whether a library service is there to run anything.
    bool hasService() const { return api() != nullptr; }
    void dismissError();
    void dispose();
    bool isDisposed() const { return m_disposed; }
    // Unless disposed: a persistent failure becomes the status error; either way the callback
    // gets the text.
    void reportError(const QString& text, bool persistent = false);
    // The body under the busy status, or without it; both complete normally whatever it does.
    QCoro::Task<> run(Body body);
    QCoro::Task<> quiet(Body body);
    // A labelled busy operation (imports, explicit syncs): busy with the label, then not busy
    // without it (the error stays).
    void beginProgress(const QString& label);
    void endProgress();

    // ---- edits (under run; nothing without a service) --------------------------------------------
    // A folder id of none is the library's top level.
    QCoro::Task<> createFolder(QString name, std::optional<std::string> parentId);
    QCoro::Task<> renameFolder(std::string folderId, QString name);
    QCoro::Task<> moveFolder(std::string folderId, std::optional<std::string> parentId);
    QCoro::Task<> setFolderTargetBpm(std::string folderId, std::optional<double> bpm);
    // Both values are always sent; none clears.
    QCoro::Task<> setFolderArt(std::string folderId, std::optional<std::int64_t> hue, std::optional<QString> text);
    QCoro::Task<> clearFolderArtImage(std::string folderId);
    QCoro::Task<> uploadFolderArtImage(std::string folderId, QByteArray bytes, QString fileName);
    QCoro::Task<> requestFolderArtAi(std::string folderId, std::optional<QString> prompt);
    QCoro::Task<> deleteFolder(std::string folderId);
    QCoro::Task<> moveTrack(std::string songId, std::optional<std::string> folderId);
    QCoro::Task<> renameTrack(std::string songId, QString title);
    QCoro::Task<> correctTrackBpm(std::string songId, std::optional<double> bpm);
    QCoro::Task<> setTrackTargetBpm(std::string songId, std::optional<double> bpm);
    QCoro::Task<> deleteTrack(std::string songId);
    // Shares the folder with write access or read-only; none stops sharing it. Through the
    // sharing service; nothing without one.
    QCoro::Task<> setFolderShare(std::string folderId, std::optional<bool> write);

    // ---- operations with a result (under run) ----------------------------------------------------
    // None without a service or when the call failed.
    QCoro::Task<std::optional<EraseLibraryResult>> eraseLibrary();
    // The number of songs analysed again; none when a re-analysis is already running; 0 without a
    // service or when the call failed.
    QCoro::Task<std::optional<std::int64_t>> reanalyzeLibraryBpm();
    QCoro::Task<std::optional<std::int64_t>> reanalyzeFolderBpm(std::string folderId);
    // True when the analysis started; false when one already runs, without a service or on failure.
    QCoro::Task<bool> reanalyzeTrackBpm(std::string songId);

    // ---- bulk operations (none without a service) ------------------------------------------------
    QCoro::Task<std::optional<LibraryBulkResult>> moveTracks(TrackList songs, std::optional<std::string> folderId);
    QCoro::Task<std::optional<LibraryBulkResult>> deleteTracks(TrackList songs);

    // ---- copying between libraries ---------------------------------------------------------------
    // The number of songs plus folders copied (0 when all were there already); none without a
    // service or source owner, or when the call failed (a notice was shown).
    QCoro::Task<std::optional<std::int64_t>> copyItem(std::optional<std::string> destFolderId, std::string destOwnerId,
                                                       std::string itemId, CopyItem::Kind kind);
    // The folders a copy into that owner's library may go to: the own library's folders, or the
    // member's shared library in the current room; none without a service, for a member outside a
    // room, or when the fetch failed (a persistent error).
    QCoro::Task<std::optional<FolderList>> copyDestinationFolders(std::string ownerId);

    // ---- queueing from the library (room session commands) --------------------------------------
    // True inside a room; otherwise a notice asks to start or join one.
    bool requireRoom();
    void recordRecentFolder(const std::optional<std::string>& folderId);
    // Appends the songs in order; the caller has checked requireRoom().
    QueueAddResult addTracksToQueue(const TrackList& songs);
    // Removes the items this user's add created: per added song, the first item of it by this user
    // that arrived after the add. Other members' items, earlier copies and later adds stay.
    void undoQueueAdd(const QueueAddResult& added);
    bool addRandomToQueue(std::optional<std::string> folderId, std::optional<std::string> label, std::optional<std::string> ownerId);
    QCoro::Task<bool> playTrackNext(protocol::Ptr<protocol::Track> song);
    QCoro::Task<bool> playRandomNext(std::optional<std::string> folderId, std::optional<std::string> label,
                                     std::optional<std::string> ownerId);

    // ---- imports and dropped files ---------------------------------------------------------------
    // Imports a streaming link into a library folder or the room's queue under the progress label
    // "Importing…", which is gone before the outcome is given. With `newFolderName` and a library
    // target the songs go into a new folder of that name inside the target folder; that folder stays
    // when the import fails. Only an unexpected failure is reported (status error and notice).
    // The server imports into the signed-in user's own library only (its import takes no owner): the
    // new folder is made there too, whoever's library is shown, and a target folder the own library
    // does not hold (a member's) is refused before anything is sent.
    QCoro::Task<LibraryImportOutcome> importFromUrl(bool lockToSource, std::optional<QString> newFolderName,
                                                    ImportTarget target, QString link);
    // Recreates the dropped folder tree inside `folderId` (none: the top level), each folder once and
    // parents first, and hands one job per file to the upload queue in one go; a file takes its
    // positional sort order, else its number. Gives the number of jobs handed over: 0 with nothing
    // to upload or without a service or upload queue; none when a folder could not be created
    // (reported; nothing of the drop is handed over, folders already created stay).
    QCoro::Task<std::optional<int>> enqueueDroppedFiles(QList<DroppedFile> files, std::optional<std::string> folderId,
                                                        DropSortOrders positional = {});
    // Picked files into that folder through the upload queue; 0 without one.
    int queuePickedUploads(const QList<PickedFile>& files, const std::optional<std::string>& folderId);

    // ---- queries (no server call, no status) -----------------------------------------------------
    // The member whose library is shown, else the signed-in user; none signed out.
    std::optional<std::string> viewedOwnerId() const;
    // The songs directly in that folder (none: the top level) of the library shown, in library order.
    TrackList tracksIn(const std::optional<std::string>& folderId) const;

    // ---- optimistic moves and reorders (quiet; nothing without a service) ------------------------
    // A song or folder dragged onto a folder of the breadcrumb path (none: the top level).
    QCoro::Task<> moveTrackToAncestor(std::string songId, std::optional<std::string> folderId);
    QCoro::Task<> moveFolderToAncestor(std::string folderId, std::optional<std::string> parentId);
    // A song or folder dropped onto a folder row.
    QCoro::Task<> moveTrackInto(std::string songId, protocol::Ptr<protocol::Folder> target);
    QCoro::Task<> moveFolderInto(std::string folderId, protocol::Ptr<protocol::Folder> target);
    // A song or folder moved to `newIndex` of the list as shown.
    QCoro::Task<> reorderTrack(protocol::Ptr<protocol::Track> song, TrackList shown, int newIndex);
    QCoro::Task<> reorderFolder(protocol::Ptr<protocol::Folder> folder, FolderList siblings, int newIndex);

    // ---- source-locked folders -------------------------------------------------------------------
    // Whether that folder of the own library mirrors a streaming playlist.
    bool isFolderLocked(const std::string& folderId) const;
    // Syncs the folder with its source under a progress label; reports nothing itself.
    QCoro::Task<FolderSyncOutcome> syncFolder(protocol::Ptr<protocol::Folder> folder);
    // A quiet background sync of a locked folder being opened, at most once per controller and
    // only when its last sync is more than kSyncOnOpenAge old; a failed one may run again.
    void maybeSyncOnOpen(const std::string& folderId);
    static constexpr std::int64_t kSyncOnOpenAgeMs = 1'800'000;

private:
    std::shared_ptr<LibraryApi> api() const { return m_in.services.libraryApi().value(); }
    // The member whose library the current service writes to; none for the own library.
    std::optional<std::string> peerOwner() const;
    void publish(const LibraryOpStatus::Changes& changes);
    void refreshPeer(const std::optional<std::string>& owner);
    // Runs `call` on the current service under run(); nothing without a service.
    QCoro::Task<> runWith(std::function<QCoro::Task<>(std::shared_ptr<LibraryApi>)> call);
    QCoro::Task<std::optional<LibraryBulkResult>> forEachTrack(TrackList songs,
                                                               std::function<QCoro::Task<>(const protocol::Track&)> call);

    using TrackEdit = std::function<protocol::Ptr<protocol::Track>(const protocol::Track&)>;
    using FolderEdit = std::function<protocol::Ptr<protocol::Folder>(const protocol::Folder&)>;
    void patchTrack(const std::string& songId, const TrackEdit& edit);
    void patchFolder(const std::string& folderId, const FolderEdit& edit);
    // One song's or folder's optimistic write: its change to the held library and its request.
    template <class T>
    struct EntryWrite {
        std::string id;
        std::function<protocol::Ptr<T>(const T&)> edit;
        std::function<QCoro::Task<>(LibraryApi& service)> request;
    };
    // Change locally, send, put back what failed: patches the held library, sends the requests one
    // after the other in one quiet body (all of them, a failure shown once), then puts back the own
    // library's entries whose requests failed (see restoreFailed). Nothing without a service.
    template <class T>
    QCoro::Task<> sendOptimistically(std::vector<EntryWrite<T>> writes);
    // Patches and sends new sort orders: (id, order) pairs, sent one after the other in one quiet
    // body so a failure shows one notice.
    QCoro::Task<> sendTrackOrders(std::vector<std::pair<std::string, double>> orders);
    QCoro::Task<> sendFolderOrders(std::vector<std::pair<std::string, double>> orders);
    QCoro::Task<> sendTrackFolder(std::string songId, std::optional<std::string> folderId);
    QCoro::Task<> sendFolderParent(std::string folderId, std::optional<std::string> parentId);
    const protocol::Folder* ownFolder(const std::string& folderId) const;
    // The own library's entries an optimistic write patches: as they were and as patched. Empty
    // while a member's library is shown (that one is fetched again after every write).
    struct OwnPatch {
        std::set<std::string> trackIds, folderIds;
        std::map<std::string, protocol::Ptr<protocol::Track>> tracksBefore, tracksAfter;
        std::map<std::string, protocol::Ptr<protocol::Folder>> foldersBefore, foldersAfter;
    };
    OwnPatch beginOwnPatch(std::set<std::string> trackIds, std::set<std::string> folderIds) const;
    void notePatched(OwnPatch& patch) const;
    // Puts back the entries whose writes failed, unless something replaced them since the patch.
    void restoreFailed(const OwnPatch& patch, const std::set<std::string>& failed);
    static QCoro::Task<> syncInBackground(QPointer<LibraryActions> self, std::shared_ptr<LibraryApi> service,
                                          std::string folderId);

    const LibraryActionInputs m_in;
    ErrorCallback m_onError;
    bool m_disposed = false;
    SettableHolder<LibraryOpStatus> m_status{LibraryOpStatus()};
    // Folders synced during this controller's life (explicitly, or in the background and not failed).
    std::set<std::string> m_synced;
};

} // namespace fc
