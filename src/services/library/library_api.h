#pragma once
// LibraryApi: the REST service of the music library. Imports from streaming links, folders and
// songs (create, edit, move, delete, sync, art, tempo re-analysis), erasing and copying, another
// member's shared library, uploads into the library or straight into a room's queue, and linking
// a streaming account. The library itself arrives over the room session; this service changes it.
//
// The owner context: while the user works in another member's library inside a room, the service
// is built with a LibraryOwnerContext, and the folder and song operations (those marked "owner"
// below) carry "ownerId" and "roomId" as query parameters so the change lands in that member's
// library. Import, sync, erase, copy, the library-wide re-analysis and queue uploads never carry
// them: they always act on the signed-in user's own library (or the room).
//
// Every operation raises on failure: ApiException (label, status, body) for a status other than the
// one it expects, the special kinds of rest/api_errors.h where noted, a DecodeError for an answer that
// does not read, ApiTimeoutException when no answer came in time. Ids go into paths as single
// encoded segments.
//
// Each operation copies what it needs (client, owner context) before its first wait, so the
// service object may be dropped while a call runs.

// The services' common base lives in area_services.h, which in turn offers this header to its own
// readers; either may be included first.
#include "services/rest/rest_service.h"

#include "protocol/track.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace fc {

// Another member's library, changed from inside the room where that member shares it.
struct LibraryOwnerContext {
    std::string ownerId;
    std::string roomId;

    friend bool operator==(const LibraryOwnerContext&, const LibraryOwnerContext&) = default;
};

// The "empty" state of a TriState: the key is written as JSON null.
struct Cleared {
    friend bool operator==(Cleared, Cleared) = default;
};
inline constexpr Cleared cleared{};

// An edit argument with three states: not passed (the key is left out and the server keeps its
// value), cleared (the key is sent as null: the top level for a parent or folder, no value for the
// others), or a value.
template <class T>
class TriState {
public:
    TriState() = default;
    TriState(Cleared) : m_state(Cleared{}) {}
    TriState(T value) : m_state(std::move(value)) {}

    bool isPassed() const { return !std::holds_alternative<std::monostate>(m_state); }
    bool isCleared() const { return std::holds_alternative<Cleared>(m_state); }
    const T* value() const { return std::get_if<T>(&m_state); }

private:
    std::variant<std::monostate, Cleared, T> m_state;
};

// What updateFolder may change; everything left at its default is not sent.
struct FolderUpdate {
    std::optional<std::string> name{};
    TriState<std::string> parentId{};
    std::optional<double> sortOrder{};
    TriState<double> targetBpm{};
    TriState<std::string> artText{};
    TriState<std::int64_t> artHue{};
};

// What updateTrack may change; everything left at its default is not sent.
struct TrackUpdate {
    std::optional<std::string> title{};
    TriState<std::string> folderId{};
    TriState<double> manualBpm{};
    TriState<double> targetBpm{};
    std::optional<double> sortOrder{};
};

// The JSON bodies of the two edits: only the keys passed, in the server's key order.
protocol::Json folderUpdateBody(const FolderUpdate& update);
protocol::Json trackUpdateBody(const TrackUpdate& update);

struct FolderSyncResult {
    bool changed = false;
    std::int64_t added = 0;
    std::int64_t removed = 0;
    QString state;
};

// A single song imported.
struct ImportedTrack {
    protocol::Ptr<protocol::Track> track;
    // The song was already in the library.
    bool duplicate = false;
    // The server put it into the room's queue.
    bool queued = false;
};

// A playlist imported.
struct ImportedPlaylist {
    // The folder that now holds the playlist, when the server made or chose one.
    protocol::Ptr<protocol::Folder> folder;
    protocol::PtrList<protocol::Track> tracks;
    // Items the server skipped.
    std::int64_t skipped = 0;
    bool queued = false;
};

using ImportResult = std::variant<ImportedTrack, ImportedPlaylist>;

// Where an import lands: a library folder or a room's queue.
struct ImportTargetLibrary {
    // None: the library's top level (sent as null).
    std::optional<QString> folderId;
};
struct ImportTargetQueue {
    QString roomId;
};
using ImportTarget = std::variant<ImportTargetLibrary, ImportTargetQueue>;

// Another member's library and whether this user may change it.
struct SharedLibraryFetch {
    protocol::Ptr<protocol::Library> library;
    bool canWrite = false;
};

struct UploadResult {
    // The server already had this file.
    bool duplicate = false;
};

struct EraseLibraryResult {
    std::int64_t folders = 0;
    std::int64_t tracks = 0;
};

struct CopyResult {
    std::int64_t tracks = 0;
    std::int64_t folders = 0;
};

// One item of a copy.
struct CopyItem {
    enum class Kind { song, folder };
    Kind kind = Kind::song;
    QString id;
};

// The arguments of copyItems.
struct CopyRequest {
    QList<CopyItem> items{};
    // The library copied from and the library copied into.
    QString sourceOwnerId{};
    QString destOwnerId{};
    // None: the top level of the destination.
    std::optional<QString> destFolderId{};
    std::optional<QString> roomId{};
};
protocol::Json copyRequestBody(const CopyRequest& request);

class LibraryApi;
// The same user's service for her own library: `service` itself when it has no owner context, else
// a copy without it; none for none.
std::shared_ptr<LibraryApi> ownLibraryService(const std::shared_ptr<LibraryApi>& service);

class LibraryApi : public RestService {
public:
    static constexpr std::chrono::milliseconds kLongTimeout{180'000};

    LibraryApi(QString baseUrl, QString userId, std::optional<QString> sessionToken, Scheduler& scheduler,
               std::optional<LibraryOwnerContext> owner = std::nullopt)
        : RestService(std::move(baseUrl), std::move(userId), std::move(sessionToken), scheduler)
        , m_owner(std::move(owner))
    {
    }

    // Present only while another member's library is the target.
    const std::optional<LibraryOwnerContext>& owner() const { return m_owner; }

    // POST /api/import-url (180 s). 200/201 give the outcome; 409 UnlinkedPlatformException, 422
    // ImportRejectedException, 503 PlatformNotConfiguredException.
    QCoro::Task<ImportResult> importFromUrl(ImportTarget target, QString url, bool lockToSource = false) const;

    // Owner operations.
    QCoro::Task<protocol::Ptr<protocol::Folder>> createFolder(QString name, std::optional<QString> parentId) const;
    QCoro::Task<protocol::Ptr<protocol::Folder>> updateFolder(QString id, FolderUpdate update) const;
    QCoro::Task<void> deleteFolder(QString id) const;
    QCoro::Task<protocol::Ptr<protocol::Folder>> uploadFolderArtImage(QString id, QByteArray bytes, QString fileName) const;
    QCoro::Task<protocol::Ptr<protocol::Folder>> clearFolderArtImage(QString id) const;
    QCoro::Task<protocol::Ptr<protocol::Folder>> requestFolderArtAi(QString id, std::optional<QString> text) const;
    // The number of songs queued for analysis; none when the server is already at it (409).
    QCoro::Task<std::optional<std::int64_t>> reanalyzeFolderBpm(QString id) const;
    QCoro::Task<protocol::Ptr<protocol::Track>> updateTrack(QString id, TrackUpdate update) const;
    QCoro::Task<void> deleteTrack(QString id) const;
    // False when the server is already at it (409).
    QCoro::Task<bool> reanalyzeTrackBpm(QString id) const;
    // POST /api/upload. 200: the server already held the file (duplicate); 201: a new song.
    QCoro::Task<UploadResult> uploadFile(QByteArray bytes, QString fileName, std::optional<QString> folderId,
                                         std::optional<double> sortOrder) const;

    // Operations on the signed-in user's own library (or the room); never the owner query.
    QCoro::Task<FolderSyncResult> syncFolder(QString id) const;
    QCoro::Task<std::optional<std::int64_t>> reanalyzeBpm() const;
    QCoro::Task<EraseLibraryResult> eraseLibrary() const;
    QCoro::Task<CopyResult> copyItems(CopyRequest request) const;
    // GET /api/library/shared/{ownerId}?roomId=…; 403 raises SharedLibraryNoAccessException.
    QCoro::Task<SharedLibraryFetch> fetchSharedLibrary(QString ownerId, QString roomId) const;
    // POST /api/queue-upload; 201 is success.
    QCoro::Task<void> uploadToQueue(QByteArray bytes, QString fileName, std::optional<int> insertAt, QString roomId) const;
    // The address the browser opens to link the streaming account.
    QCoro::Task<QString> startPlatformLink() const;
    // "spotify" or "appleMusic".
    QCoro::Task<void> unlinkPlatform(QString platform) const;

    // Exported for the tests' tables: the write permission of a shared library's "access" object.
    static bool canWriteFromAccess(const protocol::Json& access);
    // The outcome of an import answer (status and body), raising as importFromUrl does.
    static ImportResult importOutcome(int status, const QByteArray& body);

private:
    // The address of an owner operation: the owner query when a context is present.
    QUrl ownerUrl(const QString& path) const;

    std::optional<LibraryOwnerContext> m_owner;
};

} // namespace fc
