// LibraryActions: importing streaming links, and turning dropped and picked files into upload jobs.
#include "actions/library_actions.h"

#include "l10n/app_localizations.h"
#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "util/log.h"

#include <QPointer>

#include <algorithm>

namespace fc {

namespace {

using Text = l10n::AppLocalizations;

std::optional<QString> qtext(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

// A failure's own text, for the log.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The server folders of one drop, by the dropped folder path; the empty path is the destination.
// Keyed by the list of names, so a name holding "/" can never stand for a deeper folder.
using FolderCache = std::map<QStringList, std::optional<QString>>;

// The server folder of a dropped folder path, created (after its parent) when this drop has not
// made it yet. Existing server folders are never looked up by name: dropping the same folder again
// makes new folders.
QCoro::Task<std::optional<QString>> ensureServerFolder(std::shared_ptr<LibraryApi> service, QStringList path,
                                                      FolderCache& cache)
{
    // A copy goes out: the task's co_return of a non-const reference moves from what it names,
    // which would empty the cached id.
    if (const auto found = cache.find(path); found != cache.end()) {
        std::optional<QString> cached = found->second;
        co_return cached;
    }
    QStringList parentPath = path;
    const QString name = parentPath.takeLast();
    // Each call is made before its co_await: the co_await rule in the code map.
    QCoro::Task<std::optional<QString>> parentTask = ensureServerFolder(service, std::move(parentPath), cache);
    const std::optional<QString> parent = co_await std::move(parentTask);
    QCoro::Task<protocol::Ptr<protocol::Folder>> creation = service->createFolder(name, parent);
    const protocol::Ptr<protocol::Folder> folder = co_await std::move(creation);
    std::optional<QString> id = QString::fromStdString(folder->id());
    cache[path] = id;
    co_return id;
}

} // namespace

QString importResultMessage(const ImportResult& result, bool lockToSource)
{
    if (const auto* song = std::get_if<ImportedTrack>(&result)) {
        const QString title = song->track ? QString::fromStdString(song->track->title()) : QString();
        if (song->duplicate)
            return Text::importDuplicate(title);
        return song->queued ? Text::importQueuedSong(title) : Text::importedSong(title);
    }
    const auto& playlist = std::get<ImportedPlaylist>(result);
    const auto count = static_cast<std::int64_t>(playlist.tracks.size());
    const bool skippedNone = playlist.skipped < 1;
    if (playlist.queued)
        return skippedNone ? Text::importQueuedSongs(count) : Text::importQueuedSongsSkipped(count, playlist.skipped);
    const QString folder = playlist.folder ? QString::fromStdString(playlist.folder->name()) : Text::importLibraryName();
    if (lockToSource)
        return Text::importSynced(count, folder);
    return skippedNone ? Text::importedSongs(count, folder) : Text::importedSongsSkipped(count, folder, playlist.skipped);
}

DropSortOrders positionalDropSortOrders(const QList<DroppedFile>& files, qsizetype index,
                                        const protocol::PtrList<protocol::Track>& shown)
{
    const auto size = static_cast<qsizetype>(shown.size());
    index = std::clamp<qsizetype>(index, 0, size);
    std::optional<double> lower = index > 0 ? std::optional(shown[std::size_t(index - 1)]->sortOrder()) : std::nullopt;
    const std::optional<double> upper = index < size ? std::optional(shown[std::size_t(index)]->sortOrder()) : std::nullopt;
    DropSortOrders orders;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!files.at(i).relativePath.isEmpty())
            continue;
        double order = 1.0;
        if (lower && upper)
            order = (*lower + *upper) / 2;
        else if (upper)
            order = *upper - 1;
        else if (lower)
            order = *lower + 1;
        orders[i] = order;
        lower = order;
    }
    return orders;
}

int queuePickedUploads(UploadQueueController& uploads, const QList<PickedFile>& files,
                       const std::optional<std::string>& folderId)
{
    std::vector<UploadJobRef> jobs;
    for (const PickedFile& file : files)
        jobs.push_back(std::make_shared<UploadJob>(UploadJob{.name = file.name, .folderId = qtext(folderId), .readBytes = file.readBytes}));
    if (jobs.empty())
        return 0;
    const int count = int(jobs.size());
    uploads.enqueue(std::move(jobs));
    return count;
}

int LibraryActions::queuePickedUploads(const QList<PickedFile>& files, const std::optional<std::string>& folderId)
{
    return m_in.uploads ? fc::queuePickedUploads(*m_in.uploads, files, folderId) : 0;
}

QCoro::Task<LibraryImportOutcome> LibraryActions::importFromUrl(bool lockToSource, std::optional<QString> newFolderName,
                                                                ImportTarget target, QString link)
{
    // The import and its new folder land in the own library, never through a member's context.
    const std::shared_ptr<LibraryApi> service = ownLibraryService(api());
    LibraryImportOutcome outcome = LibraryImportFailed{};
    if (!service)
        co_return outcome;
    if (const auto* library = std::get_if<ImportTargetLibrary>(&target); library && library->folderId) {
        const protocol::Ptr<protocol::Library>& own = m_in.library.value();
        const std::string folderId = library->folderId->toStdString();
        const bool held = own && std::any_of(own->folders().begin(), own->folders().end(),
                                             [&folderId](const auto& folder) { return folder && folder->id() == folderId; });
        if (!held) {
            reportError(Text::importFolderNotOwn(), true);
            co_return outcome;
        }
    }
    QPointer<LibraryActions> self(this);
    beginProgress(Text::importing());
    std::exception_ptr unexpected;
    try {
        if (newFolderName) {
            if (auto* library = std::get_if<ImportTargetLibrary>(&target)) {
                const std::optional<QString> parent = library->folderId;
                QCoro::Task<protocol::Ptr<protocol::Folder>> creation = service->createFolder(*newFolderName, parent);
                const protocol::Ptr<protocol::Folder> folder = co_await std::move(creation);
                library->folderId = QString::fromStdString(folder->id());
            }
        }
        QCoro::Task<ImportResult> import = service->importFromUrl(target, link, lockToSource);
        const ImportResult result = co_await std::move(import);
        outcome = LibraryImportDone{importResultMessage(result, lockToSource)};
    } catch (const UnlinkedPlatformException& error) {
        outcome = LibraryImportNeedsLink{error.platform()};
    } catch (const PlatformNotConfiguredException& error) {
        outcome = LibraryImportNotConfigured{error.platform()};
    } catch (const ImportRejectedException& error) {
        outcome = LibraryImportRejected{error.message()};
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (self) {
        if (unexpected)
            self->reportError(humanizeError(unexpected), true);
        self->endProgress();
    }
    co_return outcome;
}

QCoro::Task<std::optional<int>> LibraryActions::enqueueDroppedFiles(QList<DroppedFile> files,
                                                                    std::optional<std::string> folderId,
                                                                    DropSortOrders positional)
{
    const std::shared_ptr<LibraryApi> service = api();
    UploadQueueController* uploads = m_in.uploads;
    if (!service || !uploads)
        co_return 0;
    QPointer<LibraryActions> self(this);
    FolderCache folders;
    folders[QStringList()] = qtext(folderId);
    std::vector<UploadJobRef> jobs;
    std::exception_ptr failure;
    try {
        // One folder creation after the other, in the order the files first need them.
        for (qsizetype i = 0; i < files.size(); ++i) {
            const DroppedFile& file = files.at(i);
            QCoro::Task<std::optional<QString>> folderTask = ensureServerFolder(service, file.relativePath, folders);
            const std::optional<QString> target = co_await std::move(folderTask);
            const auto positionalOrder = positional.find(i);
            std::optional<double> sortOrder;
            if (positionalOrder != positional.end())
                sortOrder = positionalOrder->second;
            else if (file.order)
                sortOrder = double(*file.order);
            // Bound to the library its folders were made in, whatever is shown when it is queued.
            jobs.push_back(std::make_shared<UploadJob>(UploadJob{.name = file.name,
                                                                 .folderId = target,
                                                                 .sortOrder = sortOrder,
                                                                 .readBytes = file.readBytes,
                                                                 .binding = UploadBinding::of(*service)}));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log::line(QStringLiteral("[upload] folder pre-creation failed: ") + describe(failure));
        if (self)
            self->reportError(humanizeError(failure), true);
        co_return std::nullopt;
    }
    if (jobs.empty())
        co_return 0;
    const int count = int(jobs.size());
    log::line(QStringLiteral("[upload] enqueueing %1 jobs").arg(count));
    // Handed over even when the library screen closed meanwhile: its folders exist now, and the
    // upload queue outlives the screen.
    uploads->enqueue(std::move(jobs));
    co_return count;
}

} // namespace fc
